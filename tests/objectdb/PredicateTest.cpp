/*
 * Checks predicate text on the fixture book, covering the text the app uses and the text that must
 * be refused. Each Case names a class, a predicate, its arguments and the expected keys. run
 * executes the Case and also checks that count agrees with the number of rows fetched. Other tests
 * cover object arguments, chained filters, sorting, values() and row-by-row reads with forEachRow.
 * They also check that refused text gives BadPredicate, yields no rows and leaves an open
 * transaction usable.
 */
#include "Fixture.h"

#include <gtest/gtest.h>

using namespace fixture;
using nm::db::Database;
using nm::db::DbError;

namespace {

// expected is compared to the result with its order included, so it must list keys in the order
// the query returns them.
struct Case {
    const char *className; // "R" records, "C" categories
    const char *predicate;
    QVariantList arguments;
    QStringList expected; // keys in natural order
};

// The class is chosen by the code letter: "C" means Category, and anything else means Record. The
// query's error is copied out through error, so the caller can report it next to the keys.
QStringList run(Database &db, const Case &c, DbError *error)
{
    if (QLatin1String(c.className) == QLatin1String("C")) {
        auto q = db.objects<Category>().filterWithArguments(c.predicate, c.arguments);
        *error = q.error();
        // The rows are fetched once for this check and again for the keys. A mismatch points to a
        // fault in counting or in fetching.
        EXPECT_EQ(q.count(), q.all().size()) << c.predicate;
        return keys(q.all());
    }
    auto q = db.objects<Record>().filterWithArguments(c.predicate, c.arguments);
    *error = q.error();
    EXPECT_EQ(q.count(), q.all().size()) << c.predicate;
    return keys(q.all());
}

} // namespace

