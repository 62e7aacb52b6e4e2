/*
 * Tests how incoming category and entry records are applied through NMSyncable, and which changes
 * are handed back for upload. CategoryModelTest wires one syncable per class to a PipeRecorder and
 * registers both on the default database. Tests feed records through add and remove, check the
 * stored rows, and wait on the recorders, because hand-overs arrive on the worker thread. Device
 * gives each of two simulated devices its own database file, syncables and recorders. deliver
 * replays one device's outbox into the other, and settle commits markers so that every earlier
 * change has been handed over before the outbox is taken.
 */
#include "ModelTestSupport.h"
#include "NotificationCenter.h"

#include <QTemporaryDir>
#include <map>

using namespace modeltest;
using nm::CKRecord;
using nm::CKRecordID;
using nm::db::Database;

class CategoryModelTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // The pipes are set before registerLocalDatabase, the same order Device::start uses.
        categories = NMSyncable::forClass<NMCategoryModel>();
        records = NMSyncable::forClass<NMSingleRecordModel>();
        categories->setPipeToEngine(categoryPipe.pipe());
        records->setPipeToEngine(recordPipe.pipe());
        ASSERT_TRUE(categories->registerLocalDatabase());
        ASSERT_TRUE(records->registerLocalDatabase());
    }
    void TearDown() override
    {
        // The syncables are destroyed before the base TearDown closes the databases they were
        // registered on.
        categories.reset();
        records.reset();
        ModelTest::TearDown();
    }
    // value() on an absent row fails the test at this point instead of yielding a default object.
    NMCategoryModel stored(const QString &id) { return db->object<NMCategoryModel>(id).value(); }
    NMSingleRecordModel storedRecord(const QString &md5) { return db->object<NMSingleRecordModel>(md5).value(); }

    std::unique_ptr<NMSyncable> categories, records;
    PipeRecorder categoryPipe, recordPipe;
};

TEST_F(CategoryModelTest, IncomingDuplicateMergesIntoTheSmallestIdentity)
{
    struct Case {
        const char *localID;
        const char *incomingID;
        const char *survivor;
    };
    // The survivor is the ID that sorts first. In the first case the incoming A000 beats the local
    // B000; in the second the local A111 beats the incoming B111.
    for (const Case c : {Case{"B000", "A000", "A000"}, Case{"A111", "B111", "A111"}}) {
        SCOPED_TRACE(c.localID);
        NMCategoryModel local = category("nm_tag_food", 1, c.localID);
        local.subCategoryString = QStringLiteral("lunch");
        ASSERT_TRUE(local.saveOrUpdate());
        // An income category (way 2) with the same title, which must stay out of the merge because
        // duplicates are matched on both title and way.
        NMCategoryModel incomeFood = category("nm_tag_food", 2, QString(c.localID) + "IN");
        ASSERT_TRUE(incomeFood.saveOrUpdate());
        NMSingleRecordModel plain = record(local, "1", false);
        NMSingleRecordModel tagged1 = record(local, "2", false);
        NMSingleRecordModel tagged2 = record(local, "3", false);
        // Two entries carry the same tag in categoryTitle, to show that the tag is added to the
        // survivor only once.
        tagged1.categoryTitle = tagged2.categoryTitle = QStringLiteral("snack");
        NMSingleRecordModel income = record(incomeFood, "4", true);
        for (auto *r : {&plain, &tagged1, &tagged2, &income})
            ASSERT_TRUE(r->saveOrUpdate());
        // Waiting for the last saved entry and then clearing both recorders leaves only the
        // merge's own hand-overs in them.
        ASSERT_TRUE(recordPipe.waitForSave(income.md5));
        categoryPipe.clear();
        recordPipe.clear();

        NMCategoryModel incoming = category("nm_tag_food", 1, c.incomingID);
        incoming.subCategoryString = QStringLiteral("dinner");
        // The incoming record has the title and way of an existing category, which starts the
        // merge.
        ASSERT_TRUE(categories->add(incoming.record()));

        const QString survivor = QString::fromLatin1(c.survivor);
        // The losing category is kept as a row but flagged deleted.
        const QString loser = survivor == c.localID ? QString(c.incomingID) : QString(c.localID);
        EXPECT_FALSE(stored(survivor).deleted);
        EXPECT_TRUE(stored(loser).deleted);
        QStringList tags = stored(survivor).getSubCategories();
        // The order of the merged list is not what is checked, so it is sorted first.
        tags.sort();
        // Both lists, and the records' tag once however many records carry it.
        EXPECT_EQ(tags, (QStringList{"dinner", "lunch", "snack"}));
        // Entries end up on the survivor whichever side lost.
        for (auto *r : {&plain, &tagged1, &tagged2})
            EXPECT_EQ(storedRecord(r->md5).categoryModel->primaryID, survivor);
        // The income category of the same title is not merged.
        EXPECT_FALSE(stored(incomeFood.primaryID).deleted);
        EXPECT_EQ(storedRecord(income.md5).categoryModel->primaryID, incomeFood.primaryID);

        // The merge is uploaded: the survivor, the loser's deletion and the relinked records.
        ASSERT_TRUE(categoryPipe.waitForSave(survivor));
        ASSERT_TRUE(nmtest::waitUntil([&] {
            for (const auto &call : categoryPipe.calls())
                for (const auto &id : call.deletes)
                    if (id.recordName() == loser)
                        return true;
            return false;
        }));
        // In the first case the local B000 loses to A000, so plain is moved and uploaded again; in
        // the second no entry moves.
        if (loser == c.localID) { // only records that moved are uploaded again
            ASSERT_TRUE(recordPipe.waitForSave(plain.md5));
        }
        // Entries and categories are all removed, so the next case starts empty and can reuse the
        // same titles.
        ASSERT_TRUE(db->write([&] { db->removeAll(db->objects<NMSingleRecordModel>()); }));
        ASSERT_TRUE(db->write([&] { db->removeAll(db->objects<NMCategoryModel>()); }));
        categoryPipe.clear();
        recordPipe.clear();
    }
}

