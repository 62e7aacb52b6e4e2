/*
 * Provides test doubles that record sound names and haptic impacts, and a fixture that installs
 * them as the shared player and engine in SetUp and removes them in TearDown. Shared caches,
 * stores and managers are reset on both sides, so each test starts from the same state. Helpers
 * build records in memory, persist them inside a write transaction, put a custom period into the
 * cache and drive the animation clock by hand. A record from makeRecord is not stored until it is
 * passed to file.
 */
#pragma once
// Fixture of the statistics tests: a fresh default database with three categories, the manual
// animation clock, counted sounds and haptics, the day theme.

#include "AnimationManager.h"
#include "Database.h"
#include "FontExtensions.h"
#include "HapticEngine.h"
#include "NMBackgroundWorker.h"
#include "WorkerSupport.h"
#include "NMCacheManager.h"
#include "NMCategoryModel.h"
#include "NMDatabase.h"
#include "NMDateUtil.h"
#include "NMRecordStore.h"
#include "NMSingleRecordModel.h"
#include "NMStatsDataSource.h"
#include "NMUserDefaults.h"
#include "PhoneWindow.h"
#include "SoundEffectManager.h"
#include "SoundPlayer.h"
#include "TestSupport.h"
#include "ThemeManager.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace statstest {

// Sound ids are one-based positions in names, and play maps an id back with id - 1.
class CountingPlayer : public nm::SoundPlayer {
public:
    quint32 registerSound(const QString &p) override
    {
        // section('/', -1) keeps the text after the last slash, so "a/b/tap.wav" is stored as
        // "tap.wav"; a path without a slash is kept whole.
        names.push_back(p.section('/', -1));
        // The size is read after the push, so the first sound gets 1, the third gets 3, and 0 is
        // never handed out.
        return quint32(names.size());
    }
    void play(quint32 id) override { played.push_back(names.at(id - 1)); }
    void unregisterSound(quint32) override {}
    std::vector<QString> names, played;
};

// Counts impacts only; selection changes are ignored.
class CountingHaptics : public nm::HapticEngine {
public:
    void impact(nm::ImpactStyle, double) override { ++impacts; }
    void selectionChanged() override {}
    int impacts = 0;
};

class StatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The static flag makes the bundled fonts load once per process instead of once per test.
        static bool fonts = false;
        if (!fonts) {
            nm::loadBundledFonts();
            fonts = true;
        }
        nm::db::DbError error;
        // On failure the database error text goes into the test output, and the ASSERT stops SetUp
        // there.
        ASSERT_TRUE(NMDatabase::configureDefault(&error)) << error.message.toStdString();
        db = nm::db::Database::defaultDatabase();
        NMCacheManager::resetShared();
        nm::AnimationManager::shared().reset(true);
        nm::ThemeManager::sharedInstance().reset();
        nm::SoundEffectManager::resetShared();
        auto p = std::make_unique<CountingPlayer>();
        // The raw pointer is taken before ownership moves to the shared slot; it stays usable
        // until TearDown clears that slot.
        player = p.get();
        nm::SoundPlayer::setShared(std::move(p));
        auto h = std::make_unique<CountingHaptics>();
        haptics = h.get();
        nm::HapticEngine::setShared(std::move(h));
        NMRecordStore::sharedInstance().reset();
        food = NMCategoryModel::create(QStringLiteral("nm_tag_food"), NMCategoryModel::kWayCost, QStringLiteral("#e0861a"));
        car = NMCategoryModel::create(QStringLiteral("nm_tag_car"), NMCategoryModel::kWayCost, QStringLiteral("#4a90e2"));
        salary = NMCategoryModel::create(QStringLiteral("Salary"), NMCategoryModel::kWayEarn, QStringLiteral("#03a64a"),
                                         QStringLiteral("transfer"));
        // && short-circuits, so if one save fails the later categories are not saved.
        ASSERT_TRUE(food.saveOrUpdate() && car.saveOrUpdate() && salary.saveOrUpdate());
    }
    void TearDown() override
    {
        // Deferred deletions are flushed first, so objects queued with deleteLater are destroyed
        // before cache work is awaited and the databases are closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        NMCacheManager::sharedInstance().waitForAsyncWork();
        nm::AnimationManager::shared().reset(false);
        NMRecordStore::sharedInstance().reset();
        nm::SoundEffectManager::resetShared();
        nm::SoundPlayer::setShared(nullptr);
        nm::HapticEngine::setShared(nullptr);
        // Worker databases close before the cache and thread databases, and the default
        // configuration is reset last.
        nmtest::closeWorkerDatabases();
        NMCacheManager::resetShared();
        nm::db::Database::closeThreadDatabases();
        nm::db::Configuration::resetDefault();
    }

    static NMSingleRecordModel makeRecord(const NMCategoryModel &category, const QString &number, const QDateTime &at,
                                          bool positive = false, const QString &tag = {})
    {
        NMSingleRecordModel r;
        r.categoryModel = category;
        // A non-empty tag replaces the category title as the record's title.
        r.categoryTitle = tag.isEmpty() ? category.title : tag;
        r.number = number;
        r.positive = positive;
        // The day string is derived from the same moment as createdTime.
        r.dayStr = NMDateUtil::nm_YMDStringWithDate(at);
        r.accountName = QStringLiteral("DEFAULT");
        r.createdTime = at;
        return r;
    }
    NMSingleRecordModel file(const NMSingleRecordModel &record)
    {
        NMSingleRecordModel r = record;
        // EXPECT rather than ASSERT, so a failed write is reported but the test goes on.
        EXPECT_TRUE(db->write([&] { db->addOrUpdate(r); }));
        return r;
    }
    // Stores a custom period as the pie panel does: its first moment and its last second.
    static void storeCustomRange(const QDateTime &begin, const QDateTime &end)
    {
        QVariantMap m;
        // The begin moment is stored under both date and beginTime.
        m.insert(QStringLiteral("date"), begin);
        m.insert(QStringLiteral("format"), QStringLiteral("MM/yyyy-dd"));
        m.insert(QStringLiteral("beginTime"), begin);
        m.insert(QStringLiteral("endTime"), end);
        NMCacheManager::sharedInstance().setObject(m, NMCacheManager::customeDateCacheKey());
    }
    // Moves the animation clock forward by the given number of seconds.
    static void step(double seconds) { nm::AnimationManager::shared().advance(seconds); }

    nm::db::Database *db = nullptr;
    NMCategoryModel food, car, salary;
    CountingPlayer *player = nullptr;
    CountingHaptics *haptics = nullptr;
};

} // namespace statstest
