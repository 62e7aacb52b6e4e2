// The object database against hand-written SQLite on a book of 100,000 records: each
// *_ObjectDb case has a *_RawSqlite twin doing the same job with its own statements, on the
// same file layout (WAL, synchronous NORMAL, indexes on dayStr and categoryModel). The App*
// cases do the same with the app's own record and category classes (NMSingleRecordModel,
// whose new objects make an identity, and NMCategoryModel) on the app's table layout.

#include "BookGenerator.h"
#include "Database.h"
#include "Fixture.h"
#include "NMCategoryModel.h"
#include "NMSingleRecordModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// The tests' classes; Record's photo link stays empty here, so its column holds nulls.
using fixture::Category;
using fixture::Record;

// The test classes' version of the generated book; every record's categoryModel is set from the
// matching entry in categories.
struct Book {
    std::vector<Category> categories;
    std::vector<Record> records;
    // Sorted and without duplicates (built from a set).
    QStringList days;   // days that have records
    QStringList months; // yyyyMM
};

const Book &book()
{
    // Built once, on the first call; main calls this before the runs so generating 100,000 records
    // never lands in a timed benchmark.
    static const Book b = [] {
        Book out;
        QHash<QString, int> index;
        // Two passes, way 1 and way 2, each making one category per built-in key with the way
        // appended to the key as its primaryID: a key K gives K1 and K2.
        for (int way = 1; way <= 2; ++way) {
            for (const QString &key : nmbench::builtInCategoryKeys()) {
                Category c;
                c.primaryID = key + QString::number(way);
                c.accountName = "DEFAULT";
                c.way = way;
                c.title = key;
                c.iconName = key.mid(7);
                c.colorString = "#4A7DC7";
                // Maps each primaryID to its position in categories, for the record loop below.
                index.insert(c.primaryID, int(out.categories.size()));
                out.categories.push_back(c);
            }
        }
        QSet<QString> days, months;
        for (const auto &g : nmbench::generateBook()) {
            Record r;
            r.md5 = g.md5;
            r.dayStr = g.dayStr;
            r.accountName = "DEFAULT";
            // Positive records take the way-2 category of their key, the others the way-1 one;
            // QHash::value returns 0 for an absent key, so an unknown key falls back to the first
            // category.
            r.categoryModel = out.categories[index.value(g.categoryKey + (g.positive ? "2" : "1"))];
            r.categoryTitle = g.tag;
            r.createdTime = QDateTime::fromMSecsSinceEpoch(g.createdTimeMs);
            r.number = g.number;
            r.remark = g.remark;
            r.expression = g.expression;
            r.positive = g.positive;
            out.records.push_back(std::move(r));
            days.insert(g.dayStr);
            // The month key is the first six characters of the day key.
            months.insert(g.dayStr.left(6));
        }
        // QSet has no order, so both lists are sorted after copying.
        out.days = QStringList(days.begin(), days.end());
        out.days.sort();
        out.months = QStringList(months.begin(), months.end());
        out.months.sort();
        return out;
    }();
    return b;
}

QTemporaryDir &tempDir()
{
    // One temporary directory for every file of the run; QTemporaryDir deletes it with its
    // contents when the static is destroyed at exit.
    static QTemporaryDir dir;
    return dir;
}

void removeDatabase(const QString &path)
{
    // Removes the main file together with its WAL and shared-memory side files, so a stale WAL is
    // never replayed into a fresh database at the same path.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + suffix);
}

// --- raw SQLite twin -------------------------------------------------------------------