TEST_F(CategoryModelTest, IncomingCategoryWithoutDuplicateIsNotEchoed)
{
    QStringList updated;
    QObject owner;
    // The callback collects the ID carried by each notification of an updated category, for as
    // long as owner lives.
    nm::NotificationCenter::defaultCenter().addObserver(&owner, QString::fromLatin1(kNMCloudDidUpdateACategoryNotification),
                                                        [&](const nm::Notification &n) { updated << n.object.toString(); });
    NMCategoryModel incoming = category("Pets", 1, "C0FFEE");
    // A category with no local duplicate is stored as received, and exactly one update
    // notification names it.
    ASSERT_TRUE(categories->add(incoming.record()));
    EXPECT_EQ(stored("C0FFEE").title, QStringLiteral("Pets"));
    EXPECT_EQ(updated, QStringList{"C0FFEE"});

    // A marker is saved after the incoming category; once its upload is seen, any echo of C0FFEE
    // would already be in the recorder.
    NMCategoryModel marker = category("marker", 1);
    ASSERT_TRUE(marker.saveOrUpdate());
    ASSERT_TRUE(categoryPipe.waitForSave(marker.primaryID));
    for (const auto &call : categoryPipe.calls())
        for (const auto &r : call.saves)
            EXPECT_NE(r.recordID().recordName(), QStringLiteral("C0FFEE"));
}

TEST_F(CategoryModelTest, ReferenceResolution)
{
    // D0 is a deleted expense category, E0 its live income namesake, F0 its live expense
    // duplicate, and G0 a deleted category that has no duplicate.
    NMCategoryModel deletedCost = category("nm_tag_food", 1, "D0");
    deletedCost.deleted = true;
    NMCategoryModel liveEarn = category("nm_tag_food", 2, "E0");
    NMCategoryModel liveCost = category("nm_tag_food", 1, "F0");
    NMCategoryModel deletedAlone = category("Lonely", 1, "G0");
    deletedAlone.deleted = true;
    for (auto *c : {&deletedCost, &liveEarn, &liveCost, &deletedAlone})
        ASSERT_TRUE(c->saveOrUpdate());

    struct Case {
        const char *reference;
        const char *expected;
    };
    // A live ID stays. A deleted ID maps to the live category with the same title and way, so D0
    // becomes F0 and never E0. A deleted ID without such a duplicate stays, so G0 is kept. An
    // unknown ID is kept and gets an empty category row.
    for (const Case c : {Case{"F0", "F0"}, Case{"D0", "F0"}, Case{"G0", "G0"}, Case{"NEW1", "NEW1"}}) {
        EXPECT_EQ(NMCategoryModel::customePrimaryKeyForRecordID(CKRecordID(c.reference), *db), QString(c.expected))
            << c.reference;
    }
    // The unknown one is held by an empty category, which is never uploaded.
    auto placeholder = db->object<NMCategoryModel>(QStringLiteral("NEW1"));
    ASSERT_TRUE(placeholder);
    EXPECT_TRUE(placeholder->title.isEmpty());

    // An expense that names the deleted expense category links to the live expense one, never
    // to the income category of the same title.
    NMSingleRecordModel expense = record(deletedCost, "5", false);
    // The category embedded in the entry is flagged deleted too, so the incoming record references
    // a deleted category.
    expense.categoryModel->deleted = true;
    ASSERT_TRUE(records->add(expense.record()));
    EXPECT_EQ(storedRecord(expense.md5).categoryModel->primaryID, QStringLiteral("F0"));

    NMCategoryModel marker = category("marker", 1);
    ASSERT_TRUE(marker.saveOrUpdate());
    ASSERT_TRUE(categoryPipe.waitForSave(marker.primaryID));
    for (const auto &call : categoryPipe.calls())
        for (const auto &r : call.saves)
            EXPECT_NE(r.recordID().recordName(), QStringLiteral("NEW1"));
}

