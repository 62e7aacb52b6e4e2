// Erasing the book on this device: what the erase changes and keeps, the sync watchers that
// hear nothing, the popup's steps (warning, ring, count) and a start after an erase cut short.

#include "LockTestSupport.h"

#include "CKContainer.h"
#include "ColorExtensions.h"
#include "Database.h"
#include "FlatGlyphButton.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMBackgroundWorker.h"
#include "WorkerSupport.h"
#include "NMBudgetModel.h"
#include "NMCacheManager.h"
#include "NMCategoryModel.h"
#include "NMDatabase.h"
#include "NMEraseLocalData.h"
#include "NMEraseLocalDataController.h"
#include "NMLoadingView.h"
#include "NMNummoModel.h"
#include "NMPopWarningView.h"
#include "NMRecordStore.h"
#include "NMSingleRecordModel.h"
#include "NMSyncable.h"
#include "PopupController.h"
#include "PopupExtensions.h"
#include "SharedQueues.h"
#include "UserDefaults.h"
#include "WidgetRendering.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <mutex>
#include <unistd.h>

using namespace nm;

namespace {

class EraseLocalDataTest : public locktest::LockTest {
protected:
    void SetUp() override
    {
        LockTest::SetUp();
        db::DbError error;
        ASSERT_TRUE(NMDatabase::configureDefault(&error)) << error.message.toStdString();
        database = db::Database::defaultDatabase();
        NMCacheManager::resetShared();
        ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(Glossmer::availableLanguagesArray().at(0)));
    }
    void TearDown() override
    {
        syncObjects.clear();
        LockTest::TearDown();
        NMRecordStore::sharedInstance().reset();
        db::Database::closeThreadDatabases();
    }
    void addRecord(const NMCategoryModel &category, const QString &day, bool deleted)
    {
        NMNummoModel d;
        d.dayStr = day;
        d.accountName = "DEFAULT";
        d.createdTime = QDateTime(QDate::fromString(day, "yyyyMMdd"), QTime(12, 0));
        NMSingleRecordModel r;
        r.md5 = QString("%1").arg(++serial, 32, 16, QLatin1Char('0')).toUpper();
        r.categoryModel = category;
        r.categoryTitle = category.title;
        r.number = "12.50";
        r.dayStr = day;
        r.createdTime = d.createdTime.addSecs(serial);
        r.accountName = "DEFAULT";
        r.deleted = deleted;
        ASSERT_TRUE(database->write([&] {
            database->addOrUpdate(d);
            database->addOrUpdate(r);
        }));
    }
    // 12 live records over 4 days, 3 marked deleted earlier, two categories, a full budget.
    void fillBook()
    {
        auto food = NMCategoryModel::create("nm_tag_food", NMCategoryModel::kWayCost, "#e0861a");
        auto pay = NMCategoryModel::create("Salary", NMCategoryModel::kWayEarn, "#03a64a");
        ASSERT_TRUE(food.saveOrUpdate() && pay.saveOrUpdate());
        for (int i = 0; i < 12; ++i)
            addRecord(i % 2 ? food : pay, QString("2026030%1").arg(1 + i % 4), false);
        for (int i = 0; i < 3; ++i)
            addRecord(food, "20260305", true);
        NMBudgetModel budget;
        budget.budgetValue = "900";
        budget.monthStartDay = 10;
        budget.categoriesBudgetValues = "nm_tag_food:300;";
        budget.categoriesOrderStr = "nm_tag_food";
        ASSERT_TRUE(database->write([&] { database->addOrUpdate(budget); }));
        NMCacheManager::sharedInstance().setObject("EUR", NMCacheManager::currencyCodeCacheKey());
        NMCacheManager::sharedInstance().setWeekStartsOn(2);
        NMCacheManager::sharedInstance().setObject(42, NMCacheManager::balanceCacheKeyForDayStr("20260301"));
    }
    // Sync objects of the four erased classes, each handing its commits to calls.
    void watchAsTheSyncEngineDoes()
    {
        syncObjects.push_back(NMSyncable::forClass<NMNummoModel>());
        syncObjects.push_back(NMSyncable::forClass<NMSingleRecordModel>());
        syncObjects.push_back(NMSyncable::forClass<NMCategoryModel>());
        syncObjects.push_back(NMSyncable::forClass<NMBudgetModel>());
        for (auto &object : syncObjects) {
            object->setPipeToEngine([this](const std::vector<CKRecord> &, const std::vector<CKRecordID> &) {
                std::lock_guard lock(mutex);
                ++pipeCalls;
            });
            ASSERT_TRUE(object->registerLocalDatabase());
        }
    }
    int calls()
    {
        std::lock_guard lock(mutex);
        return pipeCalls;
    }
    int count(const QString &predicate)
    {
        return database->query<NMSingleRecordModel>(predicate).count();
    }
    NMEraseLocalDataController *openErasePopup()
    {
        auto *controller = new NMEraseLocalDataController;
        nm_popupController(root, controller, 300);
        step(1.0);
        idle();
        return controller;
    }
    bool waitForErase(NMEraseLocalDataController *controller)
    {
        const bool done = nmtest::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return !controller->isErasing();
            },
            30000);
        idle();
        return done;
    }

    db::Database *database = nullptr;
    int serial = 0;
    std::mutex mutex;
    int pipeCalls = 0;
    std::vector<std::unique_ptr<NMSyncable>> syncObjects;
};

