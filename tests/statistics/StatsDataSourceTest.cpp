/*
 * Checks the statistics data source against records filed into the test database. Each case runs
 * compute for a period mode (0 a stored custom range, 1 this month, 2 this year, 3 today), a
 * status (0 balance, 1 income, 2 expense) and whether tags split groups. It then compares the
 * bars' names, plain-text cents, counts and share text in order, and cross-checks recordsByDay
 * against every bar. The key, title, colour and layout helpers are tested directly, and the last
 * tests drive the asynchronous loaders through a fake panel and wait for their callbacks.
 */
#include "StatisticsTestSupport.h"

#include "NMAmount.h"
#include "WorkerSupport.h"

#include <gmock/gmock.h>

#include <QThread>
#include <atomic>
#include <ctime>
#include <map>

using namespace statstest;

namespace {

// One bar reduced to what the tables compare: its name, its cents as NMAmount plain text, its
// record count and its share text.
struct Row {
    QString name;
    QString cents;
    qint64 count;
    QString rate;
};

// Lets gtest print a Row in failure messages in the same form describe uses.
void PrintTo(const Row &r, std::ostream *os)
{
    *os << (r.name + " " + r.cents + " x" + QString::number(r.count) + " " + r.rate).toStdString();
}

// Keeps the bars' order, so RowsAre checks the ranking as well as the contents.
std::vector<Row> rowsOf(const NMStatsDataSource::Result &r)
{
    std::vector<Row> out;
    for (const NMStatisticBarModel &b : r.bars)
        out.push_back({b.name, NMAmount::plainText(b.cents), b.transactionCount, b.rateText()});
    return out;
}

// Matches only when both lists have the same length and every position agrees on all four fields;
// an empty expectation matches only an empty result.
MATCHER_P(RowsAre, expected, "")
{
    const std::vector<Row> &got = arg;
    if (got.size() != expected.size())
        return false;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i].name != expected[i].name || got[i].cents != expected[i].cents || got[i].count != expected[i].count
            || got[i].rate != expected[i].rate)
            return false;
    return true;
}

// Flattens rows into one line that is streamed after each expectation, so a failure shows the
// whole ranking that was computed.
std::string describe(const std::vector<Row> &rows)
{
    std::string s;
    for (const Row &r : rows)
        s += (r.name + " " + r.cents + " x" + QString::number(r.count) + " " + r.rate + "; ").toStdString();
    return s;
}

class FakePanel : public NMStatisticPieChartPanel {
public:
    int dateMode() const override { return mode; }
    int status() const override { return st; }
    void setValues(const std::vector<NMStatisticBarModel> &bars) override
    {
        values = bars;
        ++pushes;
    }
    void setNumberText(const QString &text) override { number = text; }
    int mode = 1, st = 2, pushes = 0;
    std::vector<NMStatisticBarModel> values;
    QString number;
};

class StatsDataSourceTest : public StatisticsTest {
protected:
    void SetUp() override
    {
        StatisticsTest::SetUp();
        const QDate today = QDate::currentDate();
        // A day of this month other than today: the 1st, or the 2nd when today is the 1st, so mode
        // 1 counts it and mode 3 does not.
        otherDay = today.day() == 1 ? today.addDays(1) : QDate(today.year(), today.month(), 1);
        // Day 10 of January, or of February when this is January: same year, another month, so
        // only mode 2 counts it.
        otherMonth = QDate(today.year(), today.month() == 1 ? 2 : 1, 10);
        // An income category with food's title, so balance results show whether income and expense
        // groups of one title merge.
        foodIn = NMCategoryModel::create(QStringLiteral("nm_tag_food"), NMCategoryModel::kWayEarn, QStringLiteral("#112233"));
        ASSERT_TRUE(foodIn.saveOrUpdate());
    }
    QDateTime at(const QDate &d, int h, int m = 0) { return NMDateUtil::nm_localDateTime(d, QTime(h, m)); }
    static NMStatsDataSource::Result run(int mode, int status, bool tags)
    {
        return NMStatsDataSource::compute(*nm::db::Database::defaultDatabase(), mode, status, tags);
    }
    QDate otherDay, otherMonth;
    NMCategoryModel foodIn;
};

