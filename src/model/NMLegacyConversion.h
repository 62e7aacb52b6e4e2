#pragma once
// Converts the old store (NMLegacyStore) into the object database: each old day becomes a day
// object, each old record a record with its identity, amount, time, remark, expression,
// direction, category title and photo, in one write transaction per day. Nothing stored is
// overwritten or revived: a record whose identity the book holds already (live or deleted) and
// a day the book holds already stay as they are, so a repeated or interrupted run converts the
// rest and ends as one uninterrupted run would. Every identity converted (or found in the book)
// is remembered for good (NMUpgradedRecord), so one converted before and purged since is never
// converted again; nor is one another device converted (the cloud's list, given as an option).
// The old rows are deleted only after every day committed, and only the rows converted, each
// with its photo file.

#include "NMAccountRecord.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace nm::db {
class Database;
}

struct NMLegacyConversionResult {
    bool succeeded = false;
    QString error;             // why it stopped; empty on success
    int daysConverted = 0;     // days whose transaction committed
    int recordsConverted = 0;  // records written into the book
    int recordsKept = 0;       // rows whose identity the book held already, left as they are
    int recordsGone = 0;       // rows converted before (here or elsewhere) whose record the book lacks
    int unreadableAmounts = 0; // amounts that were not plain decimals, written as 0.00
    int unreadablePhotos = 0;  // photo files that were not pictures, left out
    int rowsLeft = 0;          // rows without any day to put them on; they stay in the old store
    // The old rows converted or kept, for deleteConvertedRows().
    std::vector<quint64> recordIds;
    std::vector<quint64> dayIds;
    // Names of those rows' photo files ("<md5>_image.jpg") that the book no longer needs: copied
    // into it, or of a record it holds or lost; a file that is no picture is not among them.
    QStringList photoFiles;
};

class NMLegacyConversion {
public:
    struct Options {
        // Colour text ("#RRGGBB") of a category title; categories get none without it.
        std::function<QString(const QString &title)> colorForTitle;
        // After each committed day, on the converting thread: days done and days in all.
        std::function<void(int done, int total)> dayCommitted;
        // Identities another device converted: never converted here (a row of one the book
        // lacks counts as gone, since its record arrives through sync or was deleted there).
        QSet<QString> convertedElsewhere;
    };

    // Runs the conversion on the background worker (inline when called there) while the caller
    // waits. Call on the GUI thread only in tests.
    static NMLegacyConversionResult convert(const Options &options = {});
    // The same handed over from a queue of its own, so the GUI thread stays live; completion
    // runs on the main thread.
    static void convertAsync(Options options, std::function<void(const NMLegacyConversionResult &)> completion);
    // After a conversion that succeeded: deletes its old rows, writing deletion rows for the
    // synchronised ones, then their photo files that no row left in the old store names. False
    // (nothing deleted) when the conversion failed or the write did.
    static bool deleteConvertedRows(const NMLegacyConversionResult &result);
    // Every identity remembered as converted into this book (here, or elsewhere and received);
    // on the background worker while the caller waits. False when the book cannot be read.
    static bool convertedIdentities(QSet<QString> *identities);

    // The record's identity in the book: its md5 when that is a safe identity, else a stable
    // one made from the table name, the day id and the row id.
    static QString bookIdentity(const NMAccountRecord &row);

    // Whether the old store holds a record row of this book identity. The identities are read
    // once per change of the old store; any thread.
    static bool oldStoreHolds(const QString &identity);
    // Within a write of db (a record or deletion received through sync): remembers identity as
    // converted when the old store holds it, since another device converted it. False when the
    // write failed.
    static bool rememberIfOld(nm::db::Database &db, const QString &identity);

    // Offer flags in the standard user defaults.
    static constexpr const char *kIsAlreadyUpToDateKey = "nq_kIsAlreadyUpToDateKey";
    static constexpr const char *kIsAlreadyCancelUpdateKey = "nq_kIsAlreadyCancelUpdateICloud";
    static bool isAlreadyUpToDate();
    static bool isAlreadyCancelled();
    static void completionUpdate(); // done: sets "nq_kIsAlreadyUpToDateKey"
    static void cancelUpdate();     // declined: sets "nq_kIsAlreadyCancelUpdateICloud"
    // Whether the old store holds a day row (a missing file holds none and stays missing).
    static bool isLocalHasOldDate();
};
