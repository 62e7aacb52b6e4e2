// Nummotoday: today's and this month's balance of Nummo in a small window, with a button that
// opens record entry in the app.

#include "PhoneWindow.h"
#include "PrivateFiles.h"
#include "QuitSignals.h"
#include "ThemeManager.h"
#include "TodayViewController.h"
#include "WidgetStrings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>

int main(int argc, char *argv[])
{
    // The tile's place and the folder of the shared figures are the user's alone.
    nm::restrictNewFileModes();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nummotoday"));
    QGuiApplication::setDesktopFileName(QStringLiteral("nummotoday"));

    QCommandLineParser parser;
    parser.setApplicationDescription(nm::WidgetStrings::text(QStringLiteral("today_view_displayname")));
    parser.addHelpOption();
    parser.process(app);

    nm::loadBundledFonts();
    nm::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &nm::QuitSignals::received, &app, &QCoreApplication::quit);

    // The view turns light or dark with the desktop.
    nm::ThemeManager::sharedInstance().followDesktopAppearance(QDBusConnection::sessionBus());
    nm::TodayViewController view;
    view.show();
    return app.exec();
}
