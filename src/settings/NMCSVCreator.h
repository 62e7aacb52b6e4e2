#pragma once
// The CSV export of the book: UTF-8, "," between fields, "\n" after every line; the localised
// title row once before the first record; days newest first, a day's records by creation time
// newest first, an empty line after each day. Fields with a comma, quote, CR or LF are quoted
// with inner quotes doubled; text fields that a spreadsheet would read as a formula get a
// leading apostrophe. The file "Nummo_yyyyMMdd.csv" is written whole into the caches folder,
// on the creator's own queue and database connection. One export runs at a time.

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
    // The whole file of the live book on db.
    static QByteArray csvOfBook(nm::db::Database &db);
    // Writes bytes into folder/name at once (created folder, atomic replace); false on any error,
    // an earlier file then stays as it was.
    static bool writeFile(const QString &folder, const QString &name, const QByteArray &bytes);

    // Starts an export into the caches folder; done runs on the main thread with the file's path
    // and name (an empty path when it failed). False, and nothing done, while one is running.
    static bool exportBook(std::function<void(const QString &path, const QString &name)> done);
    static bool isExporting();
    // The folder exports go to (tests may point it elsewhere; empty restores the caches folder).
    static void setFolderForTesting(const QString &folder);
    static QString folder();
};