TEST_F(EraseLocalDataTest, TheEraseRemovesTheLiveBookKeepsTheMarksAndTellsNoSyncWatcher)
{
    fillBook();
    watchAsTheSyncEngineDoes();
    // A plain commit does reach the watchers: the check below can fail.
    addRecord(NMCategoryModel::create("nm_tag_food", NMCategoryModel::kWayCost, "#e0861a"), "20260306", true);
    // Its day, record and category each reach their own watcher, on their own time.
    ASSERT_TRUE(nmtest::waitUntil([&] { return calls() >= 3; }));
    idle();
    const int before = calls();

    int posted = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, kNMDidEraseLocalAllDataCompleteNotification,
                                                    [&](const Notification &) { ++posted; });
    auto *controller = openErasePopup();
    controller->confirmAction();
    ASSERT_TRUE(waitForErase(controller));
    step(2.0);

    // The count is of the live records before; they, their days and categories are gone.
    ASSERT_NE(controller->infoLabel(), nullptr);
    EXPECT_EQ(controller->infoLabel()->text(), Glossmer::sharedInstance().erasingStringWithErasedCount(12));
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(count("deleted == false"), 0);
    EXPECT_EQ(count("deleted == true"), 4); // the earlier marks stay for the sync engine
    EXPECT_EQ(database->query<NMNummoModel>("deleted == false").count(), 0);
    EXPECT_EQ(database->query<NMCategoryModel>("deleted == false").count(), 0);
    const auto budget = NMBudgetModel::budgetObject(database);
    ASSERT_TRUE(budget.has_value());
    EXPECT_EQ(budget->budgetValue, "");
    EXPECT_EQ(budget->monthStartDay, 0);
    EXPECT_TRUE(budget->getBudgetValueDict().isEmpty());
    // Currency and week start stay; figures of the erased book do not.
    EXPECT_EQ(NMCacheManager::sharedInstance().currencyCode(), "EUR");
    EXPECT_EQ(NMCacheManager::sharedInstance().weekStartsOn(), 2);
    EXPECT_FALSE(NMCacheManager::sharedInstance().objectForKey(NMCacheManager::balanceCacheKeyForDayStr("20260301")).isValid());
    EXPECT_FALSE(UserDefaults::standardUserDefaults().hasKey(NMEraseLocalData::kPendingEraseKey));

    // Nothing reached a sync pipe.
    QTest::qWait(300);
    idle();
    EXPECT_EQ(calls(), before);

    // The ring ends in its tick; a second confirm does nothing.
    step(5.0);
    EXPECT_EQ(controller->loadingView()->stage(), NMLoadingView::Stage::Finished);
    controller->confirmAction();
    EXPECT_FALSE(controller->isErasing());
}

