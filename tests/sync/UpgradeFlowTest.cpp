// The one-time upgrade through the real objects: the fixture's old store, a folder-store cloud
// as the default container, the book, and the upgrade screen in a phone window on the manual
// animation clock.

#include "AnimationManager.h"
#include "CKAsset.h"
#include "CKContainer.h"
#include "CKFetchRecordZoneChangesOperation.h"
#include "CKModifyRecordsOperation.h"
#include "CKReference.h"
#include "Database.h"
#include "Folders.h"
#include "Glossmer.h"
#include "LegacyFixture.h"
#include "NMAlertCell.h"
#include "NMBackgroundWorker.h"
#include "WorkerSupport.h"
#include "NMAlertController.h"
#include "NMCacheManager.h"
#include "NMCreamAsset.h"
#include "NMCloud.h"
#include "NMConvertedIdentities.h"
#include "NMDataUpdator.h"
#include "NMDatabase.h"
#include "NMICloudUpToDateController.h"
#include "NMICloudUtil.h"
#include "NMPrivateDatabaseManager.h"
#include "NMLegacyStore.h"
#include "NMSingleRecordModel.h"
#include "NMUpToDateTipView.h"
#include "NMUserDefaults.h"
#include "Label.h"
#include "PhoneWindow.h"
#include "SyncTestSupport.h"
#include "TestSupport.h"
#include "ThemeManager.h"
#include "ViewControllerExtensions.h"
#include "WidgetRendering.h"
#include "WindowHost.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <mutex>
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
        // The shared singletons are reset before anything is built on them, so no animation,
        // theme, cache or cloud state from an earlier test reaches this one.
        AnimationManager::shared().reset(true);
        ThemeManager::sharedInstance().reset();
        db::DbError error;
        // A failed configuration ends SetUp with the database's own message in the test output.
        ASSERT_TRUE(NMDatabase::configureDefault(&error)) << error.message.toStdString();
        NMCacheManager::resetShared();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Folders::documents()));
        CKContainer::Options options;
        // The cloud and data folders both live inside `dir`, so everything the container writes
        // goes away with the temporary folder.
        options.cloudURL = dir.path() + QStringLiteral("/cloud");
        options.user = QStringLiteral("test");
        options.dataFolder = dir.path() + QStringLiteral("/data");
        container = std::make_shared<CKContainer>(std::move(options));
        // In this file NMCloud::resetShared follows every change of default container, so the
        // shared cloud is rebuilt once the container it should use is in place.
        CKContainer::setDefaultContainer(container);
        NMCloud::resetShared();

        window = std::make_unique<PhoneWindow>();
        // host and root belong to the window's widget tree; their QPointer fields become null once
        // that tree deletes them.
        host = new WindowHost;
        window->setRootWidget(host);
        host->makeKey();
        root = new ViewController;
        host->setRootViewController(root);
        window->show();
        // The tests click real widgets and grab pixels, so SetUp does not return before the window
        // is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The window goes first and its deferred deletions are delivered at once, so widgets
        // queued with deleteLater are destroyed before the shared managers and databases are
        // reset.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AnimationManager::shared().reset(false);
        NMCloud::resetShared();
        // The default container is cleared before the kept one abandons its operations. The stores
        // and per-thread databases close last, and the default configuration is reset so a path
        // cleared by a test does not carry over.
        CKContainer::setDefaultContainer(nullptr);
        if (container)
            container->abandonOperations();
        NMLegacyStore::close();
        nmtest::closeWorkerDatabases();
        db::Database::closeThreadDatabases();
        db::Configuration::resetDefault();
    }

    // Lets queued answers arrive and moves the animation clock, until condition holds.
    bool runUntil(const std::function<bool()> &condition, double maxSeconds = 120)
    {
        // Each poll steps the animation clock by 0.05 s before testing the condition. maxSeconds
        // is turned into milliseconds for nmtest::waitUntil (120 becomes 120000), and its result
        // is passed back for callers to assert on.
        return nmtest::waitUntil(
            [&] {
                AnimationManager::shared().advance(0.05);
                return condition();
            },
            int(maxSeconds * 1000));
    }
    void settle()
    {
        // Forty rounds of 0.05 s move the animation clock 2 s in all. Callers use this after
        // presenting or closing, so the screen stands still before it is inspected.
        for (int i = 0; i < 40; ++i) {
            QCoreApplication::processEvents();
            AnimationManager::shared().advance(0.05);
        }
    }

    std::vector<legacyfixture::Expected> writeFixture()
    {
        // Writes the standard old store under the documents folder and returns one Expected entry
        // per record. The store is closed afterwards so the code under test opens the file itself.
        auto expected = legacyfixture::writeStandardFixture(Folders::documents());
        NMLegacyStore::close();
        return expected;
    }

    static QSet<QString> bookIdentities()
    {
        QSet<QString> ids;
        // Collects the md5 field of every record in the book; duplicates collapse in the set.
        for (const auto &r : db::Database::defaultDatabase()->objects<NMSingleRecordModel>().all())
            ids.insert(r.md5);
        return ids;
    }
    // Each fixture entry's md5, row id and day id go through NMLegacyConversion::bookIdentity.
    // Book contents are therefore compared against identities derived the same way the conversion
    // derives them, not against bare md5 values.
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
        // Collects the names of NMLegacyStore::deletedRecords. Sorting makes before-and-after
        // comparisons independent of row order.
        for (const auto &row : NMLegacyStore::deletedRecords())
            names << row.recordName;
        names.sort();
        return names;
    }

    CKRecordID userRecordID()
    {
        CKRecordID user;
        bool fetched = false;
        // The callback's result argument is ignored. A timeout after 60 s shows up as an empty id
        // and failed expectations, not as an abort.
        NMCloud::sharedCloud().silentlyFetchUserRecordIDOnComplete([&](const CKRecordID &id, const NMCloudResult &) {
            user = id;
            fetched = true;
        });
        EXPECT_TRUE(runUntil([&] { return fetched; }, 60));
        EXPECT_FALSE(user.isEmpty());
        return user;
    }
    // An old-format record of the user, as an earlier version uploaded it.
    CKRecord oldFormatRecord(const QString &name, const QString &number, const QDateTime &createdTime)
    {
        // The user id is fetched once per test and cached in the `user` field, so later records
        // reuse it without another round trip.
        if (user.isEmpty())
            user = userRecordID();
        // The fixed arguments are the same for every old-format record these tests upload; only
        // the name, amount and creation time vary.
        CKRecord record = legacyfixture::oldFormatRecord(name, QStringLiteral("5"), QStringLiteral("nm_tag_food"), number);
        record.setObject(QStringLiteral("user"), CKReference(user));
        record.setObject(QStringLiteral("createdTime"), createdTime);
        return record;
    }
    // Saves or deletes records in the cloud as another device would, and waits.
    void modifyCloud(std::vector<CKRecord> save, std::vector<CKRecordID> remove = {})
    {
        // The completion sets a shared promise, and the wait below blocks on its future without
        // processing events for at most 60 s. So this helper works only while the operation can
        // finish without the main event loop.
        auto op = std::make_shared<CKModifyRecordsOperation>(std::move(save), std::move(remove));
        auto done = std::make_shared<std::promise<CKResult>>();
        auto future = done->get_future();
        op->modifyRecordsCompletionBlock = [done](const std::vector<CKRecord> &, const std::vector<CKRecordID> &,
                                                  const CKResult &error) { done->set_value(error); };
        container->privateDatabase().addOperation(op);
        ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        // A falsy CKResult means the save or delete succeeded. These are ASSERTs in a void helper,
        // so a failure returns from modifyCloud only and the calling test goes on.
        ASSERT_FALSE(future.get());
    }

    // The cloud's list of converted identities, read as any device reads it.
    QSet<QString> listedInCloud()
    {
        QSet<QString> listed;
        bool done = false;
        // Reads the list through NMConvertedIdentities::fetch. An error is reported with its
        // localized description, and the result is whatever set the callback delivered.
        NMConvertedIdentities::fetch([&](const QSet<QString> &identities, const NMCloudResult &error) {
            EXPECT_FALSE(error) << (error ? error->localizedDescription.toStdString() : std::string());
            listed = identities;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }, 60));
        return listed;
    }
    void useSyncOff()
    {
        CKContainer::Options off;
        // Sync is turned off with the cloudURL "off". The data folder is shared with the
        // folder-store container, so local state is the same after useCloud switches back.
        off.cloudURL = QStringLiteral("off");
        off.dataFolder = dir.path() + QStringLiteral("/data");
        CKContainer::setDefaultContainer(std::make_shared<CKContainer>(std::move(off)));
        NMCloud::resetShared();
    }
    void useCloud()
    {
        // Puts back the folder-store container made in SetUp and rebuilds the shared cloud for it.
        CKContainer::setDefaultContainer(container);
        NMCloud::resetShared();
    }

    NMICloudUpToDateController *present(int *completions)
    {
        // Each close of the screen is counted through the caller's int, which must outlive the
        // screen. The wait of up to 10 s for the screen to become current is not asserted here, so
        // callers check the returned pointer.
        auto *screen = NMICloudUpToDateController::startWithCompletioin([completions] { ++*completions; });
        runUntil([&] { return currentViewController() == screen; }, 10);
        settle();
        return screen;
    }
    // Starts the upgrade with the lower button and runs the steps to their end (a closed
    // screen or a message panel).
    void upgrade(QPointer<NMICloudUpToDateController> screen)
    {
        // The screen arrives as a QPointer because it may be deleted during the run. The wait ends
        // as soon as the screen is gone or reaches Message or Closed, within runUntil's default
        // 120 s.
        ASSERT_TRUE(screen);
        QTest::mouseClick(screen->tipView()->noButton(), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] {
            return !screen || screen->state() == NMICloudUpToDateController::State::Message
                   || screen->state() == NMICloudUpToDateController::State::Closed;
        }));
    }

    // Holds this test's cloud, data and device folders. They are deleted with the fixture after
    // TearDown.
    QTemporaryDir dir;
    // Kept so useCloud can reinstate the same cloud after useSyncOff, and so tests can set faults
    // on it.
    std::shared_ptr<CKContainer> container;
    // Stays empty until oldFormatRecord first needs it.
    CKRecordID user;
    std::unique_ptr<PhoneWindow> window;
    QPointer<WindowHost> host;
    QPointer<ViewController> root;
};

