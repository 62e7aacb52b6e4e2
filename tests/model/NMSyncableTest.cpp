/*
 * Tests of NMSyncable, which links one model class's table to the cloud sync engine. After
 * registerLocalDatabase, the local commits it observes are handed to a pipe as records to save and
 * IDs to delete. add, remove and applyPage write incoming changes without handing them back.
 * pushLocalObjectsToCloudKit hands over every stored object in parts, and zone tokens are kept in
 * user defaults per class. PipeRecorder captures each pipe call, and SyncFailureTest holds the
 * write lock from another connection so the worker's writes fail.
 */
#include "ModelTestSupport.h"
#include "NMAccountModel.h"
#include "NMNummoModel.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <QFile>

using namespace modeltest;
using nm::CKRecord;
using nm::CKRecordID;

class SyncableTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        food = category(QStringLiteral("nm_tag_food"), 1);
        ASSERT_TRUE(food.saveOrUpdate());
        // The pipe is attached before registering, and a non-null notification token shows the
        // database observer is in place.
        records = NMSyncable::forClass<NMSingleRecordModel>();
        records->setPipeToEngine(recordPipe.pipe());
        ASSERT_TRUE(records->registerLocalDatabase());
        ASSERT_NE(records->notificationToken(), nullptr);
    }
    void TearDown() override
    {
        records.reset();
        ModelTest::TearDown();
    }

    NMCategoryModel food;
    PipeRecorder recordPipe;
    std::unique_ptr<NMSyncable> records;
};

TEST_F(SyncableTest, SavingARecordHandsOneRecordAndNoIDs)
{
    // The notification callback and the test body both touch posted, so both do so under this
    // mutex.
    std::mutex m;
    QVariantMap posted;
    QObject owner;
    nm::NotificationCenter::defaultCenter().addObserver(&owner, QString::fromLatin1(kNMObjectDidChangeNotification),
                                                        [&](const nm::Notification &n) {
                                                            std::lock_guard lock(m);
                                                            posted = n.object.toMap();
                                                        });
    NMSingleRecordModel r = record(food, QStringLiteral("3"), false);
    ASSERT_TRUE(r.saveOrUpdate());
    // The calls are inspected only once the pipe has received the named record.
    ASSERT_TRUE(recordPipe.waitForSave(r.md5));
    const auto calls = recordPipe.calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].saves.size(), 1u);
    EXPECT_TRUE(calls[0].deletes.empty());
    EXPECT_EQ(calls[0].saves[0].objectForKey("number").toString(), QStringLiteral("3"));
    ASSERT_TRUE(nmtest::waitUntil([&] { std::lock_guard lock(m); return !posted.isEmpty(); }));
    std::lock_guard lock(m);
    // The change notification lists stored keys under "storeKey" and deleted keys under
    // "deleteKey". A plain save fills only the first.
    EXPECT_EQ(posted.value("storeKey").toStringList(), QStringList{r.md5});
    EXPECT_TRUE(posted.value("deleteKey").toStringList().isEmpty());
}

// The sync engine registers on the GUI thread: with the worker busy the call does not wait,
// and a commit made right after it is handed over once the worker is free.
TEST_F(SyncableTest, RegisteringDoesNotWaitForABusyWorkerAndHearsTheNextCommit)
{
    auto categories = NMSyncable::forClass<NMCategoryModel>();
    PipeRecorder categoryPipe;
    categories->setPipeToEngine(categoryPipe.pipe());
    NMCategoryModel trip = category(QStringLiteral("Trip"), 1);
    {
        // While hold is in scope the worker is occupied. The commit made inside the block can
        // reach the pipe only after the hold is released.
        nmtest::WorkerHold hold;
        ASSERT_TRUE(categories->registerLocalDatabase());
        EXPECT_FALSE(hold.ranOut()) << "the registration waited for the worker";
        ASSERT_TRUE(trip.saveOrUpdate());
    }
    // A category's record name is its primaryID, read here through recordID().
    EXPECT_TRUE(categoryPipe.waitForSave(trip.recordID().recordName()));
}

