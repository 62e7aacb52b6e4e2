#pragma once
// App-wide settings and run-time values: the currency, the first weekday, the statistics options
// and custom range, the sync-in-progress flag and the last background time. Settings live in a
// two-layer cache under keys "com.tovel.Nummo" + suffix: a memory layer, and a disk layer (a
// file in the caches folder) for keys that must survive restarts. clean() empties both layers
// except the kept settings. Safe from any thread.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QThreadPool>
#include <QVariant>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

inline constexpr const char *kCurrencyDidChangeNotification = "kCurrencyDidChangeNotification";
inline constexpr const char *kWeekStartsOnDayDidChangeNotification = "kWeekStartsOnDayDidChangeNotification";

class NMCacheManager {
public:
    static constexpr const char *kKeyPrefix = "com.tovel.Nummo";

    // One live record of a day: its amount text and direction.
    struct DayRecordAmount {
        QString number;
        bool positive = false;
    };
    // Answers the live records of the live day object with a key, or nothing when there is none.
    using DayRecordsProvider = std::function<std::optional<std::vector<DayRecordAmount>>(const QString &dayStr)>;

    static NMCacheManager &sharedInstance();
    static void resetShared(); // tests: a fresh manager, as after a restart

    // Key builders.
    static QString currencySymbolCachedKey();
    static QString currencyCodeCacheKey();
    static QString weekStartsOnCacheKey();
    static QString statEnableSubTagsCacheKey();
    static QString customeDateCacheKey();
    static QString categoryListCacheKey();
    static QString recordsDailyCachedKeyForDayStr(const QString &dayStr); // null for a null day
    static QString balanceCacheKeyForDayStr(const QString &dayStr);
    static QString recordCountOfDailyCacheKeyForDayStr(const QString &dayStr);

    // Layer and keep rules.
    static bool isDiskKey(const QString &key);
    static bool isKeptKey(const QString &key);

    QVariant objectForKey(const QString &key);
    void setObject(const QVariant &object, const QString &key);

    QString currencySymbol();
    QString currencyCode();
    static QString defaultCurrencySymbol(const QString &language);
    static QString defaultCurrencyCode(const QString &language);

    int weekStartsOn() const;
    void setWeekStartsOn(int weekStartsOn);
    static QString weekStartsOnTitle();

    bool isAsynchronizingWithICloud() const;
    void setProgressing(bool progressing);
    QDateTime lastDidEnterBackgroundTime() const;
    void setLastDidEnterBackgroundTime(const QDateTime &time);

    QString concurrentQueueLabel() const;
    void dispatchAsync(std::function<void()> block);
    // Waits for the blocks handed to dispatchAsync (tests, shutdown).
    void waitForAsyncWork();

    QVariant recordsWithDayStr(const QString &dayStr);
    // The day's balance, summed in whole cents (NMAmount) and made a double at the end.
    double balanceWithDayStr(const QString &dayStr);
    static void setDayRecordsProvider(DayRecordsProvider provider);
    // The provider the app registers at start-up: the live records of the live day object in
    // the calling thread's default database; nothing on a read error (logged).
    static std::optional<std::vector<DayRecordAmount>> databaseDayRecords(const QString &dayStr);

    void clean();

    // Inspection for tests.
    QStringList memoryKeys() const;
    QStringList diskKeys() const;
    QString diskFilePath() const { return diskPath_; }
    // The disk cache file's contents as saveDisk() writes them; none when they are not whole
    // or hold a kind of value the cache does not keep.
    static std::optional<QHash<QString, QVariant>> decodeDiskCache(const QByteArray &bytes);
    static QByteArray encodeDiskCache(const QHash<QString, QVariant> &cache);

private:
    NMCacheManager();
    void loadDisk();
    bool saveDisk();

    mutable std::mutex mutex_;
    QHash<QString, QVariant> memoryCache_;
    QHash<QString, QVariant> diskCache_;
    QString diskPath_;
    QString currencySymbol_;
    QString currencyCode_;
    int weekStartsOn_ = 1;
    bool progressing_ = false;
    QDateTime lastDidEnterBackgroundTime_;
    QThreadPool concurrentQueue_;
};
