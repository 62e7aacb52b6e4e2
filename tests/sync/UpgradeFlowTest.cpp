// The one-time upgrade through the real objects: the fixture's old store, a folder-store cloud
// as the default container, the book, and the upgrade screen in a phone window on the manual
// animation clock.

#include "AnimationManager.h"
#include "CKContainer.h"
#include "CKModifyRecordsOperation.h"
#include "CKReference.h"
#include "Database.h"
#include "Folders.h"
#include "Glossmer.h"
#include "LegacyFixture.h"
#include "NMAlertCell.h"
#include "NMBackgroundWorker.h"
#include "NMAlertController.h"
#include "NMCacheManager.h"
#include "NMCloud.h"
#include "NMDataUpdator.h"
#include "NMDatabase.h"
#include "NMICloudUpToDateController.h"
#include "NMICloudUtil.h"
#include "NMLegacyStore.h"
#include "NMSingleRecordModel.h"
#include "NMUpToDateTipView.h"
#include "NMUserDefaults.h"
#include "Label.h"
#include "PhoneWindow.h"
#include "TestSupport.h"
#include "ThemeManager.h"
#include "ViewControllerExtensions.h"
#include "WindowHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <gtest/gtest.h>

using namespace nm;

namespace {

QString upgradeText(const char *key) { return NMLocalizedString(QString::fromLatin1(key)); }

class UpgradeFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool fonts = false;
        if (!fonts) {
            loadBundledFonts();
            fonts = true;
        }
        AnimationManager::shared().reset(true);
        ThemeManager::sharedInstance().reset();
        db::DbError error;
        ASSERT_TRUE(NMDatabase::configureDefault(&error)) << error.message.toStdString();
        NMCacheManager::resetShared();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Folders::documents()));
        CKContainer::Options options;
        options.cloudURL = dir.path() + QStringLiteral("/cloud");
        options.user = QStringLiteral("test");
        options.dataFolder = dir.path() + QStringLiteral("/data");
        container = std::make_shared<CKContainer>(std::move(options));
        CKContainer::setDefaultContainer(container);
        NMCloud::resetShared();

        window = std::make_unique<PhoneWindow>();
        host = new WindowHost;
        window->setRootWidget(host);
        host->makeKey();
        root = new ViewController;
        host->setRootViewController(root);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AnimationManager::shared().reset(false);
        NMCloud::resetShared();
        CKContainer::setDefaultContainer(nullptr);
        if (container)
            container->abandonOperations();
        NMLegacyStore::close();
        NMBackgroundWorker::sharedInstance().start([] { db::Database::closeThreadDatabases(); });
        db::Database::closeThreadDatabases();
        db::Configuration::resetDefault();
    }

    // Lets queued answers arrive and moves the animation clock, until condition holds.
    bool runUntil(const std::function<bool()> &condition, double maxSeconds = 120)
    {
        return nmtest::waitUntil(
            [&] {
                AnimationManager::shared().advance(0.05);
                return condition();
            },
            int(maxSeconds * 1000));
    }
    void settle()
    {
        for (int i = 0; i < 40; ++i) {
            QCoreApplication::processEvents();
            AnimationManager::shared().advance(0.05);
        }
    }

    std::vector<legacyfixture::Expected> writeFixture()
    {
        auto expected = legacyfixture::writeStandardFixture(Folders::documents());
        NMLegacyStore::close();
        return expected;
    }

    static QSet<QString> bookIdentities()
    {
        QSet<QString> ids;
        for (const auto &r : db::Database::defaultDatabase()->objects<NMSingleRecordModel>().all())
            ids.insert(r.md5);
        return ids;
    }
    static QSet<QString> expectedIdentities(const std::vector<legacyfixture::Expected> &expected)
    {
        QSet<QString> ids;
        for (const auto &e : expected) {
            NMAccountRecord row;
            row.md5 = e.md5;
            row.recordId = quint64(e.rowId);
            row.dayAccountId = quint64(e.dayId);
            ids.insert(NMLegacyConversion::bookIdentity(row));
        }
        return ids;
    }
    static QStringList listedNames()
    {
        QStringList names;
        for (const auto &row : NMLegacyStore::deletedRecords())
            names << row.recordName;
        names.sort();
        return names;
    }

    NMICloudUpToDateController *present(int *completions)
    {
        auto *screen = NMICloudUpToDateController::startWithCompletioin([completions] { ++*completions; });
        runUntil([&] { return currentViewController() == screen; }, 10);
        settle();
        return screen;
    }
    // Starts the upgrade with the lower button and runs the steps to their end (a closed
    // screen or a message panel).
    void upgrade(QPointer<NMICloudUpToDateController> screen)
    {
        ASSERT_TRUE(screen);
        QTest::mouseClick(screen->tipView()->noButton(), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] {
            return !screen || screen->state() == NMICloudUpToDateController::State::Message
                   || screen->state() == NMICloudUpToDateController::State::Closed;
        }));
    }

    QTemporaryDir dir;
    std::shared_ptr<CKContainer> container;
    std::unique_ptr<PhoneWindow> window;
    QPointer<WindowHost> host;
    QPointer<ViewController> root;
};

