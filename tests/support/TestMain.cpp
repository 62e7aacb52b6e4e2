// Test main: an offscreen QApplication and fresh XDG folders for every test.

#include "SharedQueues.h"
#include "TestSupport.h"
#include "TestSwitches.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define NM_LEAK_CHECK_NOW() __lsan_do_leak_check()
#else
#define NM_LEAK_CHECK_NOW() ((void)0)
#endif

namespace nmtest::detail {
std::vector<std::function<void()>> &resetHooks();
QString &currentRoot();
} // namespace nmtest::detail

namespace {

class FolderListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override
    {
        dir_ = std::make_unique<QTemporaryDir>();
        const QString root = dir_->path();
        nmtest::detail::currentRoot() = root;
        const char *vars[][2] = {{"HOME", "/home"},
                                 {"XDG_CONFIG_HOME", "/config"},
                                 {"XDG_DATA_HOME", "/data"},
                                 {"XDG_CACHE_HOME", "/cache"}};
        for (const auto &v : vars) {
            QDir().mkpath(root + v[1]);
            qputenv(v[0], (root + v[1]).toUtf8());
        }
        nm::UserDefaults::resetShared();
        for (auto &hook : nmtest::detail::resetHooks())
            hook();
    }
    void OnTestEnd(const testing::TestInfo &) override
    {
        for (auto &hook : nmtest::detail::resetHooks())
            hook();
        nm::UserDefaults::resetShared();
        dir_.reset();
    }
    std::unique_ptr<QTemporaryDir> dir_;
};

// Waits (at most 3 s) until the number of threads has held still for 200 ms: the leak check
// stops every thread and can fail on one that is half way out.
void letEndingThreadsLeave()
{
    auto count = [] { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    qsizetype last = count();
    for (int waited = 0, still = 0; waited < 3000 && still < 200; waited += 20) {
        QThread::msleep(20);
        const qsizetype now = count();
        still = now == last ? still + 20 : 0;
        last = now;
    }
}

} // namespace

int main(int argc, char **argv)
{
    nm::TestSwitches::allow();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Nummo"));
        testing::UnitTest::GetInstance()->listeners().Append(new FolderListener);
        status = RUN_ALL_TESTS();
        nm::stopSharedQueues();
    }
    letEndingThreadsLeave();
    // The leak check runs here, while no thread starts or ends, rather than at exit, where
    // static destructors stop workers as it runs.
    NM_LEAK_CHECK_NOW();
    return status;
}