const char *kRawSchema =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS NMCategoryModel (primaryID TEXT NOT NULL PRIMARY KEY, accountName TEXT, way INTEGER,"
    " title TEXT, subCategoryString TEXT, colorString TEXT, iconName TEXT, deleted INTEGER);"
    "CREATE TABLE IF NOT EXISTS NMSingleRecordModel (md5 TEXT NOT NULL PRIMARY KEY, dayStr TEXT, accountName TEXT,"
    " categoryModel TEXT, categoryTitle TEXT, createdTime INTEGER, number TEXT, remark TEXT, expression TEXT,"
    " positive INTEGER, deleted INTEGER);"
    "CREATE INDEX IF NOT EXISTS NMSingleRecordModel_dayStr ON NMSingleRecordModel(dayStr);"
    "CREATE INDEX IF NOT EXISTS NMSingleRecordModel_categoryModel ON NMSingleRecordModel(categoryModel);";

// Opens with no SQLite mutex on the connection, waits up to 10 s on a locked file rather than
// failing at once, and runs the schema on every open; the IF NOT EXISTS clauses make that harmless
// on a file that already has it. Return codes are not checked here.
sqlite3 *rawOpen(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_exec(db, kRawSchema, nullptr, nullptr, nullptr);
    return db;
}

sqlite3_stmt *rawPrepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    // PERSISTENT tells SQLite the statement will be reused many times; a statement that fails to
    // compile stops the run through qFatal.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
        qFatal("prepare: %s", sqlite3_errmsg(db));
    return s;
}

void bindText(sqlite3_stmt *s, int i, const QString &text)
{
    // A null QString binds as SQL NULL while an empty non-null one binds as '', so the difference
    // survives a round trip through columnText.
    if (text.isNull()) {
        sqlite3_bind_null(s, i);
        return;
    }
    const QByteArray u = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the UTF-8 buffer u is
    // destroyed when this function returns.
    sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt *s, int c)
{
    // The mirror of bindText: SQL NULL comes back as a null QString, not an empty one.
    if (sqlite3_column_type(s, c) == SQLITE_NULL)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
}

// On an md5 that already exists, every other column is overwritten with the new values; on a new
// md5 it is a plain insert.
const char *kRawUpsert =
    "INSERT INTO NMSingleRecordModel (md5, dayStr, accountName, categoryModel, categoryTitle, createdTime, number,"
    " remark, expression, positive, deleted) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"
    " ON CONFLICT(md5) DO UPDATE SET dayStr = ?2, accountName = ?3, categoryModel = ?4, categoryTitle = ?5,"
    " createdTime = ?6, number = ?7, remark = ?8, expression = ?9, positive = ?10, deleted = ?11";
const char *kRawInsert =
    "INSERT INTO NMSingleRecordModel (md5, dayStr, accountName, categoryModel, categoryTitle, createdTime, number,"
    " remark, expression, positive, deleted) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";

void rawBindRecord(sqlite3_stmt *s, const Record &r)
{
    bindText(s, 1, r.md5);
    bindText(s, 2, r.dayStr);
    bindText(s, 3, r.accountName);
    // A record without a category binds NULL, which the LEFT JOIN in kRawSelect turns back into a
    // record with no category.
    if (r.categoryModel)
        bindText(s, 4, r.categoryModel->primaryID);
    else
        sqlite3_bind_null(s, 4);
    bindText(s, 5, r.categoryTitle);
    // createdTime is stored as milliseconds since the epoch, read back with fromMSecsSinceEpoch.
    sqlite3_bind_int64(s, 6, r.createdTime.toMSecsSinceEpoch());
    bindText(s, 7, r.number);
    bindText(s, 8, r.remark);
    bindText(s, 9, r.expression);
    sqlite3_bind_int(s, 10, r.positive);
    sqlite3_bind_int(s, 11, r.deleted);
}

