/*
 * Checks change notifications: each commit reaches a watcher as one ChangeSet, on the thread where
 * observe was called. Log turns each delivery into a line: "initial", then insertions,
 * modifications and deletions in that order. It also flags any delivery made on another thread.
 * The tests show that commits from other threads are delivered, and that a token passed to write
 * skips that watcher. They also show that rolled-back work, other classes and released tokens
 * produce no line. Other tests check updateAll, savepoints, and row and index state after
 * addOrUpdate.
 */
#include "Fixture.h"
#include "SerialQueue.h"
#include "TestSupport.h"

#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace fixture;
using nm::db::ChangeSet;
using nm::db::Database;
using nm::db::NotificationToken;

namespace {

// Deliveries written as text: "initial", "+r1 +r2", "~r1", "-r2".
struct Log {
    // Deliveries can arrive on another thread from the one that reads the log, so every access
    // takes the mutex.
    QMutex mutex;
    QStringList lines;
    // The thread expected to run the callbacks. It is set by each test before observing.
    Qt::HANDLE thread = nullptr;
    bool wrongThread = false;

    // The first delivery is marked initial and carries no keys. Later lines list insertions, then
    // modifications, then deletions, which is why "+r4 ~r3" puts r4 first.
    void add(const ChangeSet &c)
    {
        QMutexLocker lock(&mutex);
        if (QThread::currentThreadId() != thread)
            wrongThread = true;
        if (c.initial) {
            lines << "initial";
            return;
        }
        QStringList parts;
        for (const auto &k : c.insertions)
            parts << "+" + k.toString();
        for (const auto &k : c.modifications)
            parts << "~" + k.toString();
        for (const auto &k : c.deletions)
            parts << "-" + k.toString();
        lines << parts.join(' ');
    }
    // Returns the lines so far and empties the log, so each check sees only what came after the
    // previous take.
    QStringList take()
    {
        QMutexLocker lock(&mutex);
        return std::exchange(lines, {});
    }
};

// Records built here differ only in md5, so a second add of the same key fails on the primary key.
Record rec(const QString &md5)
{
    Record r;
    r.md5 = md5;
    r.dayStr = "20240301";
    r.createdTime = at(2024, 3, 1);
    return r;
}

} // namespace

TEST(Watchers, DeliverEachCommitInOrderOnTheWatchingThread)
{
    Database *db = freshDatabase();
    nm::SerialQueue worker("test.objectdb.worker");
    nm::SerialQueue writer("test.objectdb.writer");
    Log log;
    NotificationToken token;
    // observe runs on the worker's thread, so deliveries for this token go to that thread.
    worker.sync([&] {
        log.thread = QThread::currentThreadId();
        token = Database::defaultDatabase()->observe<Record>([&](const ChangeSet &c) { log.add(c); });
    });
    // Writes through this helper run on the writer thread, using that thread's default database.
    auto onWriter = [&](const std::function<void(Database &)> &fn) {
        writer.sync([&] { fn(*Database::defaultDatabase()); });
    };

    Record r1 = rec("r1"), r2 = rec("r2"), r3 = rec("r3");
    ASSERT_TRUE(db->write([&] { db->add(r1); db->add(r2); }));
    r1.deleted = true;
    // A commit from another thread is still delivered, and the soft delete shows up as a
    // modification, "~r1".
    onWriter([&](Database &w) { ASSERT_TRUE(w.write([&] { w.addOrUpdate(r1); })); }); // soft delete
    ASSERT_TRUE(db->write([&] { db->add(r3); }, {&token}));                          // skips the watcher
    ASSERT_TRUE(db->write([&] { db->remove(r2); }));
    // A Category write produces no line for a Record watcher.
    ASSERT_TRUE(db->write([&] {
        Category c;
        c.primaryID = "c";
        db->add(c); // another class
    }));
    // "gone" is inserted and deleted in the same commit, so it leaves nothing. r4 is added and
    // then updated in the same commit, and is still reported as inserted.
    ASSERT_TRUE(db->write([&] {
        db->add(rec("gone"));
        db->remove(rec("gone")); // inserted and deleted in one commit: nothing
        r3.number = "3";
        db->addOrUpdate(r3);
        db->add(rec("r4"));
        db->addOrUpdate(rec("r4"));
    }));
    // The second add of r5 fails, the whole write rolls back, and no delivery is made.
    EXPECT_FALSE(db->write([&] { db->add(rec("r5")); db->add(rec("r5")); })); // rolled back: nothing
    onWriter([&](Database &w) { ASSERT_TRUE(w.write([&] { EXPECT_EQ(w.removeAll(w.query<Record>("md5 == %@", QString("r4"))), 1); })); });

    // The worker queue runs tasks in order, so this empty task acts as a barrier behind the queued
    // deliveries.
    worker.sync([] {}); // deliveries queued before this have run
    EXPECT_EQ(log.take(), (QStringList{"initial", "+r1 +r2", "~r1", "-r2", "+r4 ~r3", "-r4"}));
    EXPECT_FALSE(log.wrongThread);

    // Released: nothing more arrives.
    worker.sync([&] { token.invalidate(); });
    EXPECT_FALSE(token.isValid());
    ASSERT_TRUE(db->write([&] { db->add(rec("r6")); }));
    worker.sync([] {});
    EXPECT_TRUE(log.take().isEmpty());
}