TEST_F(UpgradeFlowTest, AFullRunConvertsEveryRecordDeletesTheOldRowsAndMarksDoneOnlyAtTheEnd)
{
    // The whole run: question panel, upgrade, a message carrying the count of unreadable amounts,
    // close, and then a second opening that finds nothing.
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
    // With every row converted, the local old-data check is expected to report nothing left.
    EXPECT_FALSE(NMDataUpdator::isLocalHasOldDate());
    // The fixture's unreadable amounts are told at the end; done waits for the close.
    const int unreadable = screen->conversionResult().unreadableAmounts;
    EXPECT_GT(unreadable, 0);
    EXPECT_EQ(screen->state(), NMICloudUpToDateController::State::Message);
    EXPECT_EQ(screen->tipView()->tipText(), upgradeText("icloud_sync_completed"));
    EXPECT_TRUE(screen->tipView()->desText().contains(QString::number(unreadable)));
    EXPECT_TRUE(screen->upgradeSucceeded());
    // While the message panel is up and no completion has run, done is still unset. Both change
    // only when the screen is closed.
    EXPECT_FALSE(NMDataUpdator::isAlreadyUpToDate());
    EXPECT_EQ(completions, 0);

    screen->closeButton()->click();
    ASSERT_TRUE(runUntil([&] { return completions == 1; }, 10));
    EXPECT_TRUE(NMDataUpdator::isAlreadyUpToDate());
    // After the close, the first-open key is expected to hold 0.
    EXPECT_EQ(NMUserDefaults::nm_objectForKey(QString::fromLatin1(NMICloudUpToDateController::kIsFirstOpenAPPKey)), QVariant(0));

    // Opened again with nothing left here or in the cloud, it says so and offers no upgrade.
    screen = present(&completions);
    // The second opening waits for Message with the default 120 s, because the screen first asks
    // the cloud before it can say there is nothing.
    ASSERT_TRUE(runUntil([&] { return screen && screen->state() == NMICloudUpToDateController::State::Message; }));
    EXPECT_EQ(screen->tipView()->tipText(), upgradeText("icloud_db_update_nothing_title"));
    EXPECT_TRUE(screen->tipView()->noButton()->isHidden());
    screen->closeButton()->click();
    ASSERT_TRUE(runUntil([&] { return completions == 2; }, 10));
    settle();
    // Closing returns to the root controller, and the book is unchanged: the second opening
    // converted and removed nothing.
    EXPECT_EQ(currentViewController(), root.data());
    EXPECT_EQ(bookIdentities(), expectedIdentities(expected));
}