TEST_F(SyncableTest, SoftDeleteHandsTheRecordID)
{
    NMSingleRecordModel r = record(food, QStringLiteral("3"), false);
    ASSERT_TRUE(r.saveOrUpdate());
    ASSERT_TRUE(recordPipe.waitForSave(r.md5));
    // Clearing drops the earlier save call, so the next call seen is the one caused by the
    // deletion.
    recordPipe.clear();
    r.deleted = true;
    ASSERT_TRUE(r.saveOrUpdate());
    ASSERT_TRUE(nmtest::waitUntil([&] { return !recordPipe.calls().empty(); }));
    const auto call = recordPipe.calls().front();
    EXPECT_TRUE(call.saves.empty());
    ASSERT_EQ(call.deletes.size(), 1u);
    // Locally a soft delete is a save with deleted set, yet the pipe receives it as a delete of
    // the record ID with nothing to save.
    EXPECT_EQ(call.deletes[0], r.recordID());
}

TEST_F(SyncableTest, UntitledCategoriesAndTheirRecordsAreNeitherWatchedNorPushed)
{
    auto categories = NMSyncable::forClass<NMCategoryModel>();
    PipeRecorder categoryPipe;
    categories->setPipeToEngine(categoryPipe.pipe());
    ASSERT_TRUE(categories->registerLocalDatabase());

    NMCategoryModel untitled;
    untitled.primaryID = QStringLiteral("UNTITLED1");
    untitled.title = QString(); // stored without a title
    ASSERT_TRUE(untitled.saveOrUpdate());
    NMSingleRecordModel orphan = record(untitled, QStringLiteral("1"), false);
    NMSingleRecordModel without = record(std::nullopt, QStringLiteral("2"), false);
    ASSERT_TRUE(orphan.saveOrUpdate());
    ASSERT_TRUE(without.saveOrUpdate());
    // A titled marker written last: once it arrives, the earlier commits have been delivered.
    NMCategoryModel marker = category(QStringLiteral("marker"), 1);
    NMSingleRecordModel markerRecord = record(marker, QStringLiteral("9"), false);
    ASSERT_TRUE(marker.saveOrUpdate());
    ASSERT_TRUE(markerRecord.saveOrUpdate());
    ASSERT_TRUE(categoryPipe.waitForSave(marker.primaryID));
    ASSERT_TRUE(recordPipe.waitForSave(markerRecord.md5));

    auto names = [](const std::vector<PipeCall> &calls) {
        QStringList out;
        for (const auto &c : calls)
            for (const auto &r : c.saves)
                out << r.recordID().recordName();
        return out;
    };
    // Each pipe saw only its marker. Commits of the untitled category, and of both records without
    // a titled category, were filtered out.
    EXPECT_EQ(names(categoryPipe.calls()), QStringList{marker.primaryID});
    EXPECT_EQ(names(recordPipe.calls()), QStringList{markerRecord.md5});

    categoryPipe.clear();
    recordPipe.clear();
    // A full push reads the table rather than commits, and it also leaves out the untitled
    // category and its records.
    ASSERT_TRUE(categories->pushLocalObjectsToCloudKit());
    ASSERT_TRUE(records->pushLocalObjectsToCloudKit());
    QStringList pushedCategories = names(categoryPipe.calls());
    // Sorting both sides makes the check independent of the order in which the push hands objects
    // over.
    pushedCategories.sort();
    QStringList expected{food.primaryID, marker.primaryID};
    expected.sort();
    EXPECT_EQ(pushedCategories, expected);
    EXPECT_EQ(names(recordPipe.calls()), QStringList{markerRecord.md5});
}

TEST_F(SyncableTest, ApplyingAnIncomingRecordDoesNotEchoIt)
{
    NMSingleRecordModel incoming = record(food, QStringLiteral("8"), true);
    // add writes the incoming record straight to the table, under the md5 taken from its record
    // name.
    ASSERT_TRUE(records->add(incoming.record()));
    auto stored = db->object<NMSingleRecordModel>(incoming.md5);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->number, QStringLiteral("8"));

    NMSingleRecordModel local = record(food, QStringLiteral("1"), false);
    ASSERT_TRUE(local.saveOrUpdate());
    ASSERT_TRUE(recordPipe.waitForSave(local.md5));
    // The local save's arrival shows that earlier commits were processed, and no call may carry
    // the incoming record back.
    for (const auto &call : recordPipe.calls())
        for (const auto &r : call.saves)
            EXPECT_NE(r.recordID().recordName(), incoming.md5);
}

