#pragma once
// Small classes shaped like the app's record, category and attachment, and a book of them.
// Shared with the object database benchmark; only freshDatabase needs the test support.

#include "Database.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace fixture {

struct Category {
    QString primaryID;
    QString accountName;
    qint64 way = 1;
    QString title;
    QString subCategoryString;
    QString colorString;
    QString iconName;
    bool deleted = false;
    static const nm::db::ClassSchema &schema();
};

struct Asset { // no primary key
    QString name;
    QByteArray data;
    static const nm::db::ClassSchema &schema();
};

struct Record {
    QString md5;
    QString dayStr;
    QString accountName;
    std::optional<Category> categoryModel;
    QString categoryTitle;
    QDateTime createdTime;
    QString number;
    QString remark;
    QString expression;
    bool positive = false;
    bool deleted = false;
    std::optional<Asset> photo;
    double incomeNumber = 0; // in memory only
    static const nm::db::ClassSchema &schema();
};

QDateTime at(int y, int m, int d, int h = 12);

// Categories c1..c5 and records r1..r10 (see Fixture.cpp), committed in that order.
void fillBook(nm::db::Database &db);
// Keys of the objects in a result, in result order.
template <class T> QStringList keys(const std::vector<T> &objects);
QString keyOf(const Category &c);
QString keyOf(const Record &r);
template <class T> QStringList keys(const std::vector<T> &objects)
{
    QStringList out;
    for (const auto &o : objects)
        out << keyOf(o);
    return out;
}

// Points the default configuration at a fresh file of the current test and opens it
// (FreshDatabase.cpp, tests only).
nm::db::Database *freshDatabase();

} // namespace fixture
