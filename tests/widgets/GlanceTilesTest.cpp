/*
 * Tests the three glance tiles, today, month and budget, from the providers that turn a
 * WidgetData::load into entries down to the painted widgets. Figures are written into the suite
 * with writeSuite, and each timeline is built from a fresh load; placeholder and snapshot return
 * fixed defaults whatever is stored. The view tests set entries directly, then check texts, fonts,
 * colours, and the ring's sweep and percentage. They also paint tiles off screen and probe pixels.
 * A child process checks the budget ring under a German locale, and the last test saves pictures
 * of every tile for viewing.
 */
#include "BudgetProvider.h"
#include "GlanceChild.h"
#include "GlanceSupport.h"
#include "MonthProvider.h"
#include "PhoneWindow.h"
#include "ProgressBar.h"
#include "Provider.h"
#include "UserDefaults.h"
#include "ShrinkingLabel.h"
#include "WidgetBudgetView.h"
#include "WidgetColors.h"
#include "WidgetData.h"
#include "WidgetMonthView.h"
#include "WidgetStrings.h"
#include "WidgetTodayView.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace nm;
using glance_test::writeSuite;

namespace {

// The default amount that the readers fall back to when nothing is stored.
const QString kYen = QStringLiteral(u"\uFFE50.00");

// Stored figures of a busy day in March 2024.
QVariantMap storedFigures(const QString &todayValue)
{
    QVariantMap values{{kWidgetTodayCostKey, "$12.50"},   {kWidgetTodayEarnKey, "$3.00"},
                       {kWidgetMonCostKey, "$420.75"},    {kWidgetMonEarnKey, "$1000.00"},
                       {kWidgetBudgetRestKey, "$579.25"}, {kWidgetBudgetProgressKey, "0.42"},
                       {kMonthExpenseKey, "+$579.25"}};
    // A null todayValue leaves the today key out entirely, which differs from storing an empty
    // text.
    if (!todayValue.isNull())
        values.insert(kTodayExpenseKey, todayValue);
    return values;
}

} // namespace

TEST(GlanceProviders, PlaceholdersShowTheDefaultsWithoutReading)
{
    // Real figures are stored first, so the test would notice if a placeholder or snapshot read
    // them.
    writeSuite(storedFigures("-$9.50;20240315"));
    const QDateTime now(QDate(2024, 3, 15), QTime(9, 0));

    const SimpleEntry today = Provider::placeholder(now);
    EXPECT_EQ(today.date, now);
    EXPECT_EQ(today.cost, kYen);
    EXPECT_EQ(today.earn, kYen);
    EXPECT_EQ(Provider::snapshot(now).cost, kYen);

    const MonthEntry month = MonthProvider::placeholder(now);
    EXPECT_EQ(month.cost, kYen);
    EXPECT_EQ(month.earn, kYen);
    EXPECT_EQ(MonthProvider::snapshot(now).earn, kYen);

    const BudgetEntry budget = BudgetProvider::placeholder(now);
    EXPECT_EQ(budget.rest, kYen);
    // The placeholder ring sits at 0.1, which the preview test shows as "10 %".
    EXPECT_FLOAT_EQ(budget.progress, 0.1f);
    EXPECT_FLOAT_EQ(BudgetProvider::snapshot(now).progress, 0.1f);
}

TEST(GlanceProviders, TimelinesReadTheSuiteAnewEachTime)
{
    const QDateTime now(QDate(2024, 3, 15), QTime(9, 0));
    // Nothing written yet: the defaults and an empty ring.
    EXPECT_EQ(Provider::timeline(WidgetData::load(), now).cost, kYen);
    EXPECT_EQ(MonthProvider::timeline(WidgetData::load(), now).earn, kYen);
    EXPECT_EQ(BudgetProvider::timeline(WidgetData::load(), now).rest, kYen);
    // With nothing stored, the budget progress reads as 0.
    EXPECT_FLOAT_EQ(BudgetProvider::timeline(WidgetData::load(), now).progress, 0);

    writeSuite(storedFigures("-$9.50;20240315"));
    EXPECT_EQ(Provider::timeline(WidgetData::load(), now).cost, "$12.50");
    EXPECT_EQ(Provider::timeline(WidgetData::load(), now).earn, "$3.00");
    EXPECT_EQ(MonthProvider::timeline(WidgetData::load(), now).cost, "$420.75");
    EXPECT_EQ(MonthProvider::timeline(WidgetData::load(), now).earn, "$1000.00");
    const BudgetEntry budget = BudgetProvider::timeline(WidgetData::load(), now);
    EXPECT_EQ(budget.date, now);
    EXPECT_EQ(budget.rest, "$579.25");
    EXPECT_FLOAT_EQ(budget.progress, 0.42f);

    // Only the two keys written here are checked. Progress 1.25 shows that the provider keeps
    // values above 1 instead of clamping them.
    writeSuite({{kWidgetTodayCostKey, "€1.00"}, {kWidgetBudgetProgressKey, "1.25"}});
    EXPECT_EQ(Provider::timeline(WidgetData::load(), now).cost, "€1.00");
    EXPECT_FLOAT_EQ(BudgetProvider::timeline(WidgetData::load(), now).progress, 1.25f);
}