TEST_F(SyncableTest, IncomingRecordWithoutCategoryIsKeptDeleted)
{
    NMSingleRecordModel incoming = record(std::nullopt, QStringLiteral("8"), true);
    // An incoming record with no category is still stored, but already flagged deleted, and
    // cleanUp then removes it like any flagged object.
    ASSERT_TRUE(records->add(incoming.record()));
    auto stored = db->object<NMSingleRecordModel>(incoming.md5);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->deleted);
    ASSERT_TRUE(records->cleanUp());
    EXPECT_FALSE(db->object<NMSingleRecordModel>(incoming.md5));
}

TEST_F(SyncableTest, IncomingDeletionRemovesObjectAndPhotoButUnknownNamesChangeNothing)
{
    NMSingleRecordModel r = record(food, QStringLiteral("4"), false);
    r.firstImageAsset = NMCreamAsset::createWithObject(r, QStringLiteral("WrenlogImageOne"), QByteArray("x"), true);
    ASSERT_TRUE(r.saveOrUpdate());
    NMSingleRecordModel other = record(food, QStringLiteral("5"), false);
    ASSERT_TRUE(other.saveOrUpdate());

    QStringList removedNames;
    QObject owner;
    nm::NotificationCenter::defaultCenter().addObserver(
        &owner, QString::fromLatin1(kNMCloudDidRemoveASingleRecordNotification),
        [&](const nm::Notification &n) { removedNames << n.object.toMap().value("primaryID").toString(); });

    // Removing a name that is not in the table still succeeds and leaves both records. The removal
    // notification is posted for that name all the same.
    ASSERT_TRUE(records->remove(CKRecordID(QStringLiteral("NOSUCHRECORD"))));
    EXPECT_EQ(db->objects<NMSingleRecordModel>().count(), 2);

    ASSERT_TRUE(records->remove(r.recordID()));
    EXPECT_FALSE(db->object<NMSingleRecordModel>(r.md5));
    EXPECT_TRUE(db->object<NMSingleRecordModel>(other.md5));
    // Removing the object also deletes its photo file, found through the asset the test still
    // holds.
    EXPECT_FALSE(QFile::exists(r.firstImageAsset->filePath()));
    // Notifications arrive in call order and carry the removed name under "primaryID".
    EXPECT_EQ(removedNames, (QStringList{"NOSUCHRECORD", r.md5}));
}