void rawInsertCategories(sqlite3 *db)
{
    // The positional VALUES list depends on the column order of NMCategoryModel in kRawSchema.
    sqlite3_stmt *s = rawPrepare(db, "INSERT INTO NMCategoryModel VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    for (const Category &c : book().categories) {
        bindText(s, 1, c.primaryID);
        bindText(s, 2, c.accountName);
        sqlite3_bind_int64(s, 3, c.way);
        bindText(s, 4, c.title);
        bindText(s, 5, c.subCategoryString);
        bindText(s, 6, c.colorString);
        bindText(s, 7, c.iconName);
        sqlite3_bind_int(s, 8, c.deleted);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}

// Reads records with their category from a statement selecting kRawColumns.
const char *kRawSelect =
    "SELECT r.md5, r.dayStr, r.accountName, r.categoryTitle, r.createdTime, r.number, r.remark, r.expression,"
    " r.positive, r.deleted, c.primaryID, c.accountName, c.way, c.title, c.subCategoryString, c.colorString,"
    " c.iconName, c.deleted FROM NMSingleRecordModel AS r LEFT JOIN NMCategoryModel AS c ON c.primaryID = r.categoryModel";

// Steps until the statement stops yielding rows, building one Record per row with its columns in
// kRawSelect's order. The reset at the end lets the caller bind new values and run it again;
// SQLite keeps the old bindings across a reset until they are replaced.
void rawReadRecords(sqlite3_stmt *s, std::vector<Record> &out)
{
    while (sqlite3_step(s) == SQLITE_ROW) {
        Record r;
        r.md5 = columnText(s, 0);
        r.dayStr = columnText(s, 1);
        r.accountName = columnText(s, 2);
        r.categoryTitle = columnText(s, 3);
        r.createdTime = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(s, 4));
        r.number = columnText(s, 5);
        r.remark = columnText(s, 6);
        r.expression = columnText(s, 7);
        r.positive = sqlite3_column_int(s, 8);
        r.deleted = sqlite3_column_int(s, 9);
        // Column 10 is NULL when the LEFT JOIN found no category row, and the record then keeps no
        // category.
        if (sqlite3_column_type(s, 10) != SQLITE_NULL) {
            Category c;
            c.primaryID = columnText(s, 10);
            c.accountName = columnText(s, 11);
            c.way = sqlite3_column_int64(s, 12);
            c.title = columnText(s, 13);
            c.subCategoryString = columnText(s, 14);
            c.colorString = columnText(s, 15);
            c.iconName = columnText(s, 16);
            c.deleted = sqlite3_column_int(s, 17);
            r.categoryModel = std::move(c);
        }
        out.push_back(std::move(r));
    }
    sqlite3_reset(s);
}

// --- shared full book ---------------------------------------------------------------------

// One file with the whole book, written through the object database once.
QString fullBookPath()
{
    // Written once through the object database, with both classes, in a single write; main calls
    // this before the runs so the writing is never timed.
    static const QString path = [] {
        const QString p = tempDir().path() + "/book.sqlite";
        nm::db::Configuration config;
        config.path = p;
        config.classes = {&Category::schema(), &Record::schema()};
        auto *db = nm::db::Database::open(config);
        if (!db)
            qFatal("cannot open the book");
        db->write([&] {
            for (const auto &c : book().categories)
                db->add(c);
            for (const auto &r : book().records)
                db->add(r);
        });
        return p;
    }();
    return path;
}

// Opens the file fullBookPath made with only the path set. The returned pointer is not deleted by
// the benchmarks; main closes the thread's databases at the end.
nm::db::Database *fullBook()
{
    nm::db::Configuration config;
    config.path = fullBookPath();
    return nm::db::Database::open(config);
}

// --- insert all records in one transaction --------------------------------------------------

void Insert100k_ObjectDb(benchmark::State &state)
{
    const auto &b = book();
    const QString path = tempDir().path() + "/insert-odb.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        // Every database open on this thread is closed before the files are removed, so no
        // connection still refers to a deleted file.
        nm::db::Database::closeThreadDatabases();
        removeDatabase(path);
        nm::db::Configuration config;
        config.path = path;
        config.classes = {&Category::schema(), &Record::schema()};
        auto *db = nm::db::Database::open(config);
        // Categories go in a separate, untimed write, so the timed write below covers the records
        // alone.
        db->write([&] {
            for (const auto &c : b.categories)
                db->add(c);
        });
        state.ResumeTiming();
        // All 100,000 records in one write, that is one transaction; write reports failure by
        // returning false.
        const bool ok = db->write([&] {
            for (const auto &r : b.records)
                db->add(r);
        });
        if (!ok)
            state.SkipWithError("insert failed");
    }
    nm::db::Database::closeThreadDatabases();
    // Items are iterations times records, so the reported rate is records inserted per second.
    state.SetItemsProcessed(state.iterations() * int64_t(b.records.size()));
}

