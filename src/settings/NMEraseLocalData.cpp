#include "NMEraseLocalData.h"

#include "NMKeptEntries.h"

#include "Database.h"
#include "NMBackgroundWorker.h"
#include "NMBudgetModel.h"
#include "NMCacheManager.h"
#include "NMCategoryModel.h"
#include "NMCreamAsset.h"
#include "NMGobalModel.h"
#include "NMKeptEntries.h"
#include "NMNummoModel.h"
#include "NMSingleRecordModel.h"
#include "NMSyncState.h"
#include "NMSyncable.h"
#include "NotificationCenter.h"
#include "SerialQueue.h"
#include "SharedQueues.h"
#include "UserDefaults.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

using nm::db::Database;
using nm::db::DbError;

namespace {

const QString kQueueLabel = QStringLiteral("com.tovel.Nummo erase");

std::function<void()> gBeforeCommit;
std::function<void()> gAfterCommit;
// GUI thread.
NMEraseLocalData::Sync gSync;
bool gRunning = false;
bool gResumePending = false;
std::atomic<bool> gStop{false};

bool hasMark(Database &db)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db.handle(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'NMEraseLocalData'",
                           -1, &statement, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    const bool found = sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_finalize(statement);
    return found;
}

// The watchers of the sync engine on the book (none while it is stopped): the erase's commits
// are never handed to sync.
std::vector<const nm::db::NotificationToken *> syncWatchers(const QString &path)
{
    std::vector<const nm::db::NotificationToken *> skip;
    for (const nm::db::ClassSchema *schema : {&NMNummoModel::schema(), &NMSingleRecordModel::schema(),
                                              &NMCategoryModel::schema(), &NMBudgetModel::schema()})
        if (const auto *token = NMSyncable::registeredWatcher(*schema, path))
            skip.push_back(token);
    return skip;
}

// One transaction on the database worker; false when nothing of it was stored. A book another
// program holds is tried a few times.
bool writePiece(const std::function<bool(Database &)> &piece)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool ok = false;
        NMBackgroundWorker::sharedInstance().start([&] {
            Database *db = Database::defaultDatabase();
            if (!db || !db->beginWrite())
                return;
            if (!piece(*db)) {
                db->cancelWrite();
                return;
            }
            if (gBeforeCommit)
                gBeforeCommit();
            if (!db->commitWrite(syncWatchers(db->configuration().path)))
                return;
            if (gAfterCommit)
                gAfterCommit();
            ok = true;
        });
        if (ok)
            return true;
        QThread::msleep(200);
    }
    return false;
}

// The first transaction: the mark and the budget's reset (once: a resumed erase finds the mark).
bool markAndResetBudget(Database &db)
{
    if (hasMark(db))
        return true;
    if (!db.execute(QStringLiteral("CREATE TABLE \"NMEraseLocalData\" (startedAt INTEGER NOT NULL)"))
        || !db.execute(QStringLiteral("INSERT INTO \"NMEraseLocalData\" (startedAt) VALUES (?1)"),
                       {QDateTime::currentMSecsSinceEpoch()}))
        return false;
    if (auto budget = NMBudgetModel::budgetObject(&db)) {
        budget->budgetValue.clear();
        budget->monthStartDay = 0;
        if (!budget->updateBudgetValueWithoutInWriteTransaction({}, db))
            return false;
    }
    return true;
}

// Up to kPieceRows records and the attachment rows of their photos; more says whether some may
// be left.
bool eraseRecords(Database &db, int *removed, bool *more)
{
    QStringList names;
    QVariantList assets;
    const bool read = db.objects<NMSingleRecordModel>().forEachValues(
        {QStringLiteral("md5"), QStringLiteral("firstImageAsset")}, [&](const QVariantList &row) {
            names.append(row.at(0).toString());
            if (!row.at(1).isNull())
                assets.append(row.at(1));
            return names.size() < NMEraseLocalData::kPieceRows;
        });
    if (!read)
        return false;
    int gone = names.isEmpty() ? 0 : db.removeAll(db.query<NMSingleRecordModel>(QStringLiteral("md5 IN %@"), names));
    // Rows without a usable key go as they come.
    if (gone == 0 && !names.isEmpty())
        gone = db.removeAll(db.objects<NMSingleRecordModel>(), NMEraseLocalData::kPieceRows);
    if (gone < 0)
        return false;
    for (const QVariant &asset : assets)
        if (!db.execute(QStringLiteral("DELETE FROM \"NMCreamAsset\" WHERE rowid = ?1"), {asset}))
            return false;
    *removed = gone;
    *more = names.size() == NMEraseLocalData::kPieceRows || gone < names.size();
    return true;
}

