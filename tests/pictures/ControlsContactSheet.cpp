// A contact sheet of the shared controls, day and night, for people to look at.

#include "ActionSheet.h"
#include "AlternateAppIcon.h"
#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "CountingLabel.h"
#include "FontExtensions.h"
#include "IconPickItem.h"
#include "IconToggleCollectionCell.h"
#include "NMActionButton.h"
#include "NMAlertCell.h"
#include "NMAlertController.h"
#include "NMCircleMenu.h"
#include "NMCommonRecycleView.h"
#include "NMDragArrowView.h"
#include "NMPageControl.h"
#include "NMPopupLeftBarItem.h"
#include "NMPopupView.h"
#include "NMSwipeCell.h"
#include "NMSwitch.h"
#include "PickerSetters.h"
#include "PopupController.h"
#include "RWPopoverView.h"
#include "TestSupport.h"
#include "ThemeManager.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

QWidget *buildControlsSheet(QWidget *host)
{
    // The background follows the theme's colour picker, so the same code gives the day and night
    // sheets.
    dk_setBackgroundColorPicker(host, dk_backgroundColor());
    auto *off = new NMSwitch(QRectF(20, 40, 58, 24), host);
    off->setOnColorPicker(dk_commonHighlightedTextColor());
    auto *on = new NMSwitch(QRectF(100, 40, 58, 24), host);
    on->setOnColorPicker(dk_commonHighlightedTextColor());
    on->setOn(true);
    auto *mid = new NMSwitch(QRectF(180, 40, 58, 24), host);
    // Tapping the third switch and advancing 0.5 s catches it mid-toggle.
    mid->handleTapSwitch();
    AnimationManager::shared().advance(0.5); // mid-toggle: eyes coming back in

    for (int i = 0; i < 3; ++i) {
        auto *arrow = new NMDragArrowView(QRectF(260 + i * 0, 0, 40, 13), host);
        // The handle frame gives each arrow its own place on the row, 60 pixels apart.
        arrow->setHandleFrame(QRectF(20 + i * 60, 90, 40, 13));
        // Progress values 0, 1 and -2/3 show the arrow in three poses.
        arrow->setProgress(i == 0 ? 0 : i == 1 ? 1 : -2.0 / 3.0);
    }
    // A dark strip behind the arrows, lowered beneath its siblings, with alpha 90 of 255, so the
    // arrows are seen against a dimmed band.
    auto *dimmer = new QWidget(host);
    dimmer->setGeometry(0, 80, 375, 30);
    dimmer->lower();
    dimmer->setAutoFillBackground(true);
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(0, 0, 0, 90));
    dimmer->setPalette(pal);

    // Two tag rows: one open on its buttons, one half way with its text showing.
    const double offsets[] = {-120, -60};
    for (int i = 0; i < 2; ++i) {
        auto *cell = new NMSwipeCell(host);
        cell->setGeometry(0, 130 + i * 60, 375, 54);
        // The leading spaces push the second row's text right, so it still shows when the row is
        // half open.
        auto *label = new QLabel(i == 0 ? "Coffee tag" : "                                 Lunch tag",
                                 cell->topContentView());
        label->setGeometry(15, 0, 360, 54);
        dk_setTextColorPicker(label, dk_commonTextColor());
        auto *edit = NMActionButton::actionButtonWithImageName("icon_edit", Qt::white, QColor(0xB6B6B6), {});
        auto *del = NMActionButton::actionButtonWithImageName("icon_delete", Qt::white, QColor(0xDB6357), {});
        cell->addActionButtons({del, edit}, 60, 0);
        cell->revealButtonsWithTopViewWithOffset(offsets[i], 0);
        // The top content is moved by the same offset so the picture matches the revealed buttons.
        cell->topContentView()->move(int(offsets[i]), 0);
        cell->setTopContentViewLayerProgress(1);
    }

    auto *pc = new NMPageControl(host);
    pc->setGeometry(0, 260, 375, 10);
    // Five dots with the middle one current; the 0.3 s advance lets the change settle before
    // rendering.
    pc->setAlignment(1);
    pc->setCount(5);
    pc->setCurrentIndex(2);
    AnimationManager::shared().advance(0.3);
    // Widgets added to a host that is already shown stay hidden until shown, so every direct child
    // is shown here.
    for (QWidget *w : host->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->show();
    return host;
}

