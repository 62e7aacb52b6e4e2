#include "Fixture.h"
#include "Folders.h"
#include "SerialQueue.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

using namespace fixture;
using nm::db::Configuration;
using nm::db::Database;
using nm::db::DbError;

namespace {

// Runs one query on a separate plain connection (what sqlite3 would show).
QVariantList rawRows(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QVariantList rows;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            QVariantList row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                switch (sqlite3_column_type(s, i)) {
                case SQLITE_INTEGER: row << qint64(sqlite3_column_int64(s, i)); break;
                case SQLITE_NULL: row << QVariant(); break;
                default: row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)));
                }
            }
            rows << QVariant(row);
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

Record record(const QString &md5, const QString &day)
{
    Record r;
    r.md5 = md5;
    r.dayStr = day;
    r.accountName = "DEFAULT";
    r.createdTime = at(2024, 3, 1);
    r.number = "1.00";
    return r;
}

// The descriptors of this process open on path or on its log files.
int descriptorsOn(const QString &path)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    int count = 0;
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        count += QFileInfo(fds.filePath(fd)).symLinkTarget().startsWith(path) ? 1 : 0;
    return count;
}

// Keeps its thread in the thread's exit, after wait() on it has returned, until released.
struct HeldAtThreadExit {
    QSemaphore *released = nullptr;
    ~HeldAtThreadExit()
    {
        if (released)
            released->tryAcquire(1, 10000);
    }
};
thread_local HeldAtThreadExit heldAtThreadExit;

} // namespace

