/*
 * Gathers database changes for a set of classes into one pending Change and hands it to a handler
 * after a debounce. The constructor subscribes one observer per schema. Each callback feeds
 * noteChange, which merges classes and keys into pending_ and restarts the single-shot timer. The
 * timer's flush passes the gathered change to handler_, holds it during a first sync or an erase,
 * and merges it back when the handler refuses.
 */
#include "NMBookChangeMonitor.h"

#include "Database.h"
#include "NMCacheManager.h"
#include "NMGobalModel.h"

#include <QDateTime>
#include <QPointer>
#include <algorithm>

namespace nm {

NMBookChangeMonitor::NMBookChangeMonitor(const std::vector<const db::ClassSchema *> &classes, QObject *parent)
    : QObject(parent)
{
    // Single shot, so each schedule restarts the one countdown instead of stacking timeouts.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { flush(); });
    db::Database *database = db::Database::defaultDatabase();
    // Without a default database nothing is observed and the monitor stays idle.
    if (!database)
        return;
    QPointer<NMBookChangeMonitor> self(this);
    for (const db::ClassSchema *schema : classes) {
        const QString name = schema->className;
        tokens_.push_back(database->observe(*schema, [self, name](const db::ChangeSet &changes) {
            // The initial callback and empty change sets are skipped, so subscribing alone never
            // triggers the handler.
            if (self && !changes.initial && !changes.isEmpty())
                self->noteChange(name, changes);
        }));
    }
}

NMBookChangeMonitor::~NMBookChangeMonitor()
{
    for (auto &token : tokens_)
        token.invalidate();
}

void NMBookChangeMonitor::noteChange(const QString &className, const db::ChangeSet &changes)
{
    // The longest-wait limit is measured from the first change of a burst.
    if (pending_.classes.isEmpty())
        firstPendingAt_ = QDateTime::currentMSecsSinceEpoch();
    pending_.classes.insert(className);
    // A large commit (an erase, a first sync's page) is "many" at once: its keys are never
    // walked on this thread.
    const qsizetype incoming = changes.insertions.size() + changes.modifications.size() + changes.deletions.size();
    // Example: 1,900 listed keys plus a 200-key commit exceeds 2,000, so the change becomes many
    // and the key list is dropped.
    if (!pending_.many && pending_.keys.size() + incoming > kMaxKeys) {
        pending_.many = true;
        pending_.keys.clear();
    }
    if (!pending_.many)
        for (const QVariantList *list : {&changes.insertions, &changes.modifications, &changes.deletions})
            for (const QVariant &key : *list)
                pending_.keys.insert(key.toString());
    const qint64 waited = QDateTime::currentMSecsSinceEpoch() - firstPendingAt_;
    // Waits kQuietMs, but no longer than what remains of kLongestWaitMs: 900 ms after the first
    // change the timer gets 100 ms, and past 1,000 ms it fires at once.
    schedule(int(std::clamp<qint64>(kLongestWaitMs - waited, 0, kQuietMs)));
}

void NMBookChangeMonitor::schedule(int ms)
{
    timer_.start(ms);
}

void NMBookChangeMonitor::flush()
{
    if (pending_.classes.isEmpty())
        return;
    // The first pass fills the book behind a blocking toast, an erase empties it piece by piece:
    // their ends reload the screens.
    const NMGobalModel &global = NMGobalModel::sharedInstance();
    if ((global.isFirstSyncing() && NMCacheManager::sharedInstance().isAsynchronizingWithICloud())
        || global.isErasingLocalData()) {
        // The change is retried later rather than dropped; pending_ is left intact.
        schedule(kRetryMs);
        return;
    }
    // With no handler set, the change stays pending and no retry is scheduled.
    if (!handler_)
        return;
    // pending_ is reset before the call, so changes that arrive while the handler runs gather
    // separately.
    const Change change = pending_;
    pending_ = Change();
    if (!handler_(change)) {
        // Busy: kept (merged with whatever comes meanwhile) and offered again.
        const bool hadNewer = !pending_.classes.isEmpty();
        pending_.classes.unite(change.classes);
        pending_.many = pending_.many || change.many;
        if (pending_.many)
            pending_.keys.clear();
        else
            pending_.keys.unite(change.keys);
        if (!hadNewer)
            firstPendingAt_ = QDateTime::currentMSecsSinceEpoch();
        schedule(kRetryMs);
    }
}

} // namespace nm
