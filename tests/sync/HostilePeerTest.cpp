// Another program of the same user writes what it likes into the folder store: records with
// huge texts, fields of the wrong type, unknown fields, an unusable name, a file that is no
// picture, a self reference, a budget that is no amount, bytes that are no record at all. The
// receiving device skips or clamps each one with one line in its log, and the good record
// written after it still arrives. (The PostgreSQL store decodes its rows with the same code.)

#include "CKContainer.h"
#include "CKFolderConnection.h"
#include "CKModifyRecordsOperation.h"
#include "Database.h"
#include "NMBackgroundWorker.h"
#include "WorkerSupport.h"
#include "NMBudgetModel.h"
#include "NMCategoryModel.h"
#include "NMCreamAsset.h"
#include "NMDatabase.h"
#include "NMPrivateDatabaseManager.h"
#include "NMSingleRecordModel.h"
#include "NMSyncEngine.h"
#include "SyncTestSupport.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>
#include <sqlite3.h>

using namespace nm;
using namespace synctest;

namespace {

// The messages of the process while a scope runs, with whether each came off the GUI thread.
class LogCapture {
public:
    // The constructor makes this object the target of the static handler and keeps the handler it
    // replaced.
    LogCapture()
    {
        instance_ = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    // Puts the earlier handler back before clearing instance_.
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        instance_ = nullptr;
    }
    // Lines of the log that contain text; offGui: how many of them came from another thread.
    int linesWith(const QString &text, int *offGui = nullptr) const
    {
        std::lock_guard lock(mutex_);
        int n = 0, off = 0;
        for (const auto &[line, worker] : lines_)
            if (line.contains(text)) {
                ++n;
                off += worker ? 1 : 0;
            }
        if (offGui)
            *offGui = off;
        return n;
    }
    // Length of the longest captured message, so a test can check that no line repeats a large
    // field such as the 10 MB remark.
    qsizetype longestLine() const
    {
        std::lock_guard lock(mutex_);
        qsizetype longest = 0;
        for (const auto &entry : lines_)
            longest = std::max(longest, entry.first.size());
        return longest;
    }

private:
    // Stores the message with whether it came from a thread other than the QCoreApplication
    // thread, then forwards it so output still appears as before.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (LogCapture *self = instance_) {
            std::lock_guard lock(self->mutex_);
            self->lines_.emplace_back(message, QThread::currentThread() != QCoreApplication::instance()->thread());
        }
        if (previous_)
            previous_(type, context, message);
    }

    // Static because a Qt message handler is a plain function pointer and cannot carry an object.
    static inline LogCapture *instance_ = nullptr;
    static inline QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_;
    // Each entry holds the message text, and true when it was logged off the GUI thread.
    std::vector<std::pair<QString, bool>> lines_;
};

// Builds the zone ID that the model layer uses for a model class name.
CKRecordZoneID zoneOf(const char *className)
{
    return CKRecordZoneID(NMBaseModel::zoneNameForClass(QString::fromLatin1(className)));
}

// Fixture with one syncing device and a peer container on the same cloud folder but with its own
// local folder. The peer's writes reach the device only through fetch passes.
class HostilePeerTest : public ::testing::Test {
protected:
    // Builds a fresh default store and device for each test; a failed ASSERT here stops the test
    // before its body runs.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cloud = dir.path() + QStringLiteral("/cloud");
        ASSERT_TRUE(NMDatabase::configureDefault());
        device = std::make_unique<NMPrivateDatabaseManager>(objectsFor(NMDatabase::defaultConfiguration()),
                                                            container(cloud, dir.path() + "/device"),
                                                            dir.path() + QStringLiteral("/device/outbox"));
        ASSERT_TRUE(startDevice(*device));
        // Clearing every token makes the device's next fetch start from the beginning of each
        // zone.
        for (const auto &o : device->syncObjects())
            o->setZoneChangesToken(std::nullopt);
        device->setDatabaseChangeToken(std::nullopt);
        peer = container(cloud, dir.path() + QStringLiteral("/peer"));
        db = db::Database::defaultDatabase();

