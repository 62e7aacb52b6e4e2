#pragma once
// Erasing the book on this device: one write transaction on the background worker's
// connection resets the budget (no total, calendar months, no category budgets) and removes
// for good every live day, record and category. The commit skips the sync watchers, so nothing
// is uploaded and no deletion mark is left for a later full upload; objects marked deleted
// earlier keep their marks for the sync engine's clean-up. Orders, accounts, attachments,
// currency and week start stay. The figure cache is cleaned afterwards.
//
// A flag in the standard user defaults is set before the transaction and cleared after the
// cache clean, so that a start after a crash in between cleans the cache before any screen
// reads it (finishPendingErase at start-up).

#include <QString>
#include <QtGlobal>
#include <functional>

class NMEraseLocalData {
public:
    static inline const QString kPendingEraseKey = QStringLiteral("nm_pending_local_erase");

    struct Result {
        bool ok = false;
        qint64 erased = 0; // live records before the erase
    };

    // Blocks until done; not on the background worker itself. A failed commit changes nothing.
    static Result eraseAllData();
    // Cleans the cache when an earlier erase did not get to it.
    static void finishPendingErase();

    // Tests: runs just before the commit and just after it (on the committing thread).
    static void setCommitHooksForTesting(std::function<void()> beforeCommit, std::function<void()> afterCommit);
};