void Insert100k_RawSqlite(benchmark::State &state)
{
    const auto &b = book();
    const QString path = tempDir().path() + "/insert-raw.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        removeDatabase(path);
        // Opening, schema, categories and statement preparation are all untimed, matching the
        // object-database case.
        sqlite3 *db = rawOpen(path);
        rawInsertCategories(db);
        sqlite3_stmt *s = rawPrepare(db, kRawInsert);
        state.ResumeTiming();
        // One explicit transaction for all rows; without it every step would commit on its own.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const auto &r : b.records) {
            rawBindRecord(s, r);
            // SkipWithError only marks the run; the loop goes on to the remaining rows.
            if (sqlite3_step(s) != SQLITE_DONE)
                state.SkipWithError("insert failed");
            sqlite3_reset(s);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_finalize(s);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(b.records.size()));
}

// --- one day's records, newest first ----------------------------------------------------------

void DayRecords_ObjectDb(benchmark::State &state)
{
    auto *db = fullBook();
    const auto &days = book().days;
    size_t i = 0, rows = 0;
    for (auto _ : state) {
        // Steps through the days 37 at a time, wrapping with the modulo: rounds 0, 1, 2 read days
        // 0, 37 and 74, so consecutive rounds do not read neighbouring days.
        const QString &day = days[(i++ * 37) % days.size()];
        auto list = db->query<Record>("dayStr == %@ AND accountName == %@ AND deleted == false", day, QString("DEFAULT"))
                        .sorted("createdTime", false)
                        .all();
        rows += list.size();
        benchmark::DoNotOptimize(list);
    }
    // The average number of records a query returned.
    state.counters["rows/query"] = double(rows) / double(state.iterations());
}