TEST_F(SyncableTest, AReceivedPhotoKeepsOneFileUnderThePhotoKeyAndTheFileItReplacedGoes)
{
    // kPhotoKey is the key under which every received photo must end up, whatever name the stored
    // file had before.
    const QString key = QString::fromLatin1(NMCreamAsset::kPhotoKey);
    const QByteArray first = QByteArray("\xFF\xD8\xFF") + "first";
    const QByteArray second = QByteArray("\xFF\xD8\xFF") + "second";
    // The download of an asset: a file of its own outside the attachment folder.
    const QString download = nmtest::testRoot() + QStringLiteral("/download.jpg");
    // Builds the record as the cloud would deliver it: the stored fields plus an asset pointing at
    // a freshly written download outside the attachment folder.
    auto received = [&](const NMSingleRecordModel &r, const QByteArray &bytes) {
        QFile f(download);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
        f.close();
        CKRecord rec = r.record();
        rec.setObject(QStringLiteral("firstImageAsset"), nm::CKAsset(download));
        return rec;
    };
    struct Case {
        const char *name;
        QString storedKey; // the file the stored record links; empty: no photo
    };
    const Case cases[] = {
        {"its own upload coming back", key},
        {"a file an earlier build named by the property", QStringLiteral("firstImageAsset")},
        {"a photo new to this device", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NMSingleRecordModel r = record(food, QStringLiteral("6"), false);
        if (!c.storedKey.isEmpty())
            r.firstImageAsset = NMCreamAsset::createWithObject(r, c.storedKey, first, true);
        ASSERT_TRUE(r.saveOrUpdate());

        // The record is received twice, first with bytes equal to the stored photo and then with
        // new ones. Each time exactly one file named md5 plus the photo key must remain, holding
        // the latest bytes. A file under the property name must be gone once replaced.
        for (const QByteArray &bytes : {first, second}) {
            ASSERT_TRUE(records->add(received(r, bytes)));
            const auto stored = db->object<NMSingleRecordModel>(r.md5);
            ASSERT_TRUE(stored && stored->firstImageAsset);
            EXPECT_EQ(stored->firstImageAsset->uniqueFileName, r.md5 + key);
            EXPECT_EQ(stored->firstImageAsset->storedData(), bytes);
            EXPECT_EQ(NMCreamAsset::creamAssetFilesPaths().filter(r.md5), QStringList{r.md5 + key});
        }
    }
}

TEST_F(SyncableTest, CleanUpRemovesOnlyFlaggedObjects)
{
    NMSingleRecordModel live = record(food, QStringLiteral("1"), false);
    NMSingleRecordModel gone = record(food, QStringLiteral("2"), false);
    gone.deleted = true;
    ASSERT_TRUE(live.saveOrUpdate());
    ASSERT_TRUE(gone.saveOrUpdate());
    ASSERT_TRUE(records->cleanUp());
    EXPECT_TRUE(db->object<NMSingleRecordModel>(live.md5));
    EXPECT_FALSE(db->object<NMSingleRecordModel>(gone.md5));
}

TEST_F(SyncableTest, PushHandsALargeClassOverInPartsWithEveryObjectOnce)
{
    QStringList stored;
    // pusher does not exist yet when these are written. Only its push reaches pipe, while the
    // fixture's registered syncable reports this commit to recordPipe.
    ASSERT_TRUE(db->write([&] {
        for (int i = 0; i < 2 * NMSyncable::kPushPartSize + 50; ++i) {
            NMSingleRecordModel r = record(food, QString::number(i + 1), false);
            // Every hundredth object (i = 0, 100, 200, …) is flagged deleted. The expected seven
            // deletions hold only while 2 * kPushPartSize + 50 lies between 601 and 700.
            r.deleted = i % 100 == 0;
            db->addOrUpdate(r);
            stored << r.md5;
        }
    }));
    auto pusher = NMSyncable::forClass<NMSingleRecordModel>();
    PipeRecorder pipe;
    pusher->setPipeToEngine(pipe.pipe());
    ASSERT_TRUE(pusher->pushLocalObjectsToCloudKit());

    const auto calls = pipe.calls();
    // At most kPushPartSize objects fit in one call, so 2 * kPushPartSize + 50 objects need three
    // calls, and the push makes no more than that.
    ASSERT_EQ(calls.size(), 3u);
    QStringList handed;
    int deletions = 0;
    for (const auto &call : calls) {
        EXPECT_LE(call.saves.size() + call.deletes.size(), size_t(NMSyncable::kPushPartSize));
        for (const auto &r : call.saves)
            handed << r.recordID().recordName();
        for (const auto &id : call.deletes)
            handed << id.recordName();
        deletions += int(call.deletes.size());
    }
    handed.sort();
    stored.sort();
    // Comparing the whole sorted lists shows every object handed over exactly once: deleted ones
    // by ID, the rest as records.
    EXPECT_EQ(handed, stored);
    EXPECT_EQ(deletions, 7);
}

TEST_F(SyncableTest, PushWithNoObjectsStillCallsThePipe)
{
    auto accounts = NMSyncable::forClass<NMAccountModel>();
    PipeRecorder accountPipe;
    accounts->setPipeToEngine(accountPipe.pipe());
    ASSERT_TRUE(accounts->pushLocalObjectsToCloudKit());
    const auto calls = accountPipe.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].saves.empty());
    EXPECT_TRUE(calls[0].deletes.empty());
}

TEST_F(SyncableTest, ZoneChangeTokensSetReadAndClear)
{
    auto days = NMSyncable::forClass<NMNummoModel>();
    EXPECT_FALSE(records->zoneChangesToken());
    // Tokens are kept per class under the class name followed by "zoneChangesTokenKey". Setting
    // none removes the key rather than storing an empty value.
    records->setZoneChangesToken(nm::CKServerChangeToken(QByteArray("\x01\x02token", 7)));
    EXPECT_EQ(records->zoneChangesToken(), nm::CKServerChangeToken(QByteArray("\x01\x02token", 7)));
    EXPECT_FALSE(days->zoneChangesToken()); // per class
    EXPECT_TRUE(nm::UserDefaults::standardUserDefaults().hasKey("NMSingleRecordModelzoneChangesTokenKey"));
    records->setZoneChangesToken(std::nullopt);
    EXPECT_FALSE(records->zoneChangesToken());
    EXPECT_FALSE(nm::UserDefaults::standardUserDefaults().hasKey("NMSingleRecordModelzoneChangesTokenKey"));

    // The custom-zone flag is set through a static call and kept under one fixed key, not per
    // class.
    EXPECT_FALSE(NMSyncable::isCustomZoneCreated());
    NMSyncable::setIsCustomZoneCreated(true);
    EXPECT_TRUE(NMSyncable::isCustomZoneCreated());
    EXPECT_TRUE(nm::UserDefaults::standardUserDefaults().boolForKey("NummosZonehasCustomZoneCreatedKey"));
}