TEST_F(StatsDataSourceTest, RankingsOfEveryPeriodDirectionAndGrouping)
{
    const QDate today = QDate::currentDate();
    file(makeRecord(food, "12.50", at(today, 9)));
    file(makeRecord(food, "7.50", at(today, 9, 30), false, "Lunch"));
    file(makeRecord(salary, "100", at(today, 10), true));
    file(makeRecord(foodIn, "5.00", at(today, 11), true));
    file(makeRecord(car, "30.00", at(otherDay, 8)));
    file(makeRecord(food, "20.00", at(otherMonth, 8)));
    // Counted nowhere: no category, an empty-titled category, deleted, another account.
    NMSingleRecordModel loose = makeRecord(food, "5", at(today, 12));
    loose.categoryModel.reset();
    file(loose);
    // A copy of food under a new id with an empty title; its 3.00 record must not surface as a
    // nameless row.
    NMCategoryModel untitled = food;
    untitled.primaryID = QStringLiteral("untitled");
    untitled.title.clear();
    ASSERT_TRUE(db->write([&] { db->addOrUpdate(untitled); }));
    file(makeRecord(untitled, "3", at(today, 12)));
    // At 1000 each, these two would swamp every total and share if either were counted.
    NMSingleRecordModel gone = makeRecord(food, "1000", at(today, 12));
    gone.deleted = true;
    file(gone);
    NMSingleRecordModel other = makeRecord(food, "1000", at(today, 12));
    other.accountName = QStringLiteral("OTHER");
    file(other);

    // One expected result: the rows in rank order plus the signed total text.
    struct Case {
        int mode, status;
        bool tags;
        std::vector<Row> rows;
        QString total;
    } cases[] = {
        {3, 2, false, {{"nm_tag_food", "-20.00", 2, "100.00%"}}, "-20.00"},
        {3, 2, true, {{"nm_tag_food", "-12.50", 1, "62.50%"}, {"nm_tag_food,Lunch", "-7.50", 1, "37.50%"}}, "-20.00"},
        {3, 1, false, {{"Salary", "100.00", 1, "95.24%"}, {"nm_tag_food", "5.00", 1, "4.76%"}}, "+105.00"},
        // Income and expense categories of one title merge under balance.
        {3, 0, false, {{"Salary", "100.00", 1, "86.96%"}, {"nm_tag_food", "-15.00", 3, "13.04%"}}, "+85.00"},
        // Equal shares: the group with the earlier first record comes first.
        {3, 0, true,
         {{"Salary", "100.00", 1, "86.96%"}, {"nm_tag_food", "-7.50", 2, "6.52%"}, {"nm_tag_food,Lunch", "-7.50", 1, "6.52%"}},
         "+85.00"},
        {1, 2, false, {{"nm_tag_car", "-30.00", 1, "60.00%"}, {"nm_tag_food", "-20.00", 2, "40.00%"}}, "-50.00"},
        {2, 2, false, {{"nm_tag_food", "-40.00", 3, "57.14%"}, {"nm_tag_car", "-30.00", 1, "42.86%"}}, "-70.00"},
        {2, 0, true,
         {{"Salary", "100.00", 1, "60.61%"}, {"nm_tag_car", "-30.00", 1, "18.18%"}, {"nm_tag_food", "-27.50", 3, "16.67%"},
          {"nm_tag_food,Lunch", "-7.50", 1, "4.55%"}},
         "+35.00"},
        // A custom period with no stored range, and a status outside 0-2, select nothing.
        {0, 2, false, {}, "0.00"},
        {0, 0, true, {}, "+0.00"},
        {1, 3, false, {}, "+0.00"},
    };
    // Worked example, mode 3 status 0: food is -12.50 - 7.50 + 5.00 = -15.00 over 3 records and
    // Salary is +100.00; shares are taken of the absolute sum 115, so 100/115 = 86.96% and 15/115
    // = 13.04%, and the total is +85.00. Expense totals print with a minus, the others with a
    // plus, even when zero.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " status " << c.status << " tags " << c.tags);
        const auto r = run(c.mode, c.status, c.tags);
        EXPECT_THAT(rowsOf(r), RowsAre(c.rows)) << describe(rowsOf(r));
        EXPECT_EQ(r.totalText, c.total);
        EXPECT_EQ(r.hasData, !c.rows.empty());
        // Per-day lists hold exactly each row's records.
        for (const NMStatisticBarModel &bar : r.bars) {
            // Fetching the records behind a bar by its key must give back exactly that bar: every
            // record sits under its own day string, and their signed cents and count add up to the
            // bar's.
            const NMStatsDataSource::DayRecords days =
                NMStatsDataSource::recordsByDay(*nm::db::Database::defaultDatabase(), bar.key, c.mode, c.status, c.tags);
            qint64 sum = 0, count = 0;
            for (auto it = days.cbegin(); it != days.cend(); ++it)
                for (const NMSingleRecordModel &rec : it.value()) {
                    EXPECT_EQ(rec.dayStr, it.key());
                    sum += NMStatsDataSource::signedCents(rec.number, rec.positive);
                    ++count;
                }
            EXPECT_EQ(sum, bar.cents) << bar.name.toStdString();
            EXPECT_EQ(count, bar.transactionCount) << bar.name.toStdString();
        }
    }
    // Colours and icons come from the group's first record's category.
    const auto r = run(3, 0, false);
    ASSERT_EQ(r.bars.size(), 2u);
    EXPECT_EQ(r.bars[1].color, QColor(0xe0, 0x86, 0x1a));
    EXPECT_EQ(r.bars[0].iconName, "transfer");
}

