/*
 * Tests for the shared two-layer cache. isDiskKey sends a key either to a disk layer, which
 * survives resetShared (standing in for an app restart), or to a memory layer, which does not.
 * isKeptKey marks the settings that clean() preserves. resetShared drops the singleton, and the
 * next sharedInstance reloads the disk layer from diskFilePath. Other tests cover currency
 * defaults chosen from the Glossmer language, a week start read once at creation, balances
 * computed from a pluggable day-records provider, async dispatch, and a damaged disk file that
 * leaves the cache empty instead of failing.
 */
#include "Glossmer.h"
#include "NMCacheManager.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QSemaphore>
#include <gtest/gtest.h>

TEST(CacheManager, LayersFollowTheKeyRules)
{
    const QString p = NMCacheManager::kKeyPrefix;
    struct Case { QString key; bool disk; bool kept; };
    // The five settings are both disk and kept. The custom date range, day balance and daily
    // record count go to disk but are dropped by clean. Daily records and any other prefixed key
    // live in memory only.
    const Case cases[] = {
        {NMCacheManager::currencySymbolCachedKey(), true, true},
        {NMCacheManager::currencyCodeCacheKey(), true, true},
        {NMCacheManager::weekStartsOnCacheKey(), true, true},
        {NMCacheManager::statEnableSubTagsCacheKey(), true, true},
        {NMCacheManager::categoryListCacheKey(), true, true},
        {NMCacheManager::customeDateCacheKey(), true, false},
        {NMCacheManager::balanceCacheKeyForDayStr("20240310"), true, false},
        {NMCacheManager::recordCountOfDailyCacheKeyForDayStr("20240310"), true, false},
        {NMCacheManager::recordsDailyCachedKeyForDayStr("20240310"), false, false},
        {p + ".somethingElse", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NMCacheManager::isDiskKey(c.key), c.disk) << c.key.toStdString();
        EXPECT_EQ(NMCacheManager::isKeptKey(c.key), c.kept) << c.key.toStdString();
    }
    EXPECT_EQ(NMCacheManager::customeDateCacheKey(), "com.tovel.Nummo.customeDate");
    EXPECT_EQ(NMCacheManager::recordsDailyCachedKeyForDayStr("20240310"), "com.tovel.Nummo_recordsDaily_20240310");
    // A null day string gives a null key, not a prefix with an empty suffix.
    EXPECT_TRUE(NMCacheManager::recordsDailyCachedKeyForDayStr(QString()).isNull());

    auto &cache = NMCacheManager::sharedInstance();
    // setObject takes the value first and the key second. Each key is stored as its own value so
    // that every read can be checked against it.
    for (const Case &c : cases)
        cache.setObject(c.key, c.key);
    for (const Case &c : cases) {
        EXPECT_EQ(cache.diskKeys().contains(c.key), c.disk) << c.key.toStdString();
        // Every key lands in exactly one of the two layers.
        EXPECT_EQ(cache.memoryKeys().contains(c.key), !c.disk) << c.key.toStdString();
        EXPECT_EQ(cache.objectForKey(c.key).toString(), c.key);
    }
    // A restart keeps the disk layer only.
    NMCacheManager::resetShared();
    auto &again = NMCacheManager::sharedInstance();
    // After the reset, only values from the disk layer read back as valid.
    for (const Case &c : cases)
        EXPECT_EQ(again.objectForKey(c.key).isValid(), c.disk) << c.key.toStdString();
    // nil removes from the layer of the key.
    again.setObject(QVariant(), NMCacheManager::customeDateCacheKey());
    EXPECT_FALSE(again.diskKeys().contains(NMCacheManager::customeDateCacheKey()));
    // A value set under an empty key cannot be read back.
    again.setObject(1, QString());
    EXPECT_FALSE(again.objectForKey(QString()).isValid());
}