void DayRecords_RawSqlite(benchmark::State &state)
{
    sqlite3 *db = rawOpen(fullBookPath());
    sqlite3_stmt *s = rawPrepare(db, (QByteArray(kRawSelect) +
                                      " WHERE r.dayStr = ?1 AND r.accountName = ?2 AND r.deleted = 0"
                                      " ORDER BY r.createdTime DESC, r.rowid").constData());
    const auto &days = book().days;
    size_t i = 0, rows = 0;
    for (auto _ : state) {
        const QString &day = days[(i++ * 37) % days.size()];
        std::vector<Record> list;
        bindText(s, 1, day);
        bindText(s, 2, QStringLiteral("DEFAULT"));
        rawReadRecords(s, list);
        rows += list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["rows/query"] = double(rows) / double(state.iterations());
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// --- a month's records by day-key prefix --------------------------------------------------------

void MonthRecords_ObjectDb(benchmark::State &state)
{
    auto *db = fullBook();
    const auto &months = book().months;
    size_t i = 0, rows = 0;
    for (auto _ : state) {
        // Steps through the months 7 at a time, wrapping with the modulo.
        const QString &month = months[(i++ * 7) % months.size()];
        auto list = db->query<Record>("dayStr BEGINSWITH %@ AND accountName == %@ AND deleted == false", month,
                                      QString("DEFAULT"))
                        .all();
        rows += list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["rows/query"] = double(rows) / double(state.iterations());
}

void MonthRecords_RawSqlite(benchmark::State &state)
{
    sqlite3 *db = rawOpen(fullBookPath());
    sqlite3_stmt *s = rawPrepare(db, (QByteArray(kRawSelect) +
                                      " WHERE r.dayStr >= ?1 AND r.dayStr < ?2 AND r.accountName = ?3 AND r.deleted = 0"
                                      " ORDER BY r.rowid").constData());
    const auto &months = book().months;
    size_t i = 0, rows = 0;
    for (auto _ : state) {
        const QString &month = months[(i++ * 7) % months.size()];
        std::vector<Record> list;
        bindText(s, 1, month);
        // The range from month M up to M followed by U+007F holds every day key that starts with M
        // and continues with characters below U+007F, as the digits of a day do, and excludes the
        // next month's keys. As a range on dayStr it can also use the dayStr index.
        bindText(s, 2, month + QChar(0x7f));
        bindText(s, 3, QStringLiteral("DEFAULT"));
        rawReadRecords(s, list);
        rows += list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["rows/query"] = double(rows) / double(state.iterations());
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// --- a month's sum per category through categoryModel.title -------------------------------------

void MonthSumByCategory_ObjectDb(benchmark::State &state)
{
    auto *db = fullBook();
    const auto &months = book().months;
    size_t i = 0;
    for (auto _ : state) {
        const QString &month = months[(i++ * 7) % months.size()];
        QHash<QString, double> sums;
        const auto rows = db->query<Record>("dayStr BEGINSWITH %@ AND deleted == false", month)
                              .values({"categoryModel.title", "number"});
        for (const auto &row : rows)
            sums[row[0].toString()] += row[1].toString().toDouble();
        benchmark::DoNotOptimize(sums);
    }
}

void MonthSumByCategory_RawSqlite(benchmark::State &state)
{
    sqlite3 *db = rawOpen(fullBookPath());
    sqlite3_stmt *s = rawPrepare(db, "SELECT c.title, r.number FROM NMSingleRecordModel AS r LEFT JOIN NMCategoryModel AS c"
                                     " ON c.primaryID = r.categoryModel WHERE r.dayStr >= ?1 AND r.dayStr < ?2 AND"
                                     " r.deleted = 0 ORDER BY r.rowid");
    const auto &months = book().months;
    size_t i = 0;
    for (auto _ : state) {
        const QString &month = months[(i++ * 7) % months.size()];
        QHash<QString, double> sums;
        bindText(s, 1, month);
        bindText(s, 2, month + QChar(0x7f));
        while (sqlite3_step(s) == SQLITE_ROW)
            sums[columnText(s, 0)] += columnText(s, 1).toDouble();
        sqlite3_reset(s);
        benchmark::DoNotOptimize(sums);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// The same sums from whole record objects (what a screen holding the month's records does).
void MonthSumByCategoryFromObjects_ObjectDb(benchmark::State &state)
{
    auto *db = fullBook();
    const auto &months = book().months;
    size_t i = 0;
    for (auto _ : state) {
        const QString &month = months[(i++ * 7) % months.size()];
        QHash<QString, double> sums;
        for (const auto &r : db->query<Record>("dayStr BEGINSWITH %@ AND deleted == false", month).all())
            sums[r.categoryModel ? r.categoryModel->title : QString()] += r.number.toDouble();
        benchmark::DoNotOptimize(sums);
    }
}

// --- add-or-update of one record with a watcher attached ----------------------------------------

void UpdateOneWatched_ObjectDb(benchmark::State &state)
{
    auto *db = fullBook();
    int64_t delivered = 0;
    // The callback adds the number of modifications in each change set it receives; the token is
    // kept until the function returns.
    auto token = db->observe<Record>([&](const nm::db::ChangeSet &c) { delivered += c.modifications.size(); });
    // The raw twin updates record 501 of the same file, not this one.
    Record r = book().records[500];
    int n = 0;
    for (auto _ : state) {
        // A new number every round, so each write is a real change to the row.
        r.number = QString::number(++n);
        if (!db->write([&] { db->addOrUpdate(r); }))
            state.SkipWithError("write failed");
        // Every 256 writes the event loop runs, untimed, so change notices waiting for it can
        // reach the callback; the processEvents after the loop delivers the rest before the
        // counter is read.
        if (n % 256 == 0) {
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    QCoreApplication::processEvents();
    state.counters["delivered"] = double(delivered);
}

void UpdateOneWatched_RawSqlite(benchmark::State &state)
{
    sqlite3 *db = rawOpen(fullBookPath());
    sqlite3_stmt *s = rawPrepare(db, kRawUpsert);
    // BEGIN and COMMIT are prepared once and reused, so each round runs its update in its own
    // transaction without compiling anything.
    sqlite3_stmt *begin = rawPrepare(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *commit = rawPrepare(db, "COMMIT");
    Record r = book().records[501];
    int n = 0;
    for (auto _ : state) {
        r.number = QString::number(++n);
        sqlite3_step(begin);
        sqlite3_reset(begin);
        rawBindRecord(s, r);
        if (sqlite3_step(s) != SQLITE_DONE)
            state.SkipWithError("write failed");
        sqlite3_reset(s);
        sqlite3_step(commit);
        sqlite3_reset(commit);
    }
    for (auto *st : {s, begin, commit})
        sqlite3_finalize(st);
    sqlite3_close(db);
}

// --- the app's own classes ------------------------------------------------------------------

struct AppBook {
    std::vector<NMCategoryModel> categories;
    std::vector<NMSingleRecordModel> records;
};

// Converts the test book into the app's own classes once, keeping the categories, their fields and
// each record's category by primaryID.
const AppBook &appBook()
{
    static const AppBook b = [] {
        AppBook out;
        QHash<QString, int> index;
        for (const Category &c : book().categories) {
            NMCategoryModel m;
            m.primaryID = c.primaryID;
            m.accountName = c.accountName;
            m.way = c.way;
            m.title = c.title;
            m.iconName = c.iconName;
            m.colorString = c.colorString;
            index.insert(c.primaryID, int(out.categories.size()));
            out.categories.push_back(m);
        }
        out.records.reserve(book().records.size());
        for (const Record &r : book().records) {
            // Records are made with ForReading, as rawReadAppRecords makes them, instead of by
            // default construction.
            NMSingleRecordModel m{nm::db::ForReading()};
            m.md5 = r.md5;
            m.dayStr = r.dayStr;
            m.accountName = r.accountName;
            // Every generated record was given a category in book(), so this dereference relies on
            // that.
            m.categoryModel = out.categories[index.value(r.categoryModel->primaryID)];
            m.categoryTitle = r.categoryTitle;
            m.createdTime = r.createdTime;
            m.number = r.number;
            m.remark = r.remark;
            m.expression = r.expression;
            m.positive = r.positive;
            out.records.push_back(std::move(m));
        }
        return out;
    }();
    return b;
}

nm::db::Configuration appConfig(const QString &path)
{
    nm::db::Configuration config;
    config.path = path;
    // The app layout also takes the NMCreamAsset class, so every file opened with this
    // configuration has that class's table too.
    config.classes = {&NMCategoryModel::schema(), &NMSingleRecordModel::schema(), &NMCreamAsset::schema()};
    return config;
}

QString fullAppBookPath()
{
    static const QString path = [] {
        const QString p = tempDir().path() + "/appbook.sqlite";
        auto *db = nm::db::Database::open(appConfig(p));
        if (!db)
            qFatal("cannot open the app book");
        db->write([&] {
            for (const auto &c : appBook().categories)
                db->add(c);
            for (const auto &r : appBook().records)
                db->add(r);
        });
        return p;
    }();
    return path;
}

// The app table has a firstImageAsset column that the test table lacks; the insert below always
// binds it NULL.
const char *kRawAppInsert =
    "INSERT INTO NMSingleRecordModel (md5, dayStr, accountName, categoryModel, categoryTitle, createdTime, number,"
    " remark, expression, positive, firstImageAsset, deleted) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";

const char *kRawAppSelect =
    "SELECT r.md5, r.dayStr, r.accountName, r.categoryTitle, r.createdTime, r.number, r.remark, r.expression,"
    " r.positive, r.deleted, c.primaryID, c.accountName, c.way, c.title, c.subCategoryString, c.colorString,"
    " c.iconName, c.deleted FROM NMSingleRecordModel AS r LEFT JOIN NMCategoryModel AS c ON c.primaryID = r.categoryModel";

// Reads kRawAppSelect rows into NMSingleRecordModel objects, with the same column indexes as
// rawReadRecords.
void rawReadAppRecords(sqlite3_stmt *s, std::vector<NMSingleRecordModel> &out)
{
    while (sqlite3_step(s) == SQLITE_ROW) {
        NMSingleRecordModel r{nm::db::ForReading()};
        r.md5 = columnText(s, 0);
        r.dayStr = columnText(s, 1);
        r.accountName = columnText(s, 2);
        r.categoryTitle = columnText(s, 3);
        r.createdTime = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(s, 4));
        r.number = columnText(s, 5);
        r.remark = columnText(s, 6);
        r.expression = columnText(s, 7);
        r.positive = sqlite3_column_int(s, 8);
        r.deleted = sqlite3_column_int(s, 9);
        if (sqlite3_column_type(s, 10) != SQLITE_NULL) {
            NMCategoryModel c;
            c.primaryID = columnText(s, 10);
            c.accountName = columnText(s, 11);
            c.way = sqlite3_column_int64(s, 12);
            c.title = columnText(s, 13);
            c.subCategoryString = columnText(s, 14);
            c.colorString = columnText(s, 15);
            c.iconName = columnText(s, 16);
            c.deleted = sqlite3_column_int(s, 17);
            r.categoryModel = std::move(c);
        }
        out.push_back(std::move(r));
    }
    sqlite3_reset(s);
}

void AppInsert100k_ObjectDb(benchmark::State &state)
{
    const auto &b = appBook();
    const QString path = tempDir().path() + "/appinsert-odb.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        nm::db::Database::closeThreadDatabases();
        removeDatabase(path);
        auto *db = nm::db::Database::open(appConfig(path));
        db->write([&] {
            for (const auto &c : b.categories)
                db->add(c);
        });
        state.ResumeTiming();
        const bool ok = db->write([&] {
            for (const auto &r : b.records)
                db->add(r);
        });
        if (!ok)
            state.SkipWithError("insert failed");
    }
    nm::db::Database::closeThreadDatabases();
    state.SetItemsProcessed(state.iterations() * int64_t(b.records.size()));
}

void AppInsert100k_RawSqlite(benchmark::State &state)
{
    const auto &b = appBook();
    const QString path = tempDir().path() + "/appinsert-raw.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        // The app's layout, made by the object database, then written by hand.
        nm::db::Database::closeThreadDatabases();
        removeDatabase(path);
        auto *odb = nm::db::Database::open(appConfig(path));
        odb->write([&] {
            for (const auto &c : b.categories)
                odb->add(c);
        });
        nm::db::Database::closeThreadDatabases();
        sqlite3 *db = rawOpen(path);
        sqlite3_stmt *s = rawPrepare(db, kRawAppInsert);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const auto &r : b.records) {
            bindText(s, 1, r.md5);
            bindText(s, 2, r.dayStr);
            bindText(s, 3, r.accountName);
            // A missing category becomes a null QString, which bindText turns into SQL NULL.
            bindText(s, 4, r.categoryModel ? r.categoryModel->primaryID : QString());
            bindText(s, 5, r.categoryTitle);
            sqlite3_bind_int64(s, 6, r.createdTime.toMSecsSinceEpoch());
            bindText(s, 7, r.number);
            bindText(s, 8, r.remark);
            bindText(s, 9, r.expression);
            sqlite3_bind_int(s, 10, r.positive);
            sqlite3_bind_null(s, 11);
            sqlite3_bind_int(s, 12, r.deleted);
            if (sqlite3_step(s) != SQLITE_DONE)
                state.SkipWithError("insert failed");
            sqlite3_reset(s);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_finalize(s);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(b.records.size()));
}

void AppDayRecords_ObjectDb(benchmark::State &state)
{
    auto *db = nm::db::Database::open(appConfig(fullAppBookPath()));
    // The app book has the same records as the test book, so the day list from book() applies to
    // it.
    const auto &days = book().days;
    size_t i = 0, rows = 0;
    for (auto _ : state) {
        const QString &day = days[(i++ * 37) % days.size()];
        auto list = db->query<NMSingleRecordModel>("dayStr == %@ AND accountName == %@ AND deleted == false", day,
                                                   QString("DEFAULT"))
                        .sorted("createdTime", false)
                        .all();
        rows += list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["rows/query"] = double(rows) / double(state.iterations());
}

void AppDayRecords_RawSqlite(benchmark::State &state)
{
    sqlite3 *db = rawOpen(fullAppBookPath());
    sqlite3_stmt *s = rawPrepare(db, (QByteArray(kRawAppSelect) +
                                      " WHERE r.dayStr = ?1 AND r.accountName = ?2 AND r.deleted = 0"
                                      " ORDER BY r.createdTime DESC, r.rowid").constData());
    const auto &days = book().days;
    size_t i = 0, rows = 0;
    for (auto _ : state) {
        const QString &day = days[(i++ * 37) % days.size()];
        std::vector<NMSingleRecordModel> list;
        bindText(s, 1, day);
        bindText(s, 2, QStringLiteral("DEFAULT"));
        rawReadAppRecords(s, list);
        rows += list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["rows/query"] = double(rows) / double(state.iterations());
    sqlite3_finalize(s);
    sqlite3_close(db);
}

void AppMonthRecords_ObjectDb(benchmark::State &state)
{
    auto *db = nm::db::Database::open(appConfig(fullAppBookPath()));
    const auto &months = book().months;
    size_t i = 0, rows = 0;
    for (auto _ : state) {
        const QString &month = months[(i++ * 7) % months.size()];
        auto list = db->query<NMSingleRecordModel>("dayStr BEGINSWITH %@ AND accountName == %@ AND deleted == false",
                                                   month, QString("DEFAULT"))
                        .all();
        rows += list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["rows/query"] = double(rows) / double(state.iterations());
}

void AppMonthRecords_RawSqlite(benchmark::State &state)
{
    sqlite3 *db = rawOpen(fullAppBookPath());
    sqlite3_stmt *s = rawPrepare(db, (QByteArray(kRawAppSelect) +
                                      " WHERE r.dayStr >= ?1 AND r.dayStr < ?2 AND r.accountName = ?3 AND r.deleted = 0"
                                      " ORDER BY r.rowid").constData());
    const auto &months = book().months;
    size_t i = 0, rows = 0;
    for (auto _ : state) {
        const QString &month = months[(i++ * 7) % months.size()];
        std::vector<NMSingleRecordModel> list;
        bindText(s, 1, month);
        bindText(s, 2, month + QChar(0x7f));
        bindText(s, 3, QStringLiteral("DEFAULT"));
        rawReadAppRecords(s, list);
        rows += list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["rows/query"] = double(rows) / double(state.iterations());
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// The integrity check run when the app opens its book, on the 100,000-record book.
void QuickCheckAtOpen(benchmark::State &state)
{
    const QString path = fullAppBookPath();
    for (auto _ : state) {
        state.PauseTiming();
        // Closing the thread's databases and opening a fresh read-only connection each round makes
        // the check run as it does on a newly opened book; opening and closing stay untimed.
        nm::db::Database::closeThreadDatabases();
        sqlite3 *db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        // quick_check(1) stops after the first problem it finds and returns the single row "ok"
        // when there is none.
        sqlite3_stmt *s = rawPrepare(db, "PRAGMA quick_check(1)");
        state.ResumeTiming();
        if (sqlite3_step(s) != SQLITE_ROW || qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)), "ok"))
            state.SkipWithError("quick_check failed");
        state.PauseTiming();
        sqlite3_finalize(s);
        sqlite3_close(db);
        state.ResumeTiming();
    }
}

} // namespace

// Each insert round rebuilds a whole 100,000-record file, so these runs are fixed at five
// iterations.
BENCHMARK(Insert100k_ObjectDb)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Insert100k_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(DayRecords_ObjectDb)->Unit(benchmark::kMicrosecond);
BENCHMARK(DayRecords_RawSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(MonthRecords_ObjectDb)->Unit(benchmark::kMicrosecond);
BENCHMARK(MonthRecords_RawSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(MonthSumByCategory_ObjectDb)->Unit(benchmark::kMicrosecond);
BENCHMARK(MonthSumByCategory_RawSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(MonthSumByCategoryFromObjects_ObjectDb)->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdateOneWatched_ObjectDb)->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdateOneWatched_RawSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(AppInsert100k_ObjectDb)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(AppInsert100k_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(AppDayRecords_ObjectDb)->Unit(benchmark::kMicrosecond);
BENCHMARK(AppDayRecords_RawSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(AppMonthRecords_ObjectDb)->Unit(benchmark::kMicrosecond);
BENCHMARK(AppMonthRecords_RawSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(QuickCheckAtOpen)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // An argument the benchmark library does not know ends the program with status 1 before any
    // file is built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The book and both files are built here, before the runs, so their cost does not land in
    // whichever benchmark would first call them.
    book();
    fullBookPath();
    fullAppBookPath();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the databases still open on this thread before main returns and the temporary
    // directory holding their files is removed.
    nm::db::Database::closeThreadDatabases();
    return 0;
}
