// A book that needs no change is checked on its own thread while the app starts (held here, as a
// large book's check would take seconds). A save that meets the check waits for it with the
// window answering and lands once it passes; past the bound it says that it could not be made
// and the entry keeps its amount; a quit during the check stops it and leaves the book as it was,
// keeping a confirmed entry that waited for it for the next start.

#include "AppTestSupport.h"
#include "Glossmer.h"
#include "NMBookProblemAlert.h"
#include "NMDatabase.h"
#include "NMKeepAccountsBaseController.h"
#include "NMKeptEntries.h"
#include "NMSingleRecordModel.h"
#include "NMUserDefaults.h"
#include "ProgressHud.h"
#include "SmallDisk.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTest>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace nm;
using apptest::AppTest;

namespace {

// Holds every check of a book from now until release(). Should the app wait for the check
// itself (the fault these tests look for), a watchdog releases it after a minute, so that the
// test fails instead of hanging.
class HeldCheck {
public:
    HeldCheck()
    {
        db::Database::holdFileChecksForTesting(true);
        watchdog_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (!released_.wait_for(lock, std::chrono::minutes(1), [this] { return done_; })) {
                forced_ = true;
                db::Database::holdFileChecksForTesting(false);
            }
        });
    }
    ~HeldCheck()
    {
        release();
        watchdog_.join();
    }
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        released_.notify_all();
        db::Database::holdFileChecksForTesting(false);
    }
    // Whether the watchdog had to release the check.
    bool forced()
    {
        std::lock_guard lock(mutex_);
        return forced_;
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool done_ = false;
    bool forced_ = false;
    std::thread watchdog_;
};

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class StartupCheckTest : public AppTest {
protected:
    void TearDown() override
    {
        NMKeepAccountsBaseController::setCheckWaitForTesting(NMKeepAccountsBaseController::kCheckWaitMs);
        NMBookProblemAlert::setAnswererForTesting(nullptr);
        AppTest::TearDown();
    }
    // A book the app made, with one record of 3.00, closed: at the next launch it needs no
    // change, so its check runs after the open.
    void writeBook()
    {
        confirmNewEntry("3");
        settle();
        ASSERT_EQ(currentScreenName(), "NMHomeViewController");
        ASSERT_EQ(amounts(), QStringList({QStringLiteral("3.00")}));
        quit();
        relaunchState();
    }
    static bool checkRunning()
    {
        bool pending = false;
        NMDatabase::defaultCheck(&pending);
        return pending;
    }
    QWidget *focus() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget() : currentViewController()->view();
    }
    // The entry of the quick action "New" with amount typed and confirmed.
    NMKeepAccountsBaseController *confirmNewEntry(const char *amount)
    {
        if (!delegate)
            launch({"--action", "New"});
        else
            delegate->performActionForShortcutItem("New");
        settle();
        auto *entry = qobject_cast<NMKeepAccountsBaseController *>(currentViewController());
        EXPECT_TRUE(entry) << currentScreenName().toStdString();
        if (!entry)
            return nullptr;
        QTest::keyClicks(focus(), amount);
        settle(2);
        QTest::keyClick(focus(), Qt::Key_Return);
        return entry;
    }
    static QStringList amounts()
    {
        QStringList numbers;
        for (const auto &r : db::Database::defaultDatabase()->objects<NMSingleRecordModel>().all())
            numbers.append(r.number);
        numbers.sort();
        return numbers;
    }
    static QString hudText() { return ProgressHud::shared().isShowing() ? ProgressHud::shared().status() : QString(); }
};

} // namespace

TEST_F(StartupCheckTest, ASaveDuringTheCheckWaitsWithTheWindowAnsweringAndLandsOnceWhenItPasses)
{
    writeBook();
    HeldCheck held;
    // The confirm returns while the check still runs (waiting for it there would never
    // return: only this thread releases it).
    NMKeepAccountsBaseController *entry = confirmNewEntry("12");
    ASSERT_TRUE(entry);
    EXPECT_FALSE(held.forced());
    ASSERT_TRUE(checkRunning());
    // The window goes on and says that it saves; nothing is written yet, nothing more is taken.
    settle();
    EXPECT_EQ(hudText(), NMLocalizedString(QStringLiteral("saving_record")));
    EXPECT_EQ(currentViewController(), entry);
    EXPECT_EQ(amounts(), QStringList({QStringLiteral("3.00")}));
    QTest::keyClick(focus(), Qt::Key_Return);
    settle();

    held.release();
    ASSERT_TRUE(nmtest::waitUntil(
        [this] {
            step(0.1);
            return currentScreenName() == "NMHomeViewController";
        },
        30000));
    EXPECT_EQ(amounts(), QStringList({QStringLiteral("12.00"), QStringLiteral("3.00")}));
    EXPECT_NE(hudText(), NMLocalizedString(QStringLiteral("saving_record")));
}

