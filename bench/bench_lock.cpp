// The lock: one passcode check through the keychain layer (the salted, slow hash) on the
// in-memory store, and start-up to the first painted frame of the lock screen on a generated
// book of 100,000 records, offscreen, with the app's real start-up code.

#include "AnimationManager.h"
#include "AppDelegate.h"
#include "BiometricAuthenticator.h"
#include "BenchApp.h"
#include "BookDatabase.h"
#include "Database.h"
#include "NMCacheManager.h"
#include "NMDatabase.h"
#include "NMFingerprintLock.h"
#include "NMGobalModel.h"
#include "NMPasswordKeyboard.h"
#include "NMRecordStore.h"
#include "NMThirdPartService.h"
#include "NMUserDefaults.h"
#include "NummoStartup.h"
#include "PasscodeStore.h"
#include "SecretStore.h"
#include "ThemeManager.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

void BM_VerifyPasscode(benchmark::State &state)
{
    auto memory = std::make_shared<nm::MemorySecretStore>();
    nm::PasscodeStore store(memory);
    if (!store.setPasscode(QStringLiteral("482915"))) {
        state.SkipWithError("the passcode could not be stored");
        return;
    }
    bool right = true;
    for (auto _ : state) {
        const auto verdict = store.verify(right ? QStringLiteral("482915") : QStringLiteral("000000"));
        benchmark::DoNotOptimize(verdict);
        right = !right;
    }
}
BENCHMARK(BM_VerifyPasscode)->Unit(benchmark::kMillisecond)->Iterations(10);

// Notes the first paint of the lock screen's keypad or forget button.
class FirstLockPaint : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!painted && event->type() == QEvent::Paint) {
            for (auto *w = qobject_cast<QWidget *>(watched); w; w = w->parentWidget()) {
                if (w->objectName() == QLatin1String("NMPasswordKeyboard")
                    || w->objectName() == QLatin1String("forgetButton")) {
                    painted = true;
                    break;
                }
            }
        }
        return false;
    }
};

void BM_StartupToLockFrame(benchmark::State &state)
{
    auto memory = std::make_shared<nm::MemorySecretStore>();
    nm::Keychain::setSharedForTesting(memory);
    if (!NMUserDefaults::setPasscode(QStringLiteral("482915"))) {
        state.SkipWithError("the passcode could not be stored");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        nmbench::resetProcessState();
        FirstLockPaint watcher;
        qApp->installEventFilter(&watcher);
        state.ResumeTiming();

        auto delegate = nm::makeAppDelegate();
        delegate->didFinishLaunching();
        QElapsedTimer guard;
        guard.start();
        while (!watcher.painted && guard.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        state.PauseTiming();
        if (!watcher.painted)
            state.SkipWithError("the lock screen was never painted");
        qApp->removeEventFilter(&watcher);
        nm::closeApp(delegate);
        state.ResumeTiming();
    }
    nm::Keychain::setSharedForTesting(nullptr);
}
BENCHMARK(BM_StartupToLockFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    // The real fingerprint service is asked as at every start (absent here: the lock screen comes).
    return nmbench::runAppBenchmarks(argc, argv, {nmbench::Book::InChild, {}, {}});
}