TEST_F(UpgradeFlowTest, AFullRunConvertsEveryRecordDeletesTheOldRowsAndMarksDoneOnlyAtTheEnd)
{
    const auto expected = writeFixture();
    ASSERT_FALSE(expected.empty());
    int completions = 0;
    QPointer<NMICloudUpToDateController> screen = present(&completions);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->tipView()->tipText(), upgradeText("icloud_db_update_title"));
    upgrade(screen);
    ASSERT_TRUE(screen);

    // Every record is in the book by its identity and the old store holds no record row.
    EXPECT_EQ(bookIdentities(), expectedIdentities(expected));
    EXPECT_TRUE(NMLegacyStore::records().empty());
    EXPECT_FALSE(NMDataUpdator::isLocalHasOldDate());
    // The fixture's unreadable amounts are told at the end; done waits for the close.
    const int unreadable = screen->conversionResult().unreadableAmounts;
    EXPECT_GT(unreadable, 0);
    EXPECT_EQ(screen->state(), NMICloudUpToDateController::State::Message);
    EXPECT_EQ(screen->tipView()->tipText(), upgradeText("icloud_sync_completed"));
    EXPECT_TRUE(screen->tipView()->desText().contains(QString::number(unreadable)));
    EXPECT_TRUE(screen->upgradeSucceeded());
    EXPECT_FALSE(NMDataUpdator::isAlreadyUpToDate());
    EXPECT_EQ(completions, 0);

    screen->closeButton()->click();
    ASSERT_TRUE(runUntil([&] { return completions == 1; }, 10));
    EXPECT_TRUE(NMDataUpdator::isAlreadyUpToDate());
    EXPECT_EQ(NMUserDefaults::nm_objectForKey(QString::fromLatin1(NMICloudUpToDateController::kIsFirstOpenAPPKey)), QVariant(0));

    // Opened again with nothing left to upgrade, it closes by itself a second after its last step.
    screen = present(&completions);
    QTest::mouseClick(screen->tipView()->noButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return screen && screen->stateLabel()->text() == upgradeText("icloud_sync_completed"); }));
    EXPECT_EQ(completions, 1);
    ASSERT_TRUE(runUntil([&] { return completions == 2; }, 10));
    settle();
    EXPECT_EQ(currentViewController(), root.data());
    EXPECT_EQ(bookIdentities(), expectedIdentities(expected));
}

TEST_F(UpgradeFlowTest, AFailedConversionDeletesNothingShowsWhyAndLeavesDoneUnset)
{
    const auto expected = writeFixture();
    const size_t rowsBefore = NMLegacyStore::records().size();
    const QStringList listedBefore = listedNames();
    // The book cannot be opened (as after a refused start-up check).
    NMBackgroundWorker::sharedInstance().start([] { db::Database::closeThreadDatabases(); });
    db::Database::closeThreadDatabases();
    db::Configuration closed = NMDatabase::defaultConfiguration();
    closed.path.clear();
    db::Configuration::setDefault(closed);

    int completions = 0;
    QPointer<NMICloudUpToDateController> screen = present(&completions);
    upgrade(screen);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->state(), NMICloudUpToDateController::State::Message);
    EXPECT_TRUE(screen->tipView()->tipText().startsWith(upgradeText("upgrade_conversion_failed")));
    EXPECT_TRUE(screen->tipView()->noButton()->isHidden());
    ASSERT_TRUE(screen->closeButton());
    EXPECT_FALSE(screen->upgradeSucceeded());
    EXPECT_EQ(NMLegacyStore::records().size(), rowsBefore);
    EXPECT_EQ(listedNames(), listedBefore);

    screen->closeButton()->click();
    ASSERT_TRUE(runUntil([&] { return completions == 1; }, 10));
    EXPECT_FALSE(NMDataUpdator::isAlreadyUpToDate());
    EXPECT_TRUE(NMDataUpdator::isLocalHasOldDate());
}

