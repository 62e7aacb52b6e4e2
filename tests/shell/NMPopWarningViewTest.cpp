// Warning sheet: order of appearance, theme resolution, dismissal and interruptions.

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "NMPopWarningView.h"
#include "TestSupport.h"
#include "ThemeManager.h"
#include "WidgetRendering.h"

#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace nm;

namespace {

class PopWarningTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        ThemeManager::sharedInstance().reset();
        warning = new NMPopWarningView; // after the reset, which drops theme bindings
        host.resize(375, 400);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override
    {
        delete warning;
        ThemeManager::sharedInstance().reset();
        AnimationManager::shared().reset(false);
    }
    void advance(double s) { AnimationManager::shared().advance(s); }
    QWidget host;
    NMPopWarningView *warning = nullptr;
};

TEST_F(PopWarningTest, IconRisesBeforeTextThenShakesAndShowsAgainAfterDismiss)
{
    warning->showInView(nullptr); // ignored
    EXPECT_EQ(warning->parentWidget(), nullptr);
    warning->dismiss();           // no superview: ignored
    warning->desLabel()->setText("Failed");
    for (int round = 0; round < 2; ++round) {
        warning->showInView(&host);
        EXPECT_EQ(warning->geometry(), host.rect());
        advance(0.6);
        EXPECT_GT(warning->iconAlpha(), 0);
        EXPECT_LT(warning->iconOffset(), 16);
        EXPECT_DOUBLE_EQ(warning->textAlpha(), 0);
        EXPECT_DOUBLE_EQ(warning->backgroundAlpha(), 0);
        advance(0.4);
        EXPECT_DOUBLE_EQ(warning->iconAlpha(), 1);
        EXPECT_DOUBLE_EQ(warning->textAlpha(), 1);
        EXPECT_DOUBLE_EQ(warning->backgroundAlpha(), 1);
        EXPECT_TRUE(warning->isShaken());
        // The icon sits 10 points above the text.
        EXPECT_EQ(warning->iconImageView()->geometry().bottom() + 1 + 10, warning->desLabel()->geometry().top());
        advance(1);
        warning->dismiss();
        advance(0.5);
        EXPECT_EQ(warning->parentWidget(), nullptr);
    }
}

// The appearance turning while the sheet shows: the sheet and its text both take the new
// version's colours, so the text stays readable (painted frames, both ways).
TEST_F(PopWarningTest, SheetAndTextFollowTheAppearance)
{
    warning->desLabel()->setText(QStringLiteral("WWWWWWWW"));
    warning->showInView(&host);
    advance(1.5);
    for (const ThemeVersion version : {ThemeVersion::Night, ThemeVersion::Normal}) {
        ThemeManager::sharedInstance().setThemeVersion(version);
        const QImage frame = nm_grab(warning).toImage();
        const qreal ratio = frame.devicePixelRatio();
        const QColor sheet = dk_popupBackgroundColor().color(version);
        EXPECT_EQ(frame.pixelColor(5, 5), sheet);
        // The text's strokes in the text colour of the version, on that sheet.
        const QRect text = warning->desLabel()->geometry();
        const QColor ink = dk_commonTextColor().color(version);
        int strokes = 0;
        for (int y = int(text.top() * ratio); y < int((text.bottom() + 1) * ratio); ++y)
            for (int x = int(text.left() * ratio); x < int((text.right() + 1) * ratio); ++x)
                strokes += frame.pixelColor(x, y) == ink;
        EXPECT_GT(strokes, 20) << int(version);
    }
}