// Every predicate text the app uses, on a small book.
TEST(Predicates, AppPredicatesReturnTheRightRows)
{
    Database *db = freshDatabase();
    ASSERT_TRUE(db);
    fillBook(*db);
    // Both bounds are inclusive. r10 at 23:00 on Jan 31 is the last record inside the range.
    const QVariant jan1 = at(2024, 1, 1, 0), jan31 = at(2024, 1, 31, 23);
    const QStringList allButR4 = {"r1", "r2", "r3", "r5", "r6", "r7", "r8", "r9", "r10"};
    // AND binds tighter than OR. In the category OR case, r3 matches only through c2, and r5
    // matches through the deleted c3, whose title, account and way equal c1's. The matching
    // "dayStr == X OR dayStr == Y AND deleted == false" case also returns the deleted r4. In the
    // range cases, r8 at Jan 31 noon falls inside the dates but is dropped because c5 has no
    // title. The quoted-text argument is compared as a plain value, so it matches nothing and
    // raises no error.
    const std::vector<Case> cases = {
        {"R", "dayStr == %@ AND deleted == false", {"20240101"}, {"r1", "r2", "r3"}},
        {"R", "dayStr == %@ AND accountName == %@ AND deleted == false", {"20240201", "DEFAULT"}, {"r6"}},
        {"R", "dayStr IN %@ AND accountName == %@ AND deleted == false",
         {QStringList{"20240101", "20240102", "20240201"}, "DEFAULT"}, {"r1", "r2", "r3", "r6"}},
        {"R", "dayStr IN %@ AND accountName == %@ AND deleted == false", {QStringList{}, "DEFAULT"}, {}},
        {"R", "dayStr LIKE %@ AND deleted == false", {"202401*"}, {"r1", "r2", "r3", "r5", "r10"}},
        {"R", "dayStr LIKE %@ AND deleted == false", {"2024%*"}, {"r8"}},
        {"R", "dayStr LIKE %@ AND deleted == false", {"2024010?"}, {"r1", "r2", "r3"}},
        {"R", "dayStr BEGINSWITH %@ AND accountName == %@ AND deleted == false", {"202401", "DEFAULT"},
         {"r1", "r2", "r3", "r5", "r10"}},
        {"R", "dayStr BEGINSWITH %@ AND accountName == %@ AND deleted == false", {"2024%", "DEFAULT"}, {"r8"}},
        {"R", "dayStr BEGINSWITH %@ AND accountName == %@ AND deleted == false", {"2024_", "DEFAULT"}, {}},
        {"R",
         "categoryModel.title == %@ AND categoryModel.accountName == %@ AND categoryModel.way == %ld OR "
         "categoryModel.primaryID == %@",
         {"Food", "DEFAULT", 1, "c2"}, {"r1", "r2", "r3", "r4", "r5", "r6", "r10"}},
        {"R",
         "createdTime BETWEEN {%@, %@} AND deleted == false AND accountName == %@ AND categoryModel.title != nil AND "
         "positive == true",
         {jan1, jan31, "DEFAULT"}, {"r3", "r10"}},
        {"R", "createdTime BETWEEN {%@, %@} AND deleted == false AND accountName == %@ AND categoryModel.title != nil",
         {jan1, jan31, "DEFAULT"}, {"r1", "r2", "r3", "r5", "r10"}},
        {"R",
         "createdTime BETWEEN {%@, %@} AND positive == true AND deleted == false AND accountName == %@ AND "
         "categoryModel.title != nil",
         {jan1, jan31, "DEFAULT"}, {"r3", "r10"}},
        {"R",
         "createdTime BETWEEN {%@, %@} AND positive == false AND deleted == false AND accountName == %@ AND "
         "categoryModel.title != nil",
         {jan1, jan31, "DEFAULT"}, {"r1", "r2", "r5"}},
        {"R", "createdTime BETWEEN {%@, %@}", {at(2024, 2, 1, 0), at(2024, 2, 1, 12)}, {"r6", "r7"}},
        {"R", "accountName == %@  AND deleted == false AND categoryModel.primaryID == %@ AND categoryTitle == %@",
         {"DEFAULT", "c1", "Lunch"}, {"r1", "r10"}},
        {"R", "categoryModel == %@ AND deleted == false", {"c1"}, {"r1", "r2", "r6", "r10"}},
        {"R", "categoryModel == %@", {"c1"}, {"r1", "r2", "r4", "r6", "r10"}},
        {"R", "categoryModel == nil", {}, {"r9"}},
        {"R", "NOT (md5 IN %@)", {QStringList{"r1", "r2", "r3", "r4", "r5", "r6", "r7"}}, {"r8", "r9", "r10"}},
        {"R", "categoryModel.primaryID == %@", {"c1"}, {"r1", "r2", "r4", "r6", "r10"}},
        {"R", "categoryTitle == %@ AND deleted == false AND categoryModel.primaryID == %@", {"Lunch", "c1"}, {"r1", "r10"}},
        {"R", "categoryTitle == %@ AND categoryModel.title == %@", {"Coffee", "Food"}, {"r5"}},
        {"R", "categoryTitle == %@", {"Lunch"}, {"r1", "r4", "r10"}},
        {"R", "categoryTitle == %@", {"lunch"}, {}}, // exact comparison
        {"R", "categoryTitle LIKE %@", {"lun*"}, {}},
        {"R", "categoryModel.title == %@", {"Food"}, {"r1", "r2", "r4", "r5", "r6", "r10"}},
        {"R", "accountName == %@ AND deleted == false", {"OTHER"}, {"r7"}},
        {"R", "deleted == false", {}, allButR4},
        {"R", "( dayStr == %@ OR dayStr == %@ )   AND deleted == false", {"20240102", "20240201"}, {"r6", "r7"}},
        {"R", "dayStr == %@ OR dayStr == %@ AND deleted == false", {"20240102", "20240201"}, {"r4", "r6", "r7"}},
        {"R", "NOT (deleted == true OR positive == true)", {}, {"r1", "r2", "r5", "r6", "r7", "r8", "r9"}},
        {"R", "dayStr == %@", {"20240101' OR '1'='1"}, {}},
        {"R", "dayStr >= %@ AND dayStr < %@", {"20240101", "20240102"}, {"r1", "r2", "r3"}},
        {"C", "title == %@ AND accountName == %@ AND deleted == false", {"Food", "DEFAULT"}, {"c1"}},
        {"C", "title == %@ AND deleted == false AND accountName == %@ AND way == %ld", {"Food", "DEFAULT", 1}, {"c1"}},
        {"C", "accountName == %@ AND way == %ld AND deleted == false AND title == %@", {"DEFAULT", 2, "Salary"}, {"c2"}},
        {"C", "accountName == %@ AND way == %ld AND deleted == false", {"DEFAULT", 1}, {"c1", "c5"}},
        {"C", "deleted == false AND accountName == %@ AND way == %ld", {"DEFAULT", 1}, {"c1", "c5"}},
        {"C", "title == %@ AND deleted == false AND accountName == %@ AND way == %ld AND primaryID != %@",
         {"Food", "DEFAULT", 1, "c1"}, {}},
        {"C", "deleted == false AND accountName == %@ AND way == %ld AND primaryID != %@", {"DEFAULT", 1, "c1"}, {"c5"}},
        {"C", "accountName == %@ AND deleted == false AND title == %@ AND way == 1", {"DEFAULT", "Food"}, {"c1"}},
        {"C", "primaryID == %@", {"c3"}, {"c3"}},
        {"C", "title == %@", {"Food"}, {"c1", "c3"}},
        {"C", "title != %@", {"Food"}, {"c2", "c4", "c5"}}, // nil differs from every text
        {"C", "title BEGINSWITH %@", {"Fo%"}, {"c4"}},
        {"C", "title LIKE %@", {"Fo%od_[x]"}, {"c4"}},
        {"C", "title == nil", {}, {"c5"}},
        {"C", "way IN {2, 3}", {}, {"c2"}},
    };
    // Each case needs both no error and the exact keys in order. The message shows the predicate
    // and its arguments.
    for (const Case &c : cases) {
        DbError error;
        const QStringList got = run(*db, c, &error);
        EXPECT_FALSE(error) << c.predicate << ": " << error.message.toStdString();
        EXPECT_EQ(got, c.expected) << c.predicate << " with " << QVariant(c.arguments).toString().toStdString();
    }
}

