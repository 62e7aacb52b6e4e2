// The behaviour every cloud backend owes the app, run on the folder store and on PostgreSQL.

#include "CloudTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>
#include "TestSupport.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace nm;
using namespace cloudtest;

namespace {

// Parameterised fixture: each test runs once per backend. Every test gets a fresh temporary
// directory, a folder path for the folder store and a random 12-character id. The zone is named
// from that id, so runs that share one server never see each other's zones.
class CloudContract : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // The Postgres instances need a server address from the environment and are skipped
        // without it, while the folder instances still run.
        if (GetParam() == Backend::Postgres && !postgresConfigured())
            GTEST_SKIP() << "NUMMO_TEST_PG_URL is not set";
        place_.backend = GetParam();
        place_.folder = dir_.path() + QStringLiteral("/cloud");
        place_.unique = QUuid::createUuid().toString(QUuid::Id128).left(12);
        zone_ = QStringLiteral("Z") + place_.unique;
    }
    // Each call makes a new container with its own data folder (data1, data2, …). Two calls for
    // the same user therefore act as two devices of that user. A faults object, when given, lets
    // the test control behaviour such as the clock or held modifies.
    std::shared_ptr<CKContainer> container(int user = 0, std::shared_ptr<CKFaults> faults = nullptr)
    {
        return makeContainer(place_, user, dir_.path() + QStringLiteral("/data%1").arg(++instances_), faults);
    }
    // Runs this test program again as another process, for the cases in CloudChild below.
    QString runChild(const QString &action, const QString &dataFolder, const QStringList &extraEnv = {})
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child reads its action, backend, store folder, data folder and zone from these
        // variables.
        env.insert(QStringLiteral("NUMMO_CLOUD_CHILD"), action);
        env.insert(QStringLiteral("NUMMO_CHILD_BACKEND"), GetParam() == Backend::Folder ? QStringLiteral("folder") : QStringLiteral("postgres"));
        env.insert(QStringLiteral("NUMMO_CHILD_FOLDER"), place_.folder);
        env.insert(QStringLiteral("NUMMO_CHILD_DATA"), dataFolder);
        env.insert(QStringLiteral("NUMMO_CHILD_ZONE"), zone_);
        // Each extra entry is NAME=value, split at the first '=', so the value itself may contain
        // '='.
        for (const QString &pair : extraEnv)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        child.setProcessEnvironment(env);
        // The filter runs only CloudChild.Run in the child, and that test does nothing unless
        // NUMMO_CLOUD_CHILD is set.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CloudChild.Run")});
        // A child that runs longer than 60 s or exits non-zero fails the calling test, with its
        // stderr shown. Its stdout is returned for the caller to check.
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        return QString::fromUtf8(child.readAllStandardOutput());
    }

    QTemporaryDir dir_;
    Place place_;
    QString zone_;
    int instances_ = 0;
};

// An item record with a text field and count 1. Later tests rely on the count starting at 1.
CKRecord contractItem(const QString &zone, const QString &name, const QString &text)
{
    CKRecord r = makeRecord(zone, name);
    r.setObject(QStringLiteral("text"), text);
    r.setObject(QStringLiteral("count"), qint64(1));
    return r;
}

// Names are sorted so that comparisons do not depend on the order in which a backend returns
// records.
QStringList names(const std::vector<CKRecord> &records)
{
    QStringList out;
    for (const CKRecord &r : records)
        out.append(r.recordID().recordName());
    out.sort();
    return out;
}

} // namespace