// Which day the stored figures belong to decides what the today and month tiles show.
TEST(GlanceProviders, StaleFiguresShowZero)
{
    struct Case {
        const char *name;
        QString todayValue; // null: no today key
        bool anyFigures;
        QString todayCost, todayEarn, monthCost, monthEarn;
    };
    const QString z = QStringLiteral("0.00");
    // Today figures count only when the day after ';' in the today key matches now's day; month
    // figures count when its year and month match. Stale figures show 0.00 without a currency
    // sign, while nothing stored shows the default amount. A day part that is not eight digits
    // zeroes everything. A today key without ';', or no today key at all, leaves every figure
    // shown.
    const Case cases[] = {
        {"today", "-$9.50;20240315", true, "$12.50", "$3.00", "$420.75", "$1000.00"},
        {"yesterday, same month", "-$9.50;20240314", true, z, z, "$420.75", "$1000.00"},
        {"first of the month", "+$0.00;20240301", true, z, z, "$420.75", "$1000.00"},
        {"an earlier month", "-$9.50;20240229", true, z, z, z, z},
        {"a later day", "-$9.50;20240316", true, z, z, "$420.75", "$1000.00"},
        {"another year, same month", "-$9.50;20230315", true, z, z, z, z},
        {"a short day", "-$9.50;2024031", true, z, z, z, z},
        {"no day part", "-$9.50", true, "$12.50", "$3.00", "$420.75", "$1000.00"},
        {"no today key", QString(), true, "$12.50", "$3.00", "$420.75", "$1000.00"},
        {"nothing stored", QString(), false, kYen, kYen, kYen, kYen},
    };
    const QDateTime now(QDate(2024, 3, 15), QTime(23, 59));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with the shared suite reset and no file, so a case with nothing stored
        // cannot see the previous case's figures.
        UserDefaults::resetShared();
        ASSERT_TRUE(QFile::remove(WidgetData::suitePath()) || !QFile::exists(WidgetData::suitePath()));
        if (c.anyFigures)
            writeSuite(storedFigures(c.todayValue));

        const SimpleEntry today = Provider::timeline(WidgetData::load(), now);
        EXPECT_EQ(today.cost, c.todayCost);
        EXPECT_EQ(today.earn, c.todayEarn);
        const MonthEntry month = MonthProvider::timeline(WidgetData::load(), now);
        EXPECT_EQ(month.cost, c.monthCost);
        EXPECT_EQ(month.earn, c.monthEarn);
        // The budget figures stay whatever the day.
        EXPECT_EQ(BudgetProvider::timeline(WidgetData::load(), now).rest, c.anyFigures ? "$579.25" : kYen);
    }
}

TEST(GlanceViews, TodayAndMonthTilesShowTheirEntry)
{
    // English is forced for the labels and cleared at the end. The caption itself is compared with
    // the system locale's day name.
    WidgetStrings::setLanguageForTesting(QStringLiteral("en"));
    const QDateTime sunday(QDate(2024, 3, 17), QTime(10, 0));

    WidgetTodayView today;
    today.setEntry({sunday, "$12.50", "$3.00"});
    // The today caption is the full weekday name; QLocale numbers Sunday as day 7.
    EXPECT_EQ(today.caption(), QLocale::system().dayName(7, QLocale::LongFormat));
    EXPECT_EQ(today.costText(), "$12.50");
    EXPECT_EQ(today.earnText(), "$3.00");
    EXPECT_EQ(today.costLabel()->textFont().family(), "Rubik");
    EXPECT_EQ(today.captionLabel()->textFont().pixelSize(), 24);

    WidgetMonthView month;
    month.setEntry({sunday, "$420.75", "$1000.00"});
    EXPECT_EQ(month.caption(), WidgetData::monthCaption());
    EXPECT_EQ(month.costText(), "$420.75");
    EXPECT_EQ(month.captionLabel()->textFont().pixelSize(), 40);
    WidgetStrings::setLanguageForTesting({});
}

