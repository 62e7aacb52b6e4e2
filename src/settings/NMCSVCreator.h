#pragma once
// The CSV export of the book: UTF-8, "," between fields, "\n" after every line; the localised
// title row once before the first record; days newest first, a day's records by creation time
// newest first, an empty line after each day. Fields with a comma, quote, CR or LF are quoted
// with inner quotes doubled; text fields that a spreadsheet would read as a formula get a
// leading apostrophe. The file "Nummo_yyyyMMdd.csv" is written into the caches folder as the
// book is read, on the creator's own queue and database connection, and takes the place of an
// earlier file only once it is whole. One export runs at a time.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace nm::db {
class Database;
}

class NMSingleRecordModel;

class NMCSVCreator {
public:
    static QString defaultFileName(const QDate &today = QDate::currentDate());
    // One field: quoted when needed; a text field is guarded against formulas.
    static QString field(const QString &value, bool text);
    // The line of a record (without the line end).
    static QString valueLine(const NMSingleRecordModel &record);
    static QString titleLine();
    // progress(records written, live records) every kProgressStep records and at the end.
    using Progress = std::function<void(qint64 written, qint64 total)>;
    static constexpr int kProgressStep = 2000;
    // Parts handed to a sink: about this many bytes.
    static constexpr int kPartSize = 256 * 1024;
    // The file of the live book on db, handed to sink in parts as it is read; false when the
    // book could not be read or sink said no (then it stops there).
    static bool writeCsvOfBook(nm::db::Database &db, const std::function<bool(const QByteArray &part)> &sink,
                               const Progress &progress = {});
    // The whole file of the live book on db.
    static QByteArray csvOfBook(nm::db::Database &db);
    // Writes the file of the live book on db into folder/name (created folder, atomic replace);
    // false on any error, an earlier file then stays as it was and no part of the new one is
    // left.
    static bool writeBookFile(nm::db::Database &db, const QString &folder, const QString &name,
                              const Progress &progress = {});
    // Writes bytes into folder/name at once (created folder, atomic replace); false on any error,
    // an earlier file then stays as it was.
    static bool writeFile(const QString &folder, const QString &name, const QByteArray &bytes);

    // Starts an export into the caches folder; done runs on the main thread with the file's path
    // and name (an empty path when it failed), and before it progress with each new whole
    // percentage of the records written. False, and nothing done, while one is running.
    static bool exportBook(std::function<void(const QString &path, const QString &name)> done,
                           std::function<void(int percent)> progress = {});
    static bool isExporting();
    // The folder exports go to (tests may point it elsewhere; empty restores the caches folder).
    static void setFolderForTesting(const QString &folder);
    static QString folder();
};
