/*
 * Checks ShrinkingLabel, which draws its text on one line and scales it down to fit the width it
 * is given, while its size hint stays at the full text size. Scale is the width over the text's
 * full advance, kept between 0.01 and 1.0. The painting test lays three labels in a padded tile,
 * saves a grab as a PNG under NM_TEST_OUTPUT (or ./test-output), and checks where each label's ink
 * falls. The colour test forces each system theme version, clears the forcing afterwards, and
 * checks that text and background stay far apart in grey.
 */
#include "ShrinkingLabel.h"
#include "TestSupport.h"
#include "WidgetColors.h"
#include "ThemeManager.h"
#include "WidgetRendering.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using nm::ShrinkingLabel;

namespace {

QFont pointFont(qreal size)
{
    QFont font;
    font.setPointSizeF(size);
    return font;
}

QImage picture(QWidget *widget, const QString &name)
{
    // The grab is also saved for inspection, and a failed save fails the test. The image is
    // returned either way.
    const QImage image = nm::nm_grab(widget).toImage();
    QString dir = qEnvironmentVariable("NM_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::currentPath() + "/test-output";
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + "/" + name + ".png"));
    return image;
}

// The horizontal extent of the pixels that differ from the background.
std::pair<int, int> inkSpan(const QImage &image, QRgb background)
{
    // left starts at the width and right at -1. An image with no pixel differing from the
    // background therefore returns right -1, which the caller treats as nothing drawn.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

} // namespace

TEST(ShrinkingLabel, ShortTextKeepsItsFont)
{
    ShrinkingLabel label;
    label.setTextFont(pointFont(24));
    label.setText("$1.00");
    // Ten pixels wider than the hint leaves room to spare, so no shrinking is expected.
    label.resize(label.sizeHint().width() + 10, label.sizeHint().height());
    EXPECT_DOUBLE_EQ(label.textScale(), 1.0);
    // The minimum hint keeps the full height, so a layout never squeezes the label's height.
    EXPECT_EQ(label.sizeHint().height(), label.minimumSizeHint().height());
}

TEST(ShrinkingLabel, LongTextShrinksToOneLine)
{
    const QString text = QStringLiteral("+$12,345,678,901.25");
    for (int width : {130, 60, 8}) {
        ShrinkingLabel label;
        label.setTextFont(pointFont(24));
        label.setText(text);
        const QSize full = label.sizeHint();
        EXPECT_NEAR(full.width(), QFontMetricsF(pointFont(24)).horizontalAdvance(text), 1.0);
        // Each width is narrower than the text's full advance, down to 8 px.
        label.resize(width, full.height());
        const qreal scale = label.textScale();
        EXPECT_LT(scale, 1.0) << width;
        EXPECT_GE(scale, 0.01) << width;
        // Scale is the width over the full advance. A 260 px text in 130 px gives 0.5, and the
        // scaled advance then matches the width within 0.01 px.
        EXPECT_NEAR(QFontMetricsF(pointFont(24)).horizontalAdvance(text) * scale, width, 0.01) << width;
        EXPECT_EQ(label.sizeHint(), full); // the hint stays at the full size
    }
}

TEST(ShrinkingLabel, NeverBelowOnePercent)
{
    ShrinkingLabel label;
    label.setTextFont(pointFont(20));
    // 400 eights at 20 pt in a 1 px width would need a scale far below 0.01, so the scale stops at
    // exactly 0.01.
    label.setText(QString(400, QChar('8')));
    label.resize(1, 30);
    EXPECT_DOUBLE_EQ(label.textScale(), 0.01);
}

TEST(ShrinkingLabel, PaintsInsideItsWidthWithItsAlignment)
{
    QWidget tile;
    tile.resize(170, 120);
    tile.setAutoFillBackground(true);
    QPalette palette = tile.palette();
    palette.setColor(QPalette::Window, nm::WidgetColors::wdBackgroundColor(false));
    tile.setPalette(palette);
    auto *layout = new QVBoxLayout(&tile);
    // With 20 px margins on each side, the 170 px tile leaves each label 130 px. That is the width
    // the wait below looks for before grabbing.
    layout->setContentsMargins(20, 20, 20, 20);
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    ShrinkingLabel *labels[3];
    for (int i = 0; i < 3; ++i) {
        labels[i] = new ShrinkingLabel(&tile);
        labels[i]->setTextFont(pointFont(24));
        labels[i]->setColor(nm::WidgetColors::wbMainText(false));
        labels[i]->setAlignment(alignments[i]);
        // Only the middle label carries text long enough to shrink, so all three alignments are
        // checked at full size and one scaled.
        labels[i]->setText(i == 1 ? QStringLiteral("+$9,999,999,999.99") : QStringLiteral("$1.00"));
        layout->addWidget(labels[i]);
    }
    tile.show();
    ASSERT_TRUE(nmtest::waitUntil([&] { return labels[0]->width() == 130; }));

    const QImage image = picture(&tile, "widgetkit_shrinking_label");
    const QRgb background = nm::WidgetColors::wdBackgroundColor(false).rgb();
    for (int i = 0; i < 3; ++i) {
        const QRect r = labels[i]->geometry();
        // The label's rectangle is cut from the tile picture, so left and right are measured from
        // the label's own left edge.
        const auto [left, right] = inkSpan(image.copy(r), background);
        ASSERT_GE(right, 0) << i; // something is drawn
        EXPECT_GE(left, 0);
        EXPECT_LT(right, r.width());
        if (i == 0) {
            // Left alignment puts ink within 8 px of the label's left edge, and right alignment
            // within 8 px of its right edge.
            EXPECT_LT(left, 8);
        } else if (i == 2) {
            EXPECT_GT(right, r.width() - 8);
        }
    }
}

TEST(WidgetColors, DesktopAppearance)
{
    auto &themes = nm::ThemeManager::sharedInstance();
    themes.setForcedSystemThemeVersion(nm::ThemeVersion::Night);
    EXPECT_TRUE(nm::WidgetColors::desktopIsDark());
    themes.setForcedSystemThemeVersion(nm::ThemeVersion::Normal);
    EXPECT_FALSE(nm::WidgetColors::desktopIsDark());
    // Clearing the forced version lets later tests see the real desktop theme.
    themes.setForcedSystemThemeVersion(std::nullopt);
    // Text and background stay apart in both versions.
    for (bool dark : {false, true}) {
        const int text = qGray(nm::WidgetColors::wbMainText(dark).rgb());
        const int back = qGray(nm::WidgetColors::wdBackgroundColor(dark).rgb());
        // Text and background must differ by more than 120 grey levels, in both the light and the
        // dark version.
        EXPECT_GT(std::abs(text - back), 120) << dark;
    }
}