TEST_F(StatsDataSourceTest, ExactCentsBoundsAndDaylightSavingDays)
{
    const QDate d(2024, 5, 20);
    // +0.30 -0.10 -0.20: the sums are exactly zero.
    file(makeRecord(foodIn, "0.30", at(d, 8), true));
    file(makeRecord(food, "0.10", at(d, 9)));
    file(makeRecord(food, "0.20", at(d, 10)));
    // A custom range of exactly that day, read back by mode 0; summing integer cents is what makes
    // 30 - 10 - 20 exactly zero, where doubles would leave a remainder.
    storeCustomRange(NMDateUtil::nm_dateOfdayStart(at(d, 0)), NMDateUtil::nm_dateOfdayEnd(at(d, 0)));
    auto r = run(0, 0, false);
    // With a zero total the share reads 0.00% instead of dividing by zero, and the row still
    // counts, so hasData stays true.
    EXPECT_THAT(rowsOf(r), RowsAre(std::vector<Row>{{"nm_tag_food", "0.00", 3, "0.00%"}})) << describe(rowsOf(r));
    EXPECT_EQ(r.totalText, "+0.00");
    EXPECT_TRUE(r.hasData);

    // The month's last half second counts; the next month's first instant does not.
    const QDate today = QDate::currentDate();
    const QDate last(today.year(), today.month(), today.daysInMonth());
    // 23:59:59.500 on the month's last day must count; the 50.00 record at the next day's midnight
    // lies outside mode 1.
    file(makeRecord(car, "1.00", at(last, 23, 59).addSecs(59).addMSecs(500)));
    file(makeRecord(car, "50.00", at(last.addDays(1), 0)));
    r = run(1, 2, false);
    EXPECT_THAT(rowsOf(r), RowsAre(std::vector<Row>{{"nm_tag_car", "-1.00", 1, "100.00%"}})) << describe(rowsOf(r));

    // Every record of Berlin's 23- and 25-hour days.
    const QByteArray oldTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // 1:30 and 3:30 lie on either side of the changeover hour, so both times exist once on the
    // short day and on the long day.
    for (const QDate day : {QDate(2024, 3, 31), QDate(2024, 10, 27)}) {
        for (const QTime t : {QTime(0, 0), QTime(1, 30), QTime(3, 30), QTime(23, 59, 59)})
            file(makeRecord(salary, "1", NMDateUtil::nm_localDateTime(day, t), true));
        // The 100.00 records at the next midnight and the previous 23:59:59 bracket the day;
        // counting either would turn 4.00 into 104.00.
        file(makeRecord(salary, "100", NMDateUtil::nm_localDateTime(day.addDays(1), QTime(0, 0)), true));
        file(makeRecord(salary, "100", NMDateUtil::nm_localDateTime(day.addDays(-1), QTime(23, 59, 59)), true));
        const QDateTime noon = NMDateUtil::nm_localDateTime(day, QTime(12, 0));
        // The range is derived from noon, which exists once on both days, so it has to span that
        // day's 23 or 25 hours to catch all four records.
        storeCustomRange(NMDateUtil::nm_dateOfdayStart(noon), NMDateUtil::nm_dateOfdayEnd(noon));
        // Records filed for the first day stay in the database but fall outside the second day's
        // range.
        r = run(0, 1, false);
        EXPECT_THAT(rowsOf(r), RowsAre(std::vector<Row>{{"Salary", "4.00", 4, "100.00%"}})) << describe(rowsOf(r));
    }
    if (hadTz)
        qputenv("TZ", oldTz);
    else
        qunsetenv("TZ");
    tzset();
}

