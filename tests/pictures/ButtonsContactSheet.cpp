// Contact sheet of the keys, buttons, loading views and warning sheet, day and night.

#include "AnimationManager.h"
#include "BouncyButton.h"
#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "NMAmazingLoadingView.h"
#include "NMIconImages.h"
#include "NMLoadingView.h"
#include "NMPopWarningView.h"
#include "NMProgressBar.h"
#include "NMReverseChangeButton.h"
#include "NMRippleButton.h"
#include "PickerSetters.h"
#include "TestSupport.h"
#include "ThemeManager.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

void buildSheet(QWidget *host)
{
    // The sheet's background follows the popup colour picker, so it changes with the day or night
    // theme.
    dk_setBackgroundColorPicker(host, dk_popupBackgroundColor());
    auto &am = AnimationManager::shared();
    // Keys: text, image, disabled, one mid-ripple.
    const QStringList keys{"1", "2", "3"};
    for (int i = 0; i < keys.size(); ++i) {
        // Three keys 94 wide at a 95 step, leaving a 1-pixel gap, with the image key at x 295
        // after them.
        auto *k = NMRippleButton::initWithText(keys[i], QRectF(10 + i * 95, 10, 94, 54), nullptr, nullptr, host);
        k->textLabel()->setFont(nm_numberFontWithSize(26));
        k->textLabel()->setTextColor(dk_numberKeyboardKeyNormalColor().current());
        k->setRippeEffectEnabled(true);
        k->show();
        if (i == 1) {
            // Clicking the middle key starts its ripple; the advance calls below catch it part
            // way.
            QTest::mouseClick(k, Qt::LeftButton, {}, k->rect().center());
        }
        // The third key is disabled so the sheet shows that state too.
        if (i == 2)
            k->setEnabled(false);
    }
    auto *img = NMRippleButton::initWithImageName("icon_delete", QRectF(295, 10, 70, 54), nullptr, nullptr, host);
    img->show();

    auto *rev = new NMReverseChangeButton(QRectF(10, 80, 170, 44), host);
    rev->titleLabel()->setText("Done");
    rev->setCornerRadius(22);
    rev->show();
    // Pressed only after the other animations have run, with 0.3 s advanced afterwards, so its
    // press is caught mid-change.
    auto *pressed = new NMReverseChangeButton(QRectF(195, 80, 170, 44), host);
    pressed->titleLabel()->setText("Pressed");
    pressed->setCornerRadius(8);
    pressed->show();

    auto *bouncy = new BouncyButton(QRectF(10, 140, 44, 44), host);
    bouncy->iconImageView()->setGeometry(12, 12, 20, 20);
    bouncy->iconImageView()->setPixmap(NMIconImages::image("icon_return", {20, 20}, dk_commonTextColor().current()));
    bouncy->show();
    auto *bouncyTitle = new BouncyButton(QRectF(70, 140, 100, 44), host);
    bouncyTitle->titleLabel()->setText("Start day");
    bouncyTitle->show();
    auto *bouncyDown = new BouncyButton(QRectF(190, 140, 100, 44), host);
    bouncyDown->titleLabel()->setText("Touched");
    bouncyDown->show();
    // A press with no release leaves this button held down in the picture.
    QTest::mousePress(bouncyDown, Qt::LeftButton, {}, {50, 22});

    // Progress: bars at several fills, a padded one, a ring.
    const double fills[] = {0, 0.35, 1.5};
    for (int i = 0; i < 3; ++i) {
        auto *bar = new NMProgressBar(host);
        bar->setGeometry(10, 200 + i * 22, 355, 12);
        bar->setTrackColorPicker(ColorPicker(QColor("#E6E6E6"), QColor("#333333")));
        bar->setProgressColor(nm_mainGreenColor());
        bar->setProgress(fills[i]);
        bar->show();
    }
    auto *padded = new NMProgressBar(host);
    padded->setGeometry(10, 266, 355, 12);
    // A 10-wide line with 4 of padding shows the track and the fill at a different thickness.
    padded->setLineWidth(10);
    padded->setPadding(4);
    padded->setProgress(0.6);
    padded->show();
    auto *ring = new NMProgressBar(host);
    // Bar style 1 draws the progress as a ring in its 60 by 60 frame.
    ring->setBarStyle(1);
    ring->setLineWidth(5);
    ring->setGeometry(300, 290, 60, 60);
    ring->setProgressColor(nm_mainGreenColor());
    ring->setProgress(0.42);
    ring->show();

    // Loading ring mid-spin, a finished success ring, the bubbles.
    auto *spin = new NMLoadingView(QRectF(10, 290, 60, 60), host);
    // The path is built before the animation starts, for both loading views.
    spin->buildPath();
    spin->animationStart();
    spin->show();
    auto *success = NMLoadingView::createCircleSuccessView(QRectF(90, 290, 100, 100), host);
    success->setCircleBackGroundColor(dk_popupBackgroundColor().current());
    success->buildPath();
    success->animationStart();
    // Starting and then ending the loading gives the finished success ring once time is advanced.
    success->endLoading();
    success->show();
    auto *bubbles = new NMAmazingLoadingView(host);
    bubbles->setBackgroundTintColor(Qt::transparent);
    bubbles->setGeometry(110, 400, 150, 150);
    bubbles->startAnimating();
    bubbles->show();
    // Time advances in steps, 0.12, then 1.0, then 3.0, so the pictures catch each animation at a
    // chosen point.
    am.advance(0.12); // key ripple / dim and presses mid-way
    am.advance(1.0);
    am.advance(3.0); // success drawn; ring turning; bubbles spread
    QTest::mousePress(pressed, Qt::LeftButton, {}, {10, 10});
    am.advance(0.3);
}

} // namespace

TEST(NMButtonsContactSheet, DayAndNight)
{
    // reset(true) here and reset(false) at the end bracket the test, so animation time moves only
    // through the advance calls.
    AnimationManager::shared().reset(true);
    for (const bool night : {false, true}) {
        // The theme is reset on each pass so the night setting does not carry into the day pass.
        ThemeManager::sharedInstance().reset();
        if (night)
            ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
        QWidget host;
        host.resize(375, 560);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        buildSheet(&host);
        const QString mode = night ? "night" : "day";
        // Each sheet is rendered at scale 1 and 2, and the test passes only if each PNG file was
        // written.
        for (const qreal scale : {1.0, 2.0})
            EXPECT_TRUE(QFile::exists(
                nmtest::renderToPng(&host, QStringLiteral("shellkit3b_buttons_%1_%2x").arg(mode).arg(scale), scale)));

        QWidget panel;
        panel.resize(375, 400);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        // Created without a parent; showInView places it in the second window.
        auto *warning = new NMPopWarningView;
        warning->iconImageView()->setPixmap(NMIconImages::image("icon_warning", {32, 32}, QColor("#FF5050")));
        warning->desLabel()->setText("The iCloud step failed.\nPlease try again later.");
        warning->showInView(&panel);
        AnimationManager::shared().advance(2.0);
        // After 2 s the warning has shaken and its background is fully opaque, so the picture
        // shows the finished state.
        EXPECT_TRUE(warning->isShaken());
        EXPECT_DOUBLE_EQ(warning->backgroundAlpha(), 1.0);
        for (const qreal scale : {1.0, 2.0})
            EXPECT_TRUE(QFile::exists(
                nmtest::renderToPng(&panel, QStringLiteral("shellkit3b_warning_%1_%2x").arg(mode).arg(scale), scale)));
    }
    ThemeManager::sharedInstance().reset();
    AnimationManager::shared().reset(false);
}