TEST(Predicates, ObjectArgumentsAndNarrowing)
{
    Database *db = freshDatabase();
    fillBook(*db);
    // The object is read back from the database, so the argument below is a stored category.
    const auto c1 = db->object<Category>("c1");
    ASSERT_TRUE(c1);
    // A whole object as argument matches the same rows as its key "c1" in the table above.
    auto q = db->query<Record>("categoryModel == %@ AND deleted == false", *c1);
    EXPECT_EQ(keys(q.all()), (QStringList{"r1", "r2", "r6", "r10"}));
    // filter returns a narrower query, and q itself is unchanged. Only r10 among c1's live records
    // is positive.
    EXPECT_EQ(keys(q.filter("positive == %@", true).all()), (QStringList{"r10"}));
    // Descending createdTime gives this order: r6 (Feb 1 noon), r10 (Jan 31 23:00), r1 (Jan 1
    // 09:00), then r2 (Jan 1 08:00).
    EXPECT_EQ(keys(q.filter("dayStr BEGINSWITH %@", QString("2024")).sorted("createdTime", false).all()),
              (QStringList{"r6", "r10", "r1", "r2"}));
    // An empty optional acts as nil and matches only r9.
    EXPECT_EQ(db->query<Record>("categoryModel == %@", std::optional<Category>()).count(), 1);

    // values() returns one list per row, holding the key paths in the order requested. The third
    // row is r3, and its link column gives the category's key "c2".
    const auto rows = db->query<Record>("dayStr == %@", QString("20240101")).values({"categoryModel.title", "number", "categoryModel"});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], (QVariantList{"Salary", "1000.00", "c2"}));
    // An unknown path on a query with no matches still gives an empty result.
    EXPECT_TRUE(db->query<Record>("dayStr == %@", QString("x")).values({"nosuch"}).empty());
}

