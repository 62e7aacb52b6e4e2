/*
 * Tests of NMSingleRecordModel: the CSV values it exports, the title it shows, the identity each
 * new record gets, and the day query that NMNummoModel builds over stored records.
 */
#include "Glossmer.h"
#include "ModelTestSupport.h"
#include "NMNummoModel.h"

using namespace modeltest;

using SingleRecordModelTest = ModelTest;

TEST_F(SingleRecordModelTest, CsvValuesFollowDirectionAndAmount)
{
    struct Case {
        const char *number;
        bool positive;
        const char *expected;
    };
    for (const Case c : {Case{"12.50", true, "+12.50"}, Case{"7", false, "-7"}, Case{"0", true, "0.00"},
                         Case{"0.00", false, "0.00"}}) {
        NMSingleRecordModel r = record(category("nm_tag_food", 1), c.number, c.positive);
        const auto values = r.valueFields();
        // Column 2 holds the amount. A nonzero amount gets a sign from its direction and keeps its
        // own text, so "7" becomes "-7". Zero in any form becomes "0.00" with no sign.
        EXPECT_EQ(values.value(NMSingleRecordModel::titleFields()[2]), QString(c.expected)) << c.number;
    }

    NMSingleRecordModel bare = record(category("nm_tag_food", 1), "3", false);
    const QStringList titles = NMSingleRecordModel::titleFields();
    ASSERT_EQ(titles.size(), 6);
    const auto values = bare.valueFields();
    // Column 0 is the creation time in year-month-day:hour:minute form.
    EXPECT_EQ(values.value(titles[0]), QStringLiteral("2024-03-05:12:00"));
    EXPECT_TRUE(values.contains(titles[3]));
    EXPECT_TRUE(values.value(titles[3]).isEmpty());
    EXPECT_TRUE(values.contains(titles[4]));
    // Columns 3 and 4 are present even when empty, but column 5 is left out of the map altogether.
    EXPECT_FALSE(values.contains(titles[5]));
}

TEST_F(SingleRecordModelTest, DisplayTitleUsesTagOrCategory)
{
    NMSingleRecordModel r = record(category("nm_tag_car", 1), "1", false);
    r.categoryTitle = QStringLiteral("nm_tag_food");
    // A categoryTitle with the tag prefix is localized by the text after the prefix, and any other
    // text is shown as is. An empty one falls back to the category's own tag.
    EXPECT_EQ(r.getDisplayTitle(), NMLocalizedString("food"));
    r.categoryTitle = QStringLiteral("My own");
    EXPECT_EQ(r.getDisplayTitle(), QStringLiteral("My own"));
    r.categoryTitle = QString();
    EXPECT_EQ(r.getDisplayTitle(), NMLocalizedString("car"));
}

TEST_F(SingleRecordModelTest, NewRecordsGetDistinctIdentities)
{
    NMSingleRecordModel a, b;
    EXPECT_EQ(a.md5.size(), 32);
    EXPECT_NE(a.md5, b.md5);
    EXPECT_EQ(a.md5, a.md5.toUpper());
}

TEST_F(SingleRecordModelTest, FetchRecordsFollowsLaterWritesNewestFirst)
{
    NMCategoryModel food = category("nm_tag_food", 1);
    NMNummoModel day;
    day.dayStr = QStringLiteral("20240305");
    day.accountName = QStringLiteral("DEFAULT");
    const QDateTime t(QDate(2024, 3, 5), QTime(9, 0));
    NMSingleRecordModel early = record(food, "1", false, "20240305", t);
    NMSingleRecordModel late = record(food, "2", false, "20240305", t.addSecs(60));
    NMSingleRecordModel gone = record(food, "3", false, "20240305", t.addSecs(120));
    gone.deleted = true;
    for (auto *r : {&early, &late, &gone})
        ASSERT_TRUE(r->saveOrUpdate());
    // The query is evaluated again on each all() call. Deleted records are left out and the rest
    // come newest first, so a record saved later with a middle time lands between the other two.
    const auto query = day.fetchRecords();
    auto md5s = [&] {
        QStringList out;
        for (const auto &r : query.all())
            out << r.md5;
        return out;
    };
    EXPECT_EQ(md5s(), (QStringList{late.md5, early.md5}));
    NMSingleRecordModel third = record(food, "4", false, "20240305", t.addSecs(30));
    ASSERT_TRUE(third.saveOrUpdate());
    EXPECT_EQ(md5s(), (QStringList{late.md5, third.md5, early.md5}));
}
