/*
 * Checks PhoneWindow's default phone size and title, that the root widget fills the window, that
 * it renders to a non-empty PNG, and that the bundled fonts include the Rubik family.
 */
#include "PhoneWindow.h"
#include "TestSupport.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

TEST(PhoneWindow, IsPhoneShapedAndTitledNummo)
{
    nm::PhoneWindow window;
    auto *root = new QWidget;
    window.setRootWidget(root);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Nummo");
    EXPECT_EQ(window.size(), QSize(375, 667));
    EXPECT_EQ(root->geometry(), QRect(0, 0, 375, 667));
    EXPECT_FALSE(nmtest::renderToPng(&window, "phone_window").isEmpty());
}

TEST(PhoneWindow, BundledRubikFontsLoad)
{
    EXPECT_GT(nm::loadBundledFonts(), 0);
    EXPECT_TRUE(QFontDatabase::families().contains("Rubik"));
}