TEST_F(CategoryModelTest, RecordArrivingBeforeItsCategoryAddsNoTagOfTheTitle)
{
    // A joining device: the record names a category not yet received (a stand-in is made),
    // then the category arrives with its title and tags.
    NMCategoryModel food = category("Groceries", 1, "CAT9");
    food.subCategoryString = QStringLiteral("fruit");
    NMSingleRecordModel bought = record(food, "7", false);
    bought.categoryTitle = QStringLiteral("fruit");
    NMSingleRecordModel plain = record(food, "8", false);
    plain.categoryTitle = QStringLiteral("Groceries");
    // Both entries arrive first, so CAT9 exists only as an untitled row until its own record
    // comes.
    ASSERT_TRUE(records->add(bought.record()));
    ASSERT_TRUE(records->add(plain.record()));
    ASSERT_TRUE(stored("CAT9").title.isEmpty());
    // On arrival the category fills in its title and tags. The title that plain is filed under is
    // not added as a tag, and bought's tag fruit is already in the list, so the list keeps one
    // item.
    ASSERT_TRUE(categories->add(food.record()));
    EXPECT_EQ(stored("CAT9").title, QStringLiteral("Groceries"));
    EXPECT_EQ(stored("CAT9").getSubCategories(), QStringList{"fruit"});
    EXPECT_EQ(storedRecord(plain.md5).categoryModel->primaryID, QStringLiteral("CAT9"));
}

TEST_F(CategoryModelTest, IncomingCategoryDeletionRelinksOrDeletesItsRecords)
{
    // A1 and B1 are way-1 duplicates, C1 shares their title at way 2, and D1 has no duplicate.
    NMCategoryModel a = category("nm_tag_car", 1, "A1");
    NMCategoryModel b = category("nm_tag_car", 1, "B1");
    NMCategoryModel earn = category("nm_tag_car", 2, "C1");
    NMCategoryModel alone = category("Boat", 1, "D1");
    for (auto *c : {&a, &b, &earn, &alone})
        ASSERT_TRUE(c->saveOrUpdate());
    NMSingleRecordModel onA = record(a, "1", false);
    NMSingleRecordModel onAlone = record(alone, "2", false);
    ASSERT_TRUE(onA.saveOrUpdate());
    ASSERT_TRUE(onAlone.saveOrUpdate());
    QStringList removed;
    QObject owner;
    nm::NotificationCenter::defaultCenter().addObserver(&owner, QString::fromLatin1(kNMCloudDidRemoveACategoryNotification),
                                                        [&](const nm::Notification &n) {
                                                            removed << n.object.toMap().value("primaryID").toString();
                                                        });

    // Removing A1 deletes its row outright and relinks its entry to B1, the live category with the
    // same title and way.
    ASSERT_TRUE(categories->remove(a.recordID()));
    EXPECT_FALSE(db->object<NMCategoryModel>(QStringLiteral("A1")));
    EXPECT_FALSE(storedRecord(onA.md5).deleted);
    EXPECT_EQ(storedRecord(onA.md5).categoryModel->primaryID, QStringLiteral("B1"));

    // D1 has no duplicate, so its entry is flagged deleted instead of relinked.
    ASSERT_TRUE(categories->remove(alone.recordID()));
    EXPECT_TRUE(storedRecord(onAlone.md5).deleted);
    // One removal notification per removed category, in order, each carrying primaryID inside a
    // map.
    EXPECT_EQ(removed, (QStringList{"A1", "D1"}));
    // Both changes of records reach the record watcher.
    ASSERT_TRUE(nmtest::waitUntil([&] {
        bool relinked = false, deleted = false;
        for (const auto &call : recordPipe.calls()) {
            for (const auto &r : call.saves)
                relinked = relinked || (r.recordID().recordName() == onA.md5 &&
                                        r.objectForKey("categoryModel").toReference().recordID().recordName() == "B1");
            for (const auto &id : call.deletes)
                deleted = deleted || id.recordName() == onAlone.md5;
        }
        return relinked && deleted;
    }));
}

