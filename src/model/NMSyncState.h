#pragma once
// What sync keeps on this device beside the book: its tokens, marks and flags in the standard
// user defaults, the outbox of changes not yet sent and the cloud layer's uploads in flight.
// They describe the book they were kept for: a new book starts without them, as a new device.

#include <QString>
#include <QStringList>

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
};