TEST(Watchers, MainThreadWatcherAndDroppedToken)
{
    Database *db = freshDatabase();
    Log log;
    log.thread = QThread::currentThreadId();
    auto token = std::make_unique<NotificationToken>(db->observe<Category>([&](const ChangeSet &c) { log.add(c); }));
    Category c;
    c.primaryID = "c1";
    ASSERT_TRUE(db->write([&] { db->add(c); }));
    c.deleted = true;
    ASSERT_TRUE(db->write([&] { db->addOrUpdate(c); }));
    // Deliveries to the main thread come after the write returns, so the test waits for the three
    // lines.
    ASSERT_TRUE(nmtest::waitUntil([&] {
        QMutexLocker lock(&log.mutex);
        return log.lines.size() == 3;
    }));
    EXPECT_EQ(log.take(), (QStringList{"initial", "+c1", "~c1"}));

    // A commit queued before the token goes away is not delivered after it.
    ASSERT_TRUE(db->write([&] { db->remove(c); }));
    // The removal was queued before the token was dropped. Processing events afterwards delivers
    // nothing.
    token.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.take().isEmpty());
}

// updateAll reports like addOrUpdate of the same objects: each match modified, in the query's
// order, values changed or not; an object inserted in the same commit stays inserted.
TEST(Watchers, UpdateAllReportsLikeAddOrUpdate)
{
    Database *db = freshDatabase();
    Log log;
    log.thread = QThread::currentThreadId();
    NotificationToken token = db->observe<Record>([&](const ChangeSet &c) { log.add(c); });
    ASSERT_TRUE(db->write([&] {
        for (const char *k : {"r3", "r1", "r2"})
            db->add(rec(k));
    }));
    const auto all = db->objects<Record>();
    ASSERT_TRUE(db->write([&] {
        db->add(rec("r4"));
        // Inside this commit the query returns r3, r1 and r4. r4 was inserted earlier in the same
        // commit, so it stays "+r4". r2 is written back unchanged and is still reported as "~r2".
        for (Record r : db->query<Record>("md5 != %@", QString("r2")).all()) {
            r.number = "5";
            db->addOrUpdate(r);
        }
        db->addOrUpdate(*db->object<Record>("r2"));
    }));
    ASSERT_TRUE(db->write([&] {
        db->add(rec("r5"));
        // updateAll changes number from "5" to "6" and returns other rows unchanged. It counts all
        // five matches, including r5 inserted in this commit, and reports r2 as modified even
        // though its values did not change.
        EXPECT_EQ(db->updateAll(all, {"number"}, [](const QVariantList &c) {
            return c[0].toString() == "5" ? QVariantList{"6"} : c;
        }), 5);
    }));
    ASSERT_TRUE(nmtest::waitUntil([&] {
        QMutexLocker lock(&log.mutex);
        return log.lines.size() == 4;
    }));
    EXPECT_EQ(log.take(), (QStringList{"initial", "+r3 +r1 +r2", "+r4 ~r3 ~r1 ~r2", "+r5 ~r3 ~r1 ~r2 ~r4"}));
    EXPECT_EQ(db->object<Record>("r4")->number, "6");
    EXPECT_EQ(db->object<Record>("r2")->number, "");
}

