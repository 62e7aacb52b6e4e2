#pragma once
// What sync keeps on this device beside the book: its tokens, marks and flags in the standard
// user defaults, the outbox of changes not yet sent and the cloud layer's uploads in flight.
// They describe the book they were kept for: a new book starts without them, as a new device.

#include <QString>
#include <QStringList>

namespace nm {
class CKContainer;
}

class NMSyncState {
public:
    // Every settings key the sync engine keeps: the database's and each synced class's change
    // token, the zones' mark, the subscription's mark, the pending-push and first-sync flags, the
    // date of the last sync and the cloud user the tokens belong to.
    static QStringList keys();
    // "<documents>/NMSyncOutbox.sqlite" (with its -wal and -shm files).
    static QString outboxPath();
    // The folder of the app's container where uploads in flight are kept.
    static QString operationsFolder();

    // Set when an erase of the synced data (here or on another device) switched sync off on
    // this device; a start with sync set up again clears it.
    static void setOffAfterErase(bool off);
    static bool isOffAfterErase();
    // The app's settings file as the user finds it ("~/…" inside the home folder).
    static QString settingsFileShown();
    // A text of the string table whose "%@" names the settings file.
    static QString textNamingSettingsFile(const QString &key);
    // Why sync does not run on this device and how to turn it on: after an erase, or never set up.
    static QString notRunningText();
    // Why sync is stopped by container's store, for the settings row (a key of the string table)
    // and for an alert (what happened and what to do): its file is damaged, its disk is full, or
    // the system does not let this user write it. Empty while nothing stops it.
    static QString stoppedRowKey(const nm::CKContainer &container);
    static QString stoppedText(const nm::CKContainer &container);
};