TEST(Database, StoresOneTablePerClassWithReadableColumns)
{
    Database *db = freshDatabase();
    ASSERT_TRUE(db) << "open";
    Category cat;
    cat.primaryID = "c1";
    cat.title = "Food";
    Record r = record("m1", "20240301");
    r.createdTime = QDateTime::fromMSecsSinceEpoch(1709294400123);
    r.categoryModel = cat; // not stored yet: linking inserts it
    r.photo = Asset{"m1WrenlogImageOne", QByteArray("\x00\x01jpeg", 6)};
    r.remark = QString(); // null stays null
    r.expression = "";    // empty stays empty
    r.incomeNumber = 5;   // ignored
    ASSERT_TRUE(db->write([&] { EXPECT_TRUE(db->add(r)); }));

    const QString path = db->configuration().path;
    EXPECT_EQ(rawRows(path, "SELECT md5, dayStr, categoryModel, createdTime, remark, expression, positive, deleted "
                            "FROM NMSingleRecordModel"),
              (QVariantList{QVariantList{"m1", "20240301", "c1", qint64(1709294400123), QVariant(), "", qint64(0),
                                         qint64(0)}}));
    EXPECT_EQ(rawRows(path, "SELECT name FROM pragma_table_info('NMSingleRecordModel') WHERE name = 'incomeNumber'").size(), 0);
    EXPECT_EQ(rawRows(path, "SELECT title FROM NMCategoryModel"), (QVariantList{QVariantList{"Food"}}));
    EXPECT_EQ(rawRows(path, "SELECT name FROM NMCreamAsset"), (QVariantList{QVariantList{"m1WrenlogImageOne"}}));
    EXPECT_EQ(rawRows(path, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND sql LIKE '%dayStr%'").size(), 1);
    EXPECT_EQ(rawRows(path, "PRAGMA journal_mode"), (QVariantList{QVariantList{"wal"}}));

    const auto back = db->object<Record>("m1");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->createdTime, r.createdTime);
    EXPECT_TRUE(back->remark.isNull());
    EXPECT_FALSE(back->expression.isNull());
    ASSERT_TRUE(back->categoryModel);
    EXPECT_EQ(back->categoryModel->title, "Food");
    ASSERT_TRUE(back->photo);
    EXPECT_EQ(back->photo->data, r.photo->data);
    EXPECT_EQ(back->incomeNumber, 0);
    EXPECT_FALSE(db->object<Record>("nope"));

    // The generic form round-trips, links included.
    const nm::db::ObjectValues values = Record::schema().toValues(&*back);
    EXPECT_EQ(values.value("categoryModel").toMap().value("title"), "Food");
    EXPECT_FALSE(values.contains("incomeNumber"));
    Record copy;
    Record::schema().fromValues(&copy, values);
    EXPECT_EQ(Record::schema().toValues(&copy), values);
}

TEST(Database, AddOrUpdateKeepsPlaceAndLinkedRows)
{
    Database *db = freshDatabase();
    Record a = record("a", "20240301"), b = record("b", "20240301"), c = record("c", "20240302");
    a.photo = Asset{"a1", "one"};
    ASSERT_TRUE(db->write([&] { db->add(a); db->add(b); db->add(c); }));
    a.number = "9.99";
    a.photo->data = "two";
    Category stale;
    stale.primaryID = "k";
    stale.title = "Stored";
    ASSERT_TRUE(db->write([&] {
        db->add(stale);
        stale.title = "Stale copy";
        a.categoryModel = stale;
        EXPECT_TRUE(db->addOrUpdate(a));
    }));
    EXPECT_EQ(keys(db->objects<Record>().all()), (QStringList{"a", "b", "c"}));
    const auto back = db->object<Record>("a");
    EXPECT_EQ(back->number, "9.99");
    EXPECT_EQ(back->photo->data, "two");
    EXPECT_EQ(back->categoryModel->title, "Stored"); // a link never overwrites the linked object
    EXPECT_EQ(rawRows(db->configuration().path, "SELECT COUNT(*) FROM NMCreamAsset"), (QVariantList{QVariantList{qint64(1)}}));
}

TEST(Database, TransactionsAreAllOrNothing)
{
    Database *db = freshDatabase();
    Record a = record("a", "20240301");
    EXPECT_FALSE(db->add(a)); // outside a transaction
    EXPECT_EQ(db->lastError().code, DbError::NotInTransaction);
    EXPECT_FALSE(db->inWriteTransaction());

    ASSERT_TRUE(db->beginWrite());
    EXPECT_TRUE(db->inWriteTransaction());
    EXPECT_FALSE(db->beginWrite());
    EXPECT_EQ(db->lastError().code, DbError::NestedTransaction);
    EXPECT_TRUE(db->inWriteTransaction());
    EXPECT_TRUE(db->add(a));
    EXPECT_TRUE(db->commitWrite());

    // A failed write spoils the transaction: its commit rolls everything back.
    Record b = record("b", "20240301");
    EXPECT_FALSE(db->write([&] {
        EXPECT_TRUE(db->add(b));
        EXPECT_FALSE(db->add(a)); // exists already
        EXPECT_EQ(db->lastError().code, DbError::Constraint);
    }));
    EXPECT_FALSE(db->inWriteTransaction());
    EXPECT_EQ(keys(db->objects<Record>().all()), QStringList{"a"});

    Record noKey = record(QString(), "20240301");
    EXPECT_FALSE(db->write([&] { db->add(noKey); }));

    // Cancel discards; a block that cancels makes write() report false.
    EXPECT_FALSE(db->write([&] {
        db->add(b);
        db->cancelWrite();
    }));
    EXPECT_FALSE(db->object<Record>("b"));

    ASSERT_TRUE(db->write([&] {
        db->add(b);
        db->add(record("c", "20240302"));
        EXPECT_EQ(db->removeAll(db->query<Record>("dayStr == %@", QString("20240301"))), 2);
        EXPECT_TRUE(db->remove(record("c", "")));
        EXPECT_TRUE(db->remove(record("never stored", "")));
    }));
    EXPECT_EQ(db->objects<Record>().count(), 0);
}

TEST(Database, SchemaVersions)
{
    const QString path = nmtest::testRoot() + "/v.sqlite";
    Configuration config;
    config.path = path;
    config.classes = {&Record::schema()};
    int hookCalls = 0;
    config.migration = [&](Database &, int) { return ++hookCalls > 0; };

    // A new file gets version 4, without running the migration.
    Database *db = Database::open(config);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->schemaVersion(), 4);
    EXPECT_EQ(hookCalls, 0);
    Database::closeThreadDatabases();

    // A newer file is refused and left as it was.
    {
        sqlite3 *raw = nullptr;
        sqlite3_open(path.toUtf8().constData(), &raw);
        sqlite3_exec(raw, "PRAGMA journal_mode=DELETE; PRAGMA user_version=5; CREATE TABLE Mine(x)", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    const QByteArray before = fileHash(path);
    DbError error;
    EXPECT_FALSE(Database::open(config, &error));
    EXPECT_EQ(error.code, DbError::SchemaTooNew);
    EXPECT_EQ(fileHash(path), before);
    EXPECT_FALSE(QFile::exists(path + "-wal"));

    // An older file gets its missing tables and columns first, then the migration step.
    const QString old = nmtest::testRoot() + "/old.sqlite";
    {
        sqlite3 *raw = nullptr;
        sqlite3_open(old.toUtf8().constData(), &raw);
        sqlite3_exec(raw,
                     "CREATE TABLE NMSingleRecordModel(md5 TEXT NOT NULL PRIMARY KEY, dayStr TEXT, number TEXT);"
                     "INSERT INTO NMSingleRecordModel VALUES('old1', '20200101', '1.00');"
                     "PRAGMA user_version=2;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    Configuration older = config;
    older.path = old;
    int seenVersion = -1;
    older.migration = [&](Database &d, int oldVersion) {
        seenVersion = oldVersion;
        EXPECT_TRUE(d.inWriteTransaction());
        auto rows = d.query<Record>("deleted == false").all(); // the new column is there already
        EXPECT_EQ(rows.size(), 1u);
        for (auto &r : rows) {
            r.accountName = "DEFAULT";
            d.addOrUpdate(r);
        }
        return true;
    };
    // A failing migration leaves the file at its version.
    Configuration failing = older;
    failing.migration = [](Database &, int) { return false; };
    EXPECT_FALSE(Database::open(failing, &error));
    EXPECT_EQ(error.code, DbError::MigrationFailed);
    EXPECT_EQ(rawRows(old, "PRAGMA user_version"), (QVariantList{QVariantList{qint64(2)}}));
    EXPECT_EQ(rawRows(old, "SELECT COUNT(*) FROM pragma_table_info('NMSingleRecordModel')"),
              (QVariantList{QVariantList{qint64(3)}}));

    db = Database::open(older, &error);
    ASSERT_TRUE(db) << error.message.toStdString();
    EXPECT_EQ(seenVersion, 2);
    EXPECT_EQ(db->schemaVersion(), 4);
    const auto r = db->object<Record>("old1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->accountName, "DEFAULT");
    EXPECT_FALSE(r->deleted);
    EXPECT_EQ(db->query<Record>("dayStr == %@ AND deleted == false", QString("20200101")).count(), 1);

    Database::closeThreadDatabases();

    // What SQLite does not take for a database (SQLITE_NOTADB) is damage, left as it was; a path
    // it cannot open at all is not.
    const QString junk = nmtest::testRoot() + "/junk.sqlite";
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const QString overwritten = nmtest::testRoot() + "/overwritten.sqlite";
    ASSERT_TRUE(QFile::copy(path, overwritten));
    {
        QFile f(overwritten);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(100, '\0')); // the whole file header
    }
    const QString folder = nmtest::testRoot() + "/folder.sqlite";
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        QString path;
        DbError::Code code;
    } unusable[] = {{junk, DbError::Damaged}, {overwritten, DbError::Damaged}, {folder, DbError::OpenFailed}};
    for (const auto &c : unusable) {
        Configuration bad = config;
        bad.path = c.path;
        const QByteArray was = fileHash(c.path);
        EXPECT_FALSE(Database::open(bad, &error)) << c.path.toStdString();
        EXPECT_EQ(error.code, c.code) << c.path.toStdString() << ": " << error.message.toStdString();
        EXPECT_EQ(fileHash(c.path), was) << c.path.toStdString();
    }
}

TEST(Database, DefaultConfigurationAndThreads)
{
    Database *db = Database::defaultDatabase();
    ASSERT_TRUE(db);
    EXPECT_EQ(db->configuration().path, nm::Folders::documents() + "/default.sqlite");
    EXPECT_EQ(db->configuration().schemaVersion, 4);
    EXPECT_EQ(Database::defaultDatabase(), db); // one connection per thread

    ASSERT_TRUE(db->write([&] { db->add(record("t1", "20240301")); }));
    const nm::db::ThreadSafeReference<Record> ref(*db->object<Record>("t1"));
    nm::SerialQueue queue("test.objectdb.refs");
    Database *other = nullptr;
    std::optional<Record> seen;
    queue.sync([&] {
        other = Database::defaultDatabase();
        seen = ref.resolve(*other);
    });
    EXPECT_NE(other, db);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->dayStr, "20240301");

    Record changed = *seen;
    changed.deleted = true;
    queue.sync([&] { Database::defaultDatabase()->write([&] { Database::defaultDatabase()->addOrUpdate(changed); }); });
    EXPECT_TRUE(ref.resolve(*db)->deleted);
    ASSERT_TRUE(db->write([&] { db->remove(changed); }));
    queue.sync([&] { seen = ref.resolve(*Database::defaultDatabase()); });
    EXPECT_FALSE(seen);
}

// Once a queue has stopped, its thread's connections are closed: nothing of them runs on while
// the thread that stopped it goes on (at quit, into the static destructors).
TEST(Database, AStoppedQueueHasClosedItsConnections)
{
    QDir().mkpath(nmtest::testRoot() + "/queue");
    Configuration c;
    c.path = QFileInfo(nmtest::testRoot() + "/queue").canonicalFilePath() + "/book.sqlite";
    QSemaphore released;
    {
        nm::SerialQueue queue("test.objectdb.stop");
        queue.sync([&] {
            Database *db = Database::open(c);
            ASSERT_TRUE(db);
            EXPECT_TRUE(db->write([&] { db->add(record("q1", "20240301")); }));
            heldAtThreadExit.released = &released;
        });
        EXPECT_GT(descriptorsOn(c.path), 0);
    }
    EXPECT_EQ(descriptorsOn(c.path), 0);
    EXPECT_FALSE(QFile::exists(c.path + "-wal")); // the log went into the book at the close
    released.release();
    EXPECT_EQ(rawRows(c.path, "SELECT md5 FROM NMSingleRecordModel"), (QVariantList{QVariantList{"q1"}}));
}

// Another program holding the write lock: the GUI thread's writes, and blocks it waits for on
// other threads, give up within a second; other threads ride out a lock shorter than their wait.
TEST(Database, BusyWaitsFollowWhoWaits)
{
    Database *db = Database::defaultDatabase();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->write([&] { db->add(record("b0", "20240301")); }));
    nm::SerialQueue queue("test.objectdb.busy");
    queue.sync([] { ASSERT_TRUE(Database::defaultDatabase()); });
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(db->configuration().path.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(db->write([&] { db->add(record("b1", "20240301")); }));
    EXPECT_LT(waited.elapsed(), 1500);
    EXPECT_EQ(db->lastError().code, DbError::Sql);

    bool ok = true;
    waited.restart();
    queue.sync([&] {
        nm::db::InteractiveWait wait;
        Database *d = Database::defaultDatabase();
        ok = d->write([&] { d->add(record("b2", "20240301")); });
    });
    EXPECT_FALSE(ok);
    EXPECT_LT(waited.elapsed(), 1500);

    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    });
    queue.sync([&] {
        Database *d = Database::defaultDatabase();
        ok = d->write([&] { d->add(record("b3", "20240301")); });
    });
    release.join();
    EXPECT_TRUE(ok);

    // Opening (which writes its set-up) waits the configured time, on the GUI thread too.
    Database::closeThreadDatabases();
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread releaseAgain([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    });
    db = Database::defaultDatabase();
    releaseAgain.join();
    sqlite3_close(other);
    ASSERT_TRUE(db);
    EXPECT_FALSE(db->object<Record>("b1"));
    EXPECT_FALSE(db->object<Record>("b2"));
    EXPECT_TRUE(db->object<Record>("b3"));
    queue.sync([] { Database::closeThreadDatabases(); });
}