// Two devices of one user, each with its own database, exchanging what their watchers hand over.
namespace {

// One simulated device: its own database configuration, and one syncable and one recorder per
// class.
struct Device {
    QString name;
    nm::db::Configuration config;
    std::unique_ptr<NMSyncable> categories, records;
    PipeRecorder categoryPipe, recordPipe;

    Database &db() { return *Database::open(config); }
    void start()
    {
        categories = NMSyncable::forClass<NMCategoryModel>();
        records = NMSyncable::forClass<NMSingleRecordModel>();
        // Both syncables are pointed at this device's configuration before their pipes are set and
        // before they register.
        for (auto *s : {categories.get(), records.get()})
            s->setDatabaseConfig(config);
        categories->setPipeToEngine(categoryPipe.pipe());
        records->setPipeToEngine(recordPipe.pipe());
        ASSERT_TRUE(records->registerLocalDatabase());
        ASSERT_TRUE(categories->registerLocalDatabase());
    }
    // Everything handed over so far, taken out of the outbox.
    std::pair<std::vector<PipeCall>, std::vector<PipeCall>> takeOutbox()
    {
        // first holds entry hand-overs and second category hand-overs, the order in which deliver
        // applies them.
        auto out = std::make_pair(recordPipe.calls(), categoryPipe.calls());
        recordPipe.clear();
        categoryPipe.clear();
        return out;
    }
};

// Applies an outbox the way the engine does: class by class (records, then categories), the
// saved records and then the deletions.
void deliver(Device &to, const std::pair<std::vector<PipeCall>, std::vector<PipeCall>> &outbox)
{
    for (auto [calls, sync] : {std::make_pair(&outbox.first, to.records.get()),
                               std::make_pair(&outbox.second, to.categories.get())}) {
        // Saves are applied through add and deletions through remove, so each goes through the
        // same code as a record arriving from the engine.
        for (const auto &call : *calls)
            for (const auto &r : call.saves)
                ASSERT_TRUE(sync->add(r));
        for (const auto &call : *calls)
            for (const auto &id : call.deletes)
                ASSERT_TRUE(sync->remove(id));
    }
}

// Waits until both watchers have delivered everything committed so far, by committing markers.
void settle(Device &d, int round)
{
    // Way 9 and names beginning with ZZ set the markers apart: the convergence check skips way 9
    // and onlyMarkers ignores ZZ records. The device name and round make each marker unique.
    NMCategoryModel marker = category(QStringLiteral("zzmarker%1%2").arg(d.name).arg(round), 9,
                                      QStringLiteral("ZZ%1%2").arg(d.name).arg(round));
    // The entry's md5 is set by hand so that its record name also begins with ZZ.
    NMSingleRecordModel markerRecord = record(marker, "0", false, "20990101");
    markerRecord.md5 = QStringLiteral("ZZR%1%2").arg(d.name).arg(round);
    ASSERT_TRUE(marker.saveOrUpdate(d.db()));
    ASSERT_TRUE(markerRecord.saveOrUpdate(d.db()));
    // Both waits must succeed, so each watcher has handed over everything up to its marker.
    ASSERT_TRUE(d.categoryPipe.waitForSave(marker.primaryID));
    ASSERT_TRUE(d.recordPipe.waitForSave(markerRecord.md5));
}

} // namespace

