/*
 * Keeps app settings and run-time values in one lazily created, mutex-guarded manager with two
 * caches: a memory hash and a disk hash mirrored to one file. Keys are the shared prefix plus a
 * suffix, and the marker tables decide by substring which keys go to disk and which survive
 * clean(). Each set of a disk key rewrites the whole file as a QDataStream at a fixed version that
 * the decoder must match. Day balances come from a replaceable provider kept under its own mutex,
 * and async blocks run on a private thread pool that resetShared() drains before deleting.
 */
#include "NMCacheManager.h"

#include "Folders.h"
#include "Glossmer.h"
#include "NMUsefulUtil.h"
#include "Database.h"
#include "NMAmount.h"
#include "NMSingleRecordModel.h"
#include "NMDatabase.h"
#include "NMNummoModel.h"
#include "SaveFile.h"
#include "StreamReading.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <utility>

namespace {

// Matched by substring anywhere in the key, so "_balance_" catches every day's balance key.
// "_recordsDaily_" is absent, so daily record lists stay in memory only.
const char *const kDiskMarkers[] = {".currencySymbol", ".currencyCode", ".weekStartsOn", ".statEnableSubTags",
                                    ".customeDate",    ".categoryList", "_balance_",     "_recordCountOfDaily_"};
// A subset of the disk markers: custom date, balances and daily record counts are on disk but are
// dropped by clean().
const char *const kKeptMarkers[] = {".currencySymbol", ".currencyCode", ".weekStartsOn", ".statEnableSubTags",
                                    ".categoryList"};

// Guards only the instance slot, apart from mutex_, so creating or swapping the manager never
// waits on cache work.
std::mutex &slotMutex()
{
    static std::mutex mutex;
    return mutex;
}
// A plain pointer: the manager's worker pool is ended by resetShared() on quit, never by a
// static destructor.
NMCacheManager *&slot()
{
    static NMCacheManager *instance = nullptr;
    return instance;
}
std::mutex &providerMutex()
{
    static std::mutex mutex;
    return mutex;
}
// A copy of this is taken under providerMutex() before each call, so a slow provider never holds
// the lock.
NMCacheManager::DayRecordsProvider &provider()
{
    static NMCacheManager::DayRecordsProvider p;
    return p;
}

QString key(const char *suffix)
{
    return QLatin1String(NMCacheManager::kKeyPrefix) + QLatin1String(suffix);
}

} // namespace

// The first caller builds the manager, which loads the disk file, while holding slotMutex(). Later
// callers get the same object until resetShared().
NMCacheManager &NMCacheManager::sharedInstance()
{
    std::lock_guard lock(slotMutex());
    if (!slot())
        slot() = new NMCacheManager;
    return *slot();
}

void NMCacheManager::resetShared()
{
    std::unique_ptr<NMCacheManager> old;
    {
        std::lock_guard lock(slotMutex());
        // The slot is emptied under the lock, but waiting and deleting happen after release, so a
        // concurrent sharedInstance() call can proceed and builds a fresh manager.
        old.reset(std::exchange(slot(), nullptr));
    }
    if (old)
        old->waitForAsyncWork();
}

NMCacheManager::NMCacheManager()
{
    diskPath_ = nm::Folders::caches() + QStringLiteral("/NMCacheManager/diskcache.dat");
    concurrentQueue_.setObjectName(concurrentQueueLabel());
    loadDisk();
    bool ok = false;
    const uint stored = diskCache_.value(weekStartsOnCacheKey()).toUInt(&ok);
    // Only 1 to 7 is accepted; a missing, non-numeric or out-of-range value such as 9 falls back
    // to 1.
    weekStartsOn_ = ok && stored >= 1 && stored <= 7 ? int(stored) : 1;
}

// ---- Keys

QString NMCacheManager::currencySymbolCachedKey() { return key(".currencySymbol"); }
QString NMCacheManager::currencyCodeCacheKey() { return key(".currencyCode"); }
QString NMCacheManager::weekStartsOnCacheKey() { return key(".weekStartsOn"); }
QString NMCacheManager::statEnableSubTagsCacheKey() { return key(".statEnableSubTags"); }
QString NMCacheManager::customeDateCacheKey() { return key(".customeDate"); }
QString NMCacheManager::categoryListCacheKey() { return key(".categoryList"); }

// A null day gives a null key, which objectForKey and setObject treat as no key. An empty but
// non-null day still gets prefix and marker.
QString NMCacheManager::recordsDailyCachedKeyForDayStr(const QString &dayStr)
{
    return dayStr.isNull() ? QString() : key("_recordsDaily_") + dayStr;
}

QString NMCacheManager::balanceCacheKeyForDayStr(const QString &dayStr)
{
    return dayStr.isNull() ? QString() : key("_balance_") + dayStr;
}

QString NMCacheManager::recordCountOfDailyCacheKeyForDayStr(const QString &dayStr)
{
    return dayStr.isNull() ? QString() : key("_recordCountOfDaily_") + dayStr;
}