namespace {

// A closed book of n records (and one category) whose middle pages are then overwritten with
// noise, the way a failing disk leaves a file (left sound without noise).
QString damagedBook(const QString &path, int n, bool keepLog = false, bool noise = true)
{
    Configuration config;
    config.path = path;
    config.classes = {&Record::schema(), &Category::schema()};
    Database *db = Database::open(config);
    EXPECT_TRUE(db);
    db->write([&] {
        Category c;
        c.primaryID = "c1";
        c.title = "Food";
        db->add(c);
        for (int i = 0; i < n; ++i) {
            Record r = record(QStringLiteral("m%1").arg(i, 6, 10, QChar('0')), "20240301");
            r.remark = QString(200, QChar('r'));
            db->add(r);
        }
    });
    Database::closeThreadDatabases(); // checkpoints the log into the file
    if (keepLog) {
        // The state a crash leaves: a later commit still in the log beside the file.
        sqlite3 *raw = nullptr;
        EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
        sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        EXPECT_EQ(sqlite3_exec(raw, "PRAGMA journal_mode=WAL; UPDATE NMCategoryModel SET title = 'Meals'", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(raw);
        sqlite3_close(raw);
        EXPECT_GT(QFileInfo(path + "-wal").size(), 0);
    }
    if (!noise)
        return path;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 pages = f.size() / 4096;
    for (qint64 p = pages / 2; p < pages / 2 + 4; ++p) {
        f.seek(p * 4096);
        QByteArray noise(4096, Qt::Uninitialized);
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 131 + p * 17) & 0xff);
        f.write(noise);
    }
    f.close();
    return path;
}

} // namespace

