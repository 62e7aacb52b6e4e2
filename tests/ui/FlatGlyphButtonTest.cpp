// Glyph shapes, morphing on the stepped clock, tints and the rounded style.

#include "AnimationManager.h"
#include "FlatGlyphButton.h"
#include "PickerSetters.h"
#include "ThemeManager.h"

#include <QSignalSpy>
#include <memory>
#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Both singletons are reset before and after each test, so a night theme set by one test does not
// reach the next.
class FlatGlyphButtonTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        ThemeManager::sharedInstance().reset();
    }
    void TearDown() override
    {
        AnimationManager::shared().reset(false);
        ThemeManager::sharedInstance().reset();
    }
};

// Segments without the zero-length placeholders, rounded to tenths for comparison.
QVector<QLineF> visible(const QVector<QLineF> &segments)
{
    QVector<QLineF> out;
    for (const QLineF &l : segments) {
        // The threshold drops zero-length placeholder segments and keeps every drawn line.
        if (l.length() > 1e-6)
            out.append(l);
    }
    return out;
}

} // namespace

TEST_F(FlatGlyphButtonTest, GlyphsHaveTheirShapes)
{
    struct Case {
        int type;
        int visibleSegments;
        const char *what;
    } cases[] = {
        {FlatGlyphButton::Add, 2, "plus"},           {FlatGlyphButton::Close, 2, "cross"},
        {FlatGlyphButton::Back, 3, "arrow"},         {FlatGlyphButton::Forward, 3, "arrow"},
        {FlatGlyphButton::DownChevron, 2, "chevron"}, {FlatGlyphButton::UpChevron, 2, "chevron"},
        {FlatGlyphButton::Check, 2, "check"},        {FlatGlyphButton::CalendarDown, 2, "toggle"},
        {FlatGlyphButton::CalendarUp, 2, "toggle"},  {FlatGlyphButton::None, 0, "nothing"},
    };
    for (const Case &c : cases) {
        const auto segs = FlatGlyphButton::glyphSegments(c.type);
        // Every glyph, None included, yields the same kSegments lines, padded with placeholders.
        EXPECT_EQ(segs.size(), FlatGlyphButton::kSegments) << c.type;
        EXPECT_EQ(visible(segs).size(), c.visibleSegments) << c.type << " " << c.what;
        // Glyph coordinates are in the unit square, independent of the button's size.
        for (const QLineF &l : segs) {
            for (const QPointF &p : {l.p1(), l.p2()}) {
                EXPECT_TRUE(p.x() >= 0 && p.x() <= 1 && p.y() >= 0 && p.y() <= 1) << c.type;
            }
        }
    }
    // Direction: the back arrow's head is on the left, the down chevron's tip at the bottom.
    const auto back = FlatGlyphButton::glyphSegments(FlatGlyphButton::Back);
    // Segment 1 of Back runs left to right from p1 to p2.
    EXPECT_LT(back[1].p1().x(), back[1].p2().x());
    const auto down = FlatGlyphButton::glyphSegments(FlatGlyphButton::DownChevron);
    // Qt's y grows downward, so p1 below p2 means segment 0 of the down chevron climbs from its
    // lower end.
    EXPECT_GT(down[0].p1().y(), down[0].p2().y());
    const auto up = FlatGlyphButton::glyphSegments(FlatGlyphButton::UpChevron);
    EXPECT_LT(up[0].p1().y(), up[0].p2().y());
}

TEST_F(FlatGlyphButtonTest, MorphsBetweenGlyphsOverAQuarterSecond)
{
    FlatGlyphButton b(FlatGlyphButton::CalendarDown);
    b.resize(34, 34);
    const auto start = b.currentSegments();
    b.setGlyphType(FlatGlyphButton::CalendarUp, true);
    EXPECT_TRUE(b.isMorphing());
    // An animated change draws nothing new until the clock advances.
    EXPECT_EQ(b.currentSegments(), start);
    AnimationManager::shared().advance(0.125);
    const auto middle = b.currentSegments();
    EXPECT_NE(middle, start);
    AnimationManager::shared().advance(0.125);
    // Two 0.125 s steps reach the 0.25 s morph length; the result must equal a same-sized button
    // made with the target glyph.
    EXPECT_FALSE(b.isMorphing());
    FlatGlyphButton target(FlatGlyphButton::CalendarUp);
    target.resize(34, 34);
    EXPECT_EQ(b.currentSegments(), target.currentSegments());

    // Interrupted morph starts from what is drawn.
    b.setGlyphType(FlatGlyphButton::Check, true);
    AnimationManager::shared().advance(0.1);
    const auto drawn = b.currentSegments();
    b.setGlyphType(FlatGlyphButton::Close, true);
    // Retargeting mid-morph starts from the segments currently drawn, so nothing jumps.
    EXPECT_EQ(b.currentSegments(), drawn);
    // A change that is not animated ends any morph at once.
    b.setGlyphType(FlatGlyphButton::Back, false);
    EXPECT_FALSE(b.isMorphing());
    EXPECT_EQ(b.glyphType(), FlatGlyphButton::Back);

    // A made button morphs in from nothing to its glyph.
    std::unique_ptr<FlatGlyphButton> made(FlatGlyphButton::create(FlatGlyphButton::Close, 0, QRect(0, 0, 34, 34)));
    EXPECT_TRUE(made->isMorphing());
    EXPECT_TRUE(visible(made->currentSegments()).isEmpty());
    AnimationManager::shared().advance(0.25);
    EXPECT_FALSE(made->isMorphing());
    FlatGlyphButton close(FlatGlyphButton::Close);
    close.resize(34, 34);
    EXPECT_EQ(made->currentSegments(), close.currentSegments());
}

TEST_F(FlatGlyphButtonTest, TintFollowsThePickerAndClicksFire)
{
    FlatGlyphButton b(FlatGlyphButton::Back);
    b.resize(28, 28);
    const ColorPicker backColor(QColor(0x33, 0x33, 0x33), QColor(0x8B, 0x88, 0x91));
    dk_setTintColorPicker(&b, backColor);
    // Setting the picker applies its day colour right away under the reset theme.
    EXPECT_EQ(b.tintColor(), backColor.day());
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    // Switching the theme retints the button without another call to the setter.
    EXPECT_EQ(b.tintColor(), QColor(0x8B, 0x88, 0x91));
    QSignalSpy clicked(&b, &QAbstractButton::clicked);
    b.show();
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}