QWidget *buildPopups(QWidget *host)
{
    dk_setBackgroundColorPicker(host, dk_backgroundColor());
    auto *sheet = new NMPopupView(host);
    // A bottom sheet with 260 of content, advanced 2 s so it has fully slid in.
    sheet->setupContentHeight(260);
    auto *t = new QLabel("Bottom sheet", sheet->contentView());
    t->setGeometry(20, 20, 200, 30);
    dk_setTextColorPicker(t, dk_commonTextColor());
    sheet->show();
    AnimationManager::shared().advance(2.0);

    // A wrapped two-line popover pointing at the middle of the window.
    RWPopoverView::showPopoverAtPoint({187, 300}, host, "A remark that is long enough\nto wrap", nullptr);
    AnimationManager::shared().advance(0.5);
    return host;
}

// An app icon preview: a coloured rounded square with a letter.
QImage preview(const QColor &color, const QString &letter)
{
    // Premultiplied ARGB at 120 by 120, filled flat with the white letter centred.
    QImage img(120, 120, QImage::Format_ARGB32_Premultiplied);
    img.fill(color);
    QPainter p(&img);
    p.setPen(Qt::white);
    p.setFont(nm_blodFontWithSize(64));
    p.drawText(img.rect(), Qt::AlignCenter, letter);
    return img;
}