TEST(GlanceViews, ALongAmountShrinksOntoOneLine)
{
    // The amounts are too long to fit at full size, so once shown, both labels must scale below 1.
    WidgetTodayView view;
    view.setEntry({QDateTime::currentDateTime(), "-$123456789012.34", "+$98765432109.87"});
    view.show();
    ASSERT_LT(view.costLabel()->textScale(), 1);
    ASSERT_LT(view.earnLabel()->textScale(), 1);
    // The label keeps to the padded tile; the text is scaled into it, not cut.
    EXPECT_LE(view.costLabel()->geometry().right(), view.width() - 20);
    // The label starts 20 px in from the left edge and ends at least 20 px short of the right
    // edge.
    EXPECT_EQ(view.costLabel()->geometry().left(), 20);
    glance_test::savePicture(&view, "glance-today-long-amount");
}

TEST(GlanceViews, TilesTakeTheDesktopsColours)
{
    // Each tone uses fresh views. The month view is checked for label colours and the painted
    // corner, and the budget view, given no entry, for the corner alone.
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        WidgetMonthView month;
        month.setEntry({QDateTime::currentDateTime(), "$1.00", "$2.00"});
        month.setDark(dark);
        EXPECT_EQ(month.costLabel()->color(), WidgetColors::wbMainText(dark));
        EXPECT_EQ(month.earnLabel()->color(), WidgetColors::wbSecondaryText(dark));
        const QImage image = glance_test::paintedImage(&month);
        // A corner is the tile background; the caption is faint.
        EXPECT_EQ(image.pixelColor(2, 2), WidgetColors::wdBackgroundColor(dark));
        // The caption colour is checked by its alpha alone, about 0.1.
        EXPECT_NEAR(month.captionLabel()->color().alphaF(), 0.1, 0.01);

        WidgetBudgetView budget;
        budget.setDark(dark);
        EXPECT_EQ(glance_test::paintedImage(&budget).pixelColor(2, 2), WidgetColors::wdBackgroundColor(dark));
    }
}

// The ring's arc covers min(progress, 1) of the circle, from the top clockwise.
TEST(GlanceViews, RingShowsTheSpentShare)
{
    struct Case {
        float progress;
        qreal sweep;
        const char *percentage;
        bool top, right, bottom, left; // arc painted at 0°, 90°, 180°, 270° clockwise
    };
    // Progress above 1 is clamped for both the sweep and the percentage. The percentage is rounded
    // to a whole number, so 0.004 shows "0 %" yet paints a sliver at the top. Likewise 0.996 shows
    // "100 %" and reaches past the left probe.
    const Case cases[] = {
        {0.0f, 0, "0 %", false, false, false, false},
        {0.35f, 0.35, "35 %", true, true, false, false},
        {0.6f, 0.6, "60 %", true, true, true, false},
        {1.0f, 1, "100 %", true, true, true, true},
        {1.25f, 1, "100 %", true, true, true, true},
        {0.004f, 0.004, "0 %", true, false, false, false},
        {0.03f, 0.03, "3 %", true, false, false, false}, // the app's 2.5 %, written as 0.03
        {0.02f, 0.02, "2 %", true, false, false, false},
        {0.996f, 0.996, "100 %", true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.progress);
        WidgetBudgetView view;
        view.setEntry({QDateTime::currentDateTime(), "$100.00", c.progress}, WidgetData::load());
        ProgressBar *bar = view.progressBar();
        EXPECT_NEAR(bar->sweep(), c.sweep, 1e-6);
        EXPECT_EQ(bar->percentageText(), c.percentage);

        const QImage image = glance_test::paintedImage(&view);
        const QRectF ring = bar->ringRect().translated(bar->pos());
        const QPointF centre = ring.center();
        const qreal r = ring.width() / 2;
        // The probes sit on the ring's circle at the four quarter points. The top and left probes
        // are nudged 3 px clockwise, so they fall inside an arc that begins or passes exactly
        // there.
        const QPoint points[] = {QPointF(centre.x() + 3, centre.y() - r).toPoint(),
                                 QPointF(centre.x() + r, centre.y()).toPoint(),
                                 QPointF(centre.x(), centre.y() + r).toPoint(),
                                 QPointF(centre.x() - r, centre.y() - 3).toPoint()};
        const bool expected[] = {c.top, c.right, c.bottom, c.left};
        for (int i = 0; i < 4; ++i) {
            // A pixel within the default tolerance of the progress colour counts as arc.
            const bool arc = glance_test::near(image.pixelColor(points[i]), WidgetColors::progressColor());
            EXPECT_EQ(arc, expected[i]) << "at " << i * 90 << "°: " << image.pixelColor(points[i]).name().toStdString();
        }
    }
}