// Refusing a damaged file whose log is still beside it writes neither: closing the refused
// connection must not copy the log into the file or delete it.
TEST(Database, DamagedFileWithItsLogStaysByteForByte)
{
    const QString path = damagedBook(nmtest::testRoot() + "/damaged-wal.sqlite", 3000, true);
    const QByteArray book = fileHash(path);
    const QByteArray log = fileHash(path + "-wal");
    Configuration config;
    config.path = path;
    config.classes = {&Record::schema(), &Category::schema()};
    config.quickCheck = true;
    DbError error;
    EXPECT_FALSE(Database::open(config, &error));
    EXPECT_EQ(error.code, DbError::Damaged) << error.message.toStdString();
    EXPECT_EQ(fileHash(path), book);
    ASSERT_TRUE(QFileInfo::exists(path + "-wal"));
    EXPECT_EQ(fileHash(path + "-wal"), log);
}

// A file checked after its open, on a thread of its own: the open returns with the rows
// readable, every write (from any connection) waits for the check, and a damaged file is never
// written: its writes fail and neither the file nor its log changes, also at close.
TEST(Database, CheckAfterTheOpenHoldsWritesAndADamagedFileIsNeverWritten)
{
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "sound");
        const QString path =
            damagedBook(nmtest::testRoot() + (damaged ? "/late-damaged.sqlite" : "/late-sound.sqlite"), 3000, true, damaged);
        const QByteArray book = fileHash(path);
        const QByteArray log = fileHash(path + "-wal");
        Configuration plain;
        plain.path = path;
        plain.classes = {&Record::schema(), &Category::schema()};
        Configuration config = plain;
        config.quickCheck = true;
        config.checkInBackground = true;
        std::atomic<int> told{0};
        std::atomic<int> toldCode{-1};
        config.onChecked = [&](const DbError &found) {
            toldCode = int(found.code);
            ++told;
        };
        DbError error;
        Database *db = Database::open(config, &error);
        ASSERT_TRUE(db) << error.message.toStdString();
        EXPECT_TRUE(db->object<Category>("c1"));

        // Another thread's connection opens (with nothing to write) and its write waits too.
        nm::SerialQueue queue("other");
        bool otherWrote = false;
        DbError otherError;
        queue.sync([&] {
            Database *other = Database::open(plain, &otherError);
            ASSERT_TRUE(other) << otherError.message.toStdString();
            otherWrote = other->write([&] {
                Category c;
                c.primaryID = "c2";
                other->add(c);
            });
            otherError = other->lastError();
            Database::closeThreadDatabases();
        });
        EXPECT_EQ(otherWrote, !damaged);
        EXPECT_EQ(otherError.code, damaged ? DbError::Damaged : DbError::None) << otherError.message.toStdString();

        const bool wrote = db->write([&] {
            Category c;
            c.primaryID = "c3";
            db->add(c);
        });
        EXPECT_EQ(wrote, !damaged);
        EXPECT_EQ(db->lastError().code, damaged ? DbError::Damaged : DbError::None);
        EXPECT_EQ(Database::fileCheck(path, false).code, damaged ? DbError::Damaged : DbError::None);

        Database::closeThreadDatabases();
        Database::finishFileChecks();
        EXPECT_EQ(told.load(), 1);
        EXPECT_EQ(toldCode.load(), int(damaged ? DbError::Damaged : DbError::None));
        if (damaged) {
            EXPECT_EQ(fileHash(path), book);
            ASSERT_TRUE(QFileInfo::exists(path + "-wal"));
            EXPECT_EQ(fileHash(path + "-wal"), log);
        } else {
            // Both writes are in, and the log was copied into the file at the close.
            EXPECT_EQ(rawRows(path, "SELECT primaryID FROM NMCategoryModel ORDER BY primaryID"),
                      (QVariantList{QVariantList{"c1"}, QVariantList{"c2"}, QVariantList{"c3"}}));
            EXPECT_EQ(rawRows(path, "SELECT title FROM NMCategoryModel WHERE primaryID = 'c1'"),
                      (QVariantList{QVariantList{"Meals"}}));
            EXPECT_LE(QFileInfo(path + "-wal").size(), 0);
        }
    }
}