TEST_F(CategoryModelTest, TwoDevicesConvergeOnTheSameSurvivors)
{
    // The fixture's syncables on the default database are dropped, so only the two devices'
    // syncables run.
    categories.reset();
    records.reset();
    QTemporaryDir dirA, dirB;
    // Each device gets its own database file in its own temporary directory.
    Device a{"A", NMDatabase::configurationAt(dirA.filePath("default.sqlite")), {}, {}, {}, {}};
    Device b{"B", NMDatabase::configurationAt(dirB.filePath("default.sqlite")), {}, {}, {}, {}};

    // Each device made the built-in categories under its own identities, and filed records.
    const QStringList keys{"nm_tag_general", "nm_tag_food", "nm_tag_car"};
    std::map<QString, std::vector<QString>> recordsOf;
    // Three keys times two ways give six categories per device, each with a generated identity and
    // a device-specific tag, plus one entry each. Every third entry (n is 3 or 6) is filed under
    // the tag tagA or tagB.
    for (Device *d : {&a, &b}) {
        int n = 0;
        for (const QString &key : keys)
            for (qint64 way : {1, 2}) {
                NMCategoryModel c = category(key, way);
                c.subCategoryString = d->name + key;
                ASSERT_TRUE(c.saveOrUpdate(d->db()));
                NMSingleRecordModel r = record(c, QString::number(++n), way == 2);
                if (n % 3 == 0)
                    r.categoryTitle = QStringLiteral("tag") + d->name; // filed under a tag
                ASSERT_TRUE(r.saveOrUpdate(d->db()));
                recordsOf[d->name].push_back(r.md5);
            }
        // Syncing starts only after the local data exists, and the push calls hand the existing
        // objects over.
        d->start();
        ASSERT_TRUE(d->records->pushLocalObjectsToCloudKit());
        ASSERT_TRUE(d->categories->pushLocalObjectsToCloudKit());
    }

    // Exchange until neither device has anything left to hand over.
    int round = 0;
    // Each round settles both devices, takes both outboxes and delivers each into the other
    // device. At most eight rounds are allowed.
    for (; round < 8; ++round) {
        settle(a, round);
        settle(b, round);
        // An ASSERT failing inside settle only returns from settle, so the test stops here when
        // that happens.
        if (testing::Test::HasFatalFailure())
            return;
        auto fromA = a.takeOutbox();
        auto fromB = b.takeOutbox();
        auto onlyMarkers = [&](const auto &outbox) {
            for (const auto *calls : {&outbox.first, &outbox.second})
                for (const auto &call : *calls) {
                    if (!call.deletes.empty())
                        return false;
                    for (const auto &r : call.saves)
                        if (!r.recordID().recordName().startsWith("ZZ"))
                            return false;
                }
            return true;
        };
        // Round 0 always delivers the initial push. After that, a round in which both outboxes
        // hold only markers means nothing changed, and the loop ends.
        if (round > 0 && onlyMarkers(fromA) && onlyMarkers(fromB))
            break;
        deliver(b, fromA);
        deliver(a, fromB);
    }
    ASSERT_LT(round, 8) << "the devices kept handing changes to each other";

    // Maps each live category that is not a marker from (title, way) to its ID, and fails on an
    // empty title or a repeated pair.
    auto liveCategories = [&](Device &d) {
        std::map<std::pair<QString, qint64>, QString> out;
        for (const auto &c : d.db().query<NMCategoryModel>("deleted == false AND way != 9").all()) {
            EXPECT_FALSE(c.title.isEmpty()) << "an empty category is live on " << d.name.toStdString();
            EXPECT_EQ(out.count({c.title, c.way}), 0u) << "duplicate " << c.title.toStdString();
            out[{c.title, c.way}] = c.primaryID;
        }
        return out;
    };
    const auto survivorsA = liveCategories(a);
    const auto survivorsB = liveCategories(b);
    // Six pairs come from three keys and two ways, and both devices must name the same surviving
    // IDs.
    EXPECT_EQ(survivorsA.size(), 6u);
    EXPECT_EQ(survivorsA, survivorsB);

    // Every entry from both devices exists on both, is live, and points at the surviving category
    // for its title and way.
    for (Device *d : {&a, &b}) {
        for (const auto &[owner, md5s] : recordsOf)
            for (const QString &md5 : md5s) {
                auto r = d->db().object<NMSingleRecordModel>(md5);
                ASSERT_TRUE(r) << md5.toStdString() << " missing on " << d->name.toStdString();
                EXPECT_FALSE(r->deleted);
                ASSERT_TRUE(r->categoryModel);
                EXPECT_EQ(survivorsA.at({r->categoryModel->title, r->categoryModel->way}),
                          r->categoryModel->primaryID);
            }
        // Tags of both devices and the tags records were filed under end up on the survivor.
        auto food = d->db().object<NMCategoryModel>(survivorsA.at({"nm_tag_food", 1}));
        // The A and B prefixes come from subCategoryString being set to the device name plus the
        // key on each device.
        EXPECT_TRUE(food->getSubCategories().contains("Anm_tag_food"));
        EXPECT_TRUE(food->getSubCategories().contains("Bnm_tag_food"));
    }
    // The devices' syncables are released before the two calls below close the databases.
    for (Device *d : {&a, &b}) {
        d->categories.reset();
        d->records.reset();
    }
    nmtest::closeWorkerDatabases();
    Database::closeThreadDatabases();
}
