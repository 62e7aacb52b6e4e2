/*
 * Tests for the commit log attached to a database path. Installing the log writes a "start <pid>"
 * line. Each committed write that touches records then adds a "? " line before the commit and a
 * plain line after it, with the operation, the record md5, the signed amount in cents and the day
 * key. The fixture installs the log in SetUp and uninstalls it in TearDown, and creates one
 * expense category and one income category while the log is active.
 */
#include "ModelTestSupport.h"
#include "NMCommitLog.h"
#include "NMRecordStore.h"

#include <QFile>
#include <unistd.h>

using namespace modeltest;

namespace {

// A missing file gives an empty list. Empty pieces are removed so that the trailing newline adds
// no line.
QByteArrayList logLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList lines = file.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

} // namespace

class CommitLogTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        logPath = nmtest::testRoot() + QStringLiteral("/commits.log");
        ASSERT_TRUE(NMCommitLog::install(db->configuration().path, logPath));
        food = category(QStringLiteral("nm_tag_food"), NMCategoryModel::kWayCost);
        salary = category(QStringLiteral("nm_tag_salary"), NMCategoryModel::kWayEarn);
        ASSERT_TRUE(food.saveOrUpdate());
        ASSERT_TRUE(salary.saveOrUpdate());
    }
    void TearDown() override
    {
        NMCommitLog::uninstall(db->configuration().path);
        ModelTest::TearDown();
    }

    QString logPath;
    NMCategoryModel food, salary;
};

TEST_F(CommitLogTest, EachCommittedRecordWriteIsLoggedFirstInDoubtThenCommitted)
{
    NMRecordStore store;
    auto lunch = record(food, QStringLiteral("12.50"), false);
    auto pay = record(salary, QStringLiteral("1000"), true);
    ASSERT_TRUE(store.actionAddRecord(lunch));
    ASSERT_TRUE(store.actionAddRecord(pay));
    ASSERT_TRUE(store.actionUpdateRecord(lunch, [](NMSingleRecordModel &r) { r.number = QStringLiteral("13.05"); }));
    ASSERT_TRUE(store.actionRemoveRecord(pay));
    ASSERT_TRUE(db->write([&] { db->remove(lunch); }));

    const QByteArray l = lunch.md5.toLatin1(), p = pay.md5.toLatin1();
    // Expense amounts are negative and income amounts positive: an expense of 12.50 gives -1250,
    // and income of 1000 gives 100000. Removing the record directly through the database logs an
    // amount of 0 and the day "-".
    const QByteArrayList expected{
        "start " + QByteArray::number(qint64(::getpid())),
        "? insert " + l + " -1250 20240305", "insert " + l + " -1250 20240305",
        "? insert " + p + " 100000 20240305", "insert " + p + " 100000 20240305",
        "? update " + l + " -1305 20240305", "update " + l + " -1305 20240305",
        "? delete " + p + " 100000 20240305", "delete " + p + " 100000 20240305",
        "? delete " + l + " 0 -", "delete " + l + " 0 -",
    };
    EXPECT_EQ(logLines(logPath), expected);
}

TEST_F(CommitLogTest, WritesThatDoNotCommitOrTouchNoRecordLeaveOnlyTheStart)
{
    auto lunch = record(food, QStringLiteral("12.50"), false);
    // cancelWrite makes write return false, and nothing is logged for the cancelled insert.
    EXPECT_FALSE(db->write([&] {
        db->addOrUpdate(lunch);
        db->cancelWrite();
    }));
    ASSERT_TRUE(category(QStringLiteral("nm_tag_books"), NMCategoryModel::kWayCost).saveOrUpdate());
    // A category save touches no record, so only the start line remains.
    EXPECT_EQ(logLines(logPath).size(), 1);
}

TEST_F(CommitLogTest, TheEnvironmentTurnsItOnForTheDefaultBookOnly)
{
    NMCommitLog::uninstall(db->configuration().path);
    const QString fromEnvironment = nmtest::testRoot() + QStringLiteral("/env.log");
    qunsetenv(NMCommitLog::kEnvironmentVariable);
    // With the variable unset, configureDefault installs no log, and the save below creates no
    // file.
    ASSERT_TRUE(NMDatabase::configureDefault());
    auto first = record(food, QStringLiteral("1"), false);
    ASSERT_TRUE(first.saveOrUpdate());
    EXPECT_FALSE(QFile::exists(fromEnvironment));

    qputenv(NMCommitLog::kEnvironmentVariable, QFile::encodeName(fromEnvironment));
    ASSERT_TRUE(NMDatabase::configureDefault());
    // The variable is read only while configureDefault runs, so unsetting it afterwards leaves the
    // log installed.
    qunsetenv(NMCommitLog::kEnvironmentVariable);
    auto second = record(food, QStringLiteral("2"), false);
    ASSERT_TRUE(second.saveOrUpdate());
    const QByteArrayList lines = logLines(fromEnvironment);
    // The three lines are the start line, the "? insert" line and the "insert" line. An expense of
    // 2 gives -200.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.last(), "insert " + second.md5.toLatin1() + " -200 20240305");
}
