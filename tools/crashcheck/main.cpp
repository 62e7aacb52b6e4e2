// nummo-crashcheck: the crash loop's helper.
//   nummo-crashcheck book <count>
//       adds count records over the last 30 days to the profile's book (the XDG folders of the
//       environment), using its categories; run it with NUMMO_COMMIT_LOG set so the log knows
//       them.
//   nummo-crashcheck check <book> <log> [<outbox> <cloud folder>]
//       checks a book after a kill (see CrashCheck.h) and, given the outbox and the folder
//       store, that the outbox is empty and the cloud holds the book's live records. Prints one
//       line "commits N lost N integrity ok|failed totals-off N [outbox N cloud-diff N]"; the
//       details of each fault go to stderr. Exit status 1 on any fault, 2 on bad use.

#include "CKRecord.h"
#include "CrashCheck.h"
#include "Database.h"
#include "NMAccountModel.h"
#include "NMAmount.h"
#include "NMCategoryModel.h"
#include "NMDatabase.h"
#include "NMDateUtil.h"
#include "NMNummoModel.h"
#include "NMSingleRecordModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cstdio>
#include <sqlite3.h>

using crashcheck::BookRecord;
using crashcheck::RecordState;

namespace {

int fail(const QString &message)
{
    // Used both for bad use and for failures to open the book or log, so these all exit with
    // status 2.
    std::fprintf(stderr, "nummo-crashcheck: %s\n", qPrintable(message));
    return 2;
}

// Writes every record inside a single db->write. A failed addOrUpdate cancels the whole write, so
// either all count records land or none do.
int writeBook(int count)
{
    nm::db::DbError error;
    if (!NMDatabase::configureDefault(&error))
        return fail(QStringLiteral("cannot open the book: ") + error.message);
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    const auto categories = db->query<NMCategoryModel>(QStringLiteral("deleted == false")).all();
    // Records need a category to copy, and the categories come from the book itself.
    if (categories.empty())
        return fail(QStringLiteral("the book has no categories (start the app once first)"));
    // The fixed seed repeats the same picks on every run, although the days still shift with the
    // current time.
    QRandomGenerator random(20261216);
    const QDateTime now = QDateTime::currentDateTime();
    const bool ok = db->write([&] {
        QSet<QString> days;
        for (int i = 0; i < count; ++i) {
            // Each record lands 0 to 29 days back and up to an hour earlier than now.
            const QDateTime when = now.addDays(-qint64(random.bounded(30))).addSecs(-qint64(random.bounded(3600)));
            const NMCategoryModel &category = categories[size_t(random.bounded(int(categories.size())))];
            NMSingleRecordModel r;
            r.dayStr = NMDateUtil::nm_YMDStringWithDate(when);
            r.accountName = QString::fromLatin1(kNMDefaultAccountName);
            r.categoryModel = category;
            r.categoryTitle = category.title;
            r.createdTime = when;
            r.number = NMAmount::plainText(qint64(random.bounded(1, 100000)));
            // The sign follows the category's way, and stateOf later negates the amounts that are
            // not positive.
            r.positive = category.way == NMCategoryModel::kWayEarn;
            if (!db->addOrUpdate(r)) {
                db->cancelWrite();
                return;
            }
            // A day object is added at most once per day in this run, and only when the book holds
            // no live one for that day; the days set skips the query for days already handled.
            if (!days.contains(r.dayStr) && db->query<NMNummoModel>(QStringLiteral("dayStr == %@ AND deleted == false"), r.dayStr).count() == 0) {
                NMNummoModel day;
                day.dayStr = r.dayStr;
                day.accountName = r.accountName;
                day.createdTime = when;
                if (!db->addOrUpdate(day)) {
                    db->cancelWrite();
                    return;
                }
            }
            days.insert(r.dayStr);
        }
    });
    if (!ok)
        return fail(QStringLiteral("cannot write the book: ") + db->lastError().message);
    std::printf("book: %d records\n", count);
    return 0;
}

// Opens a file read-write (a killed writer's log is recovered) without creating it.
sqlite3 *openExisting(const QString &path)
{
    sqlite3 *db = nullptr;
    // This check returns null for a missing path, so a wrong path is reported rather than turned
    // into a new empty file.
    if (!QFile::exists(path))
        return nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed here.
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to 10 s on locks that another connection holds instead of failing at once.
    sqlite3_busy_timeout(db, 10000);
    return db;
}

// Runs sql; each row's columns go to row(). False on an error.
template <class Row> bool eachRow(sqlite3 *db, const char *sql, Row row)
{
    sqlite3_stmt *s = nullptr;
    // On a prepare failure no statement exists, so nothing is finalized.
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        return false;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        row(s);
    sqlite3_finalize(s);
    // Returns true only if stepping ended in SQLITE_DONE; after an error mid-way, the rows already
    // delivered remain with the caller.
    return rc == SQLITE_DONE;
}

QString text(sqlite3_stmt *s, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)));
}

RecordState stateOf(const QString &number, bool positive, bool deleted, const QString &day)
{
    const qint64 cents = NMAmount::centsFromText(number);
    // For example, if centsFromText gives 1250 and positive is false, the state holds -1250.
    return RecordState{!deleted, positive ? cents : -cents, day};
}

