/*
 * Tests the crash checker: readLog turns commit-log text into an Expectation, compare judges a
 * book's records and its live day objects against that expectation and returns Findings, and
 * cloudDifferences counts where a cloud copy disagrees with the book. In the log, a line starting
 * with "?" is an operation in flight, a plain line reports it as committed, and a "start" line
 * marks a restart. The cases settle which disagreements count as lost records and which only throw
 * off a day's totals.
 */
#include "CrashCheck.h"

#include <gtest/gtest.h>

using namespace crashcheck;

namespace {

// Builds a live record state with an amount in cents; the default day is the one every case's live
// day list holds.
RecordState live(qint64 cents, const QString &day = QStringLiteral("20261216"))
{
    return RecordState{true, cents, day};
}

// A default-constructed state stands for a record that is not live.
const RecordState gone{};

// lost and totalsOff are the counts compare must report for the case.
struct Case {
    const char *name;
    QByteArray log;
    std::vector<BookRecord> book;
    QStringList liveDays;
    int lost;
    int totalsOff;
};

} // namespace

TEST(CrashCheck, JudgesABookAgainstItsCommitLog)
{
    const QStringList today{QStringLiteral("20261216")};
    // An update still in flight when a restart follows may or may not have landed, so both book
    // states pass; once a later plain line reports an operation, the book must show it. A "delete
    // A 0 -" line leaves nothing live, so an empty book is right.
    const std::vector<Case> cases{
        {"reported and stored", "start 1\n? insert A -100 20261216\ninsert A -100 20261216\n",
         {{"A", live(-100)}}, today, 0, 0},
        {"a reported insert is missing", "start 1\n? insert A -100 20261216\ninsert A -100 20261216\n",
         {}, today, 1, 1},
        {"a reported update is not stored", "insert A -100 20261216\nupdate A -250 20261216\n",
         {{"A", live(-100)}}, today, 1, 1},
        {"a reported delete came back", "insert A -100 20261216\ndelete A -100 20261216\n",
         {{"A", live(-100)}}, today, 1, 1},
        {"a removal leaves nothing", "insert A -100 20261216\ndelete A 0 -\n", {}, today, 0, 0},
        {"killed before the report: either state is fine (landed)",
         "start 1\ninsert A -100 20261216\n? update A -300 20261216\nstart 2\n",
         {{"A", live(-300)}}, today, 0, 0},
        {"killed before the report: either state is fine (not landed)",
         "start 1\ninsert A -100 20261216\n? update A -300 20261216\n",
         {{"A", live(-100)}}, today, 0, 0},
        {"a doubt settled by a later report",
         "start 1\n? insert A -100 20261216\nstart 2\n? update A -300 20261216\nupdate A -300 20261216\n",
         {{"A", live(-100)}}, today, 1, 1},
        {"a rolled-back transaction is not in doubt",
         "? insert A -100 20261216\n? insert B -5 20261216\ninsert B -5 20261216\n",
         {{"A", live(-100)}, {"B", live(-5)}}, today, 0, 1},
        {"a record the log never saw changes the day's sum", "insert A -100 20261216\n",
         {{"A", live(-100)}, {"Z", live(-7)}}, today, 0, 1},
        {"a day with records needs its live day object", "insert A -100 20261215\n",
         {{"A", live(-100, "20261215")}}, today, 0, 1},
        {"a moved record counts on its new day", "insert A -100 20261215\nupdate A 400 20261216\n",
         {{"A", live(400)}}, today, 0, 0},
    };
    for (const Case &c : cases) {
        // Names the case in every failure, and the findings' details are printed with it.
        SCOPED_TRACE(c.name);
        const Findings f = compare(readLog(c.log), c.book, c.liveDays);
        EXPECT_EQ(f.lost, c.lost) << f.details.join('\n').toStdString();
        EXPECT_EQ(f.totalsOff, c.totalsOff) << f.details.join('\n').toStdString();
    }
}

TEST(CrashCheck, CountsCommitsAndMalformedLines)
{
    const Expectation e = readLog("start 9\n? insert A -1 20261216\ninsert A -1 20261216\nupdate A -2 x\n"
                                  "upsert B 1 20261216\ninsert C\n");
    // Only the plain insert and update lines count as commits; "upsert" and the short "insert C"
    // are malformed, while a day of "x" is accepted as given and the last report for A wins.
    EXPECT_EQ(e.commits, 2);
    EXPECT_EQ(e.malformed, 2);
    EXPECT_EQ(e.reported.value("A"), live(-2, "x"));
}

TEST(CrashCheck, CloudMustHoldTheBooksLiveRecordsOnly)
{
    const std::vector<BookRecord> book{{"A", live(-100)}, {"B", gone}};
    // B is gone in the book, so the cloud may hold it as gone or omit it; a wrong amount, a
    // missing live A and each extra live record count one difference each.
    EXPECT_EQ(cloudDifferences({{"A", live(-100)}, {"B", gone}}, book), 0);
    EXPECT_EQ(cloudDifferences({{"A", live(-100)}}, book), 0);
    EXPECT_EQ(cloudDifferences({{"A", live(-101)}}, book), 1);
    EXPECT_EQ(cloudDifferences({}, book), 1);
    EXPECT_EQ(cloudDifferences({{"A", live(-100)}, {"B", live(-3)}, {"C", live(5)}}, book), 2);
}