TEST_F(UpgradeFlowTest, WithoutAUsableAccountTheLocalStoreIsConvertedAndTheAccountErrorShown)
{
    const auto expected = writeFixture();
    QStringList synchronised;
    for (const auto &e : expected)
        if (e.synchronized && !e.md5.isEmpty())
            synchronised << e.md5;
    CKContainer::Options off;
    off.cloudURL = QStringLiteral("off");
    off.dataFolder = dir.path() + QStringLiteral("/data");
    CKContainer::setDefaultContainer(std::make_shared<CKContainer>(std::move(off)));
    NMCloud::resetShared();

    int completions = 0;
    QPointer<NMICloudUpToDateController> screen = present(&completions);
    upgrade(screen);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->state(), NMICloudUpToDateController::State::Message);
    EXPECT_EQ(screen->tipView()->tipText(), NMCloud::accountUnavailableError().localizedDescription);
    EXPECT_TRUE(screen->tipView()->desText().contains(upgradeText("upgrade_local_only")));
    EXPECT_EQ(bookIdentities(), expectedIdentities(expected));
    EXPECT_TRUE(NMLegacyStore::records().empty());
    // The synchronised names wait for a later cloud deletion.
    const QStringList listed = listedNames();
    for (const QString &name : synchronised)
        EXPECT_TRUE(listed.contains(name)) << name.toStdString();

    screen->closeButton()->click();
    ASSERT_TRUE(runUntil([&] { return completions == 1; }, 10));
    EXPECT_FALSE(NMDataUpdator::isAlreadyUpToDate());
}

TEST_F(UpgradeFlowTest, TheUpperButtonClosesWithoutConverting)
{
    writeFixture();
    const size_t rowsBefore = NMLegacyStore::records().size();
    int completions = 0;
    QPointer<NMICloudUpToDateController> screen = present(&completions);
    ASSERT_TRUE(screen);
    QTest::mouseClick(screen->tipView()->yesButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return completions == 1; }, 10));
    EXPECT_EQ(NMLegacyStore::records().size(), rowsBefore);
    EXPECT_TRUE(bookIdentities().isEmpty());
    EXPECT_FALSE(NMDataUpdator::isAlreadyUpToDate());
    EXPECT_FALSE(NMUserDefaults::nm_objectForKey(QString::fromLatin1(NMICloudUpToDateController::kIsFirstOpenAPPKey)).isNull());
}

TEST_F(UpgradeFlowTest, TheFirstOpenCheckShowsTheScreenOnceAndRunsTheCallbackAfterIt)
{
    int calls = 0;
    auto callback = [&] { ++calls; };
    // No old rows: at once, whatever the key holds.
    NMICloudUpToDateController::appFirstOpenCheck(callback);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(QFileInfo::exists(NMLegacyStore::filePath()));

    writeFixture();
    NMICloudUpToDateController::appFirstOpenCheck(callback);
    ASSERT_TRUE(runUntil([&] { return qobject_cast<NMICloudUpToDateController *>(currentViewController()); }, 10));
    auto *screen = qobject_cast<NMICloudUpToDateController *>(currentViewController());
    settle();
    EXPECT_EQ(calls, 1);
    QTest::mouseClick(screen->tipView()->yesButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return calls == 2; }, 10));
    EXPECT_EQ(currentViewController(), root.data());

    // Shown once: the next check runs the callback at once.
    NMICloudUpToDateController::appFirstOpenCheck(callback);
    EXPECT_EQ(calls, 3);
    settle();
    EXPECT_EQ(currentViewController(), root.data());
}

