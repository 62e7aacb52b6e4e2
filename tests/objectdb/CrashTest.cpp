/*
 * Runs this same test binary again as a child process, pointed at a database path through an
 * environment variable. The child commits 100 records, then keeps a large write transaction open,
 * creates a ".ready" marker file and sleeps. The parent waits for the marker, checks that the log
 * has grown, and kills the child with SIGKILL. It then reopens the file and expects only the 100
 * committed rows, a working new write, and an "ok" from SQLite's integrity check.
 */
#include "Fixture.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace fixture;
using nm::db::Configuration;
using nm::db::Database;

namespace {
// When this variable is set, the process is the child, and its value is the database path.
constexpr const char *kChildEnv = "NM_OBJECTDB_KILL_CHILD";
}

// Runs only as the child of KillDuringWrite.KeepsTheLastCommit: commits 100 records, then
// writes many more in an open transaction (enough to spill into the log) and waits to be killed.
TEST(KillDuringWrite, Child)
{
    const QString path = qEnvironmentVariable(kChildEnv);
    if (path.isEmpty())
        GTEST_SKIP() << "child of KeepsTheLastCommit only";
    Configuration config;
    config.path = path;
    Database *db = Database::open(config);
    ASSERT_TRUE(db);
    // A cache of only 8 pages forces the uncommitted rows out of memory into the -wal file, which
    // the parent checks for.
    ASSERT_TRUE(db->execute("PRAGMA cache_size = 8"));
    ASSERT_TRUE(db->write([&] {
        for (int i = 0; i < 100; ++i) {
            Record r;
            r.md5 = QStringLiteral("kept%1").arg(i);
            r.dayStr = "20240101";
            db->add(r);
        }
    }));
    ASSERT_TRUE(db->beginWrite());
    for (int i = 0; i < 20000; ++i) {
        Record r;
        r.md5 = QStringLiteral("lost%1").arg(i);
        r.dayStr = "20240102";
        r.remark = QString(200, QChar('x'));
        db->add(r);
    }
    Record changed;
    changed.md5 = "kept0";
    changed.dayStr = "changed";
    // This is an uncommitted change to a committed row; the parent expects kept0 to keep its old
    // day.
    db->addOrUpdate(changed);
    // The marker is created only after every uncommitted write, so its existence means the
    // transaction is open and spilled.
    QFile ready(path + ".ready");
    ready.open(QIODevice::WriteOnly);
    ready.close();
    // The loop never ends, so the child stops only when the parent kills it.
    for (;;)
        QThread::sleep(1);
}

TEST(KillDuringWrite, KeepsTheLastCommit)
{
    const QString path = nmtest::testRoot() + "/crash.sqlite";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildEnv, path);
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Restricts the child run to the Child test through the gtest filter.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KillDuringWrite.Child"});
    ASSERT_TRUE(child.waitForStarted());
    // Waits up to 120000 ms, and stops early if the child exits; the next assert tells those two
    // cases apart.
    const bool ready = nmtest::waitUntil([&] { return QFile::exists(path + ".ready") || child.state() == QProcess::NotRunning; }, 120000);
    ASSERT_TRUE(ready && QFile::exists(path + ".ready")) << "child did not reach its open transaction";
    // More than 100 KiB (100 * 1024 bytes) in the log.
    EXPECT_GT(QFileInfo(path + "-wal").size(), 100 * 1024) << "the open transaction should have spilled into the log";
    child.kill(); // SIGKILL
    ASSERT_TRUE(child.waitForFinished());

    Configuration config;
    config.path = path;
    Database *db = Database::open(config);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->objects<Record>().count(), 100);
    EXPECT_EQ(db->query<Record>("dayStr == %@", QString("20240101")).count(), 100);
    EXPECT_EQ(db->object<Record>("kept0")->dayStr, "20240101");
    EXPECT_EQ(db->query<Record>("md5 BEGINSWITH %@", QString("lost")).count(), 0);
    // A write after recovery shows that the file is still writable.
    ASSERT_TRUE(db->write([&] {
        Record r;
        r.md5 = "after";
        db->add(r);
    }));
    EXPECT_EQ(db->objects<Record>().count(), 101);
    sqlite3_stmt *check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db->handle(), "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
}