template <class T> bool eraseAll(Database &db, int *removed, bool *more)
{
    *removed = db.removeAll(db.objects<T>(), NMEraseLocalData::kPieceRows);
    *more = *removed == NMEraseLocalData::kPieceRows;
    return *removed >= 0;
}

// The records' photo files (an account's picture stays); once no record is left.
void removeRecordPhotoFiles()
{
    QStringList photos;
    for (const QString &name : NMCreamAsset::creamAssetFilesPaths())
        if (name.endsWith(QLatin1String(NMCreamAsset::kPhotoKey)) || name.endsWith(QLatin1String("firstImageAsset")))
            photos.append(name);
    NMCreamAsset::excecuteDeletionsIn(photos);
}

// What sync kept for the old book: tokens, marks and flags, the outbox and the uploads in
// flight. False when some of it could not be forgotten.
bool forgetSyncState()
{
    auto &defaults = nm::UserDefaults::standardUserDefaults();
    QVariantMap forgotten;
    for (const QString &key : NMSyncState::keys())
        forgotten.insert(key, QVariant());
    bool ok = defaults.setValues(forgotten) && defaults.synchronize();
    const QString outbox = NMSyncState::outboxPath();
    for (const QString &path : {outbox, outbox + QStringLiteral("-wal"), outbox + QStringLiteral("-shm"),
                                outbox + QStringLiteral("-journal")})
        if (QFileInfo::exists(path) && !QFile::remove(path))
            ok = false;
    const QString operations = NMSyncState::operationsFolder();
    if (QFileInfo::exists(operations) && !QDir(operations).removeRecursively())
        ok = false;
    return ok;
}

qint64 rowCount(Database &db, const nm::db::ClassSchema &schema)
{
    return qMax(0, db.count(nm::db::QuerySpec(&db, &schema)));
}

void finish(const NMEraseLocalData::Result &result, bool restartSync)
{
    gRunning = false;
    using Outcome = NMEraseLocalData::Outcome;
    // A book cut short stays without sync and new entries until the next start finishes it.
    if (result.outcome != Outcome::CutShort) {
        gResumePending = false;
        NMGobalModel::sharedInstance().setIsErasingLocalData(false);
        if (restartSync && gSync.start)
            gSync.start();
    }
    if (result.outcome != Outcome::Unchanged)
        nm::NotificationCenter::defaultCenter().post(nm::kNMDidEraseLocalAllDataCompleteNotification);
}

void run(bool stopSync, NMEraseLocalData::ProgressHandler progress, std::function<void(const NMEraseLocalData::Result &)> done)
{
    gRunning = true;
    gStop = false;
    NMGobalModel::sharedInstance().setIsErasingLocalData(true);
    std::function<void()> wait = stopSync && gSync.stop ? gSync.stop() : nullptr;
    const bool restartSync = bool(wait);
    nm::sharedQueue(kQueueLabel).async([wait, restartSync, progress, done] {
        if (wait)
            wait();
        // Each share once, at most ten a second.
        QElapsedTimer clock;
        clock.start();
        qint64 shownAt = -1000;
        int shown = -1;
        auto report = [&](const NMEraseLocalData::Progress &at) {
            if (!progress || at.percent() == shown || (at.done < at.total && clock.elapsed() - shownAt < 100))
                return;
            shownAt = clock.elapsed();
            shown = at.percent();
            nm::runOnMainThread([progress, at] { progress(at); });
        };
        const NMEraseLocalData::Result result = NMEraseLocalData::eraseAllData(report, &gStop);
        // Nothing of the book stays open on this thread.
        Database::closeThreadDatabases();
        nm::runOnMainThread([result, restartSync, done] {
            finish(result, restartSync);
            if (done)
                done(result);
        });
    });
}

} // namespace

void NMEraseLocalData::setSync(Sync sync)
{
    gSync = std::move(sync);
}

bool NMEraseLocalData::start(ProgressHandler progress, std::function<void(const Result &)> done)
{
    if (gRunning)
        return false;
    run(true, std::move(progress), std::move(done));
    return true;
}

