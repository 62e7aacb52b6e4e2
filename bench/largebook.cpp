// nummo-largebook: writes a generated book of any size into the profile that HOME and the XDG
// variables name, for trying the app itself on a large book (the benchmarks use 100,000
// records):
//   XDG_DATA_HOME=... nummo-largebook 1000000
// The records come in parts of 100,000 generated as the benchmarks' book is (each part with a
// seed of its own, over the same ten years), with the built-in categories and a day object for
// every day that has records. Prints the number of records the book then holds.

#include "BookDatabase.h"
#include "Database.h"
#include "NMDatabase.h"
#include "NMSingleRecordModel.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Nummo"));
    bool ok = false;
    const qint64 wanted = argc == 2 ? QString::fromLocal8Bit(argv[1]).toLongLong(&ok) : 0;
    if (!ok || wanted <= 0) {
        std::fprintf(stderr, "usage: nummo-largebook <records>\n");
        return 2;
    }
    nm::db::DbError error;
    if (!NMDatabase::configureDefault(&error)) {
        std::fprintf(stderr, "nummo-largebook: %s\n", qPrintable(error.message));
        return 1;
    }
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    const QHash<QString, NMCategoryModel> categories = nmbench::storeBuiltInCategories(*db);
    if (categories.isEmpty())
        return 1;
    constexpr int kPart = 100000;
    QSet<QString> days;
    for (qint64 done = 0, part = 0; done < wanted; done += kPart, ++part) {
        const int count = int(std::min<qint64>(kPart, wanted - done));
        const auto book = nmbench::generateBook({count, 10, unsigned(20180101 + part)});
        if (!db->write([&] { nmbench::addGeneratedRecords(*db, book, categories, days); })) {
            std::fprintf(stderr, "nummo-largebook: %s\n", qPrintable(db->lastError().message));
            return 1;
        }
    }
    std::printf("records %d\n", db->query<NMSingleRecordModel>(QStringLiteral("deleted == false")).count());
    nm::db::Database::closeThreadDatabases();
    return 0;
}
