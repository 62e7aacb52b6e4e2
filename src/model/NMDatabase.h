#pragma once
// The app's object database: "<documents>/default.sqlite", schema version 4, a migration step
// that changes nothing. configureDefault() is called once at start-up, before any screen or
// model object is made (and by tests after their folders are set).

#include "Configuration.h"
#include "DbError.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class NMDatabase {
public:
    static constexpr int kSchemaVersion = 4;

    // The stored classes of the data model.
    static std::vector<const nm::db::ClassSchema *> classes();
    // The app's configuration for a database file at path.
    static nm::db::Configuration configurationAt(const QString &path);
    // The app's configuration in the documents folder.
    static nm::db::Configuration defaultConfiguration();
    // Makes defaultConfiguration() the default and opens it on the calling thread (creating or
    // upgrading the file). False, with the reason in error, when it cannot be opened, e.g. a
    // file written by a newer version, which is left untouched.
    // The file is checked (PRAGMA quick_check) before anything is written; a damaged file is
    // refused with DbError::Damaged and stays byte for byte as it was.
    // With Check::AfterOpen a book that needs no change at open is checked on another thread
    // while the app starts: writes wait for the check, a damaged book is never written, and
    // kCheckedNotification tells the finding (see defaultCheck).
    enum class Check { AtOpen, AfterOpen };
    static bool configureDefault(nm::db::DbError *error = nullptr, Check check = Check::AtOpen);
    // Posted (on the checking thread) when the check after the open has ended.
    static constexpr const char *kCheckedNotification = "NMDatabaseCheckedNotification";
    // The default book's check: its finding (None when sound or when it ran at open);
    // pending says whether it still runs.
    static nm::db::DbError defaultCheck(bool *pending);
    // Calls then on the GUI thread once the default book's check after the open has ended (at
    // once when none runs): Sound or Damaged, or TimedOut when it still runs after boundMs, or
    // Stopped when the quit comes first (stopCheckWaits). Nothing is called once owner is gone.
    // A window that must write meanwhile waits here instead of in the write.
    enum class CheckWait { Sound, Damaged, TimedOut, Stopped };
    static void whenChecked(QObject *owner, int boundMs, std::function<void(CheckWait)> then);
    // The quit: answers every wait of whenChecked with Stopped at once, before the check is
    // stopped, so that what waited to be written can be kept.
    static void stopCheckWaits();

    // Why a book could not be opened, as the start-up alert tells it. NotWritable: the system
    // does not let the user write the book's file or its folder (the error names which, and
    // why); nothing is wrong with the book, so no new book is offered.
    enum class OpenProblem { None, CannotOpen, Damaged, TooNew, NotWritable };
    static OpenProblem problemOf(const nm::db::DbError &error);
    // Moves the default book (with its -wal and -shm files) aside to a dated name in the same
    // folder ("default-20261214-093005.sqlite") and opens a new empty book in its place. The new
    // book is a new device for sync: the old book's outbox and uploads in flight go aside with
    // it under the same dated name ("NMSyncOutbox-20261214-093005.sqlite"), and sync's tokens,
    // marks and flags are forgotten (NMSyncState). The new name, or empty when something could
    // not be moved or forgotten (then nothing changed; error says why).
    static QString startNewBookKeepingOld(const QDateTime &now, nm::db::DbError *error = nullptr);

    // A read or write that failed later on: posted as kErrorNotification (object: the message)
    // so that the app can tell the user. Any thread.
    static constexpr const char *kErrorNotification = "NMDatabaseErrorNotification";
    static void reportError(const nm::db::DbError &error);
    // The text of a toast saying that a save failed (localised key), followed, when the system
    // refuses writes to the book (now, or when a write or an open last tried), by which file or
    // folder it refuses and why. refusedFile: a file of the save other than the book (a photo);
    // a refusal to write it is said first.
    static QString saveFailedText(const QString &key, const QString &refusedFile = QString());
};