TEST_F(StatsDataSourceTest, EveryStoredAmountTextCountsAsTheRecordReadsIt)
{
    const QDate d(2024, 4, 9);
    // Well-formed, odd and malformed amount texts alike; the expected figures are built with the
    // data source's own signedCents, so the test checks that the aggregate agrees with how each
    // record is read, not what any text is worth.
    const char *texts[] = {"12.50", "7", "0.05", "1e3", "12,50", "-5", "+5", " 7", "5.", ".5", "1.005",
                           "99999999999999999999", "", "007.10", "1234567890123.99"};
    int minute = 0;
    for (const char *text : texts) {
        file(makeRecord(food, text, at(d, 8, minute++)));
        file(makeRecord(food, text, at(d, 8, minute++), false, "Lunch"));
        file(makeRecord(salary, text, at(d, 8, minute++), true));
    }
    storeCustomRange(NMDateUtil::nm_dateOfdayStart(at(d, 0)), NMDateUtil::nm_dateOfdayEnd(at(d, 0)));
    const std::vector<NMSingleRecordModel> records = db->objects<NMSingleRecordModel>().all();
    for (const int status : {0, 1, 2})
        for (const bool tags : {false, true}) {
            SCOPED_TRACE(testing::Message() << "status " << status << " tags " << tags);
            std::map<QString, std::pair<qint64, qint64>> expected; // name -> cents, count
            qint64 net = 0;
            for (const NMSingleRecordModel &r : records) {
                // Status 1 keeps only positive records, status 2 only the others, status 0 all of
                // them.
                if ((status == 1 && !r.positive) || (status == 2 && r.positive))
                    continue;
                // Bars are named by the joined group key, so the expected groups are keyed the
                // same way; food and food tagged Lunch split only when tags is true.
                auto &[cents, count] = expected[NMStatsDataSource::getCategoryKey(tags, r).joined()];
                cents += NMStatsDataSource::signedCents(r.number, r.positive);
                net += NMStatsDataSource::signedCents(r.number, r.positive);
                ++count;
            }
            const auto result = run(0, status, tags);
            std::map<QString, std::pair<qint64, qint64>> got;
            for (const NMStatisticBarModel &bar : result.bars)
                got[bar.name] = {bar.cents, bar.transactionCount};
            EXPECT_EQ(got, expected);
            EXPECT_EQ(result.netCents, net);
        }
}

