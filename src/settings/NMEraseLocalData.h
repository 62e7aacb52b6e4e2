#pragma once
// Erasing the book on this device: every record (with its photo, the attachment row and, once
// committed, its file), day and category goes, and the budget is reset (no total, calendar
// months, no category budgets); category orders, accounts, currency and week start stay, and
// the figure cache is cleaned. The erased book is a new device for sync: the old book's tokens,
// marks and flags, its outbox of changes not yet sent and its uploads in flight are forgotten,
// so the next sync receives the whole cloud, and what had not reached the cloud is lost.
//
// Writes go to the database worker in short pieces (kPieceRows rows), so work queued there
// waits at most one piece; the erase's commits skip the sync watchers. The first transaction
// writes a mark into the book (the table "NMEraseLocalData") and resets the budget; the sync
// state is forgotten next, then the pieces run, the photo files go, the cache is cleaned and
// the last transaction removes the mark. A process that ends in between (a kill, a quit, a
// failed write) leaves the mark: the next start finishes the erase before anything syncs
// (prepareResume, resumeIfPending), so a book cut short is never used or sent as if whole.

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>

namespace nm {
// Posted on the GUI thread when an erase has ended (also one cut short by a failed write), with
// no object.
inline const QString kNMDidEraseLocalAllDataCompleteNotification = QStringLiteral("kNMDidEraseLocalAllDataCompleteNotification");
} // namespace nm

class NMEraseLocalData {
public:
    // Set by an earlier version around its one-transaction erase; a start that finds it cleans
    // the cache.
    static inline const QString kPendingEraseKey = QStringLiteral("nm_pending_local_erase");
    static constexpr int kPieceRows = 2000;

    enum class Outcome {
        Erased,    // everything is gone, the mark too
        Unchanged, // nothing was changed (the first write failed)
        CutShort,  // stopped between two pieces (quit), or a piece or the forgetting of the old sync
                   // state failed: the mark stays
    };
    struct Result {
        Outcome outcome = Outcome::Unchanged;
        bool ok = false;    // Erased
        qint64 erased = 0;  // live records before the erase
        bool syncForgotten = false; // the old book's sync state is forgotten
    };
    struct Progress {
        qint64 done = 0;  // rows erased so far
        qint64 total = 0; // rows to erase
        int percent() const { return total > 0 ? int(qMin<qint64>(100, done * 100 / total)) : 100; }
    };
    using ProgressHandler = std::function<void(const Progress &)>;

    // How sync takes part, given by the program that runs the sync engine (the app). stop(), on
    // the GUI thread as an erase starts, stops this run's sync without waiting and returns the
    // wait that ends what it still runs (run before the sync state is forgotten; null when sync
    // did not run). start(), on the GUI thread, runs once an erase that stopped it has ended.
    struct Sync {
        std::function<std::function<void()>()> stop;
        std::function<void()> start;
    };
    static void setSync(Sync sync);

    // GUI thread: starts the erase on its queue, unless one runs (false). progress (throttled)
    // and done come on the GUI thread. At the end the entry is open again, a stopped sync starts
    // again (the cloud's data comes back) and kNMDidEraseLocalAllDataCompleteNotification is
    // posted, before done runs.
    static bool start(ProgressHandler progress, std::function<void(const Result &)> done);
    static bool isRunning();

    // At start-up, on the GUI thread before any screen reads the book: whether an erase was cut
    // short (the book holds the mark). The figure cache is cleaned then, and no record can be
    // entered until resumeIfPending has finished it.
    static bool prepareResume();
    // GUI thread: finishes the erase prepareResume found (as start() does, sync not being
    // started yet), then calls then(true), or then(false) when it was cut short again (sync must
    // not start); then(true) at once when there was none. progress comes on the GUI thread.
    static void resumeIfPending(ProgressHandler progress, std::function<void(bool finished)> then);
    // At quit, before the database worker stops: an erase stops after its current piece.
    static void stopForQuit();

    // The erase itself, blocking, neither on the GUI thread nor on the database worker. It
    // stops between two pieces once stop is true.
    static Result eraseAllData(const ProgressHandler &progress = {}, const std::atomic<bool> *stop = nullptr);
    // Whether the book of the calling thread's connection holds the mark.
    static bool isPending();

    // Tests: run just before and just after each commit of the erase (on the worker).
    static void setCommitHooksForTesting(std::function<void()> beforeCommit, std::function<void()> afterCommit);
};