TEST_F(StartupCheckTest, PastTheBoundTheSaveSaysItCouldNotBeMadeAndTheEntryKeepsItsAmount)
{
    writeBook();
    NMKeepAccountsBaseController::setCheckWaitForTesting(50);
    HeldCheck held;
    NMKeepAccountsBaseController *entry = confirmNewEntry("7");
    ASSERT_TRUE(entry);
    const QString refused = NMLocalizedString(QStringLiteral("save_record_check_running"));
    ASSERT_TRUE(nmtest::waitUntil([&] { return hudText() == refused; }, 10000)) << hudText().toStdString();
    settle();
    EXPECT_EQ(currentViewController(), entry);
    EXPECT_EQ(entry->screen()->result(), QStringLiteral("7.00"));
    EXPECT_EQ(amounts(), QStringList({QStringLiteral("3.00")}));

    // The given-up save stays given up when the check passes; a new confirm saves once.
    held.release();
    ASSERT_TRUE(nmtest::waitUntil([] { return !checkRunning(); }, 30000));
    settle();
    EXPECT_EQ(currentViewController(), entry);
    EXPECT_EQ(amounts(), QStringList({QStringLiteral("3.00")}));
    QTest::keyClick(focus(), Qt::Key_Return);
    settle();
    EXPECT_EQ(currentScreenName(), "NMHomeViewController");
    EXPECT_EQ(amounts(), QStringList({QStringLiteral("3.00"), QStringLiteral("7.00")}));
    EXPECT_FALSE(held.forced());
}

// A quit while a confirmed save waits for the check: the check stops at once, the record is kept
// and lands at the next start once the book is found sound, with a word to the user.
TEST_F(StartupCheckTest, AQuitWhileASaveWaitsForTheCheckKeepsTheEntryForTheNextStart)
{
    writeBook();
    {
        HeldCheck held;
        ASSERT_TRUE(confirmNewEntry("12"));
        settle();
        ASSERT_TRUE(checkRunning());
        ASSERT_EQ(hudText(), NMLocalizedString(QStringLiteral("saving_record")));
        quit();
        EXPECT_FALSE(held.forced()) << "the quit waited for the check";
    }
    EXPECT_TRUE(QFile::exists(NMKeptEntries::filePath()));

    relaunchState();
    NMUserDefaults::nm_saveObject(true, QStringLiteral("nmud_NMHomeViewController")); // no guide over the toast
    launch();
    ASSERT_TRUE(nmtest::waitUntil(
        [this] {
            step(0.1);
            return amounts().size() == 2;
        },
        30000));
    EXPECT_EQ(amounts(), QStringList({QStringLiteral("12.00"), QStringLiteral("3.00")}));
    EXPECT_EQ(ProgressHud::shared().kind(), ProgressHud::Kind::Success);
    EXPECT_EQ(ProgressHud::shared().status(), NMLocalizedString(QStringLiteral("kept_entry_saved")));
    EXPECT_FALSE(QFile::exists(NMKeptEntries::filePath()));

    // Saved once: the start after does not bring it again.
    quit();
    relaunchState();
    launch();
    ASSERT_TRUE(nmtest::waitUntil([] { return !checkRunning(); }, 30000));
    settle();
    EXPECT_EQ(amounts(), QStringList({QStringLiteral("12.00"), QStringLiteral("3.00")}));
}

TEST_F(StartupCheckTest, AQuitDuringTheCheckStopsItAndLeavesTheBookAsItWas)
{
    writeBook();
    const QString path = NMDatabase::defaultConfiguration().path;
    const QByteArray before = fileHash(path);
    std::vector<NMDatabase::OpenProblem> asked;
    NMBookProblemAlert::setAnswererForTesting([&asked](NMDatabase::OpenProblem problem, const QString &) {
        asked.push_back(problem);
        return NMBookProblemAlert::Choice::Quit;
    });
    HeldCheck held;
    launch();
    settle();
    ASSERT_TRUE(checkRunning());
    // The quit returns with the check still held: it stopped the check instead of waiting.
    quit();
    EXPECT_FALSE(held.forced());
    bool pending = true;
    const db::DbError found = db::Database::fileCheck(path, false, &pending);
    EXPECT_FALSE(pending);
    EXPECT_NE(found.code, db::DbError::Damaged) << found.message.toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(asked.empty()); // a stopped check is no damage
    EXPECT_EQ(fileHash(path), before);
    EXPECT_EQ(nmtest::integrityOf(path), QStringLiteral("ok"));

    // The next start checks the book again and finds it sound.
    held.release();
    launch();
    ASSERT_TRUE(nmtest::waitUntil([] { return !checkRunning(); }, 30000));
    EXPECT_FALSE(db::Database::fileCheck(path, false));
    EXPECT_TRUE(asked.empty());
}