TEST_F(UpgradeFlowTest, AFailedConversionDeletesNothingShowsWhyAndLeavesDoneUnset)
{
    const auto expected = writeFixture();
    const size_t rowsBefore = NMLegacyStore::records().size();
    const QStringList listedBefore = listedNames();
    // The book cannot be opened (as after a refused start-up check).
    nmtest::closeWorkerDatabases();
    db::Database::closeThreadDatabases();
    db::Configuration closed = NMDatabase::defaultConfiguration();
    // Clearing the path of the default configuration is what makes the book fail to open during
    // the conversion.
    closed.path.clear();
    db::Configuration::setDefault(closed);

    int completions = 0;
    QPointer<NMICloudUpToDateController> screen = present(&completions);
    upgrade(screen);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->state(), NMICloudUpToDateController::State::Message);
    // startsWith lets the failure text carry detail after the key's text.
    EXPECT_TRUE(screen->tipView()->tipText().startsWith(upgradeText("upgrade_conversion_failed")));
    EXPECT_TRUE(screen->tipView()->noButton()->isHidden());
    ASSERT_TRUE(screen->closeButton());
    EXPECT_FALSE(screen->upgradeSucceeded());
    // The row count and deleted names are compared with the values taken before the run. A failed
    // conversion must leave the old store exactly as it was.
    EXPECT_EQ(NMLegacyStore::records().size(), rowsBefore);
    EXPECT_EQ(listedNames(), listedBefore);

    screen->closeButton()->click();
    ASSERT_TRUE(runUntil([&] { return completions == 1; }, 10));
    EXPECT_FALSE(NMDataUpdator::isAlreadyUpToDate());
    // Done stays unset and the old rows stay, so the local old-data check still reports them.
    EXPECT_TRUE(NMDataUpdator::isLocalHasOldDate());
}

TEST_F(UpgradeFlowTest, WithoutAUsableAccountTheLocalStoreIsConvertedAndTheAccountErrorShown)
{
    const auto expected = writeFixture();
    QStringList synchronised;
    // Only synchronised entries with an md5 are gathered. Afterwards they are the names expected
    // in the deleted-record list.
    for (const auto &e : expected)
        if (e.synchronized && !e.md5.isEmpty())
            synchronised << e.md5;
    useSyncOff();

    int completions = 0;
    QPointer<NMICloudUpToDateController> screen = present(&completions);
    upgrade(screen);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->state(), NMICloudUpToDateController::State::Message);
    // The title is the account error's own localized description, and the description adds the
    // local-only note.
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