TEST_F(EraseLocalDataTest, AnEmptyBookCountsZeroAndStillPosts)
{
    int posted = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, kNMDidEraseLocalAllDataCompleteNotification,
                                                    [&](const Notification &) { ++posted; });
    auto *controller = openErasePopup();
    controller->confirmAction();
    ASSERT_TRUE(waitForErase(controller));
    EXPECT_EQ(controller->infoLabel()->text(), Glossmer::sharedInstance().erasingStringWithErasedCount(0));
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(NMBudgetModel::budgetObject(database).has_value()); // no budget: none made
}

TEST_F(EraseLocalDataTest, ClosingBeforeConfirmingErasesNothingAndDuringTheEraseLetsItFinish)
{
    fillBook();
    auto *first = openErasePopup();
    ASSERT_NE(PopupController::popupControllerOf(first), nullptr);
    PopupController::popupControllerOf(first)->dismiss();
    step(1.0);
    idle();
    EXPECT_EQ(count("deleted == false"), 12);

    int posted = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, kNMDidEraseLocalAllDataCompleteNotification,
                                                    [&](const Notification &) { ++posted; });
    QPointer<NMEraseLocalDataController> second = openErasePopup();
    second->confirmAction();
    PopupController::popupControllerOf(second)->dismiss();
    step(1.0);
    ASSERT_TRUE(nmtest::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return posted > 0;
        },
        30000));
    EXPECT_EQ(count("deleted == false"), 0);
    EXPECT_EQ(ProgressHud::shared().status(), NMLocalizedString("done"));
}

TEST_F(EraseLocalDataTest, AStartAfterAnEraseCutShortCleansTheCache)
{
    NMCacheManager::sharedInstance().setObject(42, NMCacheManager::balanceCacheKeyForDayStr("20260301"));
    NMCacheManager::sharedInstance().setObject("EUR", NMCacheManager::currencyCodeCacheKey());
    // Without the flag nothing is cleaned.
    NMEraseLocalData::finishPendingErase();
    EXPECT_TRUE(NMCacheManager::sharedInstance().objectForKey(NMCacheManager::balanceCacheKeyForDayStr("20260301")).isValid());
    UserDefaults::standardUserDefaults().setBool(true, NMEraseLocalData::kPendingEraseKey);
    NMEraseLocalData::finishPendingErase();
    EXPECT_FALSE(NMCacheManager::sharedInstance().objectForKey(NMCacheManager::balanceCacheKeyForDayStr("20260301")).isValid());
    EXPECT_EQ(NMCacheManager::sharedInstance().currencyCode(), "EUR");
    EXPECT_FALSE(UserDefaults::standardUserDefaults().hasKey(NMEraseLocalData::kPendingEraseKey));
}

// The names of this process's threads but the calling one.
QStringList otherThreads()
{
    QStringList names;
    const QString self = QString::number(gettid());
    for (const QString &id : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(id));
        if (id != self && comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll().trimmed()));
    }
    return names;
}

TEST_F(EraseLocalDataTest, AProcessKilledDuringOrRightAfterTheCommitLeavesTheWholeBookOrNone)
{
    // The child is forked (it shares this test's folders); no other thread or connection may be
    // open then.
    GTEST_FLAG_SET(death_test_style, "fast");
    fillBook();
    const QString balanceKey = NMCacheManager::balanceCacheKeyForDayStr("20260301");
    struct Case {
        const char *when;
        bool afterCommit;
        int live;
    } cases[] = {{"before the commit", false, 12}, {"right after the commit", true, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.when);
        NMCacheManager::sharedInstance().setObject(42, balanceKey);
        nmtest::closeWorkerDatabases();
        NMBackgroundWorker::sharedInstance().stop();
        db::Database::closeThreadDatabases();
        // A lock another thread held at the fork would stay held in the child.
        stopSharedQueues();
        CKContainer::setDefaultContainer(nullptr);
        // A stopped thread may take a moment to leave.
        nmtest::waitUntil([] { return otherThreads().isEmpty(); }, 5000);
        ASSERT_EQ(otherThreads(), QStringList());
        EXPECT_EXIT(
            {
                auto kill = [] { std::raise(SIGKILL); };
                // This test waits for the erase itself (the app runs it on a queue of its own).
                NMBackgroundWorker::MainThreadWait drivesTheErase;
                NMEraseLocalData::setCommitHooksForTesting(c.afterCommit ? std::function<void()>() : kill,
                                                           c.afterCommit ? std::function<void()>(kill) : nullptr);
                NMEraseLocalData::eraseAllData();
            },
            ::testing::KilledBySignal(SIGKILL), "");
        // The next start: the book is whole or gone, and no figure of an erased book is read.
        db::Database::closeThreadDatabases();
        database = db::Database::defaultDatabase();
        EXPECT_EQ(count("deleted == false"), c.live);
        UserDefaults::resetShared();
        NMCacheManager::resetShared();
        NMEraseLocalData::finishPendingErase();
        if (c.live == 0) {
            EXPECT_FALSE(NMCacheManager::sharedInstance().objectForKey(balanceKey).isValid());
        }
        EXPECT_FALSE(UserDefaults::standardUserDefaults().hasKey(NMEraseLocalData::kPendingEraseKey));
    }
}