TEST_F(SyncableTest, DefaultApplyStoresDaysWithoutEcho)
{
    auto days = NMSyncable::forClass<NMNummoModel>();
    PipeRecorder dayPipe;
    days->setPipeToEngine(dayPipe.pipe());
    ASSERT_TRUE(days->registerLocalDatabase());
    NMNummoModel day;
    day.dayStr = QStringLiteral("20240101");
    day.accountName = QStringLiteral("DEFAULT");
    // With the default apply, add stores an NMNummoModel keyed by its dayStr.
    ASSERT_TRUE(days->add(day.record()));
    EXPECT_TRUE(db->object<NMNummoModel>(QStringLiteral("20240101")));
    NMNummoModel marker;
    marker.dayStr = QStringLiteral("20240102");
    ASSERT_TRUE(marker.saveOrUpdate());
    ASSERT_TRUE(dayPipe.waitForSave(QStringLiteral("20240102")));
    // The marker save is the only call, so the applied day was not handed back to the pipe.
    ASSERT_EQ(dayPipe.calls().size(), 1u);
}

// A fetched page: one commit that this test's watcher hears with every key of the page, the
// changes applied in their order, and nothing echoed to the pipe.
TEST_F(SyncableTest, APageIsAppliedInOneCommitInItsOrder)
{
    std::mutex m;
    QStringList heard; // one line per commit
    // The watcher records one line per commit and skips the initial callback.
    auto token = db->observe<NMSingleRecordModel>([&](const nm::db::ChangeSet &c) {
        if (c.initial)
            return;
        QStringList parts;
        for (const auto &k : c.insertions)
            parts << "+" + k.toString();
        for (const auto &k : c.modifications)
            parts << "~" + k.toString();
        for (const auto &k : c.deletions)
            parts << "-" + k.toString();
        std::lock_guard lock(m);
        heard << parts.join(' ');
    });
    NMSingleRecordModel stored = record(food, QStringLiteral("1"), false);
    ASSERT_TRUE(stored.saveOrUpdate());
    ASSERT_TRUE(recordPipe.waitForSave(stored.md5));
    // Waiting for the first local commit to be heard and then clearing leaves heard and the pipe
    // empty before the page.
    ASSERT_TRUE(nmtest::waitUntil([&] { std::lock_guard lock(m); return heard.size() == 1; }));
    recordPipe.clear();
    {
        std::lock_guard lock(m);
        heard.clear();
    }

    NMSingleRecordModel a = record(food, QStringLiteral("2"), false);
    NMSingleRecordModel b = record(food, QStringLiteral("3"), true);
    NMSingleRecordModel changed = stored;
    changed.number = QStringLiteral("9");
    // Changes apply in order within one commit. The delete of b finds nothing before b is saved.
    // a, saved and then deleted in the same page, never reaches the table.
    const std::vector<NMSyncable::Change> page{
        {a.record(), {}},
        {CKRecord(), b.recordID()}, // deleted before it is saved: stays saved
        {b.record(), {}},
        {changed.record(), {}},
        {CKRecord(), a.recordID()}, // saved before it is deleted: gone
    };
    std::vector<bool> outcomes;
    ASSERT_TRUE(records->applyPage(page, &outcomes));
    // Every change reports success, including the deletion of b that found nothing.
    EXPECT_EQ(outcomes, std::vector<bool>(page.size(), true));
    EXPECT_FALSE(db->object<NMSingleRecordModel>(a.md5));
    ASSERT_TRUE(db->object<NMSingleRecordModel>(b.md5));
    EXPECT_EQ(db->object<NMSingleRecordModel>(stored.md5)->number, QStringLiteral("9"));

    // A local save afterwards marks the end of what the watchers hear of the page.
    NMSingleRecordModel local = record(food, QStringLiteral("4"), false);
    ASSERT_TRUE(local.saveOrUpdate());
    ASSERT_TRUE(recordPipe.waitForSave(local.md5));
    ASSERT_TRUE(nmtest::waitUntil([&] { std::lock_guard lock(m); return heard.size() == 2; }));
    {
        std::lock_guard lock(m);
        // The page is heard as one line, with insertions listed before modifications. a's insert
        // and delete cancel out, so a is absent from it.
        EXPECT_EQ(heard, (QStringList{"+" + b.md5 + " ~" + stored.md5, "+" + local.md5}));
    }
    for (const auto &call : recordPipe.calls()) {
        EXPECT_TRUE(call.deletes.empty());
        for (const auto &r : call.saves)
            EXPECT_EQ(r.recordID().recordName(), local.md5);
    }
}