// A cloud that exists but cannot be used now cannot say what other devices converted or
// deleted: nothing is converted, the old data stay, and the upgrade stays to be done.
TEST_F(UpgradeFlowTest, ACloudThatCannotBeUsedStopsTheUpgradeBeforeItConvertsAnything)
{
    // Each case pairs a name for the trace with a setter applied to the kept container's CKFaults.
    struct Case {
        const char *name;
        std::function<void(CKFaults &)> fault;
    };
    const Case cases[] = {
        {"network off", [](CKFaults &f) { f.setNetworkOff(true); }},
        {"account unavailable", [](CKFaults &f) { f.setAccountStatus(int(CKAccountStatus::TemporarilyUnavailable)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The old store file is removed before each case, so writeFixture starts from nothing and
        // `rows` counts this case's fixture only.
        NMLegacyStore::close();
        QFile::remove(NMLegacyStore::filePath());
        const auto expected = writeFixture();
        const size_t rows = NMLegacyStore::records().size();
        const QStringList listedBefore = listedNames();
        // The fault is set before NMCloud::resetShared, so the rebuilt shared cloud meets it from
        // its first request.
        c.fault(container->faults());
        NMCloud::resetShared();

        int completions = 0;
        QPointer<NMICloudUpToDateController> screen = present(&completions);
        upgrade(screen);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->state(), NMICloudUpToDateController::State::Message);
        EXPECT_EQ(screen->tipView()->desText(), upgradeText("upgrade_cloud_needed"));
        // An empty book with unchanged rows and names shows the stop came before any conversion.
        // areMarksOwed being false shows no listing was left owed either.
        EXPECT_TRUE(bookIdentities().isEmpty());
        EXPECT_EQ(NMLegacyStore::records().size(), rows);
        EXPECT_EQ(listedNames(), listedBefore);
        EXPECT_FALSE(NMDataUpdator::areMarksOwed());
        // The screenshot name is the case name with spaces turned to underscores, e.g.
        // "upgrade_stopped_network_off".
        nmtest::renderToPng(window.get(), QStringLiteral("upgrade_stopped_") + QString::fromLatin1(c.name).replace(' ', '_'));
        screen->closeButton()->click();
        ASSERT_TRUE(runUntil([&] { return completions == 1; }, 10));
        EXPECT_FALSE(NMDataUpdator::isAlreadyUpToDate());
        // Faults are cleared and the clock settled at the end of each case, so the next case
        // starts on a working cloud.
        container->faults().clear();
        settle();
    }
}

// Identities another device listed are not converted here (one of them deleted there and gone
// from the cloud, one whose record is in the cloud); what this device converted is listed.
TEST_F(UpgradeFlowTest, TheUpgradeConvertsNoListedIdentityAndListsWhatItConverted)
{
    const auto expected = writeFixture();
    const QSet<QString> all = expectedIdentities(expected);
    // Indices 0 and 5 need a fixture of at least six entries. Entry 0 must have a photo for the
    // file check at the end.
    const QString deletedThere = expected[0].md5, keptThere = expected[5].md5;
    ASSERT_FALSE(expected[0].photo.isEmpty());
    bool marked = false;
    // Both identities are listed in the cloud before the screen opens, as an upgrade on another
    // device would list them.
    NMConvertedIdentities::mark({deletedThere, keptThere}, [&](const NMCloudResult &error) {
        EXPECT_FALSE(error);
        marked = true;
    });
    ASSERT_TRUE(runUntil([&] { return marked; }, 60));

    int completions = 0;
    QPointer<NMICloudUpToDateController> screen = present(&completions);
    upgrade(screen);
    ASSERT_TRUE(screen);
    // The close button is clicked only if the run ended on a panel that has one. The completion is
    // awaited either way.
    if (screen->closeButton())
        screen->closeButton()->click();
    ASSERT_TRUE(runUntil([&] { return completions == 1; }, 10));
    EXPECT_TRUE(NMDataUpdator::isAlreadyUpToDate());

    // The book should hold every fixture identity except the two listed ones. The cloud list
    // should hold all of them: the two listed before plus those converted here.
    QSet<QString> converted = all;
    converted.remove(deletedThere);
    converted.remove(keptThere);
    EXPECT_EQ(bookIdentities(), converted);
    EXPECT_EQ(listedInCloud(), all);
    EXPECT_FALSE(NMDataUpdator::areMarksOwed());
    EXPECT_TRUE(NMLegacyStore::records().empty());
    // The photo of the record deleted there went with its row.
    EXPECT_FALSE(QFileInfo::exists(NMAccountRecord::imagePathForMd5(deletedThere)));
}

// Converted with sync off, nothing could be listed: the listing is owed, and made by the check
// after a sync pass once a cloud answers.
TEST_F(UpgradeFlowTest, AConversionWithSyncOffIsListedOnceACloudAnswers)
{
    const auto expected = writeFixture();
    // The conversion runs with sync off, so its identities cannot be listed and areMarksOwed is
    // expected to be true afterwards.
    useSyncOff();
    int completions = 0;
    QPointer<NMICloudUpToDateController> screen = present(&completions);
    upgrade(screen);
    ASSERT_TRUE(screen && screen->closeButton());
    EXPECT_TRUE(screen->tipView()->desText().contains(upgradeText("upgrade_local_only")));
    screen->closeButton()->click();
    ASSERT_TRUE(runUntil([&] { return completions == 1; }, 10));
    ASSERT_EQ(bookIdentities(), expectedIdentities(expected));
    EXPECT_TRUE(NMDataUpdator::areMarksOwed());
    // Still off: nothing to pay it with.
    NMDataUpdator::slientCheckHasOldDataInICloud();
    settle();
    EXPECT_TRUE(NMDataUpdator::areMarksOwed());

    useCloud();
    // Once the folder-store cloud is back, the same check is expected to clear the debt within 60
    // s. The cloud list then equals every fixture identity.
    NMDataUpdator::slientCheckHasOldDataInICloud();
    ASSERT_TRUE(runUntil([&] { return !NMDataUpdator::areMarksOwed(); }, 60));
    EXPECT_EQ(listedInCloud(), expectedIdentities(expected));
}

TEST_F(UpgradeFlowTest, TheUpperButtonClosesWithoutConverting)
{
    writeFixture();
    const size_t rowsBefore = NMLegacyStore::records().size();
    int completions = 0;
    QPointer<NMICloudUpToDateController> screen = present(&completions);
    ASSERT_TRUE(screen);
    // The upper button ends the screen without converting. The rows stay, the book stays empty,
    // done stays unset, and the first-open key keeps a value.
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
    // With old rows, the screen is presented and the callback waits. It runs only after the yes
    // button dismisses the screen.
    ASSERT_TRUE(runUntil([&] { return qobject_cast<NMICloudUpToDateController *>(currentViewController()); }, 10));
    auto *screen = qobject_cast<NMICloudUpToDateController *>(currentViewController());
    settle();
    EXPECT_EQ(calls, 1);
    QTest::mouseClick(screen->tipView()->yesButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return calls == 2; }, 10));
    EXPECT_EQ(currentViewController(), root.data());

    // Shown once: the next check runs the callback at once.
    NMICloudUpToDateController::appFirstOpenCheck(callback);
    // calls reaches 3 without any wait, so the callback ran at once; settle then confirms that no
    // screen appeared.
    EXPECT_EQ(calls, 3);
    settle();
    EXPECT_EQ(currentViewController(), root.data());
}