TEST_P(CloudContract, InstancesOfOneUserShareTheirDataAndOtherUsersSeeNone)
{
    // a1 and a2 are two instances of user 0; b belongs to user 1.
    auto a1 = container(0), a2 = container(0), b = container(1);
    CKAccountStatus status = CKAccountStatus::CouldNotDetermine;
    std::promise<void> done;
    // await waits on the promise that the callback fulfils, which turns the asynchronous call into
    // a synchronous one.
    a1->accountStatus([&](CKAccountStatus s, const CKResult &) { status = s; done.set_value(); });
    await(done.get_future());
    EXPECT_EQ(status, CKAccountStatus::Available);

    // The result of a zone or record change is empty on success, hence ASSERT_FALSE throughout.
    ASSERT_FALSE(modifyZones(*a1, {zone_}));
    ASSERT_FALSE(modify(*a1, {contractItem(zone_, "r1", "one"), contractItem(zone_, "r2", "two")}).error);

    const ZoneFetch seen = fetchZone(*a2, zone_);
    ASSERT_FALSE(seen.error);
    EXPECT_EQ(names(seen.changed), QStringList({"r1", "r2"}));
    // A zone changed by one instance appears in the database changes that another instance of the
    // same user fetches.
    EXPECT_TRUE(fetchDatabase(*a2).changed.contains(zone_));

    // The other user has no such zone, no records and no zone in the database changes.
    const ZoneFetch other = fetchZone(*b, zone_);
    EXPECT_TRUE(other.changed.empty());
    ASSERT_TRUE(other.zoneError);
    EXPECT_EQ(other.zoneError->code(), CKErrorZoneNotFound);
    EXPECT_FALSE(fetchDatabase(*b).changed.contains(zone_));

    // Same zone name for the other user holds only that user's records.
    ASSERT_FALSE(modifyZones(*b, {zone_}));
    ASSERT_FALSE(modify(*b, {contractItem(zone_, "b1", "bee")}).error);
    EXPECT_EQ(names(fetchZone(*b, zone_).changed), QStringList({"b1"}));
    EXPECT_EQ(names(fetchZone(*a1, zone_).changed), QStringList({"r1", "r2"}));

    // The user's record ID is stable per user and differs between users.
    auto userID = [](CKContainer &c) {
        std::promise<CKRecordID> p;
        c.fetchUserRecordID([&](const CKRecordID &id, const CKResult &) { p.set_value(id); });
        return await(p.get_future());
    };
    EXPECT_EQ(userID(*a1), userID(*a2));
    EXPECT_NE(userID(*a1), userID(*b));
    EXPECT_FALSE(userID(*a1).isEmpty());
}

TEST_P(CloudContract, FailingRequestsWriteNothing)
{
    auto c = container();
    ASSERT_FALSE(modifyZones(*c, {zone_}));
    const QString missing = zone_ + QStringLiteral("missing");

    // A missing zone fails the whole request: 26 for its items, 22 for the others.
    ModifyResult r = modify(*c, {contractItem(zone_, "ok", "x"), contractItem(missing, "lost", "y")});
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->code(), CKErrorPartialFailure);
    EXPECT_EQ(r.error->codeForRecord(CKRecordID("lost", CKRecordZoneID(missing))), CKErrorZoneNotFound);
    EXPECT_EQ(r.error->codeForRecord(CKRecordID("ok", CKRecordZoneID(zone_))), CKErrorBatchRequestFailed);
    EXPECT_TRUE(r.saved.empty());

    // Over 400 records and deletions: 27, nothing applied; 400 pass.
    std::vector<CKRecord> many;
    for (int i = 0; i < 400; ++i)
        many.push_back(contractItem(zone_, QStringLiteral("m%1").arg(i), "x"));
    r = modify(*c, many, {CKRecordID("extra", CKRecordZoneID(zone_))});
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->code(), CKErrorLimitExceeded);

    // An attached file that is missing: 16.
    CKRecord withFile = contractItem(zone_, "photo", "x");
    withFile.setObject(QStringLiteral("image"), CKAsset(dir_.path() + QStringLiteral("/no-such-file.jpg")));
    // One missing file is enough to keep the other record from being written.
    r = modify(*c, {withFile, contractItem(zone_, "other", "x")});
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->code(), CKErrorAssetFileNotFound);

    // None of the three failed requests left a record behind.
    EXPECT_TRUE(fetchZone(*c, zone_).changed.empty());
    // Exactly 400 records with no deletions are accepted.
    EXPECT_FALSE(modify(*c, many).error);
    EXPECT_EQ(fetchZone(*c, zone_).changed.size(), 400u);
}

