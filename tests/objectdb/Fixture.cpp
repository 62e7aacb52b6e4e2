/*
 * Builds the schemas for the test classes and commits a small fixed book of five categories and
 * ten records. Each class's schema() builds its ClassSchema once, on first call, and returns that
 * same object afterwards. The schema names the stored class, its primary key, any indexed column,
 * the stored properties and the fields left out. fillBook writes all the categories and then all
 * the records in a single write, so later tests can count on this insertion order when sorted
 * values tie.
 */
#include "Fixture.h"

namespace fixture {

using nm::db::SchemaBuilder;

// The static local is built once, on the first call, and every later call returns that same
// schema.
const nm::db::ClassSchema &Category::schema()
{
    static const auto s = SchemaBuilder<Category>("NMCategoryModel")
                              .primaryKey("primaryID", &Category::primaryID)
                              .property("accountName", &Category::accountName)
                              .property("way", &Category::way)
                              .property("title", &Category::title)
                              .property("subCategoryString", &Category::subCategoryString)
                              .property("colorString", &Category::colorString)
                              .property("iconName", &Category::iconName)
                              .property("deleted", &Category::deleted)
                              .build();
    return s;
}

const nm::db::ClassSchema &Asset::schema()
{
    // Asset is given no primary key, so it has no keyOf overload and the keys() helper cannot list
    // it.
    static const auto s = SchemaBuilder<Asset>("NMCreamAsset")
                              .property("name", &Asset::name)
                              .property("data", &Asset::data)
                              .build();
    return s;
}

const nm::db::ClassSchema &Record::schema()
{
    // md5 is the primary key and dayStr is declared indexed. incomeNumber is declared ignored, so
    // predicates that name it are rejected as bad.
    static const auto s = SchemaBuilder<Record>("NMSingleRecordModel")
                              .primaryKey("md5", &Record::md5)
                              .indexed("dayStr", &Record::dayStr)
                              .property("accountName", &Record::accountName)
                              .property("categoryModel", &Record::categoryModel)
                              .property("categoryTitle", &Record::categoryTitle)
                              .property("createdTime", &Record::createdTime)
                              .property("number", &Record::number)
                              .property("remark", &Record::remark)
                              .property("expression", &Record::expression)
                              .property("positive", &Record::positive)
                              .property("deleted", &Record::deleted)
                              .property("photo", &Record::photo)
                              .ignored("incomeNumber")
                              .build();
    return s;
}

// Minutes and seconds are always zero. The header gives h a default of 12, so at(2024, 2, 1) means
// noon.
QDateTime at(int y, int m, int d, int h)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// These overloads are what keys() calls to turn a result into the list of keys that tests compare.
QString keyOf(const Category &c) { return c.primaryID; }
QString keyOf(const Record &r) { return r.md5; }

namespace {
// Only the fields that predicates test are set. Every other field keeps its default.
Category category(const QString &id, const QString &account, int way, const QString &title, bool deleted = false)
{
    Category c;
    c.primaryID = id;
    c.accountName = account;
    c.way = way;
    c.title = title;
    c.deleted = deleted;
    return c;
}
} // namespace

void fillBook(nm::db::Database &db)
{
    // c1 and c3 share account, way and title, so only the deleted flag tells them apart. c4 is the
    // only category in the OTHER account.
    const Category c1 = category("c1", "DEFAULT", 1, "Food");
    const Category c2 = category("c2", "DEFAULT", 2, "Salary");
    const Category c3 = category("c3", "DEFAULT", 1, "Food", true); // deleted duplicate
    // This title holds LIKE and wildcard characters, so a match on it shows the pattern was taken
    // literally. c4 is the only category matched by "title LIKE 'Fo%od_[x]'".
    const Category c4 = category("c4", "OTHER", 1, "Fo%od_[x]");
    // The null title lets tests check "title == nil" and "categoryModel.title != nil".
    const Category c5 = category("c5", "DEFAULT", 1, QString()); // no title
    struct R {
        const char *md5, *day, *account;
        const Category *cat;
        const char *tag;
        QDateTime time;
        const char *number;
        bool positive, deleted;
    };
    // These rows are the cases the predicate tests rely on. r1 and r3 share 09:00 on Jan 1. r4 is
    // the only deleted record. r8's dayStr contains '%'. r9 has no category. r10 is at 23:00 on
    // Jan 31, the upper bound that the range tests use.
    const R rows[] = {
        {"r1", "20240101", "DEFAULT", &c1, "Lunch", at(2024, 1, 1, 9), "10.00", false, false},
        {"r2", "20240101", "DEFAULT", &c1, "", at(2024, 1, 1, 8), "2.50", false, false},
        {"r3", "20240101", "DEFAULT", &c2, "", at(2024, 1, 1, 9), "1000.00", true, false},
        {"r4", "20240102", "DEFAULT", &c1, "Lunch", at(2024, 1, 2), "7.00", false, true},
        {"r5", "20240115", "DEFAULT", &c3, "Coffee", at(2024, 1, 15), "3.00", false, false},
        {"r6", "20240201", "DEFAULT", &c1, "", at(2024, 2, 1), "4.00", false, false},
        {"r7", "20240201", "OTHER", &c4, "", at(2024, 2, 1), "5.00", false, false},
        {"r8", "2024%101", "DEFAULT", &c5, "", at(2024, 1, 31), "1.00", false, false},
        {"r9", "20231231", "DEFAULT", nullptr, "", at(2023, 12, 31), "9.00", false, false},
        {"r10", "20240131", "DEFAULT", &c1, "Lunch", at(2024, 1, 31, 23), "6.00", true, false},
    };
    // Every add happens in one write. Categories go in before the records that link them, and each
    // group keeps its order in the lists.
    db.write([&] {
        for (const Category *c : {&c1, &c2, &c3, &c4, &c5})
            db.add(*c);
        for (const R &r : rows) {
            Record rec;
            rec.md5 = r.md5;
            rec.dayStr = r.day;
            rec.accountName = r.account;
            // A null category pointer leaves the optional empty, so the record stores no link. r9
            // is the only such record.
            if (r.cat)
                rec.categoryModel = *r.cat;
            rec.categoryTitle = r.tag;
            rec.createdTime = r.time;
            rec.number = r.number;
            // expression is given the same text as number.
            rec.expression = r.number;
            rec.positive = r.positive;
            rec.deleted = r.deleted;
            db.add(rec);
        }
    });
}

} // namespace fixture
