// The Nummo program: one instance per user and data folder, a phone-shaped window.

#include "AppLifecycle.h"
#include "NotificationCenter.h"
#include "PhoneWindow.h"
#include "SingleInstance.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nummo"));
    QApplication::setDesktopFileName(QStringLiteral("nummo"));

    const QStringList arguments = app.arguments().mid(1);
    if (nm::SingleInstance::forwardToRunningInstance(arguments))
        return 0;

    nm::SingleInstance instance;
    instance.listen();

    nm::loadBundledFonts();

    nm::PhoneWindow window;
    auto *root = new QWidget;
    root->setAutoFillBackground(true);
    window.setRootWidget(root);
    nm::AppLifecycle::shared().attach(&window);

    // Launch requests, from this launch or a later one, are posted for the screens to act on.
    auto handle = [&window](const QStringList &args) {
        const QString action = nm::launchActionFromArguments(args);
        if (!action.isEmpty())
            nm::NotificationCenter::defaultCenter().post(QStringLiteral("NMLaunchActionNotification"), action);
        window.raise();
        window.activateWindow();
    };
    QObject::connect(&instance, &nm::SingleInstance::argumentsReceived, &window, handle);

    window.show();
    handle(arguments);
    return app.exec();
}
