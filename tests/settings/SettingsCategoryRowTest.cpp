// The settings' category row: it opens the category list once that screen is registered, and
// refuses with a toast while the first cloud import of categories is unfinished.

#include "LockTestSupport.h"

#include "Database.h"
#include "Glossmer.h"
#include "NMCacheManager.h"
#include "NMCategoryModel.h"
#include "NMDatabase.h"
#include "NMRecordStore.h"
#include "NMScreenRegistry.h"
#include "NMSettingCell.h"
#include "NMSettingController.h"
#include "NMSettingFooterView.h"
#include "ProgressHud.h"

using namespace nm;

namespace {

class CategoryListStandIn : public NMBaseController {
public:
    using NMBaseController::NMBaseController;
};

class SettingsCategoryRowTest : public locktest::SettingsBookTest {
protected:
    void SetUp() override
    {
        SettingsBookTest::SetUp();
        ProgressHud::resetShared();
        NMScreenRegistry::registerScreen("NMCategoryListController", [](const QVariantMap &) { return new CategoryListStandIn; });
    }
    void TearDown() override
    {
        NMScreenRegistry::reset();
        SettingsBookTest::TearDown();
    }
    void store(const QString &title, qint64 way)
    {
        db::Database *db = db::Database::defaultDatabase();
        const NMCategoryModel c = NMCategoryModel::create(title, way, "#123456");
        ASSERT_TRUE(db->write([&] { db->addOrUpdate(c); }));
    }
};

// These cases are switched off until the category screens are registered in the app and
// the cases have run once under the sanitizers.
TEST_F(SettingsCategoryRowTest, OpensTheListUnlessTheFirstCategorySyncIsUnfinished)
{
    store("Salary", NMCategoryModel::kWayEarn);
    auto *settings = new NMSettingController;
    nav->pushViewController(settings, false);
    idle();
    NMSettingCell *row = settings->cellForKey("category");
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->isInert());

    // Only an income category is live: refused, nothing opens.
    emit row->tapped(row);
    idle();
    EXPECT_EQ(nav->topViewController(), settings);
    EXPECT_EQ(ProgressHud::shared().kind(), ProgressHud::Kind::Error);
    EXPECT_EQ(ProgressHud::shared().status(), NMLocalizedString("icloud_category_syncing_not_completed"));

    store("Taxi", NMCategoryModel::kWayCost);
    emit row->tapped(row);
    step(1.0);
    idle();
    EXPECT_NE(dynamic_cast<CategoryListStandIn *>(nav->topViewController()), nullptr);
}

} // namespace
