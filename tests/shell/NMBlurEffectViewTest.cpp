// The blur effect: a softened picture of what lies behind the view, tinted by its style.

#include "ColorExtensions.h"
#include "NMBlurEffectView.h"
#include "PhoneWindow.h"
#include "PickerSetters.h"
#include "TestSupport.h"
#include "ThemeManager.h"
#include "ViewExtensions.h"
#include "AnimationManager.h"
#include "BasicAnimation.h"

#include <QLabel>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {
// Black on the left half, white on the right.
class Halves : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(0, 0, width() / 2, height(), Qt::black);
        p.fillRect(width() / 2, 0, width() - width() / 2, height(), Qt::white);
    }
};

QImage render(QWidget *w)
{
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image);
    return image;
}
} // namespace

TEST(NMBlurEffectView, BlursWhatLiesBehindInsteadOfAFlatFill)
{
    ThemeManager::sharedInstance().reset();
    QWidget host;
    host.resize(375, 300);
    auto *behind = new Halves(&host);
    behind->setGeometry(host.rect());
    auto *bar = new QWidget(&host);
    bar->setGeometry(0, 100, 375, 120);
    QWidget *effect = nm_addBlurEffect(bar, NMBlurEffectView::Light);
    ASSERT_TRUE(qobject_cast<NMBlurEffectView *>(effect));
    auto *title = new QLabel(QStringLiteral("Over the blur"), bar);
    title->move(20, 20);
    host.show();
    EXPECT_EQ(effect->geometry(), bar->rect());
    EXPECT_EQ(bar->children().first(), effect); // at the back of the bar's children

    const QImage image = render(&host);
    // Outside the bar the edge stays sharp; under it the picture behind shows softened and
    // lightened: dark on the left, light on the right, a soft ramp across the middle.
    EXPECT_EQ(QColor(image.pixel(186, 20)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(188, 20)), QColor(Qt::white));
    const int left = qGray(image.pixel(20, 200)), right = qGray(image.pixel(355, 200));
    const int before = qGray(image.pixel(180, 200)), after = qGray(image.pixel(195, 200));
    EXPECT_GT(left, 30);   // lightened by the tint
    EXPECT_LT(left, 120);
    EXPECT_GT(right, 200);
    EXPECT_GT(before, left); // no hard edge where the halves meet
    EXPECT_LT(after, right);
    EXPECT_LT(after - before, 150);

    // The background colour, when given, is set on the view.
    auto *tinted = new QWidget(&host);
    nm_addBlurEffect(tinted, NMBlurEffectView::Dark, QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(tinted->palette().color(QPalette::Window), QColor(0x11, 0x22, 0x33));
}

TEST(NMBlurEffectView, TooSmallToBlurGetsThePlainTint)
{
    QWidget host;
    host.resize(100, 100);
    auto *behind = new Halves(&host);
    behind->setGeometry(host.rect());
    auto *thin = new QWidget(&host);
    thin->setGeometry(10, 10, 3, 80); // a quarter of 3 points is no pixel
    nm_addBlurEffect(thin, NMBlurEffectView::Dark);
    host.show();
    const QImage image = render(&host);
    EXPECT_EQ(image.pixel(11, 50), image.pixel(11, 60));
    EXPECT_EQ(image.pixel(11, 52), image.pixel(11, 20));
}

TEST(NMBlurEffectView, FrostsColourfulTilesLightByDayAndDarkAtNight)
{
    loadBundledFonts();
    for (ThemeVersion v : {ThemeVersion::Normal, ThemeVersion::Night}) {
        ThemeManager::sharedInstance().setThemeVersion(v);
        QWidget host;
        host.resize(375, 667);
        dk_setBackgroundColorPicker(&host, dk_backgroundColor());
        // Something colourful behind: a grid of coloured tiles.
        auto *tiles = new QWidget(&host);
        tiles->setGeometry(host.rect());
        const QColor colors[] = {QColor("#18A360"), QColor("#F0412C"), QColor("#4A7DC7"), QColor("#AB7A51")};
        for (int i = 0; i < 24; ++i) {
            auto *tile = new QLabel(QString::number(i * 125), tiles);
            tile->setAlignment(Qt::AlignCenter);
            tile->setGeometry(15 + (i % 4) * 88, 420 + (i / 4) * 40, 80, 34);
            tile->setStyleSheet(QStringLiteral("background:%1; color:white; font-size:16px;").arg(colors[i % 4].name()));
        }
        auto *bar = new QWidget(&host);
        bar->setGeometry(0, 520, 375, 147);
        const bool night = v == ThemeVersion::Night;
        nm_addBlurEffect(bar, night ? NMBlurEffectView::Dark : NMBlurEffectView::ExtraLight);
        auto *caption = new QLabel(QStringLiteral("Blurred bar"), bar);
        dk_setTextColorPicker(caption, dk_commonTextColor());
        caption->move(20, 20);
        host.show();
        nmtest::renderToPng(&host, night ? "blur_bar_night" : "blur_bar_day");
        const QImage image = render(&host);
        // Over a red tile (second column, row 3): a frosted tint, no longer the tile's red.
        const QColor frost = image.pixelColor(130, 560);
        const QColor tile = image.pixelColor(130, 505); // the same tile's column, above the bar
        EXPECT_GT(tile.red(), 200);
        if (night)
            EXPECT_LT(frost.lightness(), 90);
        else
            EXPECT_GT(frost.lightness(), 180);
        EXPECT_LT(std::abs(frost.red() - frost.blue()), std::abs(tile.red() - tile.blue())) << "softened colour";
    }
    ThemeManager::sharedInstance().reset();
}

TEST(NMBlurEffectView, BlursAgainOnlyWhenWhatLiesBehindMoves)
{
    AnimationManager &am = AnimationManager::shared();
    am.reset(true);
    QWidget host;
    host.resize(200, 200);
    auto *below = new Halves(&host);
    below->setGeometry(host.rect());
    auto *blur = new NMBlurEffectView(NMBlurEffectView::Light, &host);
    blur->setGeometry(0, 50, 200, 100);
    auto *above = new QWidget(&host);
    above->setGeometry(0, 0, 50, 50);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    render(&host);
    const int first = blur->blurCount();
    EXPECT_GE(first, 1);

    // The view alone repaints (as while it fades): the picture is reused.
    blur->repaint();
    render(&host);
    EXPECT_EQ(blur->blurCount(), first);

    // An animation of a widget above it: still reused.
    am.add(above, "a", BasicAnimation::make(0, 1, 0.1));
    am.advance(0.05);
    render(&host);
    EXPECT_EQ(blur->blurCount(), first);
    EXPECT_TRUE(blur->liesBehind(below));
    EXPECT_FALSE(blur->liesBehind(above));

    // An animation step of what lies behind: blurred once more.
    am.add(below, "b", BasicAnimation::make(0, 1, 0.1));
    am.advance(0.05);
    render(&host);
    EXPECT_EQ(blur->blurCount(), first + 1);
    blur->move(0, 60);
    render(&host);
    EXPECT_EQ(blur->blurCount(), first + 2);
    am.reset(false);
}