// Rows read in place hold what values() gives, null columns apart.
TEST(Predicates, RowsReadInPlaceMatchTheirValues)
{
    Database *db = freshDatabase();
    fillBook(*db);
    // r11 has no category and has non-ASCII text in number. It adds a null link and multi-byte
    // UTF-8 to the rows being compared.
    db->write([&] {
        Record odd;
        odd.md5 = "r11";
        odd.dayStr = "20240301";
        odd.createdTime = at(2024, 3, 1);
        odd.number = QString::fromUtf8("\xc3\xa9\xe2\x82\xac 1");
        db->add(odd);
    });
    const QStringList paths = {"md5", "categoryModel", "categoryModel.title", "createdTime", "number", "positive", "categoryTitle"};
    const auto query = db->objects<Record>().sorted("createdTime", false);
    const std::vector<QVariantList> values = query.values(paths);
    size_t at = 0;
    // forEachRow goes through the rows in the same order as values(). text() gives UTF-8 bytes,
    // and integer() gives createdTime as milliseconds since the epoch.
    EXPECT_TRUE(query.forEachRow(paths, [&](const nm::db::RowView &row) {
        // This guard stops the visit and makes the final count check fail if forEachRow yields
        // more rows than values().
        if (at >= values.size())
            return false;
        const QVariantList &v = values[at++];
        EXPECT_EQ(QString::fromUtf8(row.text(0)), v[0].toString());
        // The link is null for r9 and r11. The check keeps a null apart from empty text, which
        // text() alone would not show.
        EXPECT_EQ(row.isNull(1), v[1].isNull()) << v[0].toString().toStdString();
        EXPECT_EQ(QString::fromUtf8(row.text(1)), v[1].toString());
        EXPECT_EQ(QString::fromUtf8(row.text(2)), v[2].toString());
        EXPECT_EQ(row.integer(3), v[3].toDateTime().toMSecsSinceEpoch());
        EXPECT_EQ(QString::fromUtf8(row.text(4)), v[4].toString());
        EXPECT_EQ(row.integer(5) != 0, v[5].toBool());
        EXPECT_EQ(QString::fromUtf8(row.text(6)), v[6].toString());
        return true;
    }));
    EXPECT_EQ(at, values.size());
    // There are eleven rows: ten from the fixture plus r11.
    EXPECT_EQ(values.size(), 11u);

    // A visit can stop; a bad key path is an error, not rows.
    int visits = 0;
    // The callback returns true after the first row and false after the second, so exactly two
    // rows are visited and forEachRow still reports success.
    EXPECT_TRUE(query.forEachRow({"md5"}, [&](const nm::db::RowView &) { return ++visits < 2; }));
    EXPECT_EQ(visits, 2);
    DbError error;
    // An unknown path makes forEachRow fail with BadPredicate before any row is visited, so visits
    // stays at 2.
    EXPECT_FALSE(query.forEachRow({"md5", "nosuch"}, [&](const nm::db::RowView &) { return ++visits > 0; }, &error));
    EXPECT_EQ(error.code, DbError::BadPredicate);
    EXPECT_EQ(visits, 2);
}

TEST(Predicates, MalformedTextIsAnErrorNotSql)
{
    Database *db = freshDatabase();
    fillBook(*db);
    struct Bad {
        const char *predicate;
        QVariantList arguments;
    };
    const std::vector<Bad> bad = {
        {"", {}},
        {"dayStr ==", {}},
        {"dayStr == %@ AND", {"x"}},
        {"(dayStr == %@", {"x"}},
        {"dayStr == %@)", {"x"}},
        {"nosuch == 1", {}},
        {"incomeNumber == 1", {}}, // not stored
        {"dayStr ~ %@", {"x"}},
        {"dayStr == %@; DROP TABLE NMSingleRecordModel", {"x"}},
        {"dayStr == %@", {}},                    // too few arguments
        {"dayStr == %@", {"a", "b"}},            // too many
        {"dayStr IN %@", {"20240101"}},          // not a list
        {"createdTime BETWEEN {%@}", {QVariant(at(2024, 1, 1))}},
        {"createdTime == %@", {"yesterday"}},   // not a date
        {"positive BEGINSWITH %@", {"t"}},       // not text
        {"categoryModel.title.x == %@", {"x"}}, // two hops
        {"dayStr.title == %@", {"x"}},          // not a link
        {"dayStr == %K", {"x"}},
        {"dayStr == 'open", {}},
        {"NOT", {}},
        {"AND dayStr == %@", {"x"}},
        {"dayStr == {%@, %@}", {"a", "b"}},
    };
    // A refused predicate makes the query invalid. all, count and first then give empty results
    // instead of running anything.
    for (const Bad &b : bad) {
        auto q = db->objects<Record>().filterWithArguments(b.predicate, b.arguments);
        EXPECT_FALSE(q.isValid()) << b.predicate;
        EXPECT_EQ(q.error().code, DbError::BadPredicate) << b.predicate;
        EXPECT_TRUE(q.all().empty()) << b.predicate;
        EXPECT_EQ(q.count(), 0) << b.predicate;
        EXPECT_FALSE(q.first()) << b.predicate;
    }
    // A malformed predicate inside a transaction neither writes nor spoils the transaction.
    ASSERT_TRUE(db->beginWrite());
    // removeAll on a malformed query returns -1 and leaves the open transaction usable. The next
    // removal in it deletes r1, r2 and r3.
    EXPECT_EQ(db->removeAll(db->query<Record>("dayStr == ")), -1);
    EXPECT_EQ(db->removeAll(db->query<Record>("dayStr == %@", QString("20240101"))), 3);
    EXPECT_TRUE(db->commitWrite());
    // Ten records minus the three removed leaves seven.
    EXPECT_EQ(db->objects<Record>().count(), 7);
    // Sorting by an unknown key also makes the query invalid.
    EXPECT_FALSE(db->objects<Record>().sorted("nosuch").isValid());
}