// A text longer than the sheet is tall: the icon shows whole under the sheet's top, the text
// scrolls by wheel and drag, and its end comes into the sheet above the owner's band.
TEST_F(PopWarningTest, ALongTextStartsUnderTheTopAndScrollsToItsEnd)
{
    host.resize(360, 300);
    QPixmap red(32, 32);
    red.fill(QColor(255, 0, 0));
    warning->iconImageView()->setPixmap(red);
    QStringList lines;
    for (int i = 0; i < 24; ++i)
        lines << QStringLiteral("Line %1 of a long warning").arg(i + 1);
    warning->desLabel()->setText(lines.join(QLatin1Char(' ')));
    warning->setReservedMargins(QMargins(0, 0, 0, 69));
    warning->showInView(&host);
    advance(1.5);
    ASSERT_GT(warning->maximumScrollOffset(), 0);
    const auto redRows = [&] {
        const QImage frame = nm_grab(warning).toImage();
        const qreal ratio = frame.devicePixelRatio();
        int first = -1, last = -1;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (frame.pixelColor(x, y) == QColor(255, 0, 0)) {
                    if (first < 0)
                        first = int(y / ratio);
                    last = int(y / ratio);
                    break;
                }
        return std::pair{first, last};
    };
    const auto [iconTop, iconBottom] = redRows();
    EXPECT_GE(iconTop, 10) << "the icon is below the sheet's top";
    EXPECT_GE(iconBottom - iconTop, 30) << "and whole";

    const QRect content = QRect(QPoint(), host.size()).adjusted(0, 0, 0, -69);
    const auto textBottomIn = [&] {
        return warning->desLabel()->mapTo(warning, QPoint(0, warning->desLabel()->height())).y();
    };
    EXPECT_GT(textBottomIn(), content.bottom());
    // The wheel: down to the end, no further.
    for (int i = 0; i < 40; ++i) {
        QWheelEvent wheel(QPointF(180, 150), warning->mapToGlobal(QPointF(180, 150)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(warning, &wheel);
    }
    EXPECT_EQ(warning->scrollOffset(), warning->maximumScrollOffset());
    EXPECT_LE(textBottomIn(), content.bottom());
    EXPECT_GE(textBottomIn(), content.bottom() - 25);
    EXPECT_EQ(redRows().first, -1) << "the icon has scrolled away";
    // A drag down brings the start back.
    QTest::mousePress(warning, Qt::LeftButton, {}, QPoint(180, 40));
    QMouseEvent move(QEvent::MouseMove, QPointF(180, 280), warning->mapToGlobal(QPointF(180, 280)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(warning, &move);
    QTest::mouseRelease(warning, Qt::LeftButton, {}, QPoint(180, 280));
    EXPECT_EQ(warning->scrollOffset(), std::max(0, warning->maximumScrollOffset() - 240));
    nmtest::renderToPng(&host, "pop_warning_scrolled");
}

// A text that fits sits centred as before; reserving a band at the bottom lifts a text that
// would reach into it.
TEST_F(PopWarningTest, AShortTextStaysCentredAndClearOfTheReservedBand)
{
    warning->desLabel()->setText(QStringLiteral("Failed"));
    warning->showInView(&host);
    advance(1.5);
    EXPECT_EQ(warning->maximumScrollOffset(), 0);
    const QRect centred = warning->desLabel()->geometry();
    EXPECT_NEAR(centred.center().y(), host.height() / 2.0 + 16, 1);
    warning->setReservedMargins(QMargins(0, 0, 0, host.height() / 2));
    const QRect lifted = QRect(warning->desLabel()->mapTo(warning, QPoint()), warning->desLabel()->size());
    EXPECT_LE(lifted.bottom(), host.height() / 2 - 1);
}

TEST_F(PopWarningTest, InterruptionsSkipShakeAndKeepTheSheet)
{
    warning->showInView(&host);
    advance(0.7);
    warning->dismiss(); // interrupts the text's rise: no shake
    EXPECT_FALSE(warning->isShaken());
    advance(0.2);
    warning->showInView(&host); // interrupts the close: stays
    advance(0.3);
    EXPECT_EQ(warning->parentWidget(), &host);
    advance(1);
    EXPECT_TRUE(warning->isShaken());
}

} // namespace
