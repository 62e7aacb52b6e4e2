// A contact sheet of the shared controls, day and night, for people to look at.

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "NMActionButton.h"
#include "NMCommonRecycleView.h"
#include "NMDragArrowView.h"
#include "NMPageControl.h"
#include "NMPopupView.h"
#include "NMSwipeCell.h"
#include "NMSwitch.h"
#include "PickerSetters.h"
#include "RWPopoverView.h"
#include "TestSupport.h"
#include "ThemeManager.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Lays out one of each control on host for the picture: three switches (off, on, and caught
// mid-toggle), three drag handles, a dim band, a swipe cell with its buttons revealed, and a page
// control. It then shows every direct child and returns host.
QWidget *buildSheet(QWidget *host)
{
    dk_setBackgroundColorPicker(host, dk_backgroundColor());
    auto *off = new NMSwitch(QRectF(20, 40, 58, 24), host);
    off->setOnColorPicker(dk_commonHighlightedTextColor());
    auto *on = new NMSwitch(QRectF(100, 40, 58, 24), host);
    on->setOnColorPicker(dk_commonHighlightedTextColor());
    on->setOn(true);
    auto *mid = new NMSwitch(QRectF(180, 40, 58, 24), host);
    // The tap starts the toggle animation, and advancing the clock only part of the way freezes
    // the switch between its two states.
    mid->handleTapSwitch();
    AnimationManager::shared().advance(0.5); // mid-toggle: eyes coming back in

    for (int i = 0; i < 3; ++i) {
        auto *arrow = new NMDragArrowView(QRectF(260 + i * 0, 0, 40, 13), host);
        // The handle frames sit 60 apart, at x 20, 80 and 140, all at y 90.
        arrow->setHandleFrame(QRectF(20 + i * 60, 90, 40, 13));
        // Progress values 0, 1 and -2/3, one per handle, so the sheet shows each bend side by
        // side.
        arrow->setProgress(i == 0 ? 0 : i == 1 ? 1 : -2.0 / 3.0);
    }
    // A translucent black band from y 80 to 110, lowered beneath its siblings so the handles at y
    // 90 to 103 draw over it.
    auto *dimmer = new QWidget(host);
    dimmer->setGeometry(0, 80, 375, 30);
    dimmer->lower();
    dimmer->setAutoFillBackground(true);
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(0, 0, 0, 90));
    dimmer->setPalette(pal);

    auto *cell = new NMSwipeCell(host);
    cell->setGeometry(0, 130, 375, 54);
    auto *label = new QLabel("  Coffee tag", cell->topContentView());
    label->setGeometry(0, 0, 375, 54);
    auto *edit = NMActionButton::actionButtonWithImageName("icon_edit", Qt::white, QColor(0xB6B6B6), {});
    auto *del = NMActionButton::actionButtonWithImageName("icon_delete", Qt::white, QColor(0xDB6357), {});
    // Two 60-wide buttons. An offset of -120 uncovers both, and the top view is moved to -120 by
    // hand to match.
    cell->addActionButtons({del, edit}, 60, 0);
    cell->revealButtonsWithTopViewWithOffset(-120, 0);
    cell->topContentView()->move(-120, 0);
    cell->setTopContentViewLayerProgress(1);

    auto *pc = new NMPageControl(host);
    pc->setGeometry(0, 200, 375, 10);
    pc->setAlignment(1);
    pc->setCount(5);
    pc->setCurrentIndex(2);
    AnimationManager::shared().advance(0.3);
    // Qt leaves children added to an already visible parent hidden until they are shown, so each
    // one is shown before rendering.
    for (QWidget *w : host->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->show();
    return host;
}

// Shows a bottom sheet with 260-high content, advancing 2 s so it finishes rising, then a wrapped
// two-line popover at (187, 300), advanced 0.5 s.
QWidget *buildPopups(QWidget *host)
{
    dk_setBackgroundColorPicker(host, dk_backgroundColor());
    auto *sheet = new NMPopupView(host);
    sheet->setupContentHeight(260);
    auto *t = new QLabel("Bottom sheet", sheet->contentView());
    t->setGeometry(20, 20, 200, 30);
    dk_setTextColorPicker(t, dk_commonTextColor());
    sheet->show();
    AnimationManager::shared().advance(2.0);

    RWPopoverView::showPopoverAtPoint({187, 300}, host, "A remark that is long enough\nto wrap", nullptr);
    AnimationManager::shared().advance(0.5);
    return host;
}

} // namespace

// Renders the controls and the popups once in the day theme and once in the night theme to PNG
// files; the only checks are that the files exist.
TEST(NMControlsContactSheet, DayAndNight)
{
    AnimationManager::shared().reset(true);
    for (const bool night : {false, true}) {
        // The theme is reset at the start of each round, so the day round uses the normal version
        // and the night round switches from a clean state.
        ThemeManager::sharedInstance().reset();
        if (night)
            ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
        // The host lives inside the loop, so the previous round's widgets are destroyed before the
        // next round builds.
        QWidget host;
        host.resize(375, 667);
        host.show();
        QTest::qWaitForWindowExposed(&host);
        buildSheet(&host);
        const QString path = nmtest::renderToPng(&host, night ? "shellkit3_controls_night" : "shellkit3_controls_day");
        EXPECT_TRUE(QFile::exists(path));
        QWidget popups;
        popups.resize(375, 667);
        popups.show();
        QTest::qWaitForWindowExposed(&popups);
        buildPopups(&popups);
        EXPECT_TRUE(QFile::exists(nmtest::renderToPng(&popups, night ? "shellkit3_popups_night" : "shellkit3_popups_day")));
    }
    // Restores the shared theme and animation state so later tests start clean.
    ThemeManager::sharedInstance().reset();
    AnimationManager::shared().reset(false);
}