TEST_F(UpgradeFlowTest, TheSilentCheckPromptsOnlyWhenOldDataWaitAndNothingEndedTheOffer)
{
    struct Case {
        const char *name;
        bool oldRows, declined, done, screenOnTop;
        bool prompt;
    };
    const Case cases[] = {
        {"no old data", false, false, false, false, false},
        {"old rows", true, false, false, false, true},
        {"declined", true, true, false, false, false},
        {"done", true, false, true, false, false},
        {"screen on top", true, false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NMUserDefaults::nm_saveObject(QVariant(), QString::fromLatin1(NMLegacyConversion::kIsAlreadyCancelUpdateKey));
        NMUserDefaults::nm_saveObject(QVariant(), QString::fromLatin1(NMLegacyConversion::kIsAlreadyUpToDateKey));
        NMLegacyStore::close();
        QFile::remove(NMLegacyStore::filePath());
        if (c.oldRows)
            writeFixture();
        if (c.declined)
            NMDataUpdator::cancelUpdate();
        if (c.done)
            NMDataUpdator::completionUpdate();
        int completions = 0;
        QPointer<NMICloudUpToDateController> screen;
        if (c.screenOnTop)
            screen = present(&completions);

        NMDataUpdator::slientCheckHasOldDataInICloud();
        // The cloud's answers come on the main thread; a later request answers after them.
        bool answered = false;
        NMCloud::sharedCloud().fetchFirstRecordsWithRecordType(
            NMICloudUtil::legacyRecordType(), [&](const std::vector<CKRecord> &, const NMCloudResult &) { answered = true; });
        ASSERT_TRUE(runUntil([&] { return answered; }, 60));
        settle();
        EXPECT_EQ(NMDataUpdator::promptController() != nullptr, c.prompt);

        if (PopupController *prompt = NMDataUpdator::promptController()) {
            // Not shown twice while it is on screen.
            NMDataUpdator::presentICloudUpdatorIfNeeded();
            EXPECT_EQ(NMDataUpdator::promptController(), prompt);
            auto *alert = qobject_cast<NMAlertController *>(prompt->topViewController());
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title(), upgradeText("icloud_db_update_check_title"));
            // "sync" opens the upgrade screen.
            alert->cells()[0]->click();
            ASSERT_TRUE(runUntil([&] { return qobject_cast<NMICloudUpToDateController *>(currentViewController()); }, 10));
            screen = qobject_cast<NMICloudUpToDateController *>(currentViewController());
        }
        if (screen) {
            screen->closeAction();
            EXPECT_TRUE(runUntil([&] { return currentViewController() == root.data(); }, 10))
                << (currentViewController() ? currentViewController()->metaObject()->className() : "none") << " "
                << int(screen ? int(screen->state()) : -1);
        }
        settle();
    }
}

TEST_F(UpgradeFlowTest, AnOldFormatRecordInTheCloudPromptsAndCancelDeclinesForGood)
{
    CKRecordID user;
    bool fetched = false;
    NMCloud::sharedCloud().silentlyFetchUserRecordIDOnComplete([&](const CKRecordID &id, const NMCloudResult &) {
        user = id;
        fetched = true;
    });
    ASSERT_TRUE(runUntil([&] { return fetched; }, 60));
    ASSERT_FALSE(user.isEmpty());
    CKRecord record = legacyfixture::oldFormatRecord(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("5"),
                                                     QStringLiteral("nm_tag_food"), QStringLiteral("3.00"));
    record.setObject(QStringLiteral("user"), CKReference(user));
    record.setObject(QStringLiteral("createdTime"), QDateTime(QDate(2020, 1, 5), QTime(12, 0)));
    auto op = std::make_shared<CKModifyRecordsOperation>(std::vector<CKRecord>{record}, std::vector<CKRecordID>());
    auto saved = std::make_shared<std::promise<CKResult>>();
    auto future = saved->get_future();
    op->modifyRecordsCompletionBlock = [saved](const std::vector<CKRecord> &, const std::vector<CKRecordID> &,
                                               const CKResult &error) { saved->set_value(error); };
    container->privateDatabase().addOperation(op);
    ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    ASSERT_FALSE(future.get());

    NMDataUpdator::slientCheckHasOldDataInICloud();
    ASSERT_TRUE(runUntil([&] { return NMDataUpdator::promptController() != nullptr; }, 60));
    EXPECT_FALSE(QFileInfo::exists(NMLegacyStore::filePath()));
    auto *alert = qobject_cast<NMAlertController *>(NMDataUpdator::promptController()->topViewController());
    ASSERT_TRUE(alert);
    alert->cells()[1]->click();
    ASSERT_TRUE(runUntil([&] { return NMDataUpdator::promptController() == nullptr; }, 10));
    EXPECT_TRUE(NMDataUpdator::isAlreadyCancelled());
    EXPECT_EQ(currentViewController(), root.data());
}

} // namespace

