// Renders every glyph and the shell kit's controls, day and night, at 1x and 2x into
// test-output for people to look at.

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "ImageExtensions.h"
#include "LabelExtensions.h"
#include "NMCacheManager.h"
#include "PickerSetters.h"
#include "TestSupport.h"
#include "ThemeManager.h"
#include "ViewExtensions.h"

#include <QFileInfo>
#include <QPainter>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Paints a resizable image stretched over the widget.
class ImageView : public QWidget {
public:
    // The picker is held by value and current() is read on every paint, so a theme change only
    // needs a repaint to show the matching image.
    ImageView(const ImagePicker &picker, QWidget *parent) : QWidget(parent), picker_(picker) { dk_followTheme(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        picker_.current().draw(p, QRectF(rect()));
    }

private:
    ImagePicker picker_;
};

QWidget *buildGallery()
{
    auto *root = new QWidget;
    // 375 by 470 is the whole canvas: the glyph grid fills the top, the amounts and remark the
    // middle, and the receipt strip (y 400, height 70) ends exactly at the bottom edge.
    root->resize(375, 470);
    dk_setBackgroundColorPicker(root, dk_backgroundColor());

    auto *title = nm_labelWithFontSize(16, dk_commonTextColor(), 1, Qt::AlignCenter, QStringLiteral("Glyphs"), root);
    title->setFont(nm_blodFontWithSize(16));
    title->setGeometry(0, 8, 375, 22);
    nm_addBackButtonWithTarget(root, {}, false);
    nm_addRightTopButtonWithTarget(root, {}, FlatGlyphButton::Close, false);

    // Twelve glyph types in two rows of six: col = i % 6 and row = i / 6, so i = 7 gives col 1 and
    // row 1, a plain button at (68, 92) and a round one at (68, 186).
    const int types[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    int i = 0;
    for (int t : types) {
        const int col = i % 6, row = i / 6;
        // The plain rows sit at y 48 and 92 and the round rows at y 142 and 186; the last column
        // ends at x 296, which leaves room for the extra buttons at x 318 to 321.
        auto *b = nm_flatButtonWithTarget({}, QRect(18 + col * 50, 48 + row * 44, 28, 28), t, {}, {}, root);
        dk_setTintColorPicker(b, dk_normalBackButtonColor());
        // The extra 1 argument gives the round variant, which is why this button alone also gets
        // roundBackgroundColor set through the colour picker.
        auto *r = nm_flatButtonWithTarget({}, QRect(18 + col * 50, 142 + row * 44, 28, 28), t, 1, {}, {}, root);
        dk_setTintColorPicker(r, dk_circleIconColor());
        dk_setColorPicker(r, "roundBackgroundColor", dk_circleBtnBgColor());
        ++i;
    }
    auto *check = nm_flatButtonWithTarget({}, QRect(321, 48, 28, 28), FlatGlyphButton::Check, {}, {}, root);
    dk_setTintColorPicker(check, dk_normalBackButtonColor());
    // A wider 34 by 24 frame with custom line radius and thickness, placed beside the second round
    // row.
    auto *toggle = nm_flatButtonWithTarget({}, QRect(318, 188, 34, 24), FlatGlyphButton::CalendarDown, {}, {}, root);
    toggle->setLineRadius(2.5);
    toggle->setLineThickness(5);
    dk_setTintColorPicker(toggle, dk_disabledTextColor());
    // Unlike the others, this button gets fixed white and green colours rather than theme pickers,
    // so it looks the same day and night.
    auto *confirm = nm_flatButtonWithTarget({}, QRect(318, 139, 34, 34), FlatGlyphButton::Check, 1, Qt::white, {}, root);
    confirm->setRoundBackgroundColor(nm_mainGreenColor());

    // Each pair is the amount text and a flag string; only "1" turns the flag on, so "88" is
    // passed true and the other two false.
    const char *amounts[][2] = {{"1234.5", "0"}, {"88", "1"}, {"1,234,567.8", "0"}};
    int y = 236;
    for (auto &a : amounts) {
        auto *l = new Label(root);
        l->setFont(nm_numberFontWithSize(28));
        l->setGeometry(15, y, 345, 36);
        l->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        nm_setNumber(l, QString::fromLatin1(a[0]), QString::fromLatin1(a[1]) == "1", true);
        // Labels step 38 px from y 236, landing at 236, 274 and 312; the last ends at 348, just
        // above the remark at 350.
        y += 38;
    }
    auto *remark = nm_labelWithFontSize(14, dk_dimTextColor(), 0, Qt::AlignLeft,
                                        QStringLiteral("A longer remark that wraps onto a second line in the dimmed "
                                                       "text colour, with line spacing."),
                                        root);
    remark->setGeometry(15, 350, 220, 46);
    nm_setLineSpacing(remark, 3);
    auto *swatches = new QWidget(root);
    swatches->setGeometry(245, 352, 115, 40);
    const ColorPicker pickers[] = {dk_numberColor(), dk_numberDimColor(), dk_calBackgroundColorOut(),
                                   dk_calBackgroundColorIn(), nq_cardBGColorPicker()};
    // The chips get no geometry of their own; nm_distributeViews is the only thing that places
    // them across the 115 px swatch row.
    QList<QWidget *> chips;
    for (const ColorPicker &p : pickers) {
        auto *chip = new QWidget(swatches);
        dk_setBackgroundColorPicker(chip, p);
        chips << chip;
    }
    nm_distributeViews(chips, Qt::Horizontal, 4, 0, 0);

    auto *receipt = new QWidget(root);
    receipt->setGeometry(0, 400, 375, 70);
    // The mouth-lip piece is placed at x 5 to line up with the shadow and footer images, which
    // also start at x 5 and are 365 wide.
    auto *lip = nm_createAMouthlip(receipt);
    lip->move(5, 0);
    auto *shadow = new ImageView(nm_posShadowImagePicker(), receipt);
    shadow->setGeometry(5, 8, 365, 24);
    auto *footer = new ImageView(nm_posFooterImagePicker(), receipt);
    footer->setGeometry(5, 40, 365, 20);
    return root;
}

} // namespace

TEST(ControlsGallery, RendersDayAndNight)
{
    // Shared animation, theme and cache state is reset first, so the pictures do not depend on
    // whatever an earlier test left behind.
    AnimationManager::shared().reset(true);
    ThemeManager::sharedInstance().reset();
    NMCacheManager::resetShared();
    // The cache is given "$" under the currency-symbol key before either gallery is built.
    NMCacheManager::sharedInstance().setObject(QStringLiteral("$"), NMCacheManager::currencySymbolCachedKey());
    std::unique_ptr<QWidget> day(buildGallery());
    for (qreal scale : {1.0, 2.0}) {
        // QString::arg on a qreal uses the shortest form, so 1.0 and 2.0 give the names
        // shellkit1_gallery_day_1x and shellkit1_gallery_day_2x.
        const QString path = nmtest::renderToPng(day.get(), QStringLiteral("shellkit1_gallery_day_%1x").arg(scale), scale);
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    // The day gallery stays alive while the theme switches; the night one is a second, separate
    // tree.
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    std::unique_ptr<QWidget> night(buildGallery()); // money texts take the night colours when made
    for (qreal scale : {1.0, 2.0}) {
        const QString path =
            nmtest::renderToPng(night.get(), QStringLiteral("shellkit1_gallery_night_%1x").arg(scale), scale);
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    // Restores the shared singletons afterwards so later tests in the same process start from the
    // defaults.
    ThemeManager::sharedInstance().reset();
    AnimationManager::shared().reset(false);
    NMCacheManager::resetShared();
}