bool NMEraseLocalData::isRunning()
{
    return gRunning;
}

bool NMEraseLocalData::prepareResume()
{
    auto &defaults = nm::UserDefaults::standardUserDefaults();
    const bool earlier = defaults.boolForKey(kPendingEraseKey);
    gResumePending = isPending();
    if (earlier || gResumePending)
        NMCacheManager::sharedInstance().clean();
    if (earlier && !gResumePending) {
        defaults.removeObjectForKey(kPendingEraseKey);
        defaults.synchronize();
    }
    if (gResumePending)
        NMGobalModel::sharedInstance().setIsErasingLocalData(true);
    return gResumePending;
}

void NMEraseLocalData::resumeIfPending(ProgressHandler progress, std::function<void(bool finished)> then)
{
    if (!gResumePending) {
        if (then)
            then(true);
        return;
    }
    if (gRunning)
        return; // the erase under way ends it
    run(false, std::move(progress), [then](const Result &result) {
        if (then)
            then(result.outcome != Outcome::CutShort);
    });
}

void NMEraseLocalData::stopForQuit()
{
    gStop = true;
    if (gRunning)
        nm::sharedQueue(kQueueLabel).sync([] {});
}

bool NMEraseLocalData::isPending()
{
    Database *db = Database::defaultDatabase();
    return db && hasMark(*db);
}

NMEraseLocalData::Result NMEraseLocalData::eraseAllData(const ProgressHandler &progress, const std::atomic<bool> *stop)
{
    Result result;
    Progress at;
    {
        // Counted on this thread's own connection: the worker is not held meanwhile.
        Database *db = Database::defaultDatabase();
        if (!db)
            return result;
        DbError error;
        const int live = db->query<NMSingleRecordModel>(QStringLiteral("deleted == false")).count(&error);
        if (error || live < 0)
            return result;
        result.erased = live;
        at.total = rowCount(*db, NMSingleRecordModel::schema()) + rowCount(*db, NMNummoModel::schema())
                   + rowCount(*db, NMCategoryModel::schema());
    }
    // From this commit on the erase finishes, now or at the next start.
    if ((stop && stop->load()) || !writePiece(&markAndResetBudget))
        return result;
    result.outcome = Outcome::CutShort;
    result.syncForgotten = forgetSyncState();
    if (!result.syncForgotten)
        qWarning("Nummo: the erased book's sync state could not be forgotten; the erase ends at a later start");
    if (progress)
        progress(at);

    using Piece = bool (*)(Database &, int *, bool *);
    for (const Piece piece : {Piece(&eraseRecords), Piece(&eraseAll<NMNummoModel>), Piece(&eraseAll<NMCategoryModel>)}) {
        for (bool more = true; more;) {
            if (stop && stop->load())
                return result;
            int removed = 0;
            more = false;
            if (!writePiece([&](Database &db) { return piece(db, &removed, &more); }))
                return result;
            at.done += removed;
            if (progress)
                progress(at);
        }
        // Files go only once their rows are gone for good.
        if (piece == Piece(&eraseRecords)) {
            removeRecordPhotoFiles();
            // Records kept at a quit for the next start were meant for the erased book.
            if (!NMKeptEntries::discardAll())
                qWarning("Nummo: the records kept for the next start could not be forgotten");
        }
    }
    NMCacheManager::sharedInstance().clean();
    // Not finished while the old book's sync state is kept: the next start tries again.
    if (!result.syncForgotten)
        result.syncForgotten = forgetSyncState();
    if (!result.syncForgotten)
        return result;
    if (!writePiece([](Database &db) { return db.execute(QStringLiteral("DROP TABLE IF EXISTS \"NMEraseLocalData\"")); }))
        return result;
    auto &defaults = nm::UserDefaults::standardUserDefaults();
    if (defaults.hasKey(kPendingEraseKey)) {
        defaults.removeObjectForKey(kPendingEraseKey);
        defaults.synchronize();
    }
    at.done = at.total;
    if (progress)
        progress(at);
    result.outcome = Outcome::Erased;
    result.ok = true;
    return result;
}

void NMEraseLocalData::setCommitHooksForTesting(std::function<void()> beforeCommit, std::function<void()> afterCommit)
{
    gBeforeCommit = std::move(beforeCommit);
    gAfterCommit = std::move(afterCommit);
}
