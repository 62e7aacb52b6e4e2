#pragma once
// Fixture of the budget tests: a configured default database, the day theme, a manual
// animation clock and a phone-sized host window per test; small makers of budget data.

#include "AnimationManager.h"
#include "Database.h"
#include "NMBudgetModel.h"
#include "NMCategoryModel.h"
#include "NMDatabase.h"
#include "NMSingleRecordModel.h"
#include "NMUserDefaults.h"
#include "TestSupport.h"
#include "ThemeManager.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace budgettest {

class BudgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        nm::db::DbError error;
        ASSERT_TRUE(NMDatabase::configureDefault(&error)) << error.message.toStdString();
        db = nm::db::Database::defaultDatabase();
        ASSERT_NE(db, nullptr);
        nm::ThemeManager::sharedInstance().reset();
        nm::AnimationManager::shared().reset(true);
        host = std::make_unique<QWidget>();
        host->resize(375, 667);
        host->show();
    }
    void TearDown() override
    {
        host.reset();
        nm::AnimationManager::shared().reset(false);
        nm::ThemeManager::sharedInstance().reset();
        nm::db::Database::closeThreadDatabases();
        nm::db::Configuration::resetDefault();
    }
    static void step(double seconds) { nm::AnimationManager::shared().advance(seconds); }
    // Pictures of the widget in the day and the night theme ("<name>_day", "<name>_night"),
    // each taken once the theme's colour tweens (0.25 s) have run.
    static void renderDayAndNight(QWidget *widget, const QString &name)
    {
        nmtest::renderToPng(widget, name + "_day");
        nm::ThemeManager::sharedInstance().setThemeVersion(nm::ThemeVersion::Night);
        step(0.3);
        nmtest::renderToPng(widget, name + "_night");
        nm::ThemeManager::sharedInstance().setThemeVersion(nm::ThemeVersion::Normal);
        step(0.3);
    }

    void storeBudget(const QString &total, qint64 startDay = 0, const QString &values = {}, const QString &order = {})
    {
        NMBudgetModel b = NMBudgetModel::budgetObject(db).value_or(NMBudgetModel());
        b.budgetValue = total;
        b.monthStartDay = startDay;
        b.categoriesBudgetValues = values;
        b.categoriesOrderStr = order;
        ASSERT_TRUE(b.saveOrUpdate(*db));
    }
    NMCategoryModel storeCategory(const QString &title)
    {
        NMCategoryModel c = NMCategoryModel::create(title, 1, QStringLiteral("#e0861a"));
        if (c.primaryID.isEmpty())
            c.primaryID = QStringLiteral("0123456789ABCDEF0123456789ABCDEF"); // an untitled one has no key
        EXPECT_TRUE(c.saveOrUpdate(*db));
        return c;
    }
    // An expense (or income) of today, made after the one before (never in the same millisecond,
    // so "newest first" has one answer).
    void spend(const std::optional<NMCategoryModel> &category, const QString &number, bool income = false)
    {
        NMSingleRecordModel r;
        r.categoryModel = category;
        r.categoryTitle = category ? category->title : QString();
        r.number = number;
        r.positive = income;
        r.dayStr = QDate::currentDate().toString("yyyyMMdd");
        r.accountName = QStringLiteral("DEFAULT");
        const QDateTime now = QDateTime::currentDateTime();
        lastSpent = lastSpent.isValid() && now <= lastSpent ? lastSpent.addMSecs(1) : now;
        r.createdTime = lastSpent;
        ASSERT_TRUE(r.saveOrUpdate(*db));
    }

    nm::db::Database *db = nullptr;
    QDateTime lastSpent;
    std::unique_ptr<QWidget> host;
};

} // namespace budgettest
