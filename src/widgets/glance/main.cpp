// Nummoglance: one home-screen tile of Nummo's figures on the desktop.

#include "GlanceKind.h"
#include "GlanceWindow.h"
#include "PhoneWindow.h"
#include "PrivateFiles.h"
#include "QuitSignals.h"
#include "ThemeManager.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <cstdio>

int main(int argc, char **argv)
{
    // The tile's place and the folder of the shared figures are the user's alone.
    nm::restrictNewFileModes();
    // restrictNewFileModes runs before this, so nothing can create a file before the modes are
    // set.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nummoglance"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows one of Nummo's figures as a small tile on the desktop."));
    parser.addHelpOption();
    const QString kinds = nm::glanceKindNames().join(QLatin1Char('|'));
    const QCommandLineOption kindOption(QStringLiteral("kind"), QStringLiteral("The tile to show: %1.").arg(kinds),
                                        QStringLiteral("kind"));
    const QCommandLineOption previewOption(QStringLiteral("preview"),
                                           QStringLiteral("Show the placeholder figures instead of the stored ones."));
    parser.addOption(kindOption);
    parser.addOption(previewOption);
    // process handles --help itself and exits on unknown options.
    parser.process(app);

    // A missing --kind and an unknown name both give nullopt; the message below tells which of the
    // two happened.
    const auto kind = nm::glanceKindFromName(parser.value(kindOption));
    if (!kind) {
        const QString given = parser.isSet(kindOption) ? QStringLiteral("unknown kind \"%1\"").arg(parser.value(kindOption))
                                                       : QStringLiteral("no kind given");
        std::fprintf(stderr, "Nummoglance: %s; use --kind with one of %s\n", qPrintable(given),
                     qPrintable(nm::glanceKindNames().join(QStringLiteral(", "))));
        // Exit code 2 for bad usage, returned before fonts are loaded or any window exists.
        return 2;
    }

    nm::loadBundledFonts();
    nm::QuitSignals quitSignals;
    // quit ends app.exec, so main returns normally and the stack objects are destroyed in order.
    QObject::connect(&quitSignals, &nm::QuitSignals::received, &app, [] { QApplication::quit(); });

    // Declared after app, so the window is destroyed before the application object.
    nm::GlanceWindow window(*kind, parser.isSet(previewOption));
    // The tile turns light or dark with the desktop.
    auto &theme = nm::ThemeManager::sharedInstance();
    // Refresh is tied to theme changes only when following the desktop succeeds; otherwise the
    // colours change only at the next refresh.
    if (theme.followDesktopAppearance(QDBusConnection::sessionBus()))
        QObject::connect(&theme, &nm::ThemeManager::themeVersionChanged, &window, &nm::GlanceWindow::refresh);
    window.show();
    return app.exec();
}
