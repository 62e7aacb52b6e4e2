// The Nummo program: one instance per user and data folder, a phone-shaped window.

#include "NMWidgetDataWriter.h"
#include "NummoStartup.h"
#include "PhoneWindow.h"
#include "SingleInstance.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nummo"));
    QApplication::setApplicationVersion(QStringLiteral(NM_APP_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("nummo"));

    const QStringList arguments = app.arguments().mid(1);
    if (nm::SingleInstance::forwardToRunningInstance(arguments))
        return 0;

    nm::SingleInstance instance;
    instance.listen();

    nm::loadBundledFonts();

    const auto delegate = nm::makeAppDelegate();
    QObject::connect(&instance, &nm::SingleInstance::argumentsReceived, delegate.get(),
                     &nm::AppDelegate::handleLaunchArguments);
    delegate->didFinishLaunching(arguments);
    const int code = app.exec();
    // The figures written on the last resign reach the file before the process ends.
    nm::NMWidgetDataWriter::shared().waitForWrites();
    return code;
}