TEST_F(UpgradeFlowTest, TheSilentCheckPromptsOnlyWhenOldDataWaitAndNothingEndedTheOffer)
{
    // Each case sets the inputs of the silent check and says whether a prompt is expected. For
    // example, "old rows, sync off" prompts but "old rows, cloud unreachable" does not.
    struct Case {
        const char *name;
        bool oldRows, declined, done, screenOnTop;
        bool syncOff, networkOff;
        bool prompt;
    };
    const Case cases[] = {
        {"no old data", false, false, false, false, false, false, false},
        {"old rows", true, false, false, false, false, false, true},
        {"old rows, sync off", true, false, false, false, true, false, true},
        // They cannot be converted before the cloud answers.
        {"old rows, cloud unreachable", true, false, false, false, false, true, false},
        {"declined", true, true, false, false, false, false, false},
        {"done", true, false, true, false, false, false, false},
        {"screen on top", true, false, false, true, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case sets the container, the network fault and both keys itself, so nothing left
        // by the previous case decides the outcome.
        if (c.syncOff)
            useSyncOff();
        else
            useCloud();
        container->faults().setNetworkOff(c.networkOff);
        // Saving an empty QVariant clears the declined and done keys. The case then sets them
        // through NMDataUpdator when it needs them.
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
        // The cloud's answers come on the main thread in order: the same requests made after
        // the check's answer after them.
        bool answered = false;
        NMDataUpdator::detectICloudAccountStateWithCompletion([&](const NMCloudResult &) {
            NMCloud::sharedCloud().silentlyFetchUserInfoOnComplete(
                [&](const CKRecordID &, const std::optional<CKUserIdentity> &, const NMCloudResult &) {
                    NMCloud::sharedCloud().fetchFirstRecordsWithRecordType(
                        NMICloudUtil::legacyRecordType(),
                        [&](const std::vector<CKRecord> &, const NMCloudResult &) { answered = true; });
                });
        });
        // The 60 s limit covers the whole nested chain, and settle lets a prompt raised by the
        // check finish appearing.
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
            // closeAction dismisses the screen, whether it came from the prompt or was presented
            // by the case. On failure, the message gives the current controller's class and the
            // screen's state, or -1 if the screen is gone.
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
    // There is no local store in this test. The fixed name is both the uploaded record's name and
    // the identity checked elsewhere.
    modifyCloud({oldFormatRecord(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("3.00"),
                                 QDateTime(QDate(2020, 1, 5), QTime(12, 0)))});

    NMDataUpdator::slientCheckHasOldDataInICloud();
    ASSERT_TRUE(runUntil([&] { return NMDataUpdator::promptController() != nullptr; }, 60));
    // The prompt came from the cloud alone, and the check created no old store file.
    EXPECT_FALSE(QFileInfo::exists(NMLegacyStore::filePath()));
    auto *alert = qobject_cast<NMAlertController *>(NMDataUpdator::promptController()->topViewController());
    ASSERT_TRUE(alert);
    // The second cell declines. The prompt then goes away, the decline is stored, and the root
    // controller is on top again.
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
    // This is the same sync-off container as in useSyncOff, built inline. Without an account, each
    // run ends on the message panel captured by the third screenshot.
    CKContainer::Options off;
    off.cloudURL = QStringLiteral("off");
    off.dataFolder = dir.path() + QStringLiteral("/data");
    CKContainer::setDefaultContainer(std::make_shared<CKContainer>(std::move(off)));
    NMCloud::resetShared();
    // Each theme gets its own fixture write, run and screenshots, suffixed "_day" or "_night".
    for (ThemeVersion version : {ThemeVersion::Normal, ThemeVersion::Night}) {
        const QString suffix = version == ThemeVersion::Night ? QStringLiteral("_night") : QStringLiteral("_day");
        ThemeManager::sharedInstance().setThemeVersion(version);
        writeFixture();
        int completions = 0;
        QPointer<NMICloudUpToDateController> screen = present(&completions);
        ASSERT_TRUE(screen);
        NMUpToDateTipView *tip = screen->tipView();
        const int w = tip->width(), h = tip->height();
        // Buttons 32 from the sides, 54 high; the lower one 10 above the bottom, the upper 16 above it.
        EXPECT_EQ(tip->noButton()->geometry(), QRect(32, h - 10 - 54, w - 64, 54));
        EXPECT_EQ(tip->yesButton()->geometry(), QRect(32, h - 10 - 54 - 16 - 54, w - 64, 54));
        // QRect::bottom() is the last row inside the rectangle, so bottom() + 1 is the edge just
        // below it. The description starts 24 below the title, and the image ends 32 above it.
        EXPECT_EQ(tip->desLabel()->y(), tip->tipLabel()->geometry().bottom() + 1 + 24);
        EXPECT_EQ(tip->imageView()->geometry().bottom() + 1, tip->tipLabel()->y() - 32);
        // Label heights must be whole multiples: 28 for the title and 24 for the description, so
        // 56 or 72 pass and 60 fails.
        EXPECT_EQ(tip->tipLabel()->height() % 28, 0);
        EXPECT_EQ(tip->desLabel()->height() % 24, 0);
        nmtest::renderToPng(window.get(), QStringLiteral("upgrade_question") + suffix);

        // The orbit: twenty icons evenly spaced on a circle of radius 86 round the centre.
        QTest::mouseClick(tip->noButton(), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return screen->orbitView() != nullptr; }, 10));
        // Twenty steps of 0.05 s move the clock 1 s before the icon centres are read.
        for (int i = 0; i < 20; ++i)
            AnimationManager::shared().advance(0.05);
        const QVector<QPointF> centers = screen->orbitIconCenters();
        ASSERT_EQ(centers.size(), 20);
        const QPointF c = QRectF(screen->orbitView()->rect()).center();
        for (int i = 0; i < centers.size(); ++i) {
            EXPECT_NEAR(QLineF(c, centers[i]).length(), 86, 0.5);
            const QPointF next = centers[(i + 1) % centers.size()];
            // Neighbours among 20 evenly spaced points on radius 86 lie 2·86·sin(π/20) ≈ 26.9
            // apart. Together with the radius check, each within 0.5, this pins both the count and
            // the spacing.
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
    // The theme is set back to day after both rounds.
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
}

} // namespace

namespace {

// Without old rows here the screen looks into the cloud first: an old record there is offered,
// else it says there is nothing to upgrade (and why it could not look, when it could not).
TEST_F(UpgradeFlowTest, WithoutOldRowsHereTheScreenOffersOnlyWhatTheCloudHolds)
{
    struct Case {
        const char *name;
        bool syncOff;
        bool oldRecordInCloud;
        const char *description; // key the description starts with
    };
    const Case cases[] = {
        {"empty cloud", false, false, "icloud_db_update_nothing_tip"},
        {"sync off", true, false, "icloud_db_update_nothing_local_tip"},
        {"old record in the cloud", false, true, "icloud_db_update_tip_cloud"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.syncOff)
            useSyncOff();
        else
            useCloud();
        // Only the last case uploads an old-format record; the earlier cases leave the folder
        // cloud empty.
        if (c.oldRecordInCloud)
            modifyCloud({oldFormatRecord(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("3.00"),
                                         QDateTime(QDate(2020, 1, 5), QTime(12, 0)))});
        int completions = 0;
        QPointer<NMICloudUpToDateController> screen = present(&completions);
        ASSERT_TRUE(screen);
        NMUpToDateTipView *tip = screen->tipView();
        // While the cloud is being asked, the description shows the "checking" text. The test
        // waits up to 60 s for it to change before comparing.
        ASSERT_TRUE(runUntil([&] { return tip->desText() != upgradeText("icloud_db_update_checking"); }, 60));
        settle();
        EXPECT_TRUE(tip->desText().startsWith(upgradeText(c.description))) << tip->desText().toStdString();
        if (c.oldRecordInCloud) {
            EXPECT_EQ(screen->state(), NMICloudUpToDateController::State::Question);
            EXPECT_EQ(tip->tipText(), upgradeText("icloud_db_update_title"));
            EXPECT_TRUE(tip->noButton()->isEnabled());
            EXPECT_FALSE(tip->noButton()->isHidden());
            // Upgrading brings the cloud's record into the book.
            upgrade(screen);
            ASSERT_TRUE(runUntil([&] { return completions == 1; }, 10));
            // The book ends with exactly one identity, the uploaded record's name.
            EXPECT_EQ(bookIdentities(), QSet<QString>{QStringLiteral("0123456789abcdef0123456789abcdef")});
            // continue skips the nothing-panel checks, which do not apply once an upgrade has run.
            continue;
        }
        EXPECT_EQ(screen->state(), NMICloudUpToDateController::State::Message);
        EXPECT_EQ(tip->tipText(), upgradeText("icloud_db_update_nothing_title"));
        EXPECT_TRUE(tip->noButton()->isHidden());
        EXPECT_TRUE(tip->yesButton()->isHidden());
        if (c.syncOff) {
            // With sync off, the description ends with the account error's text, saying why the
            // cloud could not be asked.
            EXPECT_TRUE(tip->desText().endsWith(NMCloud::accountUnavailableError().localizedDescription));
        }
        ASSERT_TRUE(screen->closeButton());
        nmtest::renderToPng(window.get(), QStringLiteral("upgrade_nothing_") + QString::fromLatin1(c.name).replace(' ', '_'));
        screen->closeButton()->click();
        ASSERT_TRUE(runUntil([&] { return completions == 1; }, 10));
        // Closing a nothing panel does not mark the upgrade done.
        EXPECT_FALSE(NMDataUpdator::isAlreadyUpToDate());
        settle();
    }
}

// While the cloud is asked the upgrade button is off, and it looks it: painted faded.
TEST_F(UpgradeFlowTest, TheUpgradeButtonLooksOffWhileItIsOff)
{
    writeFixture();
    int completions = 0;
    QPointer<NMICloudUpToDateController> screen = present(&completions);
    ASSERT_TRUE(screen);
    QAbstractButton *button = screen->tipView()->noButton();
    // A point of the button's face, clear of its title.
    const QPoint face(button->x() + 30, button->y() + button->height() / 2);
    auto colourAt = [&] {
        // nm_grab yields an image in device pixels, so the logical point is scaled by
        // devicePixelRatio. At a ratio of 2, (x+30, y+27) becomes (2x+60, 2y+54).
        const QImage image = nm_grab(screen->tipView()).toImage();
        return image.pixelColor((QPointF(face) * image.devicePixelRatio()).toPoint());
    };
    EXPECT_EQ(colourAt(), QColor(0x35, 0x2E, 0x32));
    button->setEnabled(false);
    const QColor off = colourAt();
    // 0.4 of the face over the white panel.
    EXPECT_NEAR(off.red(), 0.4 * 0x35 + 0.6 * 255, 3);
    EXPECT_NEAR(off.green(), 0.4 * 0x2E + 0.6 * 255, 3);
    // A click on the disabled button must leave the screen on Question.
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    EXPECT_EQ(screen->state(), NMICloudUpToDateController::State::Question);
    button->setEnabled(true);
    screen->closeAction();
    ASSERT_TRUE(runUntil([&] { return completions == 1; }, 10));
}

// The upgrade converts every old row, also the synchronised ones an old-format cloud lacks
// (another device's upgrade deletes the old records it converted; nothing proves a deletion).
TEST_F(UpgradeFlowTest, SynchronisedRowsTheOldCloudLacksAreConvertedToo)
{
    // Each label becomes a 32-character uppercase hex md5, giving every local row and cloud record
    // a distinct md5-style name.
    auto name = [](const char *label) {
        return QString::fromLatin1(QCryptographicHash::hash(label, QCryptographicHash::Md5).toHex().toUpper());
    };
    const QDateTime noon(QDate(2024, 3, 5), QTime(12, 0));
    const QByteArray photo = legacyfixture::jpegBytes(7);
    {
        // The writer is destroyed at the closing brace, before NMLegacyStore is closed and read.
        legacyfixture::OldStoreWriter w(NMLegacyStore::filePath());
        ASSERT_TRUE(w.ok());
        // One day row holds all seven records. s1–s3 are marked synchronised and l1–l4 are not,
        // and only s3 gets an old photo.
        const qint64 day = w.addDay(QStringLiteral("20240305"), noon);
        auto add = [&](const char *label, const char *number, bool income, const char *status) {
            legacyfixture::OldRecord r;
            r.dayId = day;
            r.createdTime = noon;
            r.md5 = name(label);
            r.number = QString::fromLatin1(number);
            r.titleTag = income ? QStringLiteral("nm_tag_transfer") : QStringLiteral("nm_tag_food");
            r.positive = income;
            r.syncStatus = QString::fromLatin1(status);
            // A zero row id counts as a failed write. The ASSERT inside the lambda returns from
            // the lambda only.
            ASSERT_NE(w.addRecord(r), 0);
        };
        add("s1", "12.50", false, "synchronized");
        add("s2", "1000.01", true, "synchronized");
        add("s3", "3.00", false, "synchronized");
        for (const char *label : {"l1", "l2", "l3", "l4"})
            add(label, "1.00", false, "notSynchronized");
        ASSERT_TRUE(legacyfixture::writeOldPhoto(Folders::documents(), name("s3"), photo));
    }
    NMLegacyStore::close();
    // The old-format cloud: five records of the user, only one of the three synchronised rows;
    // one has a photo, which the download writes beside the old store.
    std::vector<CKRecord> cloudRecords{oldFormatRecord(name("s1"), QStringLiteral("12.50"), noon)};
    for (const char *label : {"c1", "c2", "c3", "c4"})
        cloudRecords.push_back(oldFormatRecord(name(label), QStringLiteral("2.00"), noon.addDays(-400)));
    const QByteArray cloudPhoto = legacyfixture::jpegBytes(8);
    const QString upload = dir.path() + QStringLiteral("/c1.jpg");
    {
        QFile file(upload);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cloudPhoto);
    }
    // cloudRecords[1] is c1, so c1 carries the uploaded photo.
    cloudRecords[1].setObject(QStringLiteral("image"), CKAsset(upload));
    modifyCloud(cloudRecords);
    // A photo file of no record stays where it is.
    const QString stray = QStringLiteral("FEDCBA9876543210FEDCBA9876543210_image.jpg");
    // The file takes the first 32 characters of `stray` as its md5, so the file written is
    // expected to be named `stray` itself.
    ASSERT_TRUE(legacyfixture::writeOldPhoto(Folders::documents(), stray.left(32), photo));

    int completions = 0;
    QPointer<NMICloudUpToDateController> screen = present(&completions);
    upgrade(screen);
    ASSERT_TRUE(runUntil([&] { return completions == 1; }, 10));

    QSet<QString> wanted;
    // Eleven identities: the seven local rows plus c1–c4. s1 is both here and in the cloud, and
    // appears once.
    for (const char *label : {"s1", "s2", "s3", "l1", "l2", "l3", "l4", "c1", "c2", "c3", "c4"})
        wanted.insert(name(label));
    EXPECT_EQ(bookIdentities(), wanted);
    const auto income = db::Database::defaultDatabase()->object<NMSingleRecordModel>(name("s2"));
    ASSERT_TRUE(income);
    // s2 was written as income of 1000.01, so this checks that both the amount and the sign
    // survive.
    EXPECT_EQ(income->number, QStringLiteral("1000.01"));
    EXPECT_TRUE(income->positive);
    // The photos, the one downloaded too, moved into the book: their old files are gone.
    const auto withPhoto = db::Database::defaultDatabase()->object<NMSingleRecordModel>(name("s3"));
    ASSERT_TRUE(withPhoto && withPhoto->firstImageAsset);
    EXPECT_EQ(withPhoto->firstImageAsset->storedData(), photo);
    const auto downloaded = db::Database::defaultDatabase()->object<NMSingleRecordModel>(name("c1"));
    ASSERT_TRUE(downloaded && downloaded->firstImageAsset);
    EXPECT_EQ(downloaded->firstImageAsset->storedData(), cloudPhoto);
    // Exactly two attachment files are expected, each named by md5 plus the suffix shown: one for
    // the local photo and one for the downloaded photo.
    QStringList attachments = NMCreamAsset::creamAssetFilesPaths();
    attachments.sort();
    QStringList wantedAttachments{name("s3") + QStringLiteral("WrenlogImageOne"),
                                  name("c1") + QStringLiteral("WrenlogImageOne")};
    wantedAttachments.sort();
    EXPECT_EQ(attachments, wantedAttachments);
    // Only the stray photo is left among the *_image.jpg files; the photos that belonged to
    // records were moved into the book.
    EXPECT_EQ(QDir(Folders::documents()).entryList({QStringLiteral("*_image.jpg")}, QDir::Files), QStringList{stray});
    EXPECT_TRUE(NMLegacyStore::records().empty());
    EXPECT_TRUE(NMDataUpdator::isAlreadyUpToDate());
}

// A second upgrade over the same old data (the old store restored, the old records back in
// the cloud) brings back nothing the book lost since: not a record deleted here and purged by
// the engine's clean-up, not one removed on another device; an edit made since stays.
TEST_F(UpgradeFlowTest, ASecondUpgradeRevivesNothingTheBookLostSince)
{
    const QString cloud = dir.path() + QStringLiteral("/cloud");
    // A sync engine over the same book configuration and cloud folder, with its own device folder
    // and outbox. It lets the test wait for uploads and run clean-up and fetch passes.
    auto device = std::make_unique<NMPrivateDatabaseManager>(synctest::objectsFor(NMDatabase::defaultConfiguration()),
                                                             synctest::container(cloud, dir.path() + "/device"),
                                                             dir.path() + QStringLiteral("/device/outbox"));
    ASSERT_TRUE(synctest::startDevice(*device, true));
    // sent() succeeds once the container is idle and the outbox is empty, checked on each poll for
    // up to 120 s.
    auto sent = [&] {
        return runUntil([&] {
            device->container().waitUntilIdle();
            return device->outbox().isEmpty();
        });
    };
    // Writes the fixture again with the same row ids, and re-uploads every synchronised entry with
    // an md5 as an old-format record.
    auto restoreOldData = [&](const std::vector<legacyfixture::Expected> &expected) {
        // The same old store again (same row ids) and the old records back in the cloud.
        NMLegacyStore::close();
        QFile::remove(NMLegacyStore::filePath());
        writeFixture();
        std::vector<CKRecord> records;
        for (const auto &e : expected)
            if (e.synchronized && !e.md5.isEmpty())
                records.push_back(oldFormatRecord(e.md5, e.number, e.createdTime));
        modifyCloud(records);
    };
    auto runUpgrade = [&] {
        int completions = 0;
        QPointer<NMICloudUpToDateController> screen = present(&completions);
        upgrade(screen);
        // The result is copied before the close, because the screen may be deleted after it.
        NMLegacyConversionResult result = screen ? screen->conversionResult() : NMLegacyConversionResult();
        if (screen && screen->closeButton())
            screen->closeButton()->click();
        EXPECT_TRUE(runUntil([&] { return completions == 1; }, 10));
        return result;
    };

    std::vector<legacyfixture::Expected> expected = writeFixture();
    restoreOldData(expected);
    const NMLegacyConversionResult first = runUpgrade();
    ASSERT_TRUE(first.succeeded);
    ASSERT_EQ(bookIdentities(), expectedIdentities(expected));
    ASSERT_TRUE(sent());

    db::Database *db = db::Database::defaultDatabase();
    // Indices 4, 5 and 7 need at least eight fixture entries. Each plays one role: purged here,
    // removed elsewhere, edited here.
    const QString purged = expected[4].md5, removedThere = expected[5].md5, edited = expected[7].md5;
    // Deleted here, then purged by the engine's clean-up (as at quit).
    auto record = db->object<NMSingleRecordModel>(purged);
    ASSERT_TRUE(record);
    // The record is first marked deleted and sent; only then does cleanUp remove it from the book
    // entirely.
    record->deleted = true;
    ASSERT_TRUE(record->saveOrUpdate());
    ASSERT_TRUE(sent());
    {
        // As at the quit, which waits for the worker.
        NMBackgroundWorker::MainThreadWait quitting;
        device->cleanUp();
    }
    ASSERT_FALSE(db->object<NMSingleRecordModel>(purged));
    // Removed on another device: the deletion arrives.
    const CKRecordZoneID zone(NMBaseModel::zoneNameForClass(QStringLiteral("NMSingleRecordModel")));
    // The deletion is written straight into the NMSingleRecordModel zone, and a fetch pass brings
    // it into the book. A falsy result means the pass succeeded.
    modifyCloud({}, {CKRecordID(removedThere, zone)});
    ASSERT_FALSE(synctest::fetchPass(*device));
    ASSERT_FALSE(db->object<NMSingleRecordModel>(removedThere));
    // Edited here.
    record = db->object<NMSingleRecordModel>(edited);
    ASSERT_TRUE(record);
    record->remark = QStringLiteral("edited after the upgrade");
    ASSERT_TRUE(record->saveOrUpdate());
    ASSERT_TRUE(sent());

    restoreOldData(expected);
    const NMLegacyConversionResult second = runUpgrade();
    ASSERT_TRUE(second.succeeded) << second.error.toStdString();
    // Nothing is converted the second time. recordsGone counts the two identities the book lost,
    // purged and removedThere.
    EXPECT_EQ(second.recordsConverted, 0);
    EXPECT_EQ(second.recordsGone, 2);
    QSet<QString> left = expectedIdentities(expected);
    left.remove(purged);
    left.remove(removedThere);
    EXPECT_EQ(bookIdentities(), left);
    EXPECT_EQ(db->object<NMSingleRecordModel>(edited)->remark, QStringLiteral("edited after the upgrade"));

    // Nothing went back to the cloud: a device starting afresh gets the same book.
    ASSERT_TRUE(sent());
    QSet<QString> inCloud;
    // A fetch with an empty configuration map collects every record name in the zone, as a device
    // starting afresh would see it.
    auto op = std::make_shared<CKFetchRecordZoneChangesOperation>(
        std::vector<CKRecordZoneID>{zone}, QHash<CKRecordZoneID, CKFetchRecordZoneChangesOperation::ZoneConfiguration>{});
    std::mutex mutex;
    std::atomic<bool> fetched{false};
    CKResult fetchError;
    // The mutex and the atomic flag let the operation's blocks write while the main thread polls.
    op->recordChangedBlock = [&](const CKRecord &r) {
        std::lock_guard lock(mutex);
        inCloud.insert(r.recordID().recordName());
    };
    op->fetchRecordZoneChangesCompletionBlock = [&](const CKResult &error) {
        fetchError = error;
        fetched = true;
    };
    container->privateDatabase().addOperation(op);
    ASSERT_TRUE(runUntil([&] { return fetched.load(); }, 60));
    ASSERT_FALSE(fetchError);
    // The lock stays held during the comparison, so no late record callback changes inCloud
    // meanwhile.
    std::lock_guard lock(mutex);
    EXPECT_EQ(inCloud, left);
    // The engine is destroyed before the fixture's TearDown closes the databases and the
    // container.
    device.reset();
}

} // namespace
