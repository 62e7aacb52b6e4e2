/*
 * Writes an SQLite file in an older three-table layout (days, records, deleted record names) plus
 * JPEG photo files, so that import tests can compare what is read back against a list of Expected
 * values. OldStoreWriter opens or creates the file and the tables, then keeps one ok_ flag that
 * any failed statement clears for good. writeStandardFixture writes all rows between begin and
 * commit and returns an empty list if any step failed. oldFormatRecord builds a single CKRecord of
 * the same older record type for tests that go through the sync path.
 */
#include "LegacyFixture.h"

#include "SaveFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <sqlite3.h>

namespace legacyfixture {

namespace {

// Uppercase hex MD5 of the seed: 32 characters, the same for the same seed, so fixture names
// repeat from run to run.
QString hexName(const QString &seed)
{
    return QString::fromLatin1(QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

// A null QString binds SQL NULL, while an empty but non-null one binds empty text.
void bindText(sqlite3_stmt *s, int i, const QString &text)
{
    if (text.isNull()) {
        sqlite3_bind_null(s, i);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is destroyed when this returns.
    sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Stored as seconds since the epoch with milliseconds as the fraction, e.g. 1500 ms becomes 1.5;
// an invalid date is stored as NULL.
void bindDate(sqlite3_stmt *s, int i, const QDateTime &date)
{
    if (date.isValid())
        sqlite3_bind_double(s, i, double(date.toMSecsSinceEpoch()) / 1000.0);
    else
        sqlite3_bind_null(s, i);
}

// Local time with seconds at zero.
QDateTime at(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

} // namespace

OldStoreWriter::OldStoreWriter(const QString &path)
{
    // ok_ starts from the open result and the chain below stops at the first exec that fails.
    ok_ = sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
          == SQLITE_OK;
    // IF NOT EXISTS lets the writer open a file that already has these tables without failing.
    ok_ = ok_
          && exec("CREATE TABLE IF NOT EXISTS bg_nummobookModel (dayAccountId INTEGER PRIMARY KEY AUTOINCREMENT, "
                  "day TEXT, date REAL, incomeNumber REAL, outNumber REAL)")
          && exec("CREATE TABLE IF NOT EXISTS bg_nummobookCellModel (recordId INTEGER PRIMARY KEY AUTOINCREMENT, "
                  "createdTime REAL, md5 TEXT, number TEXT, remark TEXT, titleTag TEXT, customTitleTag TEXT, "
                  "tagIconName TEXT, expression TEXT, isTagCustom INTEGER, positive INTEGER, syncStatus TEXT, "
                  "location TEXT, dayAccountId INTEGER)")
          && exec("CREATE TABLE IF NOT EXISTS bg_nummobookDeletedCellModel (recordName TEXT PRIMARY KEY)");
}

OldStoreWriter::~OldStoreWriter()
{
    sqlite3_close_v2(db_);
}

bool OldStoreWriter::exec(const char *sql)
{
    // A failure clears ok_ and no later success sets it again, so ok() reports whether every
    // statement went through.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    ok_ = false;
    return false;
}

bool OldStoreWriter::begin()
{
    return exec("BEGIN");
}

bool OldStoreWriter::commit()
{
    return exec("COMMIT");
}

// New days start with zero income and outgo; the return is the new row id, or 0 when the insert
// failed, which no AUTOINCREMENT row can have.
qint64 OldStoreWriter::addDay(const QString &day, const QDateTime &date)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO bg_nummobookModel (day, date, incomeNumber, outNumber) VALUES (?, ?, 0, 0)",
                       -1, &s, nullptr);
    bindText(s, 1, day);
    bindDate(s, 2, date);
    const bool done = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_finalize(s);
    ok_ = ok_ && done;
    return done ? sqlite3_last_insert_rowid(db_) : 0;
}

// isTagCustom is written as 0 and location as empty text for every row; the other eleven values
// are bound in column order, and positive goes in as 1 or 0.
qint64 OldStoreWriter::addRecord(const OldRecord &r)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db_,
                       "INSERT INTO bg_nummobookCellModel (createdTime, md5, number, remark, titleTag, customTitleTag, "
                       "tagIconName, expression, isTagCustom, positive, syncStatus, location, dayAccountId) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, '', ?)",
                       -1, &s, nullptr);
    bindDate(s, 1, r.createdTime);
    bindText(s, 2, r.md5);
    bindText(s, 3, r.number);
    bindText(s, 4, r.remark);
    bindText(s, 5, r.titleTag);
    bindText(s, 6, r.customTitleTag);
    bindText(s, 7, r.tagIconName);
    bindText(s, 8, r.expression);
    sqlite3_bind_int(s, 9, r.positive ? 1 : 0);
    bindText(s, 10, r.syncStatus);
    sqlite3_bind_int64(s, 11, r.dayId);
    const bool done = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_finalize(s);
    ok_ = ok_ && done;
    return done ? sqlite3_last_insert_rowid(db_) : 0;
}

// recordName is the primary key, so writing a name twice fails and clears ok_.
bool OldStoreWriter::addDeletedName(const QString &recordName)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO bg_nummobookDeletedCellModel (recordName) VALUES (?)", -1, &s, nullptr);
    bindText(s, 1, recordName);
    const bool done = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_finalize(s);
    ok_ = ok_ && done;
    return done;
}

// A 24×16 image whose colour and black square depend on the seed: seed 1 gives hue 37 and a 7-wide
// square, seed 10 gives hue 370 % 360 = 10 and a 6-wide square, so different seeds give different
// bytes.
QByteArray jpegBytes(int seed)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 200, 220));
    QPainter(&image).fillRect(2, 2, 6 + seed % 10, 6, Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// The photo goes next to the database as <md5>_image.jpg.
bool writeOldPhoto(const QString &folder, const QString &md5, const QByteArray &bytes)
{
    return nm::replaceFileContents(folder + QLatin1Char('/') + md5 + QStringLiteral("_image.jpg"), bytes);
}

QStringList standardDeletedNames()
{
    // The names writeStandardFixture puts in the deleted-names table, for tests to check against.
    return {QStringLiteral("OLDNAME1"), QStringLiteral("OLDNAME2")};
}

std::vector<Expected> writeStandardFixture(const QString &folder)
{
    // The database file is always NummoDB.db inside the folder.
    OldStoreWriter w(folder + QStringLiteral("/NummoDB.db"));
    std::vector<Expected> out;
    w.begin();
    // Copies the record's fields into its Expected entry after the insert. positive is true if
    // either side sets it, the title falls back to the raw tag when none was given, and
    // synchronized holds only for the exact status "synchronized". A photo is written and expected
    // only when bytes are given.
    auto add = [&](const OldRecord &r, Expected e, const QByteArray &photo = {}) {
        e.rowId = w.addRecord(r);
        e.dayId = r.dayId;
        e.md5 = r.md5;
        e.createdTime = r.createdTime;
        e.positive = e.positive || r.positive;
        e.remark = r.remark;
        e.expression = r.expression;
        e.categoryKey = r.titleTag;
        if (e.categoryTitle.isEmpty())
            e.categoryTitle = r.titleTag;
        e.synchronized = r.syncStatus == QLatin1String("synchronized");
        if (!photo.isEmpty()) {
            writeOldPhoto(folder, r.md5, photo);
            e.photo = photo;
        }
        out.push_back(e);
    };
    // Derives the remaining fields from the amount and tag: remark "remark of <number>",
    // expression "<number>+0", and the icon name is the tag without its first 7 characters, so
    // "nm_tag_food" gives "food".
    auto rec = [](qint64 day, const QDateTime &t, const QString &md5, const QString &number, const QString &tag,
                  const QString &custom, bool positive, const char *sync) {
        OldRecord r;
        r.dayId = day;
        r.createdTime = t;
        r.md5 = md5;
        r.number = number;
        r.remark = QStringLiteral("remark of ") + number;
        r.titleTag = tag;
        r.customTitleTag = custom;
        r.tagIconName = tag.mid(7);
        r.expression = number + QStringLiteral("+0");
        r.positive = positive;
        r.syncStatus = QString::fromLatin1(sync);
        return r;
    };
    // Only the day string, expected amount, title and the unreadable flag differ per record;
    // everything else comes from the record in add.
    auto exp = [](const QString &day, const QString &number, const QString &title = {}, bool unreadable = false) {
        Expected e;
        e.dayStr = day;
        e.number = number;
        e.categoryTitle = title;
        e.amountUnreadable = unreadable;
        return e;
    };
    const QString food = QStringLiteral("nm_tag_food");
    const QString day1 = QStringLiteral("20240305");
    const qint64 d1 = w.addDay(day1, at(2024, 3, 5, 8, 0));
    add(rec(d1, at(2024, 3, 5, 9, 15), hexName("r1"), QStringLiteral("12.50"), food, {}, false, "synchronized"),
        exp(day1, QStringLiteral("12.50")), jpegBytes(1));
    // An amount with a thousands separator is expected to come back as 0.00 and be marked
    // unreadable, with the custom title kept.
    add(rec(d1, at(2024, 3, 5, 10, 0), hexName("r2"), QStringLiteral("3,000.00"), QStringLiteral("nm_tag_shopping"),
            QStringLiteral("Shoes"), false, "notSynchronized"),
        exp(day1, QStringLiteral("0.00"), QStringLiteral("Shoes"), true));
    // A null md5, so this row and the next store NULL in that column.
    add(rec(d1, at(2024, 3, 5, 11, 0), {}, QStringLiteral("8"), QStringLiteral("nm_tag_transport"), {}, false,
            "synchronized"),
        exp(day1, QStringLiteral("8.00")));
    add(rec(d1, at(2024, 3, 5, 12, 0), {}, QStringLiteral("9.99"), QStringLiteral("nm_tag_transport"), {}, false,
            "notSynchronized"),
        exp(day1, QStringLiteral("9.99")));

    const QString day2 = QStringLiteral("20240306");
    const qint64 d2 = w.addDay(day2, at(2024, 3, 6, 7, 30));
    add(rec(d2, at(2024, 3, 6, 8, 0), hexName("r5"), QStringLiteral("4.00"), food, QStringLiteral("Green Tea"), false,
            "synchronized"),
        exp(day2, QStringLiteral("4.00"), QStringLiteral("Green Tea")));
    add(rec(d2, at(2024, 3, 6, 9, 0), hexName("r6"), QStringLiteral("3.00"), food, QStringLiteral("Tea"), false,
            "synchronized"),
        exp(day2, QStringLiteral("3.00"), QStringLiteral("Tea")));
    // The custom title has spaces around it but is expected without them.
    add(rec(d2, at(2024, 3, 6, 10, 0), hexName("r7"), QStringLiteral("5.00"), food, QStringLiteral(" Tea "), false,
            "notSynchronized"),
        exp(day2, QStringLiteral("5.00"), QStringLiteral("Tea")));
    // A negative amount on a non-positive row is expected back as positive 7.50.
    Expected signedIncome = exp(day2, QStringLiteral("7.50"));
    signedIncome.positive = true;
    add(rec(d2, at(2024, 3, 6, 11, 0), hexName("r8"), QStringLiteral("-7.5"), QStringLiteral("nm_tag_gifts"), {}, false,
            "synchronized"),
        signedIncome);
    // Spaces around the amount and a third decimal: expected as 12.35.
    add(rec(d2, at(2024, 3, 6, 12, 0), hexName("r9"), QStringLiteral(" 12.345 "), food, {}, false, "synchronized"),
        exp(day2, QStringLiteral("12.35")));

    // Its id is not kept, since no record points at this day.
    w.addDay(QStringLiteral("20240310"), at(2024, 3, 10, 9, 0)); // a day without records

    const QString day4 = QStringLiteral("20240401");
    const qint64 d4 = w.addDay(day4, at(2024, 4, 1, 6, 0));
    // The only row written with positive set; its plain amount is expected with two decimals added
    // and no grouping, and it carries the second photo.
    add(rec(d4, at(2024, 4, 1, 9, 0), hexName("r10"), QStringLiteral("2500"), QStringLiteral("nm_tag_transfer"), {},
            true, "notSynchronized"),
        exp(day4, QStringLiteral("2500.00")), jpegBytes(10));
    OldRecord bare = rec(d4, at(2024, 4, 1, 23, 59), hexName("r11"), QStringLiteral("abc"), food, {}, false,
                         "synchronized");
    // Null remark and expression, so both columns store NULL for this row.
    bare.remark = QString();
    bare.expression = QString();
    add(bare, exp(day4, QStringLiteral("0.00"), {}, true));

    // A row whose day row is gone: it goes to the day of its own moment.
    add(rec(999, at(2024, 4, 2, 10, 0), hexName("r12"), QStringLiteral("1.10"), food, {}, false, "synchronized"),
        exp(QStringLiteral("20240402"), QStringLiteral("1.10")));

    // The deleted names go in the same transaction as the records.
    for (const QString &name : standardDeletedNames())
        w.addDeletedName(name);
    w.commit();
    // Any failed statement, commit included, empties the list, so a caller sees failure as no
    // expected rows.
    if (!w.ok())
        out.clear();
    return out;
}

// One record of the older cell type in the default zone, with a fixed created time, remark,
// expression and positive set to false; only its name, tag, amount, version and image vary.
nm::CKRecord oldFormatRecord(const QString &name, const QString &version, const QString &titleTag,
                             const QString &number, const QString &imagePath)
{
    nm::CKRecord r(QStringLiteral("bg_nummobookCellModel"), nm::CKRecordID(name, nm::CKRecordZoneID::defaultZone()));
    r.setObject(QStringLiteral("createdTime"), at(2020, 3, 5, 23, 59));
    r.setObject(QStringLiteral("number"), number);
    r.setObject(QStringLiteral("remark"), QStringLiteral("note"));
    r.setObject(QStringLiteral("titleTag"), titleTag);
    r.setObject(QStringLiteral("expression"), QStringLiteral("10+2.5"));
    r.setObject(QStringLiteral("positive"), false);
    // tableVersion and the image asset are left off entirely when their arguments are empty,
    // rather than set to empty values.
    if (!version.isEmpty())
        r.setObject(QStringLiteral("tableVersion"), version);
    if (!imagePath.isEmpty())
        r.setObject(QStringLiteral("image"), nm::CKAsset(imagePath));
    return r;
}

} // namespace legacyfixture