// Icon rows, a rounded group of action rows and counting labels.
void buildRows(QWidget *host)
{
    dk_setBackgroundColorPicker(host, dk_setttingBackgroundColor());
    const struct {
        const char *name;
        const char *icon;
        QColor color;
    } icons[] = {{"Classic", "", QColor(0x18A360)}, {"Midnight", "Dark", QColor(0x21394E)},
                 {"A very long icon name that has to stop before the mark", "Gold", QColor(0xE0861A)}};
    for (int i = 0; i < 3; ++i) {
        auto *row = new IconToggleCollectionCell(host);
        row->setGeometry(0, 10 + i * 74, 375, 74);
        // The letters run from A upward, one for each row.
        row->setItem(IconPickItem(icons[i].name, icons[i].icon, preview(icons[i].color, QString(QChar('A' + i))), false));
    }
    const QStringList items{"Take a Photo", "Choose a Photo", "Remove"};
    for (int i = 0; i < items.size(); ++i) {
        auto *cell = new NMAlertCell(host);
        cell->setGeometry(0, 250 + i * 54, 375, 54);
        cell->updateMargin(15);
        // The width is 375 × 0.97 - 30 = 333.75 for each of the three rows; the row index and
        // count place each row in its group.
        cell->updateUIWithRow(i, int(items.size()), QSizeF(375 * 0.97 - 30, 54));
        cell->titleLabel()->setText(items[i]);
        // The middle row is shown pressed.
        if (i == 1)
            cell->setDown(true);
    }
    auto *lone = new NMAlertCell(host);
    lone->setGeometry(0, 420, 375, 44);
    // A group of one row, with an empty size.
    lone->updateUIWithRow(0, 1, {});
    lone->titleLabel()->setText("A lone row");

    auto *balance = new CountingLabel(host);
    balance->setGeometry(15, 480, 345, 40);
    balance->setFont(nm_numberFontWithSize(24));
    balance->setTextColorPicker(dk_commonTextColor());
    balance->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    balance->setFormatBlock([](double v) { return QString::asprintf("$%.2f", v); });
    // The balance counts from 0 to 1234.5 over 1 s and the percentage from 0 to 100 over 2 s, so
    // the 1 s advance below leaves the balance done and the percentage about half way.
    balance->countFrom(0, 1234.5, 1.0);
    auto *percent = new CountingLabel(host);
    percent->setGeometry(15, 530, 100, 30);
    percent->setFont(nm_numberFontWithSize(12));
    percent->setTextColorPicker(ColorPicker::fromRGB(0x555555, 0x555555));
    percent->setFormat("%d%%");
    percent->countFrom(0, 100, 2.0);
    AnimationManager::shared().advance(1.0); // the balance done, the percentage half way
    for (QWidget *w : host->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->show();
}

// The action list in its bottom sheet over a screen.
void buildAlert(QWidget *host)
{
    dk_setBackgroundColorPicker(host, dk_backgroundColor());
    auto *alert = new NMAlertController(QString());
    alert->setupWithItems({"Take a Photo", "Choose a Photo"}, {});
    // The alert's content size is 375 × 0.97 = 363.75 wide by 138 high inside the popup.
    PopupController::setContentSizeInPopup(alert, {375 * 0.97, 138});
    auto *popup = new PopupController(alert);
    popup->setStyle(PopupController::Style::BottomSheet);
    popup->setCornerRadius(20);
    popup->setContainerBackgroundColorPicker(dk_popupBackgroundColor());
    // The left bar item and the drag arrow are installed before the popup is presented.
    NMPopupLeftBarItem::installIn(popup);
    NMDragArrowView::installIn(popup);
    popup->presentInView(host);
    // The alert is linked to its popup after presenting, then 1.5 s lets the sheet finish sliding
    // in.
    alert->setPopupController(popup);
    AnimationManager::shared().advance(1.5);
}

// A plain screen with some text, for overlays to cover.
void screenBehind(QWidget *host)
{
    dk_setBackgroundColorPicker(host, dk_backgroundColor());
    auto *text = new QLabel("Lunch  12.50\nCoffee  3.20", host);
    text->setGeometry(20, 80, 335, 80);
    dk_setTextColorPicker(text, dk_commonTextColor());
    text->show();
}

// The delete confirmation around a delete button at the bottom of a screen.
void buildCircleMenu(QWidget *host)
{
    screenBehind(host);
    auto *del = new QPushButton("Delete", host);
    del->setGeometry(160, 560, 54, 54);
    // A two-choice delete menu anchored on the delete button, within the host's whole rect.
    auto *menu = new NMCircleMenu("Delete this record?", 2, 54, {"icon_cancel_delete", "icon_yes"}, del, 88,
                                  host->rect(), host);
    for (QWidget *w : host->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->show();
    // Raised above the button and the text so the open menu draws on top.
    menu->raise();
    menu->open();
    AnimationManager::shared().advance(1.0);
}

// The platform action sheet with a title, a destructive choice and cancel.
void buildActionSheet(QWidget *host)
{
    screenBehind(host);
    // A title, two plain buttons, one destructive and one cancel, so every button style appears.
    auto *sheet = new ActionSheet("Choose where the photo comes from");
    sheet->addButton("Take a Photo");
    sheet->addButton("Choose a Photo");
    sheet->addButton("Remove Photo", ActionSheet::Style::Destructive);
    sheet->addButton("Cancel", ActionSheet::Style::Cancel);
    sheet->showInView(host);
    AnimationManager::shared().advance(1.0);
}

} // namespace

TEST(NMControlsContactSheet, DayAndNight)
{
    // Both windows are built on each of the day and night passes, each rendered at scale 1 and 2.
    AnimationManager::shared().reset(true);
    for (const bool night : {false, true}) {
        ThemeManager::sharedInstance().reset();
        if (night)
            ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
        QWidget host;
        host.resize(375, 667);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        buildControlsSheet(&host);
        const QString mode = night ? "night" : "day";
        for (const qreal scale : {1.0, 2.0})
            EXPECT_TRUE(QFile::exists(
                nmtest::renderToPng(&host, QStringLiteral("shellkit3_controls_%1_%2x").arg(mode).arg(scale), scale)));
        // Popups get their own window so the bottom sheet and popover do not cover the controls
        // sheet.
        QWidget popups;
        popups.resize(375, 667);
        popups.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&popups));
        buildPopups(&popups);
        for (const qreal scale : {1.0, 2.0})
            EXPECT_TRUE(QFile::exists(
                nmtest::renderToPng(&popups, QStringLiteral("shellkit3_popups_%1_%2x").arg(mode).arg(scale), scale)));
    }
    ThemeManager::sharedInstance().reset();
    AnimationManager::shared().reset(false);
}

TEST(NMControlsContactSheet, ChoicesDayAndNight)
{
    AnimationManager::shared().reset(true);
    const struct {
        const char *name;
        void (*build)(QWidget *);
    } pages[] = {{"rows", buildRows}, {"alert", buildAlert}, {"circlemenu", buildCircleMenu},
                 {"actionsheet", buildActionSheet}};
    for (const bool night : {false, true}) {
        ThemeManager::sharedInstance().reset();
        if (night)
            ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
        for (const auto &page : pages) {
            QWidget host;
            host.resize(375, 667);
            host.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
            page.build(&host);
            for (const qreal scale : {1.0, 2.0})
                EXPECT_TRUE(QFile::exists(nmtest::renderToPng(
                    &host,
                    QStringLiteral("shellkit3_%1_%2_%3x").arg(page.name, night ? "night" : "day").arg(scale),
                    scale)));
        }
    }
    // The alternate icon name is set back to empty after the pages, along with the theme and the
    // animation manager.
    AlternateAppIcon::setAlternateIconName({});
    ThemeManager::sharedInstance().reset();
    AnimationManager::shared().reset(false);
}
