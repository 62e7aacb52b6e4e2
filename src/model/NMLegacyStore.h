#pragma once
// The old store: the SQLite file "NummoDB.db" in the documents folder with the tables
// "bg_nummobookModel" (NMDayAccount), "bg_nummobookCellModel" (NMAccountRecord) and
// "bg_nummobookDeletedCellModel" (NMAccountDeletedRecord). One connection, used only on the
// store's serial queue, where every statement runs in the order it was handed over; it follows
// the documents folder when that changes. A missing file is an empty store: reads and deletions
// never create it, saving a row does (with the three tables).
//
// Clauses are fixed SQL text of the caller beginning with "WHERE" ("WHERE day = ?"), their
// values always bound; an empty clause selects every row. Column names of updates are checked
// against the table's columns.

#include "NMAccountDeletedRecord.h"
#include "NMAccountRecord.h"
#include "NMDayAccount.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <vector>

class NMLegacyStore {
public:
    static constexpr const char *kFileName = "NummoDB.db";
    static constexpr const char *kQueueLabel = "com.nummo.legacy.store";
    static constexpr const char *kDayTable = "bg_nummobookModel";
    static constexpr const char *kRecordTable = "bg_nummobookCellModel";
    static constexpr const char *kDeletedTable = "bg_nummobookDeletedCellModel";

    static QString filePath();
    static bool fileExists();

    // Queries, waiting for their statement; ok (when given) is false when the statement failed
    // (a missing file is not a failure).
    static std::vector<NMDayAccount> days(const QString &clause = {}, const QVariantList &arguments = {},
                                          bool *ok = nullptr);
    static std::vector<NMAccountRecord> records(const QString &clause = {}, const QVariantList &arguments = {},
                                                bool *ok = nullptr);
    static std::vector<NMAccountDeletedRecord> deletedRecords(const QString &clause = {},
                                                              const QVariantList &arguments = {}, bool *ok = nullptr);
    // The same on the store's queue, handing the rows to completion on the main thread.
    static void daysAsync(const QString &clause, const QVariantList &arguments,
                          std::function<void(std::vector<NMDayAccount>)> completion);
    static void recordsAsync(const QString &clause, const QVariantList &arguments,
                             std::function<void(std::vector<NMAccountRecord>)> completion);
    // Whether at least one day row is stored (never creates the file).
    static bool hasDayRow();

    // REPLACE INTO over the row's columns. A row without id is written at once and gets its new
    // id (false when that failed); a row with its id is queued without waiting (true).
    static bool save(NMDayAccount &day);
    static bool save(NMAccountRecord &record);
    static void save(const NMAccountDeletedRecord &row);
    // Deletion by primary key, waiting; true also when there was no such row.
    static bool remove(const NMDayAccount &day);
    static bool remove(const NMAccountRecord &record);
    static bool remove(const NMAccountDeletedRecord &row);
    // Updates named columns of one row, waiting. False for an unknown column or a failed write.
    static bool updateDay(quint64 dayAccountId, const QVariantMap &set);
    static bool updateRecord(quint64 recordId, const QVariantMap &set);
    // Deletes the rows of a table ("bg_…") matching a clause, queued without waiting.
    static void removeWhere(const QString &table, const QString &clause, const QVariantList &arguments);
    // The same, waiting; false for an unknown table or a failed statement (a missing file is
    // not a failure).
    static bool removeRows(const QString &table, const QString &clause, const QVariantList &arguments);

    // Deletes the synchronised record rows whose md5 is among md5s (through a temporary table of
    // the names), then the day rows left without records, in one transaction.
    static bool deleteSynchronizedRecordsIn(const QStringList &md5s);
    // After a conversion: in one transaction, writes a deletion row for each of the given record
    // rows that is synchronised, deletes those record rows, then deletes those of the given day
    // rows that hold no record any more.
    static bool deleteConvertedRows(const std::vector<quint64> &recordIds, const std::vector<quint64> &dayIds);

    // Moves with every change handed over to the store and with close(): what a reader cached
    // of the store's rows is current while the number stays the same.
    static quint64 generation();

    // Waits until every statement handed over so far has run.
    static void flush();
    // Closes the connection (it reopens on the next call).
    static void close();
};