int check(const QStringList &args)
{
    const QString bookPath = args.value(0), logPath = args.value(1);
    // args holds book, log, and optionally outbox and cloud folder, and main passes either 2 or 4
    // of them.
    const bool converged = args.size() == 4;
    QFile logFile(logPath);
    if (!logFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the log ") + logPath);
    const crashcheck::Expectation expected = crashcheck::readLog(logFile.readAll());

    sqlite3 *db = openExisting(bookPath);
    if (!db)
        return fail(QStringLiteral("cannot open the book ") + bookPath);
    QStringList integrity;
    const bool read = eachRow(db, "PRAGMA integrity_check", [&](sqlite3_stmt *s) { integrity << text(s, 0); });
    const bool sound = read && integrity == QStringList{QStringLiteral("ok")};
    std::vector<BookRecord> book;
    QStringList liveDays;
    // The day query runs only if the record query succeeded, because of the &&.
    const bool readRecords =
        eachRow(db, "SELECT md5, number, positive, deleted, dayStr FROM NMSingleRecordModel", [&](sqlite3_stmt *s) {
            // Deleted rows are kept too, so compare can match deleted or in-doubt delete states.
            book.push_back({text(s, 0), stateOf(text(s, 1), sqlite3_column_int(s, 2), sqlite3_column_int(s, 3), text(s, 4))});
        }) &&
        eachRow(db, "SELECT dayStr FROM NMNummoModel WHERE deleted = 0", [&](sqlite3_stmt *s) { liveDays << text(s, 0); });
    // Everything compare needs has already been copied into book and liveDays, so the handle can
    // close first.
    sqlite3_close(db);
    crashcheck::Findings findings = crashcheck::compare(expected, book, liveDays);
    if (!sound)
        findings.details << QStringLiteral("integrity_check: ") + integrity.join(QStringLiteral("; "));
    if (!readRecords)
        findings.details << QStringLiteral("the book's records cannot be read");
    if (expected.malformed)
        findings.details << QStringLiteral("%1 lines of the log cannot be read").arg(expected.malformed);
    // A malformed log counts as a fault even when every record matches.
    bool faulty = !sound || !readRecords || findings.lost || findings.totalsOff || expected.malformed;

    QString line = QStringLiteral("commits %1 lost %2 integrity %3 totals-off %4")
                       .arg(expected.commits)
                       .arg(findings.lost)
                       .arg(sound ? QStringLiteral("ok") : QStringLiteral("failed"))
                       .arg(findings.totalsOff);
    if (converged) {
        int waiting = 0;
        if (sqlite3 *outbox = openExisting(args[2])) {
            // The rows of both tables add up to waiting. An outbox file that cannot be opened
            // skips this block, so waiting stays 0.
            for (const char *sql : {"SELECT count(*) FROM pending", "SELECT count(*) FROM whole"})
                if (!eachRow(outbox, sql, [&](sqlite3_stmt *s) { waiting += sqlite3_column_int(s, 0); }))
                    findings.details << QStringLiteral("outbox: cannot read");
            sqlite3_close(outbox);
        }
        QHash<QString, RecordState> cloud;
        // Each *.nummocloud file is read as its own SQLite store, and the folder is not searched
        // recursively.
        const QStringList stores = QDir(args[3]).entryList({QStringLiteral("*.nummocloud")}, QDir::Files);
        if (stores.isEmpty())
            findings.details << QStringLiteral("cloud: no store in ") + args[3];
        for (const QString &name : stores) {
            sqlite3 *store = openExisting(QDir(args[3]).filePath(name));
            // A store that fails to open leaves ok false, and sqlite3_close accepts the null
            // handle.
            const bool ok = store && eachRow(store, "SELECT data FROM records WHERE type = 'NMSingleRecordModel'",
                                             [&](sqlite3_stmt *s) {
                const auto record = nm::CKRecord::decode(QByteArray(
                    static_cast<const char *>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0)));
                // An undecodable record adds a detail and is skipped, and the other rows are still
                // read.
                if (!record) {
                    findings.details << QStringLiteral("cloud: a record cannot be read");
                    return;
                }
                // Keyed by record name, which cloudDifferences matches against book md5s, and a
                // later store overwrites an earlier entry with the same name.
                cloud.insert(record->recordID().recordName(),
                             stateOf(record->objectForKey(QStringLiteral("number")).toString(),
                                     record->objectForKey(QStringLiteral("positive")).toBool(),
                                     record->objectForKey(QStringLiteral("deleted")).toBool(),
                                     record->objectForKey(QStringLiteral("dayStr")).toString()));
            });
            if (!ok)
                findings.details << QStringLiteral("cloud: cannot read ") + name;
            sqlite3_close(store);
        }
        const int differences = crashcheck::cloudDifferences(cloud, book, &findings.details);
        line += QStringLiteral(" outbox %1 cloud-diff %2").arg(waiting).arg(differences);
        // A folder with no store counts as a fault on top of any cloud differences.
        faulty = faulty || waiting || differences || stores.isEmpty();
    }
    // Details go to stderr before the summary line goes to stdout.
    for (const QString &detail : findings.details)
        std::fprintf(stderr, "nummo-crashcheck: %s\n", qPrintable(detail));
    std::printf("%s\n", qPrintable(line));
    return faulty ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Qt derives its standard locations from the application name, so it is set before anything
    // opens the book.
    QCoreApplication::setApplicationName(QStringLiteral("Nummo"));
    const QStringList args = app.arguments().mid(1);
    // Each mode is accepted only with its exact argument count, and anything else falls through to
    // the usage message.
    if (args.size() == 2 && args[0] == QLatin1String("book")) {
        bool ok = false;
        const int count = args[1].toInt(&ok);
        // A count that is not numeric or not positive is bad use, with status 2.
        return ok && count > 0 ? writeBook(count) : fail(QStringLiteral("book wants a count"));
    }
    if ((args.size() == 3 || args.size() == 5) && args[0] == QLatin1String("check"))
        return check(args.mid(1));
    return fail(QStringLiteral("usage: nummo-crashcheck book <count> | check <book> <log> [<outbox> <cloud folder>]"));
}