        // The peer's own category, which its good records name.
        NMCategoryModel food = NMCategoryModel::create(QStringLiteral("Food"), 1, QStringLiteral("#00FF00"));
        food.primaryID = QStringLiteral("PEERFOOD");
        // save returns an error result that is false on success; fetchPass likewise returns an
        // empty value when the pass succeeded.
        ASSERT_FALSE(save({food.record()}));
        ASSERT_FALSE(fetchPass(*device));
        // The category must be on the device before any good record refers to it, so that their
        // references resolve.
        ASSERT_TRUE(db->object<NMCategoryModel>(QStringLiteral("PEERFOOD")));
    }
    void TearDown() override
    {
        // Both sides go first. Then the worker's connections are closed after its queued jobs,
        // then this thread's, and the default configuration is reset for the next test.
        device.reset();
        peer.reset();
        nmtest::closeWorkerDatabases();
        db::Database::closeThreadDatabases();
        db::Configuration::resetDefault();
    }

    // The peer saves records as they are; the error, if any.
    CKResult save(std::vector<CKRecord> records)
    {
        auto op = std::make_shared<CKModifyRecordsOperation>(std::move(records), std::vector<CKRecordID>{});
        // AllKeys writes every field as given, so the hostile values reach the store unchanged.
        op->savePolicy = CKModifyRecordsOperation::SavePolicy::AllKeys;
        // Atomic because the completion block may set it from another thread while this one polls.
        std::atomic<bool> done{false};
        CKResult result;
        op->modifyRecordsCompletionBlock = [&](auto &, auto &, const CKResult &error) {
            result = error;
            done = true;
        };
        peer->privateDatabase().addOperation(op);
        // Waits up to two minutes while keeping the GUI thread's events moving.
        EXPECT_TRUE(nmtest::waitUntil([&] { return done.load(); }, 120000));
        // Lets the peer finish its remaining work, so the device fetches from a settled store.
        peer->waitUntilIdle();
        return result;
    }

    // Writes a row straight into the store file, as a program that ignores the layer would.
    void writeRawRow(const QString &zone, const QString &name, const QString &type, const QByteArray &data)
    {
        // Opens the store's SQLite file directly, bypassing every check in the cloud layer.
        CKFolderConnection connection(cloud, QStringLiteral("test"));
        sqlite3 *file = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(connection.databasePath()).constData(), &file, SQLITE_OPEN_READWRITE,
                                  nullptr),
                  SQLITE_OK);
        // Waits up to 10 s for locks held by the store's own connections instead of failing at
        // once.
        sqlite3_busy_timeout(file, 10000);
        const QByteArray owner = CKFolderConnection::fileStem(QStringLiteral("test")).toUtf8();
        // Binds each value in order as text to ?1, ?2 and so on. With blobLast the last value is
        // bound as a blob, which the encoded record data needs.
        const auto run = [&](const char *sql, const QList<QByteArray> &texts, bool blobLast = false) {
            sqlite3_stmt *stmt = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(file, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(file);
            for (int i = 0; i < texts.size(); ++i) {
                if (blobLast && i == texts.size() - 1)
                    sqlite3_bind_blob(stmt, i + 1, texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
                else
                    sqlite3_bind_text(stmt, i + 1, texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
            }
            EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sqlite3_errmsg(file);
            sqlite3_finalize(stmt);
        };
        // IMMEDIATE takes the write lock at once, and the three statements below commit together.
        run("BEGIN IMMEDIATE", {});
        // The owner's sequence is bumped first, so the zone's changed_seq and the row's seq both
        // take the new value. A fetch from an earlier token then sees both the zone and the row as
        // changed.
        run("UPDATE users SET seq = seq + 1 WHERE owner = ?1", {owner});
        run("UPDATE zones SET changed_seq = (SELECT seq FROM users WHERE owner = ?1) WHERE owner = ?1 AND zone = ?2",
            {owner, zone.toUtf8()});
        // OR REPLACE overwrites any row with the same key.
        run("INSERT OR REPLACE INTO records (owner, zone, name, type, seq, data) VALUES "
            "(?1, ?2, ?3, ?4, (SELECT seq FROM users WHERE owner = ?1), ?5)",
            {owner, zone.toUtf8(), name.toUtf8(), type.toUtf8(), data}, true);
        run("COMMIT", {});
        sqlite3_close_v2(file);
    }

    // A record the device should accept, in the peer's Food category; the remark tells the cases
    // apart.
    NMSingleRecordModel goodRecord(const QString &remark)
    {
        NMSingleRecordModel r;
        r.categoryModel = db->object<NMCategoryModel>(QStringLiteral("PEERFOOD"));
        r.categoryTitle = QStringLiteral("Food");
        r.number = QStringLiteral("2.50");
        r.remark = remark;
        r.dayStr = QStringLiteral("20240305");
        r.accountName = QStringLiteral("DEFAULT");
        r.createdTime = QDateTime(QDate(2024, 3, 5), QTime(12, 0));
        return r;
    }

    QTemporaryDir dir;
    QString cloud;
    std::unique_ptr<NMPrivateDatabaseManager> device;
    std::shared_ptr<CKContainer> peer;
    db::Database *db = nullptr;
};

} // namespace

