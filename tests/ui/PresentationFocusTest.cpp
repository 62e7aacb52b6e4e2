// Keys after a presented screen goes: they go back to where they were before it came.

#include "AnimationManager.h"
#include "ViewController.h"
#include "WindowHost.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <utility>
#include <gtest/gtest.h>

using namespace nm;

TEST(PresentationFocus, ClosingASheetThatHeldTheKeysGivesThemBackToWhereTheyWere)
{
    AnimationManager::shared().reset(true);
    WindowHost host;
    host.resize(375, 667);
    auto *root = new ViewController;
    auto *pager = new QWidget(root->view());
    pager->setFocusPolicy(Qt::StrongFocus);
    host.setRootViewController(root);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    // A button beside the pager comes next in the window's chain.
    auto *button = new QWidget(root->view());
    button->setFocusPolicy(Qt::StrongFocus);
    button->show();
    pager->show();
    pager->setFocus();

    // The keys were in the sheet (a field), or a click on a part that takes none gave them to the
    // window itself.
    for (const auto &[inSheet, animated] : {std::pair{true, false}, {true, true}, {false, false}, {false, true}}) {
        SCOPED_TRACE(inSheet ? "in the sheet" : "the window's");
        SCOPED_TRACE(animated ? "animated" : "at once");
        auto *sheet = new ViewController;
        auto *field = new QLineEdit(sheet->view());
        root->presentViewController(sheet, animated);
        AnimationManager::shared().advance(1.0);
        QTest::qWait(50);
        QWidget *holder = inSheet ? static_cast<QWidget *>(field) : &host;
        holder->setFocus();
        ASSERT_TRUE(holder->hasFocus());

        sheet->dismissViewController(animated);
        AnimationManager::shared().advance(1.0);
        QTest::qWait(50);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), pager);
    }
    AnimationManager::shared().reset(false);
}