TEST_P(CloudContract, SavesMergeChangedKeysAndNullsClearFields)
{
    auto c = container();
    ASSERT_FALSE(modifyZones(*c, {zone_}));
    CKRecord first = contractItem(zone_, "r", "text");
    first.setObject(QStringLiteral("remark"), "note");
    const QString photo = dir_.path() + QStringLiteral("/photo.jpg");
    {
        QFile f(photo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("JPEGBYTES");
    }
    first.setObject(QStringLiteral("image"), CKAsset(photo));
    ASSERT_FALSE(modify(*c, {first}).error);

    // Only the changed keys are written: remark cleared, count changed, the rest kept.
    CKRecord change = makeRecord(zone_, "r");
    change.setObject(QStringLiteral("remark"), CKRecordValue());
    change.setObject(QStringLiteral("count"), qint64(7));
    ASSERT_FALSE(modify(*c, {change}).error);

    const ZoneFetch fetched = fetchZone(*c, zone_);
    ASSERT_EQ(fetched.changed.size(), 1u);
    const CKRecord &r = fetched.changed[0];
    EXPECT_EQ(r.objectForKey("text").toString(), "text");
    EXPECT_EQ(r.objectForKey("count").toInteger(), 7);
    // The cleared field is gone from the fetched record, not kept there as an explicit null.
    EXPECT_FALSE(r.hasValue("remark"));
    EXPECT_FALSE(r.isExplicitNull("remark"));

    // The attached file comes back as a private temporary copy, not the sender's path.
    const QString copy = r.objectForKey("image").toAsset().fileURL();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_NE(QFileInfo(copy).absoluteFilePath(), QFileInfo(photo).absoluteFilePath());
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("JPEGBYTES"));
    // The copy must be readable by neither group nor others.
    EXPECT_EQ(QFileInfo(copy).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // A null clears the attachment too.
    CKRecord clearImage = makeRecord(zone_, "r");
    clearImage.setObject(QStringLiteral("image"), CKRecordValue());
    ASSERT_FALSE(modify(*c, {clearImage}).error);
    EXPECT_FALSE(fetchZone(*c, zone_).changed.at(0).hasValue("image"));
}

TEST_P(CloudContract, ALargeRequestMergesEveryRecordItNames)
{
    auto c = container();
    ASSERT_FALSE(modifyZones(*c, {zone_}));
    // Some records exist already, one was deleted.
    std::vector<CKRecord> before;
    for (int i = 0; i < 30; ++i) {
        CKRecord r = contractItem(zone_, QStringLiteral("r%1").arg(i), "old");
        r.setObject(QStringLiteral("kept"), qint64(i));
        before.push_back(r);
    }
    ASSERT_FALSE(modify(*c, before).error);
    // r29 is deleted before the large request names it again.
    ASSERT_FALSE(modify(*c, {}, {CKRecordID(QStringLiteral("r29"), CKRecordZoneID(zone_))}).error);

    // 123 records (stored rows go in blocks), r5 named twice: its second save merges over the first.
    std::vector<CKRecord> request;
    for (int i = 0; i < 123; ++i)
        request.push_back(contractItem(zone_, QStringLiteral("r%1").arg(i), QStringLiteral("new%1").arg(i)));
    // again sets only count. r5 therefore keeps the text new5 from its first entry and ends with
    // count 55.
    CKRecord again = makeRecord(zone_, QStringLiteral("r5"));
    again.setObject(QStringLiteral("count"), qint64(55));
    request.push_back(again);
    ASSERT_FALSE(modify(*c, request).error);

    const ZoneFetch fetched = fetchZone(*c, zone_);
    ASSERT_FALSE(fetched.error);
    // 123 distinct names: r5 appears once even though it was named twice, and the deleted r29 is
    // back.
    ASSERT_EQ(fetched.changed.size(), 123u);
    EXPECT_TRUE(fetched.deleted.empty());
    for (const CKRecord &r : fetched.changed) {
        // The index comes from the name, so "r17" gives 17.
        const int i = r.recordID().recordName().mid(1).toInt();
        EXPECT_EQ(r.objectForKey("text").toString(), QStringLiteral("new%1").arg(i));
        EXPECT_EQ(r.hasValue("kept"), i < 29) << i; // r29 came back new, without its old fields
        if (i < 29) {
            EXPECT_EQ(r.objectForKey("kept").toInteger(), i);
        }
        EXPECT_EQ(r.objectForKey("count").toInteger(), i == 5 ? 55 : 1) << i;
    }
}

TEST_P(CloudContract, LaterChangesArriveExactlyOnceInBatches)
{
    auto writer = container(), reader = container();
    ASSERT_FALSE(modifyZones(*writer, {zone_}));
    std::vector<CKRecord> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(contractItem(zone_, QStringLiteral("r%1").arg(i), "x"));
    ASSERT_FALSE(modify(*writer, five).error);

    // From no token: the current records, in batches of two.
    ZoneFetch all = fetchZone(*reader, zone_, std::nullopt, 2);
    ASSERT_FALSE(all.error);
    EXPECT_EQ(all.changed.size(), 5u) << "one commit is never split, so a batch may hold more";
    ASSERT_TRUE(all.token);

    std::vector<CKRecord> three;
    for (int i = 0; i < 3; ++i)
        three.push_back(contractItem(zone_, QStringLiteral("s%1").arg(i), "x"));
    // Three separate commits, so a limit of one change per batch gives three batches.
    ASSERT_FALSE(modify(*writer, {three[0]}).error);
    ASSERT_FALSE(modify(*writer, {three[1]}).error);
    ASSERT_FALSE(modify(*writer, {three[2]}).error);
    ZoneFetch paged = fetchZone(*reader, zone_, all.token, 1);
    EXPECT_EQ(names(paged.changed), QStringList({"s0", "s1", "s2"}));
    EXPECT_EQ(paged.batches, 3);

    // An edit, a deletion, a repeated deletion and the deletion of an absent record.
    ASSERT_FALSE(modify(*writer, {contractItem(zone_, "r1", "edited")}, {CKRecordID("r2", CKRecordZoneID(zone_))}).error);
    // Deleting r2 again, and deleting a record that never existed, both succeed.
    ASSERT_FALSE(modify(*writer, {}, {CKRecordID("r2", CKRecordZoneID(zone_)), CKRecordID("never", CKRecordZoneID(zone_))}).error);

    ZoneFetch later = fetchZone(*reader, zone_, paged.token);
    ASSERT_FALSE(later.error);
    EXPECT_EQ(names(later.changed), QStringList({"r1"}));
    EXPECT_EQ(later.changed.at(0).objectForKey("text").toString(), "edited");
    // The reader gets only one deletion, because the repeat and the absent record add nothing.
    // Each deletion carries the record type as its second element.
    ASSERT_EQ(later.deleted.size(), 1u);
    EXPECT_EQ(later.deleted[0].first.recordName(), "r2");
    EXPECT_EQ(later.deleted[0].second, "Item");
    // The writer sees its own changes too, and nothing twice.
    EXPECT_EQ(names(fetchZone(*writer, zone_, paged.token).changed), QStringList({"r1"}));
    // Fetching from the latest token gives nothing new.
    const ZoneFetch none = fetchZone(*reader, zone_, later.token);
    EXPECT_TRUE(none.changed.empty());
    EXPECT_TRUE(none.deleted.empty());

    // The database token moves on with the zone.
    const DatabaseFetch db = fetchDatabase(*reader);
    ASSERT_TRUE(db.token);
    // From the latest database token, no zone is reported until another commit lands in it.
    EXPECT_FALSE(fetchDatabase(*reader, db.token).changed.contains(zone_));
    ASSERT_FALSE(modify(*writer, {contractItem(zone_, "r3", "again")}).error);
    EXPECT_TRUE(fetchDatabase(*reader, db.token).changed.contains(zone_));

    // Deletions and saves taking turns, one change a page: each arrives once, in commit order.
    ASSERT_FALSE(modify(*writer, {}, {CKRecordID("r0", CKRecordZoneID(zone_))}).error);
    ASSERT_FALSE(modify(*writer, {contractItem(zone_, "s3", "x")}).error);
    ASSERT_FALSE(modify(*writer, {}, {CKRecordID("r1", CKRecordZoneID(zone_))}).error);
    // Four commits since none.token (save r3, delete r0, save s3, delete r1), one per page, so
    // four batches arrive.
    ZoneFetch mixed = fetchZone(*reader, zone_, none.token, 1);
    ASSERT_FALSE(mixed.error);
    EXPECT_EQ(names(mixed.changed), QStringList({"r3", "s3"}));
    ASSERT_EQ(mixed.deleted.size(), 2u);
    EXPECT_EQ(mixed.deleted[0].first.recordName(), "r0");
    EXPECT_EQ(mixed.deleted[1].first.recordName(), "r1");
    EXPECT_EQ(mixed.batches, 4);
}

TEST_P(CloudContract, TokensOlderThanForgottenDeletionsExpire)
{
    // The container takes the time from this clock, so moving now forward stands for days passing.
    auto faults = std::make_shared<CKFaults>();
    QDateTime now = QDateTime::currentDateTimeUtc();
    faults->setClock([&now] { return now; });
    auto c = container(0, faults);
    ASSERT_FALSE(modifyZones(*c, {zone_}));
    ASSERT_FALSE(modify(*c, {contractItem(zone_, "a", "x"), contractItem(zone_, "b", "x")}).error);
    const auto before = fetchZone(*c, zone_).token;
    ASSERT_FALSE(modify(*c, {}, {CKRecordID("a", CKRecordZoneID(zone_))}).error);
    // afterDeletion is taken after the deletion, so it does not depend on that deletion being
    // remembered.
    const auto afterDeletion = fetchZone(*c, zone_, before).token;
    EXPECT_FALSE(fetchZone(*c, zone_, before).error) << "within 30 days the deletion is still known";

    // Moving 31 days on puts the deletion outside the 30-day window.
    now = now.addDays(31);
    ASSERT_FALSE(modify(*c, {contractItem(zone_, "c", "x")}).error); // a commit forgets old deletions
    const ZoneFetch expired = fetchZone(*c, zone_, before);
    ASSERT_TRUE(expired.zoneError);
    EXPECT_EQ(expired.zoneError->code(), CKErrorChangeTokenExpired);
    // A token from after the deletion still works and sees only c. A fetch with no token lists
    // every current record.
    EXPECT_EQ(names(fetchZone(*c, zone_, afterDeletion).changed), QStringList({"c"}));
    EXPECT_EQ(names(fetchZone(*c, zone_).changed), QStringList({"b", "c"}));
}

TEST_P(CloudContract, AZoneTheUserDeletedIsToldApartFromALostOne)
{
    auto c = container();
    const CKRecordZoneID zone(zone_);
    // Saves one item and returns its per-record error code, or 0 when the save succeeds.
    auto itemError = [&](const char *name) {
        const CKResult error = modify(*c, {contractItem(zone_, name, "x")}).error;
        return error ? error->codeForRecord(CKRecordID(name, zone)) : 0;
    };
    ASSERT_FALSE(modifyZones(*c, {zone_}));
    ASSERT_FALSE(modify(*c, {contractItem(zone_, "a", "x")}).error);
    const auto before = fetchZone(*c, zone_).token;

    // Deleted through the cloud (the user erasing the synced data): said so to every request,
    // and to a token from before the deletion also once the zone is made again.
    ASSERT_FALSE(modifyZones(*c, {}, {zone_}));
    EXPECT_EQ(fetchZone(*c, zone_).zoneError->code(), CKErrorUserDeletedZone);
    EXPECT_EQ(fetchZone(*c, zone_, before).zoneError->code(), CKErrorUserDeletedZone);
    EXPECT_EQ(itemError("b"), CKErrorUserDeletedZone);
    ASSERT_FALSE(modifyZones(*c, {zone_}));
    // After the zone is made again, the old token still gets the user-deleted code, while a token
    // of the new zone works and saves succeed again.
    EXPECT_EQ(fetchZone(*c, zone_, before).zoneError->code(), CKErrorUserDeletedZone);
    const auto remade = fetchZone(*c, zone_).token;
    EXPECT_FALSE(fetchZone(*c, zone_, remade).error);
    EXPECT_EQ(itemError("c"), 0);

    // Gone without a deletion (its rows removed, as by an administrator): not found, and a
    // token of the zone before says the same once it is made again.
    ASSERT_FALSE(runOnStore(place_, {"DELETE FROM records WHERE owner = $1 AND zone = $2",
                                     "DELETE FROM zones WHERE owner = $1 AND zone = $2"},
                            {zone_}));
    EXPECT_EQ(fetchZone(*c, zone_).zoneError->code(), CKErrorZoneNotFound);
    EXPECT_EQ(itemError("d"), CKErrorZoneNotFound);
    ASSERT_FALSE(modifyZones(*c, {zone_}));
    EXPECT_EQ(fetchZone(*c, zone_, remade).zoneError->code(), CKErrorZoneNotFound);

    // A zone token of another store (here another user's data, another epoch): the zone it
    // knew is gone; a database token of it just starts again.
    auto other = container(1);
    ASSERT_FALSE(modifyZones(*other, {zone_}));
    const auto foreign = fetchZone(*other, zone_).token;
    // A zone token from user 1's store is handed to user 0's instance.
    EXPECT_EQ(fetchZone(*c, zone_, foreign).zoneError->code(), CKErrorZoneNotFound);
    // Given to the wrong store, a database token is reported as expired rather than as a missing
    // zone.
    EXPECT_EQ(fetchDatabase(*c, fetchDatabase(*other).token).error->code(), CKErrorChangeTokenExpired);
}

TEST_P(CloudContract, QueriesMatchAFieldAndPage)
{
    auto c = container();
    // The user and type names carry the unique id, so a shared server holds no earlier matches.
    const CKRecordID user(QStringLiteral("_user") + place_.unique);
    const QString type = QStringLiteral("Legacy") + place_.unique;
    std::vector<CKRecord> records;
    for (int i = 0; i < 5; ++i) {
        CKRecord r(type, CKRecordID(QStringLiteral("q%1").arg(i)));
        // Four records reference user and the fifth another ID, so the query must return exactly
        // q0 to q3.
        r.setObject(QStringLiteral("user"), CKReference(i < 4 ? user : CKRecordID("_someoneElse")));
        records.push_back(r);
    }
    ASSERT_FALSE(modify(*c, records).error);

    // The query matches records of this type whose user field references user, and returns one
    // result on the first page.
    auto first = std::make_shared<CKQueryOperation>(CKQuery(type, QStringLiteral("user"), user));
    first->resultsLimit = 1;
    const QueryPage one = query(*c, first);
    ASSERT_FALSE(one.error);
    EXPECT_EQ(one.records.size(), 1u);
    ASSERT_TRUE(one.cursor);

    QStringList seen = names(one.records);
    std::optional<CKQueryCursor> cursor = one.cursor;
    int pages = 1;
    // After the first page, the cursor is followed two at a time: 1 + 2 + 1 records over three
    // pages, after which no cursor remains.
    while (cursor) {
        auto next = std::make_shared<CKQueryOperation>(*cursor);
        next->resultsLimit = 2;
        const QueryPage page = query(*c, next);
        ASSERT_FALSE(page.error);
        seen += names(page.records);
        cursor = page.cursor;
        ++pages;
    }
    seen.sort();
    EXPECT_EQ(seen, QStringList({"q0", "q1", "q2", "q3"}));
    EXPECT_EQ(pages, 3);
}

TEST_P(CloudContract, PushesReachOtherProcessesOnceTheSubscriptionIsSaved)
{
    auto listener = container();
    ASSERT_FALSE(modifyZones(*listener, {zone_}));
    // The server outlives one run of the tests (a repeated run finds this test's subscription).
    ASSERT_FALSE(deleteSubscription(*listener, QStringLiteral("private_changes")));
    std::mutex mutex;
    QStringList pushes;
    // Pushes are recorded under a mutex and read under it by count and holdsOnly.
    listener->setRemoteNotificationHandler([&](const QVariantMap &payload) {
        std::lock_guard lock(mutex);
        pushes.append(payload.value("subscriptionID").toString());
    });
    auto count = [&] {
        std::lock_guard lock(mutex);
        return pushes.size();
    };
    auto holdsOnly = [&](const QString &id) {
        std::lock_guard lock(mutex);
        return !pushes.isEmpty() && pushes.count(id) == pushes.size();
    };

    // The child commits from another process with its own data folder. With no subscription saved,
    // the 500 ms wait must see no push.
    runChild(QStringLiteral("save"), dir_.path() + QStringLiteral("/child1"));
    QThread::msleep(500);
    EXPECT_EQ(count(), 0) << "no subscription, no push";

    ASSERT_FALSE(saveSubscription(*listener, QStringLiteral("private_changes")));
    runChild(QStringLiteral("save"), dir_.path() + QStringLiteral("/child2"));
    // waitUntil keeps checking until a push arrives or it gives up.
    EXPECT_TRUE(nmtest::waitUntil([&] { return count() > 0; }));
    EXPECT_TRUE(holdsOnly(QStringLiteral("private_changes")));

    // The instance's own commits push nothing to itself.
    const qsizetype before = count();
    ASSERT_FALSE(modify(*listener, {contractItem(zone_, "own", "x")}).error);
    QThread::msleep(500);
    EXPECT_EQ(count(), before);
}

TEST_P(CloudContract, ALaterProcessResumesAHeldLongLivedSave)
{
    auto c = container();
    ASSERT_FALSE(modifyZones(*c, {zone_}));
    const QString data = dir_.path() + QStringLiteral("/device");
    // The child holds its modifies, queues one long-lived save and exits while that save is still
    // held.
    runChild(QStringLiteral("held"), data);
    EXPECT_TRUE(fetchZone(*c, zone_).changed.empty()) << "held at exit: nothing sent";

    // This container uses the same data folder as the child, so it finds the operation the child
    // left.
    auto later = makeContainer(place_, 0, data);
    std::promise<QStringList> ids;
    later->fetchAllLongLivedOperationIDs([&](const QStringList &list, const CKResult &) { ids.set_value(list); });
    const QStringList pending = await(ids.get_future());
    ASSERT_EQ(pending.size(), 1);

    std::promise<std::shared_ptr<CKOperation>> fetched;
    later->fetchLongLivedOperation(pending[0], [&](const std::shared_ptr<CKOperation> &op, const CKResult &) {
        fetched.set_value(op);
    });
    auto op = std::dynamic_pointer_cast<CKModifyRecordsOperation>(await(fetched.get_future()));
    ASSERT_TRUE(op);
    std::promise<CKResult> done;
    op->modifyRecordsCompletionBlock = [&](auto &, auto &, const CKResult &error) { done.set_value(error); };
    // Running the fetched operation sends the held save; afterwards no long-lived IDs remain.
    later->privateDatabase().addOperation(op);
    EXPECT_FALSE(await(done.get_future()));
    EXPECT_EQ(names(fetchZone(*c, zone_).changed), QStringList({"held"}));

    std::promise<QStringList> after;
    later->fetchAllLongLivedOperationIDs([&](const QStringList &list, const CKResult &) { after.set_value(list); });
    EXPECT_TRUE(await(after.get_future()).isEmpty());

    // Names that are not operation IDs never reach the file system.
    std::promise<std::shared_ptr<CKOperation>> bad;
    later->fetchLongLivedOperation(QStringLiteral("../../etc/passwd"), [&](auto &op, auto &) { bad.set_value(op); });
    EXPECT_FALSE(await(bad.get_future()));
}

TEST_P(CloudContract, AFaultsFileSwitchesAnotherProcessOffline)
{
    auto c = container();
    ASSERT_FALSE(modifyZones(*c, {zone_}));
    const QString file = dir_.path() + QStringLiteral("/faults.json");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The child is pointed at this file through NUMMO_CLOUD_FAULTS in the extra environment.
        f.write(R"({"networkOff": true})");
    }
    const QString out = runChild(QStringLiteral("offline"), dir_.path() + QStringLiteral("/child"),
                                 {QStringLiteral("NUMMO_CLOUD_FAULTS=") + file});
    // Only lines starting with "answer " count. The offline branch prints one per call, seven in
    // all, and each must end in code 3.
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QRegularExpression("^answer "));
    ASSERT_EQ(lines.size(), 7) << out.toStdString();
    for (const QString &line : lines)
        EXPECT_TRUE(line.endsWith(QStringLiteral(" 3"))) << line.toStdString();
}