TEST(GlanceViews, BudgetPeriodIsReadFromTheSuiteEvenInPreview)
{
    WidgetBudgetView view;
    // The placeholder entry supplies the figures, but the period title still comes from the loaded
    // suite.
    view.setEntry(BudgetProvider::placeholder(), WidgetData::load());
    // Nothing stored: the current short month name.
    EXPECT_EQ(view.progressBar()->period(), WidgetData::monthCaption());
    EXPECT_EQ(view.progressBar()->percentageText(), "10 %");

    writeSuite({{kWidgetBudgetDurKey, "01,15 - 02,15"}, {kWidgetBudgetRestKey, "$750.00"}});
    view.setEntry(BudgetProvider::placeholder(), WidgetData::load());
    EXPECT_EQ(view.progressBar()->period(), "01,15 - 02,15");
    // The stored rest is not used here, because the placeholder entry carries the default amount.
    EXPECT_EQ(view.progressBar()->restBudget(), kYen);

    // An empty title stays empty.
    writeSuite({{kWidgetBudgetDurKey, ""}});
    // The rest written two steps earlier is still there, so writeSuite leaves keys it is not given
    // in place. The stored empty title stays empty instead of falling back to the month caption.
    view.setEntry(BudgetProvider::timeline(WidgetData::load()), WidgetData::load());
    EXPECT_EQ(view.progressBar()->period(), "");
    EXPECT_EQ(view.progressBar()->restBudget(), "$750.00");
}

TEST(GlanceViews, GermanLocaleStillReadsThePoint)
{
    QProcessEnvironment env;
    env.insert("LC_ALL", "de_DE.UTF-8");
    env.insert("LANG", "de_DE.UTF-8");
    const auto outcome = glance_test::runGlanceChild({"budget", "0.35"}, env);
    ASSERT_TRUE(outcome.ok);
    // "de_DE 35 %" shows that the child really ran under the German locale and still read "0.35"
    // as 0.35.
    EXPECT_EQ(outcome.line, "de_DE 35 %");

    // The same in this process with a German default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    writeSuite({{kWidgetBudgetProgressKey, "0.35"}});
    WidgetBudgetView view;
    view.setEntry(BudgetProvider::timeline(WidgetData::load()), WidgetData::load());
    // The default goes back to C right after setEntry, not to the locale that was in effect
    // before.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(view.progressBar()->percentageText(), "35 %");
}

// Pictures to look at: each tile light and dark, the rings and a long amount.
TEST(GlancePictures, Tiles)
{
    // The bundled fonts are loaded and a period title is stored so the pictures show real text.
    // Every save must succeed.
    loadBundledFonts();
    const QDateTime now = QDateTime::currentDateTime();
    writeSuite({{kWidgetBudgetDurKey, "03.15 - 04.14"}});
    for (bool dark : {false, true}) {
        const QString tone = dark ? "dark" : "light";
        WidgetTodayView today;
        today.setDark(dark);
        today.setEntry({now, "$12.50", "$3.00"});
        EXPECT_TRUE(glance_test::savePicture(&today, "glance-today-" + tone));

        WidgetMonthView month;
        month.setDark(dark);
        month.setEntry({now, "$420.75", "$1000.00"});
        EXPECT_TRUE(glance_test::savePicture(&month, "glance-month-" + tone));

        for (float progress : {0.0f, 0.35f, 1.25f}) {
            WidgetBudgetView budget;
            budget.setDark(dark);
            budget.setEntry({now, "$579.25", progress}, WidgetData::load());
            // File names carry the ring's shown percentage: progress clamped to 1, times 100,
            // rounded. So 0.35 gives glance-budget-35-light and 1.25 gives
            // glance-budget-100-light.
            EXPECT_TRUE(glance_test::savePicture(
                &budget, QString("glance-budget-%1-%2").arg(qRound(std::min(progress, 1.0f) * 100)).arg(tone)));
        }
        WidgetBudgetView longRest;
        longRest.setDark(dark);
        longRest.setEntry({now, "$1234567890.12", 0.8f}, WidgetData::load());
        EXPECT_TRUE(glance_test::savePicture(&longRest, "glance-budget-long-" + tone));
    }
}