bool NMCacheManager::isDiskKey(const QString &k)
{
    for (const char *marker : kDiskMarkers) {
        if (k.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

bool NMCacheManager::isKeptKey(const QString &k)
{
    for (const char *marker : kKeptMarkers) {
        if (k.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

// ---- Disk layer

std::optional<QHash<QString, QVariant>> NMCacheManager::decodeDiskCache(const QByteArray &bytes)
{
    // Read one entry at a time: QDataStream's own readers reserve whatever count the bytes claim.
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 count = 0;
    in >> count;
    QHash<QString, QVariant> cache;
    // Stops at the first failed read even when count claims more entries. For example, a count of
    // 1000 over bytes holding two entries fails on the third read.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString key;
        QVariant value;
        in >> key;
        nm::readVariant(in, value);
        if (in.status() == QDataStream::Ok)
            cache.insert(key, value);
    }
    // Any stream error, including a truncated last entry, rejects the whole file rather than
    // returning the entries read so far.
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return cache;
}

QByteArray NMCacheManager::encodeDiskCache(const QHash<QString, QVariant> &cache)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    // Writes the quint32 count followed by key/value pairs, the layout decodeDiskCache reads back
    // entry by entry.
    out << cache;
    return bytes;
}

void NMCacheManager::loadDisk()
{
    QFile file(diskPath_);
    // A missing or unreadable file leaves diskCache_ as it was, empty when called from the
    // constructor.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;
    if (auto loaded = decodeDiskCache(bytes))
        diskCache_ = std::move(*loaded);
}

bool NMCacheManager::saveDisk()
{
    // Creates the caches subfolder first, since it may not exist on first save; runs under mutex_
    // when called from setObject and clean.
    QDir().mkpath(QFileInfo(diskPath_).path());
    return nm::replaceFileContents(diskPath_, encodeDiskCache(diskCache_));
}

// ---- Generic access

QVariant NMCacheManager::objectForKey(const QString &k)
{
    if (k.isEmpty())
        return {};
    std::lock_guard lock(mutex_);
    return isDiskKey(k) ? diskCache_.value(k) : memoryCache_.value(k);
}

void NMCacheManager::setObject(const QVariant &object, const QString &k)
{
    if (k.isEmpty())
        return;
    std::lock_guard lock(mutex_);
    // An invalid or null QVariant means delete, so setObject(QVariant(), key) is the way to remove
    // a key.
    const bool remove = !object.isValid() || object.isNull();
    if (isDiskKey(k)) {
        if (remove)
            diskCache_.remove(k);
        else
            diskCache_.insert(k, object);
        // Every disk-key change rewrites the whole file.
        saveDisk();
    } else if (remove) {
        memoryCache_.remove(k);
    } else {
        memoryCache_.insert(k, object);
    }
}

// ---- Currency

QString NMCacheManager::defaultCurrencySymbol(const QString &language)
{
    if (language == QStringLiteral("简体中文") || language == QStringLiteral("日本語"))
        return QStringLiteral("\uFFE5");
    if (language == QStringLiteral("繁體中文"))
        return QStringLiteral("NT$");
    return QStringLiteral("$");
}

QString NMCacheManager::defaultCurrencyCode(const QString &language)
{
    if (language == QStringLiteral("简体中文"))
        return QStringLiteral("CNY");
    if (language == QStringLiteral("繁體中文"))
        return QStringLiteral("TWD");
    if (language == QStringLiteral("日本語"))
        return QStringLiteral("JPY");
    // English and Spanish: the code of their symbol "$".
    return QStringLiteral("USD");
}

QString NMCacheManager::currencySymbol()
{
    const QString cached = objectForKey(currencySymbolCachedKey()).toString();
    // objectForKey takes mutex_ itself and std::mutex is not recursive, so the lock below is taken
    // only after the read and the language lookup.
    const QString value = cached.isEmpty() ? defaultCurrencySymbol(Glossmer::sharedInstance().currentLanguage()) : cached;
    std::lock_guard lock(mutex_);
    currencySymbol_ = value;
    return value;
}

QString NMCacheManager::currencyCode()
{
    const QString cached = objectForKey(currencyCodeCacheKey()).toString();
    const QString value = cached.isEmpty() ? defaultCurrencyCode(Glossmer::sharedInstance().currentLanguage()) : cached;
    std::lock_guard lock(mutex_);
    currencyCode_ = value;
    return value;
}

// ---- Week start

int NMCacheManager::weekStartsOn() const
{
    std::lock_guard lock(mutex_);
    return weekStartsOn_;
}

void NMCacheManager::setWeekStartsOn(int weekStartsOn)
{
    std::lock_guard lock(mutex_);
    weekStartsOn_ = weekStartsOn;
}

QString NMCacheManager::weekStartsOnTitle()
{
    static const char *const keys[] = {"monday_short", "tuesday_short", "wednesday_short",
                                       "thursday_short", "friday_short", "saturday_short"};
    const int day = sharedInstance().weekStartsOn();
    // Values 2 to 7 index the table from Monday; 1, and anything out of range, gives Sunday. For
    // example, 3 reads keys[1], the Tuesday key.
    const QString k = day >= 2 && day <= 7 ? QString::fromLatin1(keys[day - 2]) : NM_LOCALIZED_KEY("sunday_short");
    return NMLocalizedString(k);
}

// ---- Run-time values

bool NMCacheManager::isAsynchronizingWithICloud() const
{
    std::lock_guard lock(mutex_);
    return progressing_;
}

void NMCacheManager::setProgressing(bool progressing)
{
    std::lock_guard lock(mutex_);
    progressing_ = progressing;
}

QDateTime NMCacheManager::lastDidEnterBackgroundTime() const
{
    std::lock_guard lock(mutex_);
    return lastDidEnterBackgroundTime_;
}

void NMCacheManager::setLastDidEnterBackgroundTime(const QDateTime &time)
{
    std::lock_guard lock(mutex_);
    lastDidEnterBackgroundTime_ = time;
}

QString NMCacheManager::concurrentQueueLabel() const
{
    return QStringLiteral("%1 Asynchronous Queue").arg(QStringLiteral("%1.%2").arg(QLatin1String(kKeyPrefix), QStringLiteral("NMCacheManager")));
}

void NMCacheManager::dispatchAsync(std::function<void()> block)
{
    // An empty function is dropped instead of queued.
    if (block)
        concurrentQueue_.start(std::move(block));
}

void NMCacheManager::waitForAsyncWork()
{
    concurrentQueue_.waitForDone();
}

// ---- Day figures

QVariant NMCacheManager::recordsWithDayStr(const QString &dayStr)
{
    if (dayStr.isNull())
        return {};
    std::lock_guard lock(mutex_);
    return memoryCache_.value(recordsDailyCachedKeyForDayStr(dayStr));
}

void NMCacheManager::setDayRecordsProvider(DayRecordsProvider p)
{
    std::lock_guard lock(providerMutex());
    provider() = std::move(p);
}

double NMCacheManager::balanceWithDayStr(const QString &dayStr)
{
    if (dayStr.isNull())
        return 0;
    DayRecordsProvider p;
    {
        std::lock_guard lock(providerMutex());
        // Copied under the lock and called after release, so setDayRecordsProvider can run while a
        // balance is being summed.
        p = provider();
    }
    if (!p)
        return 0;
    const auto records = p(dayStr);
    if (!records)
        return 0;
    qint64 income = 0, expense = 0;
    for (const DayRecordAmount &record : *records)
        (record.positive ? income : expense) += NMSingleRecordModel::centsOfNumber(record.number);
    return NMAmount::toDouble(income - expense);
}

std::optional<std::vector<NMCacheManager::DayRecordAmount>> NMCacheManager::databaseDayRecords(const QString &dayStr)
{
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    if (!db || dayStr.isNull())
        return std::nullopt;
    nm::db::DbError error;
    const auto day = db->query<NMNummoModel>(QStringLiteral("dayStr == %@ AND deleted == false"), dayStr).first(&error);
    // No error and no live day means nothing to read; the caller then treats the day's balance as
    // zero.
    if (!error && !day)
        return std::nullopt;
    std::vector<QVariantList> rows;
    if (!error)
        rows = day->fetchRecords(*db).values({QStringLiteral("number"), QStringLiteral("positive")}, &error);
    // Covers a failure in either the day query or the record fetch; both are reported once and
    // answered with nothing.
    if (error) {
        NMDatabase::reportError(error);
        return std::nullopt;
    }
    std::vector<DayRecordAmount> out;
    out.reserve(rows.size());
    // QList::value returns a default for a missing column, so a short row becomes an empty number
    // and a false direction.
    for (const QVariantList &row : rows)
        out.push_back({row.value(0).toString(), row.value(1).toBool()});
    return out;
}

// ---- Clean-up

void NMCacheManager::clean()
{
    std::lock_guard lock(mutex_);
    for (auto it = memoryCache_.begin(); it != memoryCache_.end();) {
        if (isKeptKey(it.key()))
            ++it;
        else
            it = memoryCache_.erase(it);
    }
    // Re-read the files so that only what is on disk counts, then drop what is not kept.
    diskCache_.clear();
    // If the file cannot be read or decoded, diskCache_ stays empty, and the save below writes an
    // empty cache.
    loadDisk();
    for (auto it = diskCache_.begin(); it != diskCache_.end();) {
        if (isKeptKey(it.key()))
            ++it;
        else
            it = diskCache_.erase(it);
    }
    // Rewrites the file so the dropped disk keys are gone after a restart too.
    saveDisk();
}

QStringList NMCacheManager::memoryKeys() const
{
    std::lock_guard lock(mutex_);
    return memoryCache_.keys();
}

QStringList NMCacheManager::diskKeys() const
{
    std::lock_guard lock(mutex_);
    return diskCache_.keys();
}