// After clean, exactly the five kept settings remain on disk, memory is empty, and the kept values
// still load after a reset. The custom range, although a disk key, is gone.
TEST(CacheManager, CleanKeepsExactlyTheSettings)
{
    auto &cache = NMCacheManager::sharedInstance();
    cache.setObject("€", NMCacheManager::currencySymbolCachedKey());
    cache.setObject("EUR", NMCacheManager::currencyCodeCacheKey());
    cache.setObject(2, NMCacheManager::weekStartsOnCacheKey());
    cache.setObject(true, NMCacheManager::statEnableSubTagsCacheKey());
    cache.setObject(QStringList{"nm_tag_food"}, NMCacheManager::categoryListCacheKey());
    cache.setObject(QVariantMap{{"beginTime", QDateTime::currentDateTime()}, {"endTime", QDateTime::currentDateTime()}},
                    NMCacheManager::customeDateCacheKey());
    cache.setObject(12.5, NMCacheManager::balanceCacheKeyForDayStr("20240310"));
    cache.setObject(QVariantList{1, 2}, NMCacheManager::recordsDailyCachedKeyForDayStr("20240310"));
    cache.clean();
    QStringList kept = cache.diskKeys();
    kept.sort();
    QStringList want = {NMCacheManager::currencySymbolCachedKey(), NMCacheManager::currencyCodeCacheKey(),
                        NMCacheManager::weekStartsOnCacheKey(), NMCacheManager::statEnableSubTagsCacheKey(),
                        NMCacheManager::categoryListCacheKey()};
    want.sort();
    EXPECT_EQ(kept, want);
    EXPECT_TRUE(cache.memoryKeys().isEmpty());
    // The daily records stored in memory above no longer read back.
    EXPECT_FALSE(cache.recordsWithDayStr("20240310").isValid());
    NMCacheManager::resetShared();
    auto &again = NMCacheManager::sharedInstance();
    EXPECT_EQ(again.currencySymbol(), "€");
    EXPECT_EQ(again.weekStartsOn(), 2);
    EXPECT_FALSE(again.objectForKey(NMCacheManager::customeDateCacheKey()).isValid());
}

// With no stored currency, the symbol and code follow the current language, and Spanish falls back
// to "$"/"USD".
TEST(CacheManager, CurrencyDefaultsFollowTheLanguage)
{
    struct Case { const char *language; const char *symbol; const char *code; };
    const Case cases[] = {{"English", "$", "USD"},      {"简体中文", "\uFFE5", "CNY"}, {"繁體中文", "NT$", "TWD"},
                          {"日本語", "\uFFE5", "JPY"}, {"Español", "$", "USD"}};
    auto &cache = NMCacheManager::sharedInstance();
    for (const Case &c : cases) {
        ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(QString::fromUtf8(c.language)));
        EXPECT_EQ(cache.currencySymbol(), QString::fromUtf8(c.symbol)) << c.language;
        EXPECT_EQ(cache.currencyCode(), QString::fromUtf8(c.code)) << c.language;
    }
    // Once stored, the symbol and code win over every language default.
    cache.setObject("£", NMCacheManager::currencySymbolCachedKey());
    cache.setObject("GBP", NMCacheManager::currencyCodeCacheKey());
    for (const Case &c : cases) {
        ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(QString::fromUtf8(c.language)));
        EXPECT_EQ(cache.currencySymbol(), "£");
        EXPECT_EQ(cache.currencyCode(), "GBP");
    }
}

TEST(CacheManager, WeekStartRunTimeValuesAndBalance)
{
    auto &cache = NMCacheManager::sharedInstance();
    // The default week start is 1, whose title is the Sunday short key.
    EXPECT_EQ(cache.weekStartsOn(), 1);
    EXPECT_EQ(NMCacheManager::weekStartsOnTitle(), NMLocalizedString("sunday_short"));
    cache.setObject(2, NMCacheManager::weekStartsOnCacheKey());
    EXPECT_EQ(cache.weekStartsOn(), 1); // read once, at creation
    NMCacheManager::resetShared();
    EXPECT_EQ(NMCacheManager::sharedInstance().weekStartsOn(), 2);
    // After the reset, the stored 2 is read, and its title is "Mon".
    EXPECT_EQ(NMCacheManager::weekStartsOnTitle(), "Mon");
    // A week start outside 1 to 7, such as 9, gives the Sunday title.
    NMCacheManager::sharedInstance().setWeekStartsOn(9);
    EXPECT_EQ(NMCacheManager::weekStartsOnTitle(), "Sun");

    auto &c = NMCacheManager::sharedInstance();
    EXPECT_FALSE(c.isAsynchronizingWithICloud());
    // setProgressing drives the syncing flag that the next line reads.
    c.setProgressing(true);
    EXPECT_TRUE(c.isAsynchronizingWithICloud());
    EXPECT_FALSE(c.lastDidEnterBackgroundTime().isValid());
    EXPECT_EQ(c.concurrentQueueLabel(), "com.tovel.Nummo.NMCacheManager Asynchronous Queue");
    QSemaphore done;
    // dispatchAsync runs the closure off this thread, and the semaphore waits up to 5000 ms for
    // it.
    c.dispatchAsync([&] { done.release(); });
    EXPECT_TRUE(done.tryAcquire(1, 5000));

    // A record flagged true is added and one flagged false is subtracted: 100 - 30.50 - 20 = 49.5.
    // An empty day, a day the provider does not know (nullopt) and a null day string all give 0.
    // The provider is cleared afterwards so that no other test sees it.
    NMCacheManager::setDayRecordsProvider([](const QString &day) -> std::optional<std::vector<NMCacheManager::DayRecordAmount>> {
        if (day == "20240310")
            return std::vector<NMCacheManager::DayRecordAmount>{{"100.00", true}, {"30.50", false}, {"20.00", false}};
        if (day == "20240311")
            return std::vector<NMCacheManager::DayRecordAmount>{};
        return std::nullopt;
    });
    EXPECT_DOUBLE_EQ(c.balanceWithDayStr("20240310"), 49.5);
    EXPECT_EQ(c.balanceWithDayStr("20240311"), 0.0);
    EXPECT_EQ(c.balanceWithDayStr("20240312"), 0.0);
    EXPECT_EQ(c.balanceWithDayStr(QString()), 0.0);
    NMCacheManager::setDayRecordsProvider(nullptr);
}