// The appearance turning while the warning shows: its sheet takes the new popup colour and its
// text the new text colour (painted frames), so the warning stays readable beside its tick.
TEST_F(EraseLocalDataTest, TheWarningFollowsTheAppearanceWhileItShows)
{
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    auto *controller = openErasePopup();
    step(1.5);
    step(1.0); // the shake that ends the warning's entrance, and its snapshot's removal
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    NMPopWarningView *warning = controller->warningView();
    ASSERT_TRUE(warning && warning->isVisible());
    for (const ThemeVersion version : {ThemeVersion::Night, ThemeVersion::Normal}) {
        SCOPED_TRACE(int(version));
        ThemeManager::sharedInstance().setThemeVersion(version);
        step(0.1);
        const QImage frame = nm_grab(window.get()).toImage();
        const qreal ratio = frame.devicePixelRatio();
        const auto at = [&](QWidget *w, QPoint p) {
            const QPoint inWindow = w->mapTo(window.get(), p);
            return frame.pixelColor(int(inWindow.x() * ratio), int(inWindow.y() * ratio));
        };
        EXPECT_EQ(at(warning, QPoint(4, 4)), dk_popupBackgroundColor().color(version));
        const Label *text = warning->desLabel();
        const QColor ink = dk_commonTextColor().color(version);
        int strokes = 0;
        for (int y = 0; y < text->height(); ++y)
            for (int x = 0; x < text->width(); ++x)
                strokes += at(const_cast<Label *>(text), QPoint(x, y)) == ink;
        EXPECT_GT(strokes, 20);
        EXPECT_TRUE(controller->confirmButton()->isVisible());
        nmtest::renderToPng(window.get(), QStringLiteral("erase_warning_turned_%1").arg(version == ThemeVersion::Night ? "night" : "day"));
    }
    PopupController::popupControllerOf(controller)->dismiss();
    step(1.0);
}

TEST_F(EraseLocalDataTest, PicturesOfWarningRingAndCount)
{
    fillBook();
    for (const ThemeVersion version : {ThemeVersion::Normal, ThemeVersion::Night}) {
        SCOPED_TRACE(int(version));
        ThemeManager::sharedInstance().setThemeVersion(version);
        const QString suffix = version == ThemeVersion::Night ? "_night" : "_day";
        auto *controller = openErasePopup();
        step(1.5);
        EXPECT_TRUE(controller->confirmButton()->isVisible());
        // Spaced lines, letters at their natural spacing.
        EXPECT_EQ(controller->warningView()->desLabel()->kerning(), 0.0);
        EXPECT_EQ(controller->warningView()->desLabel()->lineSpacing(), 7.0);
        nmtest::renderToPng(window.get(), "erase_warning" + suffix);
        controller->confirmAction();
        step(0.6);
        nmtest::renderToPng(window.get(), "erase_ring" + suffix);
        ASSERT_TRUE(waitForErase(controller));
        step(4.0);
        nmtest::renderToPng(window.get(), "erase_count" + suffix);
        PopupController::popupControllerOf(controller)->dismiss();
        step(1.0);
        idle();
    }
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
}

} // namespace
