#include "EntryScreenTestSupport.h"

#include "NMTagPickerController.h"
#include "PopupController.h"

using namespace entrytest;

namespace {

class EntryScreenshotTest : public EntryScreenTest {};

// The entry screen in both directions, day and night, plain, with the tag sheet and with the
// date sheet open (build/.../test-output/entry_screen_*.png).
TEST_F(EntryScreenshotTest, RendersTheScreenWithItsSheets)
{
    auto category = NMCategoryHelper::userCategoryListForCosting()[0];
    category.subCategoryString = "Breakfast,Lunch,Dinner,A rather long tag that needs two lines to show";
    ASSERT_TRUE(db->write([&] { db->addOrUpdate(category); }));
    for (const bool night : {false, true}) {
        for (const bool income : {false, true}) {
            nm::ThemeManager::sharedInstance().setThemeVersion(night ? nm::ThemeVersion::Night : nm::ThemeVersion::Normal);
            ASSERT_NE(open(QDate::currentDate()), nullptr);
            if (income)
                entry->numberKeyboard()->tapKeyWithCode(NMNumberKeyboard::kKeyWallet);
            typeKeys("1280.5+36");
            entry->screen()->drawerView()->setRemark("Weekly shop");
            step(0.8);
            const QString base = QStringLiteral("entry_screen_%1_%2").arg(income ? "income" : "expense", night ? "night" : "day");
            EXPECT_FALSE(nmtest::renderToPng(host.get(), base).isEmpty());

            entry->showTagPicker(entry->screen()->drawerView()->tagLabel->mapTo(host.get(), QPoint(0, 0)).y() + 48);
            step(0.8);
            ASSERT_NE(entry->presentedPopup(), nullptr);
            EXPECT_FALSE(nmtest::renderToPng(host.get(), base + "_tags").isEmpty());
            entry->presentedPopup()->dismiss();
            step(0.8);

            entry->timerOnClick(entry->screen()->date());
            step(0.8);
            EXPECT_FALSE(nmtest::renderToPng(host.get(), base + "_date").isEmpty());
            entry->presentedPopup()->dismiss();
            step(0.8);
            entry->dismissViewController(false);
            step(0.8);
        }
    }
}

} // namespace
