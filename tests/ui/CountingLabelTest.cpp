// The counting label: values on the way under the stepped clock, replacement, formats.

#include "AnimationManager.h"
#include "CountingLabel.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace nm;

namespace {

class CountingLabelTest : public testing::Test {
protected:
    void SetUp() override { AnimationManager::shared().reset(true); }
    void TearDown() override { AnimationManager::shared().reset(false); }
    void step(double s) { AnimationManager::shared().advance(s); }
};

} // namespace

TEST_F(CountingLabelTest, CountsOverTwoSecondsEasedInAndOut)
{
    CountingLabel label;
    label.setFormat("%.1f");
    int completions = 0;
    label.setCompletionBlock([&] { ++completions; });
    label.countFrom(0, 100);
    EXPECT_EQ(label.text(), "0.0");
    step(0.2);
    const double early = label.currentValue();
    EXPECT_GT(early, 0);
    EXPECT_LT(early, 10); // eased in: slower than linear (10) at a tenth of the time
    step(0.8);
    EXPECT_NEAR(label.currentValue(), 50, 1e-6); // symmetric curve: half way at half time
    EXPECT_EQ(label.text(), "50.0");
    EXPECT_TRUE(label.isCounting());
    EXPECT_EQ(completions, 0);
    step(1.05);
    EXPECT_FALSE(label.isCounting());
    EXPECT_EQ(label.text(), "100.0");
    EXPECT_DOUBLE_EQ(label.currentValue(), 100);
    EXPECT_EQ(completions, 1);
}

TEST_F(CountingLabelTest, NewCountStartsFromTheValueShownAndReplacesTheOld)
{
    CountingLabel label;
    label.setFormat("%.2f");
    label.setMethod(TimingCurve::Linear);
    int completions = 0;
    label.setCompletionBlock([&] { ++completions; });
    label.countFrom(0, 100, 1.0);
    step(0.5);
    ASSERT_NEAR(label.currentValue(), 50, 1e-6);
    label.countFromCurrentValueTo(10, 1.0);
    EXPECT_EQ(completions, 0); // the replaced count does not complete
    EXPECT_EQ(label.text(), "50.00");
    step(0.5);
    EXPECT_NEAR(label.currentValue(), 30, 1e-6);
    step(0.6);
    EXPECT_EQ(label.text(), "10.00");
    EXPECT_EQ(completions, 1);

    // Counting to the value shown re-renders it (a new currency symbol, say) at once.
    label.setFormatBlock([](double v) { return QString::asprintf("EUR %.2f", v); });
    EXPECT_EQ(label.text(), "EUR 10.00");
    label.countFromCurrentValueTo(7, 0);
    EXPECT_EQ(label.text(), "EUR 7.00");
    EXPECT_EQ(completions, 2);
}

TEST_F(CountingLabelTest, Formats)
{
    struct Case {
        const char *format;
        double value;
        const char *text;
    };
    const Case cases[] = {
        {"%.2f", 1234.5, "1234.50"},
        {"%d%%", 56.7, "56%"},   // whole part, truncated
        {"%d", -3.7, "-3"},      // toward zero
        {"%05.1f", 2.5, "002.5"},
        {"%s", 1.5, "1.500000"}, // not a number conversion: "%f"
        {"%f %f", 2, "2.000000"},
        {"no number", 2, "2.000000"},
        {"%ld items", 12.9, "12 items"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        CountingLabel label;
        label.setFormat(c.format);
        label.countFrom(c.value, c.value, 0);
        EXPECT_EQ(label.text(), c.text);
    }
}

TEST_F(CountingLabelTest, AttributedBlockWinsAndDestroyedLabelStopsCounting)
{
    auto *label = new CountingLabel;
    label->setFormatBlock([](double) { return QStringLiteral("plain"); });
    label->setAttributedFormatBlock(
        [](double v) { return AttributedText(QString::number(int(v)), QFont(), Qt::red); });
    label->countFrom(0, 4, 1.0);
    step(1.1);
    EXPECT_TRUE(label->hasAttributedText());
    EXPECT_EQ(label->text(), "4");

    bool completed = false;
    label->setCompletionBlock([&] { completed = true; });
    label->countFrom(0, 100, 1.0);
    step(0.3);
    delete label;
    step(1.0); // nothing runs for the destroyed label
    EXPECT_FALSE(completed);
    EXPECT_EQ(AnimationManager::shared().count(), 0);
}
