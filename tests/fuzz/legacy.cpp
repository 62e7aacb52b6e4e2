// The old store's rows through the conversion: whatever the rows hold (any SQLite type in any
// column, any day link, a photo file of any bytes), the conversion either stops with a reason
// or places every row once: converted, kept or left. The book then holds only plain amounts,
// real day keys and safe identities, and deleting the converted rows leaves only those left,
// with their photo files.

#include "Database.h"
#include "FuzzBook.h"
#include "FuzzSupport.h"
#include "NMBackgroundWorker.h"
#include "NMAmount.h"
#include "NMDateUtil.h"
#include "NMCreamAsset.h"
#include "NMLegacyConversion.h"
#include "NMLegacyStore.h"
#include "NMNummoModel.h"
#include "NMSingleRecordModel.h"

#include <QCoreApplication>
#include <QFile>
#include <sqlite3.h>

namespace {

const char *const kTables[] = {
    "CREATE TABLE bg_nummobookModel (dayAccountId INTEGER PRIMARY KEY AUTOINCREMENT, day TEXT, date REAL, "
    "incomeNumber REAL, outNumber REAL)",
    "CREATE TABLE bg_nummobookCellModel (recordId INTEGER PRIMARY KEY AUTOINCREMENT, createdTime REAL, md5 TEXT, "
    "number TEXT, remark TEXT, titleTag TEXT, customTitleTag TEXT, tagIconName TEXT, expression TEXT, isTagCustom "
    "INTEGER, positive INTEGER, syncStatus TEXT, location TEXT, dayAccountId INTEGER)",
    "CREATE TABLE bg_nummobookDeletedCellModel (recordName TEXT PRIMARY KEY)",
};

// Binds one value of any SQLite type, chosen by the input.
void bindValue(sqlite3_stmt *s, int column, nmfuzz::Reader &in)
{
    switch (in.byte() % 6) {
    case 0: sqlite3_bind_null(s, column); break;
    case 1: sqlite3_bind_int64(s, column, qint8(in.byte())); break;
    case 2: sqlite3_bind_int64(s, column, in.i64()); break;
    case 3: sqlite3_bind_double(s, column, in.f64()); break;
    case 4: {
        const QByteArray text = in.until('\0');
        sqlite3_bind_text(s, column, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray blob = in.until('\0');
        sqlite3_bind_blob(s, column, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

// Writes the old store with the input's rows; the number of record rows.
int writeOldStore(nmfuzz::Reader &in)
{
    NMLegacyStore::close();
    const QString path = NMLegacyStore::filePath();
    QFile::remove(path);
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        nmfuzz::fail("the old store can be written", __FILE__, __LINE__);
    for (const char *sql : kTables)
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            nmfuzz::fail("the old tables can be made", __FILE__, __LINE__);
    auto insert = [&](const char *sql, int columns, int rows) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            nmfuzz::fail("an insert compiles", __FILE__, __LINE__);
        int written = 0;
        for (int r = 0; r < rows; ++r) {
            sqlite3_reset(s);
            for (int c = 1; c <= columns; ++c)
                bindValue(s, c, in);
            // A repeated id is ignored, a bad key refused: neither is a row.
            written += sqlite3_step(s) == SQLITE_DONE && sqlite3_changes(db) == 1 ? 1 : 0;
        }
        sqlite3_finalize(s);
        return written;
    };
    insert("INSERT OR IGNORE INTO bg_nummobookModel (dayAccountId, day, date, incomeNumber, outNumber) "
           "VALUES (?, ?, ?, ?, ?)",
           5, in.byte() % 4);
    const int records = insert(
        "INSERT OR IGNORE INTO bg_nummobookCellModel (recordId, createdTime, md5, number, remark, titleTag, "
        "customTitleTag, tagIconName, expression, isTagCustom, positive, syncStatus, location, dayAccountId) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        14, in.byte() % 6);
    sqlite3_close(db);
    return records;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    nmfuzz::setUpFolders();
    nmfuzz::ensureApplication();
    nmfuzz::openBook();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // No window here: the target makes the app's waiting calls itself, on its main thread.
    static const NMBackgroundWorker::MainThreadWait drivesTheWorker;
    nmfuzz::Reader in(data, size);
    const int rows = writeOldStore(in);
    // The rest: a photo of every row whose identity names one.
    const QByteArray photo = in.rest();
    QStringList photos;
    for (const NMAccountRecord &row : NMLegacyStore::records()) {
        const QString path = row.imagePath();
        if (path.isEmpty() || photo.isEmpty())
            continue;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(photo) != photo.size() || !file.flush())
            nmfuzz::fail("a photo can be written", __FILE__, __LINE__);
        photos << path;
    }

    const NMLegacyConversionResult result = NMLegacyConversion::convert();
    nm::db::Database *book = nm::db::Database::defaultDatabase();
    NM_FUZZ_CHECK(book);
    const auto records = book->objects<NMSingleRecordModel>().all();
    std::fprintf(stderr, "conversion: %s, %d rows, %d converted, %d kept, %d left%s%s\n",
                 result.succeeded ? "done" : "stopped", rows, result.recordsConverted, result.recordsKept,
                 result.rowsLeft, result.error.isEmpty() ? "" : ": ", qPrintable(result.error));
    if (result.succeeded) {
        NM_FUZZ_CHECK(result.error.isEmpty());
        NM_FUZZ_CHECK(result.recordsConverted + result.recordsKept + result.recordsGone + result.rowsLeft == rows);
        NM_FUZZ_CHECK(qsizetype(records.size()) == result.recordsConverted);
        NM_FUZZ_CHECK(result.unreadableAmounts <= result.recordsConverted);
        NM_FUZZ_CHECK(result.unreadablePhotos <= result.recordsConverted);
    } else {
        NM_FUZZ_CHECK(!result.error.isEmpty());
    }
    for (const NMSingleRecordModel &record : records) {
        bool ok = false;
        const qint64 cents = NMAmount::centsFromText(record.number, &ok);
        NM_FUZZ_CHECK(ok && cents >= 0 && NMAmount::plainText(cents) == record.number);
        NM_FUZZ_CHECK(NMDateUtil::nm_isDayKey(record.dayStr));
        NM_FUZZ_CHECK(NMCreamAsset::isSafeRecordName(record.md5));
    }
    for (const NMNummoModel &day : book->objects<NMNummoModel>().all())
        NM_FUZZ_CHECK(NMDateUtil::nm_isDayKey(day.dayStr));

    if (result.succeeded) {
        NM_FUZZ_CHECK(NMLegacyConversion::deleteConvertedRows(result));
        NMLegacyStore::flush();
        const std::vector<NMAccountRecord> left = NMLegacyStore::records();
        NM_FUZZ_CHECK(qsizetype(left.size()) == result.rowsLeft);
        // A photo file goes only with the last row that names it.
        for (const NMAccountRecord &row : left)
            NM_FUZZ_CHECK(!photos.contains(row.imagePath()) || QFile::exists(row.imagePath()));
    }
    for (const QString &path : photos)
        QFile::remove(path);
    QCoreApplication::processEvents();
    nmfuzz::emptyBook();
    return 0;
}