// A savepoint rolled back drops its writes and their change notes and clears the failure that
// caused it; the commit keeps what came before and after.
TEST(Watchers, SavepointRollbackKeepsTheRestOfTheCommit)
{
    Database *db = freshDatabase();
    Log log;
    log.thread = QThread::currentThreadId();
    NotificationToken token = db->observe<Record>([&](const ChangeSet &c) { log.add(c); });
    ASSERT_TRUE(db->write([&] { db->add(rec("old")); db->add(rec("x")); }));

    ASSERT_TRUE(db->beginWrite());
    ASSERT_TRUE(db->add(rec("a")));
    ASSERT_TRUE(db->beginSavepoint());
    // Only one savepoint can be open at a time.
    EXPECT_FALSE(db->beginSavepoint()); // one at a time
    ASSERT_TRUE(db->add(rec("b")));
    // The duplicate key fails the transaction. From then on the savepoint cannot be released, only
    // rolled back.
    EXPECT_FALSE(db->add(rec("a"))); // exists: the transaction is failed
    EXPECT_FALSE(db->releaseSavepoint());
    // Rolling back drops b and clears the failure. lastError still reports the Constraint that
    // caused it.
    ASSERT_TRUE(db->rollbackToSavepoint());
    EXPECT_EQ(db->lastError().code, nm::db::DbError::Constraint);

    ASSERT_TRUE(db->beginSavepoint());
    Record a = rec("a");
    a.number = "2";
    // a was inserted earlier in this commit, so the update leaves it as an insertion with number
    // "2".
    ASSERT_TRUE(db->addOrUpdate(a));
    ASSERT_TRUE(db->remove(rec("x")));
    // A delete followed by a re-add of the same key in one commit is reported as a modification,
    // "~x".
    ASSERT_TRUE(db->add(rec("x"))); // deleted and made again: modified
    ASSERT_TRUE(db->add(rec("c")));
    ASSERT_TRUE(db->releaseSavepoint());

    ASSERT_TRUE(db->beginSavepoint());
    ASSERT_TRUE(db->remove(rec("c")));
    ASSERT_TRUE(db->remove(rec("old")));
    // This rollback undoes the removal of c and of old. The final line therefore has "+c" and no
    // deletion.
    ASSERT_TRUE(db->rollbackToSavepoint());
    ASSERT_TRUE(db->commitWrite());

    ASSERT_TRUE(nmtest::waitUntil([&] {
        QMutexLocker lock(&log.mutex);
        return log.lines.size() == 3;
    }));
    EXPECT_EQ(log.take(), (QStringList{"initial", "+old +x", "+a +c ~x"}));
    EXPECT_EQ(db->object<Record>(QString("a"))->number, "2");
    EXPECT_FALSE(db->object<Record>(QString("b")));
    EXPECT_TRUE(db->object<Record>(QString("c")));
    EXPECT_TRUE(db->object<Record>(QString("old")));
}

// addOrUpdate of a stored object: whichever columns change (indexed or not), the row, its
// index entries and the change note follow.
TEST(Watchers, AddOrUpdateKeepsIndexesInStep)
{
    Database *db = freshDatabase();
    Category food, fun;
    food.primaryID = "food";
    fun.primaryID = "fun";
    Record r = rec("r");
    r.categoryModel = food;
    ASSERT_TRUE(db->write([&] { db->add(food); db->add(fun); db->add(r); }));
    Log log;
    log.thread = QThread::currentThreadId();
    // The watcher starts after the setup write, so only the updates below follow "initial".
    NotificationToken token = db->observe<Record>([&](const ChangeSet &c) { log.add(c); });

    struct Case {
        const char *what;
        std::function<void(Record &)> change;
    };
    // Each change is applied on top of the ones before. Even the "nothing" case is expected to
    // report "~r".
    const Case cases[] = {
        {"plain column", [](Record &x) { x.number = "7"; }},
        {"nothing", [](Record &) {}},
        {"indexed column", [](Record &x) { x.dayStr = "20240302"; }},
        {"link", [&](Record &x) { x.categoryModel = fun; }},
        {"link cleared and plain column", [](Record &x) { x.categoryModel.reset(); x.remark = "r"; }},
        {"all at once", [&](Record &x) { x.categoryModel = food; x.dayStr = "20240303"; x.number = "8"; }},
    };
    QStringList expected{"initial"};
    for (const Case &c : cases) {
        c.change(r);
        ASSERT_TRUE(db->write([&] { db->addOrUpdate(r); })) << c.what;
        expected << "~r";
        const auto stored = db->object<Record>(QString("r"));
        ASSERT_TRUE(stored) << c.what;
        EXPECT_EQ(stored->number, r.number) << c.what;
        EXPECT_EQ(stored->remark, r.remark) << c.what;
        EXPECT_EQ(stored->dayStr, r.dayStr) << c.what;
        EXPECT_EQ(stored->categoryModel ? stored->categoryModel->primaryID : QString(),
                  r.categoryModel ? r.categoryModel->primaryID : QString()) << c.what;
        // Lookups through the dayStr index and through the link must each find r exactly once
        // after the update.
        EXPECT_EQ(db->query<Record>("dayStr == %@", r.dayStr).count(), 1) << c.what;
        EXPECT_EQ(db->query<Record>("categoryModel == nil").count(), r.categoryModel ? 0 : 1) << c.what;
        for (const char *id : {"food", "fun"})
            EXPECT_EQ(db->query<Record>("categoryModel.primaryID == %@", QString(id)).count(),
                      r.categoryModel && r.categoryModel->primaryID == id ? 1 : 0) << c.what << " " << id;
        // SQLite's integrity_check returns a single row reading "ok" when it finds no problem in
        // the tables and their indexes.
        sqlite3_stmt *s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db->handle(), "PRAGMA integrity_check", -1, &s, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)), "ok") << c.what;
        sqlite3_finalize(s);
    }
    ASSERT_TRUE(nmtest::waitUntil([&] {
        QMutexLocker lock(&log.mutex);
        return log.lines.size() == expected.size();
    }));
    EXPECT_EQ(log.take(), expected);
}