TEST_F(StatsDataSourceTest, RecordsOfOneInstantTakeTheLookOfTheOneStoredFirst)
{
    const QDate d(2024, 8, 2);
    storeCustomRange(NMDateUtil::nm_dateOfdayStart(at(d, 0)), NMDateUtil::nm_dateOfdayEnd(at(d, 0)));
    // Income and expense food merge under balance; both first records are at 9:00.
    file(makeRecord(foodIn, "1.00", at(d, 9), true));
    file(makeRecord(food, "3.00", at(d, 9)));
    // Both first records are at 9:00, so the tie goes to the one stored first, foodIn, giving
    // #112233; the sum is +1.00 - 3.00 = -200 cents over 2 records.
    auto r = run(0, 0, false);
    ASSERT_EQ(r.bars.size(), 1u);
    EXPECT_EQ(r.bars[0].color, QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(r.bars[0].cents, -200);
    EXPECT_EQ(r.bars[0].transactionCount, 2);
    // An earlier record decides, whichever was stored first.
    file(makeRecord(food, "1.00", at(d, 8)));
    r = run(0, 0, false);
    ASSERT_EQ(r.bars.size(), 1u);
    EXPECT_EQ(r.bars[0].color, QColor(0xe0, 0x86, 0x1a));
}

TEST_F(StatsDataSourceTest, WidestValueAndColumnWidths)
{
    // Each case files one income and one expense on a day of its own and ranges over that day
    // alone, so earlier cases' records take no part.
    const struct {
        QString income, expense, widest;
    } cases[] = {{"999.00", "1000.50", "-1000.50"}, {"999.00", "1000.00", "999.00"}, {"50", "50", "50.00"}};
    int day = 1;
    for (const auto &c : cases) {
        const QDate d(2024, 6, day++);
        file(makeRecord(salary, c.income, at(d, 8), true));
        file(makeRecord(car, c.expense, at(d, 9)));
        storeCustomRange(NMDateUtil::nm_dateOfdayStart(at(d, 0)), NMDateUtil::nm_dateOfdayEnd(at(d, 0)));
        const auto r = run(0, 0, false);
        EXPECT_EQ(NMAmount::plainText(r.widestCents), c.widest);
    }
    // layoutFor takes the widest cents and a count: a wider amount and a larger count must give
    // wider number and count frames, with a number frame 44 high, a count frame at least 5 wide
    // and an 18 by 18 icon frame at the origin.
    const NMStatisticBarLayout wide = NMStatsDataSource::layoutFor(-100050, 12);
    const NMStatisticBarLayout narrow = NMStatsDataSource::layoutFor(5000, 1);
    EXPECT_GT(wide.numberFrame.width(), narrow.numberFrame.width());
    EXPECT_EQ(wide.numberFrame.height(), 44);
    EXPECT_GT(wide.transactionFrame.width(), narrow.transactionFrame.width());
    EXPECT_GE(narrow.transactionFrame.width(), 5);
    EXPECT_EQ(wide.iconFrame, QRectF(0, 0, 18, 18));
}

TEST_F(StatsDataSourceTest, KeysTitlesAndColours)
{
    // getTagKey gives the text after the comma, the whole key when there is none and empty for a
    // trailing comma; getSubTagName adds a comma and the tag only when the tag is non-empty.
    EXPECT_EQ(NMStatsDataSource::getTagKey("nm_tag_food,Lunch"), "Lunch");
    EXPECT_EQ(NMStatsDataSource::getTagKey("nm_tag_food"), "nm_tag_food");
    EXPECT_EQ(NMStatsDataSource::getTagKey("Pets,"), "");
    EXPECT_EQ(NMStatsDataSource::getSubTagName("Pets", ""), "Pets");
    EXPECT_EQ(NMStatsDataSource::getSubTagName("Pets", "Vet"), "Pets,Vet");
    const NMStatisticGroupKey tagged{"A,B", "Vet"}, plain{"A,B", ""};
    // displayTitle shows the tag when there is one, else the title as stored, except that a title
    // such as nm_tag_food is not shown raw.
    EXPECT_EQ(NMStatsDataSource::displayTitle(tagged), "Vet");
    EXPECT_EQ(NMStatsDataSource::displayTitle(plain), "A,B");
    EXPECT_EQ(NMStatsDataSource::displayTitle({"Pets", ""}), "Pets");
    EXPECT_NE(NMStatsDataSource::displayTitle({"nm_tag_food", ""}), "nm_tag_food");

    const struct {
        const char *text;
        QColor color;
    } colours[] = {{"#FF8000", QColor(255, 128, 0)}, {" 0x00ff0080\n", QColor(0, 255, 0, 128)},
                   {"ff8000", QColor(255, 128, 0)},  {"#F80", QColor()},
                   {"#FF80", QColor()},              {"#GG8000", QColor()},
                   {"", QColor()},                    {"#FF800011AA", QColor()}};
    // Accepted: six hex digits with or without #, and 0x with eight digits read as RGBA after
    // surrounding whitespace is trimmed; three, four or ten digits, non-hex digits and empty text
    // all give an invalid QColor.
    for (const auto &c : colours)
        EXPECT_EQ(NMStatsDataSource::colorFromText(c.text), c.color) << c.text;
}

TEST_F(StatsDataSourceTest, CommaNamesAndLookalikeTagsStayApart)
{
    NMCategoryModel coffee = NMCategoryModel::create("Coffee", NMCategoryModel::kWayCost, "#333333");
    NMCategoryModel comma = NMCategoryModel::create("A,B", NMCategoryModel::kWayCost, "#444444");
    ASSERT_TRUE(coffee.saveOrUpdate() && comma.saveOrUpdate());
    const QDate d(2024, 7, 1);
    file(makeRecord(coffee, "4.00", at(d, 8)));
    file(makeRecord(food, "2.00", at(d, 9), false, "Coffee"));
    file(makeRecord(comma, "3.00", at(d, 10)));
    file(makeRecord(comma, "1.00", at(d, 11), false, "C"));
    storeCustomRange(NMDateUtil::nm_dateOfdayStart(at(d, 0)), NMDateUtil::nm_dateOfdayEnd(at(d, 0)));
    // With tags on, the Coffee category and food tagged Coffee, and A,B and A,B tagged C (whose
    // name reads A,B,C), must stay four groups, ranked 4, 3, 2, 1 as 40%, 30%, 20%, 10%.
    const auto r = run(0, 2, true);
    EXPECT_THAT(rowsOf(r), RowsAre(std::vector<Row>{{"Coffee", "-4.00", 1, "40.00%"},
                                                    {"A,B", "-3.00", 1, "30.00%"},
                                                    {"nm_tag_food,Coffee", "-2.00", 1, "20.00%"},
                                                    {"A,B,C", "-1.00", 1, "10.00%"}}))
        << describe(rowsOf(r));
    // Each bar's key must lead back to its single record, which names alone could not tell apart.
    for (const NMStatisticBarModel &bar : r.bars) {
        const NMStatsDataSource::DayRecords days =
            NMStatsDataSource::recordsByDay(*nm::db::Database::defaultDatabase(), bar.key, 0, 2, true);
        ASSERT_EQ(days.size(), 1);
        ASSERT_EQ(days.first().size(), 1u);
        EXPECT_EQ(NMStatsDataSource::signedCents(days.first()[0].number, false), bar.cents) << bar.name.toStdString();
    }
}

TEST_F(StatsDataSourceTest, RequestsRunOffTheGuiThreadAndOnlyTheLatestLands)
{
    file(makeRecord(car, "30.00", at(QDate::currentDate(), 8)));
    file(makeRecord(salary, "10.00", at(QDate::currentDate(), 9), true));
    NMStatsDataSource source;
    bool any = false, answered = false;
    // asyncLoadData answers whether any record exists; waitUntil spins until the callback has run.
    source.asyncLoadData([&](bool a) { any = a; answered = true; });
    ASSERT_TRUE(nmtest::waitUntil([&] { return answered; }));
    EXPECT_TRUE(any);

    FakePanel panel;
    int completions = 0;
    // Two requests in a row, the second for income (st = 1): only the latest may land, so the
    // single completion, the single push and the +10.00 text all come from the income request.
    source.asyncLoadPieChartData(&panel, [&] { ++completions; });
    panel.st = 1;
    source.asyncLoadPieChartData(&panel, [&] { ++completions; });
    ASSERT_TRUE(nmtest::waitUntil([&] { return completions > 0; }));
    // Draining the cache manager's work and then the event queue lets any stale completion arrive
    // before the counts are read, so a count of 1 shows the first request was dropped.
    NMCacheManager::sharedInstance().waitForAsyncWork();
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(panel.pushes, 1);
    EXPECT_EQ(panel.number, "+10.00");
    ASSERT_EQ(source.pieChartsDataList().size(), 1u);
    EXPECT_EQ(source.pieChartsDataList()[0].name, "Salary");
    EXPECT_TRUE(source.hasData());

    // The per-day answer arrives on the cache manager's queue, not the GUI thread.
    std::atomic<bool> onGui{true}, done{false};
    NMStatsDataSource::DayRecords got;
    // The flags are atomics because this callback runs on another thread.
    source.getFormatedByDayWithTagTitle({"Salary", ""}, 3, 1, [&](const NMStatsDataSource::DayRecords &days) {
        onGui = QThread::currentThread() == qApp->thread();
        got = days;
        done = true;
    });
    // An empty group key must never call back.
    source.getFormatedByDayWithTagTitle({}, 3, 1, [&](const NMStatsDataSource::DayRecords &) { ADD_FAILURE(); });
    NMCacheManager::sharedInstance().waitForAsyncWork();
    ASSERT_TRUE(done);
    EXPECT_FALSE(onGui);
    EXPECT_EQ(got.size(), 1);

    // Deleting the last record empties the book.
    NMStatsDataSource empty;
    ASSERT_TRUE(db->write([&] { db->removeAll(db->objects<NMSingleRecordModel>()); }));
    answered = false;
    empty.asyncLoadData([&](bool a) { any = a; answered = true; });
    ASSERT_TRUE(nmtest::waitUntil([&] { return answered; }));
    EXPECT_FALSE(any);
}

// A long job on the background worker (a sync's pages, an erase) does not hold the figures up.
TEST_F(StatsDataSourceTest, FiguresArriveWhileTheBackgroundWorkerIsBusy)
{
    file(makeRecord(car, "30.00", at(QDate::currentDate(), 8)));
    // WorkerHold keeps the background worker busy; with the 2000 ms wait, ranOut() being false
    // shows the figures arrived while the worker was still held.
    nmtest::WorkerHold hold;
    NMStatsDataSource source;
    bool answered = false, any = false, computed = false;
    source.asyncLoadData([&](bool a) {
        any = a;
        answered = true;
    });
    FakePanel panel; // this month's expenses
    source.asyncLoadPieChartData(&panel, [&] { computed = true; });
    EXPECT_TRUE(nmtest::waitUntil([&] { return answered && computed; }, 2000));
    EXPECT_FALSE(hold.ranOut()) << "the figures waited for the worker";
    EXPECT_TRUE(any);
    EXPECT_EQ(panel.number, "-30.00");
}

} // namespace
