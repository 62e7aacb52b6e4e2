// The Nummo program: one instance per user and data folder, a phone-shaped window (or, with
// --device pad, a resizable pad window).

#include "DeviceOption.h"
#include "LocalTimeZone.h"
#include "NMBookProblemAlert.h"
#include "NummoStartup.h"
#include "PhoneWindow.h"
#include "PrivateFiles.h"
#include "QuitSignals.h"
#include "SingleInstance.h"
#include "TestSwitches.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

#ifdef NM_TEST_SWITCHES
// Only the test build of the program (Nummo-test) reads these switches; Nummo itself has none.
// Steps for the end-to-end tests, which run the app offscreen where no input can be sent from
// outside: NM_TEST_STEPS="right,right,close" presses Right (a page swipe, with its sound) and
// closes the window, 0.6 s apart once the entrance is over; each step is noted on stderr, and the
// end of the quit's own work as "nummo: shut down".
// "window" notes the window's size and the device idiom.
void runTestSteps(nm::AppDelegate *delegate, const QStringList &steps, int index = 0)
{
    if (index >= steps.size())
        return;
    QTimer::singleShot(index == 0 ? 3000 : 600, delegate, [delegate, steps, index] {
        const QString &step = steps[index];
        std::fprintf(stderr, "nummo: step %s\n", qPrintable(step));
        std::fflush(stderr);
        if (step == QLatin1String("right")) {
            QWidget *target = delegate->window()->focusWidget() ? delegate->window()->focusWidget() : delegate->window();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
        } else if (step == QLatin1String("window") && delegate->window()) {
            const QSize size = delegate->window()->size();
            std::fprintf(stderr, "nummo: window %dx%d %s\n", size.width(), size.height(),
                         nm::DeviceProfile::current().isPad() ? "pad" : "phone");
            std::fflush(stderr);
        } else if (step == QLatin1String("close") && delegate->window()) {
            delegate->window()->close();
        }
        runTestSteps(delegate, steps, index + 1);
    });
}

// For the end-to-end tests: NM_TEST_BOOK_ALERT="note" notes on stderr ("nummo: book alert",
// its title and text) when an alert about the book shows; "newbook" also answers it with a new
// book.
void watchBookAlert(const QString &mode)
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, [mode] {
        static QPointer<QMessageBox> noted;
        QMessageBox *box = nm::NMBookProblemAlert::openAlert();
        if (!box || box == noted)
            return;
        noted = box;
        std::fprintf(stderr, "nummo: book alert %s | %s\n", qPrintable(box->text()),
                     qPrintable(box->informativeText().replace(QLatin1Char('\n'), QLatin1Char(' '))));
        std::fflush(stderr);
        if (mode == QLatin1String("newbook"))
            nm::NMBookProblemAlert::answerOpenAlert(nm::NMBookProblemAlert::Choice::NewBook);
    });
    timer->start(50);
}
#endif

int runApp(int argc, char *argv[], bool *relaunch)
{
#ifdef NM_TEST_SWITCHES
    nm::TestSwitches::allow();
#endif
    // Every file and folder the program makes is the user's alone (the launch also mends the
    // folders made before).
    nm::restrictNewFileModes();
    // The device is chosen here, once: a running instance that gets these arguments keeps its own.
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    const auto device = nm::parseDeviceOption(given);
    if (!device.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(device.message));
        return 2;
    }
    nm::useDeviceIdiom(device.idiom);

    nm::pinLocalTimeZone();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nummo"));
    QApplication::setApplicationVersion(QStringLiteral(NM_APP_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("nummo"));

    const QStringList arguments = app.arguments().mid(1);
    if (nm::SingleInstance::forwardToRunningInstance(arguments))
        return 0;

    nm::SingleInstance instance;
    instance.listen();
    // SIGTERM, SIGINT and SIGHUP quit as closing the window does.
    nm::QuitSignals quitSignals;

    nm::loadBundledFonts();

    auto delegate = nm::makeAppDelegate();
    QObject::connect(&instance, &nm::SingleInstance::argumentsReceived, delegate.get(),
                     &nm::AppDelegate::handleLaunchArguments);
    // Also while an alert about the book waits for an answer (before the window, or after it
    // closed): the alert ends as "quit", the book stays as it is.
    QObject::connect(&quitSignals, &nm::QuitSignals::received, &app, [&delegate] {
        nm::NMBookProblemAlert::dismissOpenAlert();
        if (delegate)
            delegate->quit();
    });
#ifdef NM_TEST_SWITCHES
    if (qEnvironmentVariableIsSet("NM_TEST_BOOK_ALERT"))
        watchBookAlert(qEnvironmentVariable("NM_TEST_BOOK_ALERT"));
#endif
    delegate->didFinishLaunching(arguments);
#ifdef NM_TEST_SWITCHES
    if (qEnvironmentVariableIsSet("NM_TEST_STEPS"))
        runTestSteps(delegate.get(), qEnvironmentVariable("NM_TEST_STEPS").split(QLatin1Char(','), Qt::SkipEmptyParts));
#endif
    const int code = app.exec();
    // Workers, sounds and settings end here, while the application object still exists.
    *relaunch = nm::shutdownApp(delegate);
#ifdef NM_TEST_SWITCHES
    if (qEnvironmentVariableIsSet("NM_TEST_STEPS")) {
        std::fprintf(stderr, "nummo: shut down\n");
        std::fflush(stderr);
    }
#endif
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    // The arguments as given: the application object takes its own out of argv.
    std::vector<std::string> given(argv, argv + argc);
    bool relaunch = false;
    const int code = runApp(argc, argv, &relaunch);
    if (relaunch) {
        // A new book replaced a damaged one: the app starts again on it, everything of this run
        // (window, single-instance socket, connections) closed.
        std::vector<char *> args;
        for (std::string &a : given)
            args.push_back(a.data());
        args.push_back(nullptr);
        execv("/proc/self/exe", args.data());
        std::perror("nummo: relaunch");
    }
    return code;
}