class SyncFailureTest : public ModelTest {
protected:
    // The record syncable, giving up on a held write lock after 20 ms.
    static std::unique_ptr<NMSyncable> recordsWithShortWait()
    {
        auto config = NMDatabase::defaultConfiguration();
        // busyTimeoutMs bounds how long a connection waits on another connection's write lock
        // before its write fails.
        config.busyTimeoutMs = 20;
        auto records = NMSyncable::forClass<NMSingleRecordModel>();
        records->setDatabaseConfig(config);
        return records;
    }
};

TEST_F(SyncFailureTest, APageThatCannotBeCommittedStoresNothing)
{
    NMCategoryModel food = category(QStringLiteral("nm_tag_food"), 1);
    ASSERT_TRUE(food.saveOrUpdate());
    auto records = recordsWithShortWait();
    const NMSingleRecordModel a = record(food, QStringLiteral("1"), false);
    const NMSingleRecordModel b = record(food, QStringLiteral("2"), false);
    const std::vector<NMSyncable::Change> page{{a.record(), {}}, {b.record(), {}}};

    // Another connection holds the write lock.
    ASSERT_TRUE(db->beginWrite());
    std::vector<bool> outcomes;
    EXPECT_FALSE(records->applyPage(page, &outcomes));
    // The page fails as a whole: every outcome is false and neither record is stored.
    EXPECT_EQ(outcomes, std::vector<bool>(page.size(), false));
    db->cancelWrite();
    EXPECT_FALSE(db->object<NMSingleRecordModel>(a.md5));
    EXPECT_FALSE(db->object<NMSingleRecordModel>(b.md5));

    // Once the lock is released the same page succeeds in full, so the failed attempt left nothing
    // that blocks a retry.
    EXPECT_TRUE(records->applyPage(page, &outcomes));
    EXPECT_EQ(outcomes, std::vector<bool>(page.size(), true));
    EXPECT_TRUE(db->object<NMSingleRecordModel>(a.md5));
    EXPECT_TRUE(db->object<NMSingleRecordModel>(b.md5));
    nmtest::closeWorkerDatabases();
}

TEST_F(SyncFailureTest, ACommitThatFailsIsReportedAsAFailure)
{
    NMCategoryModel food = category(QStringLiteral("nm_tag_food"), 1);
    ASSERT_TRUE(food.saveOrUpdate());
    auto records = recordsWithShortWait();

    // Another connection holds the write lock: the worker's writes cannot begin.
    ASSERT_TRUE(db->beginWrite());
    NMSingleRecordModel incoming = record(food, QStringLiteral("1"), false);
    NMSingleRecordModel unknownCategory = record(category(QStringLiteral("new"), 1), QStringLiteral("1"), false);
    EXPECT_FALSE(records->add(incoming.record()));
    EXPECT_FALSE(records->add(unknownCategory.record())); // storing the empty category fails first
    // cleanUp also needs the write lock and reports its failure.
    EXPECT_FALSE(records->cleanUp());
    db->cancelWrite();

    // With the lock released the same incoming record is stored, so the failed add had no lasting
    // effect.
    EXPECT_TRUE(records->add(incoming.record()));
    EXPECT_TRUE(db->object<NMSingleRecordModel>(incoming.md5));
    nmtest::closeWorkerDatabases();
}
