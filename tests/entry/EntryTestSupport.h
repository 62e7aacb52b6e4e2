#pragma once
// Fixture of the entry tests: a configured default database, a manual animation clock, the
// day theme and fresh shared stores per test.

#include "AnimationManager.h"
#include "Database.h"
#include "NMCacheManager.h"
#include "NMCategoryHelper.h"
#include "NMDatabase.h"
#include "NMRecordStore.h"
#include "ThemeManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace entrytest {

class EntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        nm::db::DbError error;
        ASSERT_TRUE(NMDatabase::configureDefault(&error)) << error.message.toStdString();
        db = nm::db::Database::defaultDatabase();
        ASSERT_NE(db, nullptr);
        NMCategoryHelper::resetInitializeGuard();
        NMRecordStore::sharedInstance().reset();
        NMCacheManager::resetShared();
        nm::ThemeManager::sharedInstance().reset();
        nm::AnimationManager::shared().reset(true);
    }
    void TearDown() override
    {
        nm::AnimationManager::shared().reset(false);
        nm::ThemeManager::sharedInstance().reset();
        NMRecordStore::sharedInstance().reset();
        nm::db::Database::closeThreadDatabases();
        nm::db::Configuration::resetDefault();
    }
    static void advance(double seconds) { nm::AnimationManager::shared().advance(seconds); }
    // The day object of a date in the default account.
    static NMNummoModel dayOf(const QDate &date)
    {
        NMNummoModel d;
        d.dayStr = date.toString("yyyyMMdd");
        d.accountName = "DEFAULT";
        d.createdTime = QDateTime(date, QTime(9, 30));
        return d;
    }

    nm::db::Database *db = nullptr;
};

} // namespace entrytest