TEST(CacheManager, DiskLayerKeepsItsKindsOfValuesAndRefusesADamagedFile)
{
    auto &cache = NMCacheManager::sharedInstance();
    const QString dates = NMCacheManager::customeDateCacheKey();
    // As the statistics' custom range keeps it.
    const QVariantMap range{{"fromDate", QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
                            {"endDate", QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59, 999))},
                            {"format", "yyyy.MM.dd"}, {"beginTime", QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC)},
                            {"endTime", QVariantList{1, 2.5, true}}};
    // The disk layer round-trips nested maps holding local and UTC date-times, mixed lists, string
    // lists and a negative double.
    cache.setObject(range, dates);
    cache.setObject(QStringList{"food", "drinks"}, NMCacheManager::categoryListCacheKey());
    cache.setObject(-12.5, NMCacheManager::balanceCacheKeyForDayStr("20240310"));
    const QString path = cache.diskFilePath();
    NMCacheManager::resetShared();
    {
        auto &again = NMCacheManager::sharedInstance();
        EXPECT_EQ(again.objectForKey(dates).toMap(), range);
        EXPECT_EQ(again.objectForKey(NMCacheManager::categoryListCacheKey()).toStringList(), (QStringList{"food", "drinks"}));
        EXPECT_EQ(again.objectForKey(NMCacheManager::balanceCacheKeyForDayStr("20240310")).toDouble(), -12.5);
    }

    // A file claiming a list of two billion, a date naming a time zone file, lists nested too
    // deep: the cache starts empty instead of the app ending (or waiting on that file).
    auto entry = [](quint32 type, const QByteArray &payload) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Writes an entry count of one, the custom-date key, the given type id and a zero byte,
        // then appends the raw payload.
        out << quint32(1) << NMCacheManager::customeDateCacheKey() << type << qint8(0);
        return bytes + payload;
    };
    QByteArray zone;
    {
        QDataStream out(&zone, QIODevice::WriteOnly);
        out << qint64(2460000) << quint32(0) << qint8(Qt::TimeZone) << QStringLiteral("../../tmp/fifo");
    }
    QByteArray deep;
    for (int i = 0; i < 40; ++i)
        deep += QByteArray::fromHex("00000009" "00" "00000001");
    for (const QByteArray &bytes : {entry(QMetaType::QVariantList, QByteArray::fromHex("7fffffff")),
                                    entry(QMetaType::QDateTime, zone),
                                    entry(QMetaType::QVariantList, deep.mid(5) + QByteArray::fromHex("0000000000"))}) {
        // Resetting before writing makes the next sharedInstance load these bytes.
        NMCacheManager::resetShared();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        auto &fresh = NMCacheManager::sharedInstance();
        // A damaged file leaves the disk layer empty.
        EXPECT_TRUE(fresh.diskKeys().isEmpty());
        // A write after a damaged load must still persist through another reset, so the damaged
        // file gets replaced.
        fresh.setObject(QStringLiteral("€"), NMCacheManager::currencySymbolCachedKey());
        NMCacheManager::resetShared();
        EXPECT_EQ(NMCacheManager::sharedInstance().objectForKey(NMCacheManager::currencySymbolCachedKey()).toString(), "€");
    }
}