// Each case writes its bad record, then a good one. A fetch must store the good one and treat the
// bad one as the case expects. It must log the expected number of lines naming the bad record, all
// off the GUI thread and each under 1000 characters.
TEST_F(HostilePeerTest, EachBadRecordIsSkippedOrClampedWithOneLineAndTheNextGoodRecordArrives)
{
    // A text file used as an attachment that is no picture; the test only writes it and hands it
    // over as data.
    const QString pictureFile = dir.path() + QStringLiteral("/not-a-picture.sh");
    {
        QFile f(pictureFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nrm -rf ~\n");
    }
    struct Case {
        const char *name;
        // Writes the bad record(s); returns the text its log line names.
        std::function<QString()> write;
        // What the device did with it.
        std::function<void()> check;
        // How many log lines must name the text that write returns; 0 for input taken silently.
        int logLines;
    };
    // 10 * 1024 * 1024 = 10485760 characters, far beyond the incoming text limit.
    NMSingleRecordModel huge = goodRecord(QString(10 * 1024 * 1024, QLatin1Char('x')));
    NMSingleRecordModel typed = goodRecord(QStringLiteral("typed"));
    NMSingleRecordModel unknown = goodRecord(QStringLiteral("unknown fields"));
    NMSingleRecordModel photo = goodRecord(QStringLiteral("photo"));
    NMSingleRecordModel selfRef = goodRecord(QStringLiteral("self"));
    const QString rawName = QStringLiteral("RAWGARBAGE0001");
    const Case cases[] = {
        {"a 10 MB remark",
         [&] {
             EXPECT_FALSE(save({huge.record()}));
             return huge.md5;
         },
         [&] {
             auto r = db->object<NMSingleRecordModel>(huge.md5);
             ASSERT_TRUE(r);
             // The remark is cut to exactly the limit, while the amount survives untouched.
             EXPECT_EQ(r->remark.size(), NMBaseModel::kMaxIncomingTextLength);
             EXPECT_EQ(r->number, QStringLiteral("2.50"));
         },
         1},
        {"fields of the wrong type",
         [&] {
             CKRecord r = typed.record();
             // number as an integer, positive as text, createdTime as text, and categoryModel as a
             // bare name instead of a reference.
             r.setObject(QStringLiteral("number"), qint64(42));
             r.setObject(QStringLiteral("positive"), QStringLiteral("yes"));
             r.setObject(QStringLiteral("createdTime"), QStringLiteral("yesterday"));
             r.setObject(QStringLiteral("categoryModel"), QStringLiteral("PEERFOOD"));
             EXPECT_FALSE(save({r}));
             return typed.md5;
         },
         [&] {
             auto r = db->object<NMSingleRecordModel>(typed.md5);
             ASSERT_TRUE(r);
             // Each mismatched field comes back empty, false, invalid or null, yet the record is
             // stored, with one line for the whole record.
             EXPECT_TRUE(r->number.isEmpty());
             EXPECT_FALSE(r->positive);
             EXPECT_FALSE(r->createdTime.isValid());
             EXPECT_FALSE(r->categoryModel);
         },
         1},
        {"unknown fields (a newer version may add fields: taken without a word)",
         [&] {
             CKRecord r = unknown.record();
             r.setObject(QStringLiteral("fromTheFuture"), QStringLiteral("x"));
             // 1000 zero bytes under a key the model does not know.
             r.setObject(QStringLiteral("blob"), QByteArray(1000, '\0'));
             EXPECT_FALSE(save({r}));
             return unknown.md5;
         },
         [&] {
             auto r = db->object<NMSingleRecordModel>(unknown.md5);
             ASSERT_TRUE(r);
             EXPECT_EQ(r->remark, QStringLiteral("unknown fields"));
         },
         0},
        {"a record name with ../",
         [&] {
             NMSingleRecordModel bad = goodRecord(QStringLiteral("escape"));
             // A name with path steps, written raw into the store rather than through the cloud
             // layer.
             bad.md5 = QStringLiteral("../../escapeWrenlog");
             writeRawRow(zoneOf("NMSingleRecordModel").zoneName(), bad.md5, QStringLiteral("NMSingleRecordModel"),
                         bad.record().encode());
             return bad.md5;
         },
         [&] {
             // No record by that name, none carrying its remark, and no file made outside the
             // asset folder.
             EXPECT_FALSE(db->object<NMSingleRecordModel>(QStringLiteral("../../escapeWrenlog")));
             EXPECT_EQ(db->query<NMSingleRecordModel>(QStringLiteral("remark == %@"), QStringLiteral("escape")).count(), 0);
             EXPECT_FALSE(QFile::exists(QDir(NMCreamAsset::creamAssetDefaultURL()).filePath("../../escapeWrenlog")));
         },
         1},
        {"an attachment that is no picture",
         [&] {
             CKRecord r = photo.record();
             // The attachment points at the shell text file.
             r.setObject(QStringLiteral("firstImageAsset"), CKAsset(pictureFile));
             EXPECT_FALSE(save({r}));
             return photo.md5;
         },
         [&] {
             auto r = db->object<NMSingleRecordModel>(photo.md5);
             ASSERT_TRUE(r);
             EXPECT_FALSE(r->firstImageAsset);
             // No asset file named after the record may remain in the asset folder.
             for (const QString &name : NMCreamAsset::creamAssetFilesPaths())
                 EXPECT_FALSE(name.startsWith(photo.md5)) << name.toStdString();
         },
         1},
        {"a category referencing itself, and a record whose category is itself",
         [&] {
             NMCategoryModel loop = NMCategoryModel::create(QStringLiteral("Loop"), 1, QStringLiteral("#0000FF"));
             loop.primaryID = QStringLiteral("LOOPCAT");
             CKRecord c = loop.record();
             // The category's own category field points at its own record ID.
             c.setObject(QStringLiteral("categoryModel"), CKReference(c.recordID()));
             CKRecord r = selfRef.record();
             // The record names a category whose ID is the record's own name in the category zone,
             // a category the device has never seen.
             r.setObject(QStringLiteral("categoryModel"),
                         CKReference(CKRecordID(selfRef.md5, zoneOf("NMCategoryModel"))));
             EXPECT_FALSE(save({c, r}));
             return QStringLiteral("LOOPCAT");
         },
         [&] {
             auto c = db->object<NMCategoryModel>(QStringLiteral("LOOPCAT"));
             ASSERT_TRUE(c);
             EXPECT_EQ(c->title, QStringLiteral("Loop"));
             auto r = db->object<NMSingleRecordModel>(selfRef.md5);
             ASSERT_TRUE(r);
             // An unknown category is held as an empty one until its own record comes.
             ASSERT_TRUE(r->categoryModel);
             EXPECT_TRUE(r->categoryModel->title.isEmpty());
         },
         0},
        {"a budget that is no amount",
         [&] {
             NMBudgetModel budget;
             // Text that is no number, and a start day past any month.
             budget.budgetValue = QStringLiteral("lots of money");
             budget.monthStartDay = 99;
             EXPECT_FALSE(save({budget.record()}));
             // The log line must name the budget record's ID.
             return budget.record().recordID().recordName();
         },
         [&] {
             auto budget = NMBudgetModel::budgetObject(db);
             ASSERT_TRUE(budget);
             // The bad value is dropped and the start day comes back as 0.
             EXPECT_TRUE(budget->budgetValue.isEmpty());
             EXPECT_EQ(budget->startDay(), 0);
         },
         1},
        {"bytes that are no record",
         [&] {
             // A short prefix followed by text that decodes as no record, written raw like the
             // path case.
             writeRawRow(zoneOf("NMSingleRecordModel").zoneName(), rawName, QStringLiteral("NMSingleRecordModel"),
                         QByteArray("NMCK\x01") + "garbage that is not a record");
             return rawName;
         },
         [&] { EXPECT_FALSE(db->object<NMSingleRecordModel>(rawName)); },
         1},
    };

    // Each case gets a fresh capture, so the counts cover only its own write and fetch.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const QString named = c.write();
        // Saved after the bad record, so the check below shows that a bad record does not stop the
        // rest of what is fetched.
        NMSingleRecordModel next = goodRecord(QStringLiteral("after"));
        ASSERT_FALSE(save({next.record()}));
        EXPECT_FALSE(fetchPass(*device));
        c.check();
        // Decoded, checked and clamped on the cloud and worker threads, never on the GUI thread.
        int offGui = 0;
        // Exactly logLines lines name the bad record, and every one of them came from a thread
        // other than the GUI thread.
        EXPECT_EQ(log.linesWith(named, &offGui), c.logLines);
        EXPECT_EQ(offGui, c.logLines);
        // A line carrying record contents, such as the 10 MB remark, would be far longer than
        // this.
        EXPECT_LT(log.longestLine(), 1000) << "a log line carries record contents";
        auto arrived = db->object<NMSingleRecordModel>(next.md5);
        ASSERT_TRUE(arrived) << "the good record after it did not arrive";
        EXPECT_EQ(arrived->remark, QStringLiteral("after"));
    }
}