// A file or folder the system does not let this process write is refused as such (never as
// damage, nor as a file that cannot be opened), naming it and the system's reason, and stays as
// it was; the refusal is noted for the file until a write goes in again. A log and its index
// SQLite made read-only (while the file was) get their write permission back once the file has.
TEST(Database, AFileThisProcessMayNotWriteIsSaidSoAndLeftAsItWas)
{
    const QString folder = nmtest::testRoot() + "/locked";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/book.sqlite";
    Configuration config;
    config.path = path;
    config.classes = {&Record::schema(), &Category::schema()};
    config.quickCheck = true;
    Database *db = Database::open(config);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->write([&] { db->addOrUpdate(record("r1", "20240301")); }));
    Database::closeThreadDatabases();
    const QByteArray before = fileHash(path);

    for (const QString &locked : {path, folder}) {
        SCOPED_TRACE(locked.toStdString());
        nmtest::WriteLock lock(locked);
        if (lock.reason.isEmpty())
            GTEST_SKIP() << "this process cannot make a file unwritable for itself";
        DbError error;
        EXPECT_FALSE(Database::open(config, &error));
        EXPECT_EQ(error.code, DbError::NotWritable) << error.message.toStdString();
        EXPECT_EQ(error.file, locked);
        EXPECT_EQ(error.reason, lock.reason);
        EXPECT_TRUE(error.message.contains(locked)) << error.message.toStdString();
        const auto noted = Database::writeRefusal(path);
        ASSERT_TRUE(noted);
        EXPECT_EQ(noted->file, locked);
    }
    EXPECT_EQ(fileHash(path), before);
    EXPECT_EQ(rawRows(path, "PRAGMA integrity_check"), (QVariantList{QVariantList{"ok"}}));
    db = Database::open(config);
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->write([&] { db->addOrUpdate(record("r2", "20240301")); }));
    EXPECT_FALSE(Database::writeRefusal(path));
    Database::closeThreadDatabases();

    // The log and its index left read-only by a program that opened the file while it was.
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    int persist = 1;
    sqlite3_file_control(raw, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    sqlite3_exec(raw, "SELECT count(*) FROM NMSingleRecordModel", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    for (const char *suffix : {"-wal", "-shm"}) {
        ASSERT_TRUE(QFile::exists(path + suffix)) << suffix;
        ASSERT_TRUE(QFile::setPermissions(path + suffix, QFileDevice::ReadOwner));
    }
    db = Database::open(config);
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->write([&] { db->addOrUpdate(record("r3", "20240301")); }));
    for (const char *suffix : {"-wal", "-shm"})
        EXPECT_EQ(QFile::permissions(path + suffix) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            << suffix;
    Database::closeThreadDatabases();
}

TEST(Database, DamagedFileIsRefusedBeforeAnyWriteAndReadsSayWhyTheyFailed)
{
    const QString path = damagedBook(nmtest::testRoot() + "/damaged.sqlite", 3000);
    const QByteArray before = fileHash(path);
    Configuration config;
    config.path = path;
    config.classes = {&Record::schema(), &Category::schema()};

    // Checked at open: refused, and the file stays byte for byte as it was.
    Configuration checked = config;
    checked.quickCheck = true;
    DbError error;
    EXPECT_FALSE(Database::open(checked, &error));
    EXPECT_EQ(error.code, DbError::Damaged) << error.message.toStdString();
    EXPECT_EQ(fileHash(path), before);

    // Unchecked, a read of the damaged pages is an error, never "no rows"; the next read that
    // works reports no error (nothing sticks).
    Database *db = Database::open(config, &error);
    ASSERT_TRUE(db) << error.message.toStdString();
    const auto q = db->query<Record>("dayStr == %@", QString("20240301"));
    const auto rows = q.all(&error);
    EXPECT_EQ(error.code, DbError::Damaged) << error.message.toStdString();
    EXPECT_TRUE(rows.empty());
    const auto cat = db->object<Category>("c1", &error);
    EXPECT_FALSE(error) << error.message.toStdString();
    EXPECT_TRUE(cat);
    EXPECT_FALSE(db->lastError());

    // A missing row and an empty result are no errors.
    EXPECT_FALSE(db->object<Category>("none", &error));
    EXPECT_FALSE(error);
    EXPECT_EQ(db->query<Category>("title == %@", QString("none")).count(&error), 0);
    EXPECT_FALSE(error);
    EXPECT_TRUE(db->query<Category>("title == %@", QString("none")).all(&error).empty());
    EXPECT_FALSE(error);
    // A malformed query is an error too.
    EXPECT_EQ(db->query<Category>("title === %@", QString("x")).count(&error), 0);
    EXPECT_EQ(error.code, DbError::BadPredicate);
}

// updateAll writes the named columns of the matches from their current values and nothing
// else: other columns, other rows and the indexes stay as they were.
TEST(Database, UpdateAllWritesOnlyTheNamedPropertiesOfTheMatches)
{
    Database *db = freshDatabase();
    fillBook(*db);
    const QString path = db->configuration().path;
    const char *everything = "SELECT md5, dayStr, accountName, categoryModel, categoryTitle, createdTime, number, remark, "
                             "expression, positive, deleted, photo FROM NMSingleRecordModel ORDER BY rowid";
    QVariantList expected = rawRows(path, everything);
    std::vector<QVariantList> seen;
    ASSERT_TRUE(db->write([&] {
        const int n = db->updateAll(db->query<Record>("categoryModel.primaryID == %@", QString("c1")), {"categoryTitle", "deleted"},
                                    [&](const QVariantList &current) {
                                        seen.push_back(current);
                                        if (current[0].toString() == "Lunch")
                                            return QVariantList{"Dinner", current[1]};
                                        return QVariantList{current[0], true};
                                    });
        EXPECT_EQ(n, 5);
    }));
    // c1's records in stored order: r1, r2, r4 (deleted), r6, r10.
    EXPECT_EQ(seen, (std::vector<QVariantList>{{"Lunch", false}, {"", false}, {"Lunch", true}, {"", false}, {"Lunch", false}}));
    for (QVariant &row : expected) {
        QVariantList r = row.toList();
        const QString md5 = r[0].toString();
        if (md5 == "r1" || md5 == "r4" || md5 == "r10")
            r[4] = "Dinner";
        if (md5 == "r2" || md5 == "r6")
            r[10] = qint64(1);
        row = r;
    }
    EXPECT_EQ(rawRows(path, everything), expected);
    EXPECT_EQ(rawRows(path, "PRAGMA integrity_check"), (QVariantList{QVariantList{"ok"}}));
    EXPECT_EQ(keys(db->query<Record>("dayStr == %@", QString("20240101")).all()), (QStringList{"r1", "r2", "r3"}));

    // No match writes nothing; a class without a primary key is written through its rows too.
    Record withPhoto = record("p", "20240301");
    withPhoto.photo = Asset{"a1", "one"};
    ASSERT_TRUE(db->write([&] {
        db->add(withPhoto);
        EXPECT_EQ(db->updateAll(db->query<Record>("md5 == %@", QString("none")), {"number"}, [](const QVariantList &c) { return c; }), 0);
        EXPECT_EQ(db->updateAll(db->objects<Asset>(), {"name"}, [](const QVariantList &) { return QVariantList{"a2"}; }), 1);
    }));
    EXPECT_EQ(db->object<Record>("p")->photo->name, "a2");
    EXPECT_EQ(db->object<Record>("p")->photo->data, "one");
}

// Many rows with equal new values, some keeping theirs, in runs longer than one statement
// takes: each row ends with its own value.
TEST(Database, UpdateAllLongRuns)
{
    Database *db = freshDatabase();
    const int rows = 1300;
    const auto nameOf = [](int i) { return QString("m%1").arg(i, 4, 10, QChar('0')); };
    ASSERT_TRUE(db->write([&] {
        for (int i = 0; i < rows; ++i) {
            Record r = record(nameOf(i), "20240301");
            r.number = QString::number(i % 3);
            db->add(r);
        }
    }));
    // "0" stays; the others become "A" in the first 700 rows and "B" after them.
    int index = 0;
    ASSERT_TRUE(db->write([&] {
        EXPECT_EQ(db->updateAll(db->objects<Record>(), {"number"}, [&](const QVariantList &current) {
            const int i = index++;
            return current[0].toString() == "0" ? current : QVariantList{i < 700 ? "A" : "B"};
        }), rows);
    }));
    int wrong = 0;
    for (const Record &r : db->objects<Record>().all()) {
        const int i = r.md5.mid(1).toInt();
        const QString expected = i % 3 == 0 ? "0" : i < 700 ? "A" : "B";
        wrong += r.number != expected || r.dayStr != "20240301";
    }
    EXPECT_EQ(wrong, 0);
}

// What updateAll refuses fails the whole transaction; a malformed query, as for removeAll,
// only fails the call.
TEST(Database, UpdateAllRefusals)
{
    Database *db = freshDatabase();
    fillBook(*db);
    const auto same = [](const QVariantList &c) { return c; };
    EXPECT_EQ(db->updateAll(db->objects<Record>(), {"number"}, same), -1);
    EXPECT_EQ(db->lastError().code, DbError::NotInTransaction);
    EXPECT_TRUE(db->write([&] {
        EXPECT_EQ(db->updateAll(db->query<Record>("md5 === %@", QString("r1")), {"number"},
                                [](const QVariantList &) { return QVariantList{"1.00"}; }), -1);
        EXPECT_EQ(db->lastError().code, DbError::BadPredicate);
    }));
    EXPECT_EQ(db->object<Record>("r1")->number, "10.00");

    struct Case {
        const char *what;
        QString predicate;
        QStringList names;
        Database::PropertyChange change;
    };
    const Case cases[] = {
        {"primary key", "md5 == %@", {"md5"}, same},
        {"link", "md5 == %@", {"categoryModel"}, same},
        {"unknown property", "md5 == %@", {"nope"}, same},
        {"no property", "md5 == %@", {}, same},
        {"too few values", "md5 == %@", {"number", "remark"}, [](const QVariantList &c) { return c.mid(1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(db->write([&] {
            EXPECT_TRUE(db->removeAll(db->query<Record>("md5 == %@", QString("r2"))) == 1);
            EXPECT_EQ(db->updateAll(db->query<Record>(c.predicate, QString("r1")), c.names, c.change), -1);
            EXPECT_TRUE(db->lastError());
        }));
        EXPECT_TRUE(db->object<Record>("r2")); // rolled back
        EXPECT_EQ(db->object<Record>("r1")->number, "10.00");
    }
}