namespace {

// The screen's three looks, day and night, with their layout: question, orbit, message.
TEST_F(UpgradeFlowTest, TheScreenLaysOutItsPanelsAndOrbitDayAndNight)
{
    CKContainer::Options off;
    off.cloudURL = QStringLiteral("off");
    off.dataFolder = dir.path() + QStringLiteral("/data");
    CKContainer::setDefaultContainer(std::make_shared<CKContainer>(std::move(off)));
    NMCloud::resetShared();
    for (ThemeVersion version : {ThemeVersion::Normal, ThemeVersion::Night}) {
        const QString suffix = version == ThemeVersion::Night ? QStringLiteral("_night") : QStringLiteral("_day");
        ThemeManager::sharedInstance().setThemeVersion(version);
        int completions = 0;
        QPointer<NMICloudUpToDateController> screen = present(&completions);
        ASSERT_TRUE(screen);
        NMUpToDateTipView *tip = screen->tipView();
        const int w = tip->width(), h = tip->height();
        // Buttons 32 from the sides, 54 high; the lower one 10 above the bottom, the upper 16 above it.
        EXPECT_EQ(tip->noButton()->geometry(), QRect(32, h - 10 - 54, w - 64, 54));
        EXPECT_EQ(tip->yesButton()->geometry(), QRect(32, h - 10 - 54 - 16 - 54, w - 64, 54));
        EXPECT_EQ(tip->desLabel()->y(), tip->tipLabel()->geometry().bottom() + 1 + 24);
        EXPECT_EQ(tip->imageView()->geometry().bottom() + 1, tip->tipLabel()->y() - 32);
        EXPECT_EQ(tip->tipLabel()->height() % 28, 0);
        EXPECT_EQ(tip->desLabel()->height() % 24, 0);
        nmtest::renderToPng(window.get(), QStringLiteral("upgrade_question") + suffix);

        // The orbit: twenty icons evenly spaced on a circle of radius 86 round the centre.
        QTest::mouseClick(tip->noButton(), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return screen->orbitView() != nullptr; }, 10));
        for (int i = 0; i < 20; ++i)
            AnimationManager::shared().advance(0.05);
        const QVector<QPointF> centers = screen->orbitIconCenters();
        ASSERT_EQ(centers.size(), 20);
        const QPointF c = QRectF(screen->orbitView()->rect()).center();
        for (int i = 0; i < centers.size(); ++i) {
            EXPECT_NEAR(QLineF(c, centers[i]).length(), 86, 0.5);
            const QPointF next = centers[(i + 1) % centers.size()];
            EXPECT_NEAR(QLineF(centers[i], next).length(), 2 * 86 * std::sin(M_PI / 20), 0.5);
        }
        nmtest::renderToPng(window.get(), QStringLiteral("upgrade_orbit") + suffix);

        // Without an account it ends in the message panel with its close button.
        ASSERT_TRUE(runUntil([&] { return screen->state() == NMICloudUpToDateController::State::Message; }));
        settle();
        ASSERT_TRUE(screen->closeButton());
        EXPECT_FALSE(screen->closeButton()->isHidden());
        nmtest::renderToPng(window.get(), QStringLiteral("upgrade_message") + suffix);
        screen->closeButton()->click();
        ASSERT_TRUE(runUntil([&] { return completions == 1; }, 10));
        settle();
    }
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
}

} // namespace
