// The scrolling expression label: short texts sit at the right end, long ones start at the
// left edge of the content and scroll to show their end.

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "Label.h"
#include "NMScrollableLabel.h"
#include "PhoneWindow.h"
#include "PickerSetters.h"
#include "TestSupport.h"
#include "ThemeManager.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {
// Each test gets a 375 × 120 host with its own window colour and a 200 × 30 label inside it at
// (40, 40).
class NMScrollableLabelTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        ThemeManager::sharedInstance().reset();
        loadBundledFonts();
        host.resize(375, 120);
        // With its background filled from this palette, the host's colour is what the label
        // reports as edgeColor, as the first checks expect.
        host.setAutoFillBackground(true);
        QPalette pal = host.palette();
        pal.setColor(QPalette::Window, QColor(0xEB, 0xEF, 0xF9));
        host.setPalette(pal);
        label = new NMScrollableLabel(&host);
        label->setGeometry(40, 40, 200, 30);
        host.show();
    }
    void TearDown() override { AnimationManager::shared().reset(false); }
    void step(double s) { AnimationManager::shared().advance(s); }
    QWidget host;
    NMScrollableLabel *label = nullptr;
};
} // namespace

TEST_F(NMScrollableLabelTest, ShortTextSitsAtTheRightLongTextScrollsToItsEnd)
{
    EXPECT_TRUE(label->hasLeftGradient());
    EXPECT_EQ(label->edgeColor(), QColor(0xEB, 0xEF, 0xF9));
    label->setText(QStringLiteral("12+3"));
    EXPECT_EQ(label->text(), "12+3");
    Label *text = label->textLabel();
    // A short text is placed with its right end at the view's width, 200, and with no scroll.
    EXPECT_EQ(text->x() + text->width(), 200);
    EXPECT_DOUBLE_EQ(label->contentOffset(), 0);
    EXPECT_EQ(text->font().pixelSize(), 18);

    label->setText(QStringLiteral("1234.56+789.01×12-3456.78÷9+100.25+3.5×2"));
    EXPECT_GT(text->width(), 200);
    // A text wider than 200 starts at the content's left edge, then scrolls towards maximumOffset:
    // part way at 0.1 s and all the way by 0.4 s.
    EXPECT_EQ(text->x(), 0);
    EXPECT_GT(label->maximumOffset(), 0);
    step(0.1);
    EXPECT_GT(label->contentOffset(), 0);
    EXPECT_LT(label->contentOffset(), label->maximumOffset());
    step(0.3);
    EXPECT_DOUBLE_EQ(label->contentOffset(), label->maximumOffset());
    // The end of the text is at the view's right edge.
    EXPECT_EQ(text->mapTo(label, QPoint(text->width(), 0)).x(), 200);

    // A drag to the right scrolls back towards the start, never past it.
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(100, 15));
    QTest::mouseMove(label, QPoint(130, 15));
    // Dragging 30 px to the right lowers the offset by exactly 30.
    EXPECT_DOUBLE_EQ(label->contentOffset(), label->maximumOffset() - 30);
    // A drag far past the start clamps the offset at 0 rather than going below it.
    QTest::mouseMove(label, QPoint(900, 15));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(900, 15));
    EXPECT_DOUBLE_EQ(label->contentOffset(), 0);

    // updateColor replaces the edge colour taken from the host.
    label->updateColor(QColor(0xEB, 0xF9, 0xEF));
    EXPECT_EQ(label->edgeColor(), QColor(0xEB, 0xF9, 0xEF));
    // The three PNGs show a long text at its start after the drag, another long text at its end,
    // and a short text.
    nmtest::renderToPng(&host, "scrollable_label_start");
    label->setText(QStringLiteral("1234.56+789.01×12-3456.78÷9+100.25+3.5"));
    step(0.4);
    nmtest::renderToPng(&host, "scrollable_label_end");
    label->setText(QStringLiteral("12+3"));
    step(0.4);
    nmtest::renderToPng(&host, "scrollable_label_short");
}