// The instances are named after their backend, Folder or Postgres.
INSTANTIATE_TEST_SUITE_P(Backends, CloudContract, testing::Values(Backend::Folder, Backend::Postgres),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return info.param == Backend::Folder ? std::string("Folder") : std::string("Postgres");
                         });

// The other process of the tests above; skipped unless started by one of them.
TEST(CloudChild, Run)
{
    // The action is set only by runChild; a normal test run leaves it empty and skips.
    const QString action = qEnvironmentVariable("NUMMO_CLOUD_CHILD");
    if (action.isEmpty())
        GTEST_SKIP() << "started only by the cross-process tests";
    Place place;
    // Any backend value other than folder means Postgres.
    place.backend = qEnvironmentVariable("NUMMO_CHILD_BACKEND") == "folder" ? Backend::Folder : Backend::Postgres;
    place.folder = qEnvironmentVariable("NUMMO_CHILD_FOLDER");
    const QString zone = qEnvironmentVariable("NUMMO_CHILD_ZONE");
    auto faults = std::make_shared<CKFaults>();
    // The child is user 0, so it acts as another instance of the parent's user.
    auto c = makeContainer(place, 0, qEnvironmentVariable("NUMMO_CHILD_DATA"), faults);
    if (action == "save") {
        // save writes one item under a random name, so each child adds a new record.
        ASSERT_FALSE(modify(*c, {contractItem(zone, QUuid::createUuid().toString(QUuid::Id128), "child")}).error);
    } else if (action == "held") {
        // With modifies held, the long-lived operation is queued but not sent, and waitUntilIdle
        // returns before the child exits.
        faults->setHoldModifies(true);
        auto op = std::make_shared<CKModifyRecordsOperation>(std::vector<CKRecord>{contractItem(zone, "held", "x")},
                                                             std::vector<CKRecordID>());
        op->configuration.isLongLived = true;
        c->privateDatabase().addOperation(op);
        c->waitUntilIdle();
    } else if (action == "offline") {
        auto print = [](const char *name, const CKResult &error) {
            // Prints each call's name with its error code, where 0 means no error.
            printf("answer %s %d\n", name, error ? error->code() : 0);
        };
        print("modifyRecords", modify(*c, {contractItem(zone, "x", "x")}).error);
        print("modifyRecordZones", modifyZones(*c, {zone}));
        print("modifySubscriptions", saveSubscription(*c, "private_changes"));
        print("fetchDatabaseChanges", fetchDatabase(*c).error);
        print("fetchRecordZoneChanges", fetchZone(*c, zone).error);
        auto q = std::make_shared<CKQueryOperation>(CKQuery("Item", "user", CKRecordID("u")));
        print("query", query(*c, q).error);
        std::promise<CKResult> id;
        c->fetchUserRecordID([&](const CKRecordID &, const CKResult &error) { id.set_value(error); });
        print("userRecordID", await(id.get_future()));
        // Flushing makes every answer line reach the parent, which reads stdout only after the
        // child has finished.
        fflush(stdout);
    }
}