TEST(Predicates, NestingDeeperThanTheSqlCanHoldIsABadPredicate)
{
    Database *db = freshDatabase();
    fillBook(*db);
    // Twenty levels run; ninety, which SQLite's parser cannot hold, are refused before SQL.
    const struct {
        QString predicate;
        bool valid;
    } cases[] = {
        {QString("NOT ").repeated(20) + "dayStr == %@", true},
        {QString("(").repeated(20) + "dayStr == %@" + QString(")").repeated(20), true},
        {QString("!").repeated(90) + "dayStr == %@", false},
        {QString("(NOT ").repeated(45) + "dayStr == %@" + QString(")").repeated(45), false},
    };
    // The error code is checked for every case. The count is checked only where the predicate is
    // accepted.
    for (const auto &c : cases) {
        DbError error;
        const int count = db->objects<Record>().filterWithArguments(c.predicate, {QString("20240101")}).count(&error);
        EXPECT_EQ(error.code, c.valid ? DbError::None : DbError::BadPredicate) << c.predicate.toStdString();
        if (c.valid) {
            EXPECT_EQ(count, 3) << c.predicate.toStdString();
        }
    }
}

TEST(Predicates, SortsByKeyPathWithInsertionOrderForTies)
{
    Database *db = freshDatabase();
    fillBook(*db);
    // The base query leaves out r4, which is deleted, and r9, which has no category.
    auto live = db->query<Record>("deleted == false AND categoryModel != nil");
    // r1 and r3 share 09:00 on Jan 1; the earlier inserted comes first either way.
    EXPECT_EQ(keys(live.filter("dayStr == %@", QString("20240101")).sorted("createdTime", false).all()),
              (QStringList{"r1", "r3", "r2"}));
    EXPECT_EQ(keys(live.filter("dayStr == %@", QString("20240101")).sorted("createdTime").all()),
              (QStringList{"r2", "r1", "r3"}));
    // The first sorted key orders first, and the second breaks ties. c5's nil title sorts first,
    // putting r8 first. "Fo%od_[x]" comes before "Food" because '%' sorts below 'o', then Salary
    // gives r3. Within Food, dayStr descends, and r1 and r2 keep insertion order.
    EXPECT_EQ(keys(live.sorted("categoryModel.title").sorted("dayStr", false).all()),
              (QStringList{"r8", "r7", "r6", "r10", "r5", "r1", "r2", "r3"}));
    EXPECT_EQ(keys(db->objects<Record>().all()),
              (QStringList{"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10"}));
    EXPECT_EQ(db->objects<Record>().first()->md5, "r1");
    // r6 and r7 share the highest dayStr, so r6, inserted first, wins the tie.
    EXPECT_EQ(db->objects<Record>().sorted("dayStr", false).first()->md5, "r6");
}
