/*
 * Tests GlanceWindow, the frameless tile that shows one kind of figure (today, month or budget)
 * from the shared suite file, and, when NM_GLANCE_BINARY is defined, the standalone glance
 * program. The helpers send mouse events straight to a window and point the launcher at a
 * recording app, so that clicks and drags can be told apart by what gets launched. The tests cover
 * which view each kind builds, following the theme, default and saved placement with clamping into
 * the available screen area, the drag threshold, redrawing after outside writes, the
 * unreadable-figures note, and how the process exits. They share state through the suite file
 * written by glance_test, the settings file at GlanceWindow::settingsPath() and the ThemeManager
 * singleton.
 */
#include "AppLauncher.h"
#include "FakeApp.h"
#include "GlanceChild.h"
#include "GlanceSupport.h"
#include "GlanceWindow.h"
#include "ProgressBar.h"
#include "TestSupport.h"
#include "UnreadableNote.h"
#include "WidgetColors.h"
#include "PhoneWindow.h"
#include "ThemeManager.h"
#include "WidgetBudgetView.h"
#include "WidgetData.h"
#include "WidgetMonthView.h"
#include "WidgetStrings.h"
#include "WidgetTodayView.h"

#include <QFile>
#include <QLabel>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Converts the global point to window-local coordinates and delivers the event with sendEvent, so
// the window's handlers finish before this returns. The changing button is always LeftButton,
// while the held-buttons state is passed in: LeftButton for press and move, NoButton for release.
void sendMouse(QWidget *window, QEvent::Type type, QPointF global, Qt::MouseButtons buttons)
{
    const QPointF local = window->mapFromGlobal(global);
    QMouseEvent event(type, local, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

// Presses on the tile, moves by each step in turn (from the press point), releases.
void dragBy(QWidget *window, const QList<QPoint> &steps)
{
    // Each move goes to start + step, so the steps are absolute offsets from this press point, not
    // increments. For example, {3,0}, {-100,40}, {-200,80} ends 200 px left of and 80 px below the
    // press.
    const QPointF start = window->mapToGlobal(QPointF(60, 60));
    sendMouse(window, QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (const QPoint &step : steps)
        sendMouse(window, QEvent::MouseMove, start + step, Qt::LeftButton);
    // The release lands on the last step's point, so steps must not be empty; last() on an empty
    // list is undefined.
    sendMouse(window, QEvent::MouseButtonRelease, start + steps.last(), Qt::NoButton);
}

QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Sets the program AppLauncher starts for the lifetime of the scope and clears it on destruction,
// so later tests do not launch the recording app.
struct LauncherScope {
    explicit LauncherScope(const QString &path) { AppLauncher::setAppProgramForTesting(path); }
    ~LauncherScope() { AppLauncher::setAppProgramForTesting({}); }
};

} // namespace

TEST(GlanceWindow, ShowsOneTileOfItsKind)
{
    // Progress "0.35" should show as "35 %" on the budget ring. The same four values are written
    // again in the unreadable-figures test to restore readable figures.
    glance_test::writeSuite({{kWidgetTodayCostKey, "$5.00"}, {kWidgetMonCostKey, "$50.00"},
                             {kWidgetBudgetProgressKey, "0.35"}, {kWidgetBudgetRestKey, "$650.00"}});
    GlanceWindow today(GlanceKind::TodayBalance);
    ASSERT_NE(today.todayView(), nullptr);
    EXPECT_EQ(today.todayView()->costText(), "$5.00");
    // Each tile is a fixed 170 by 170 frameless window whose title comes from the widget string
    // table, not from the raw key.
    EXPECT_EQ(today.size(), QSize(170, 170));
    EXPECT_TRUE(today.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(today.windowTitle(), WidgetStrings::text("widget_today_displayname"));

    GlanceWindow month(GlanceKind::MonthBalance);
    ASSERT_NE(month.monthView(), nullptr);
    EXPECT_EQ(month.monthView()->costText(), "$50.00");

    GlanceWindow budget(GlanceKind::Budget);
    ASSERT_NE(budget.budgetView(), nullptr);
    EXPECT_EQ(budget.budgetView()->progressBar()->percentageText(), "35 %");

    // The preview keeps the defaults and a ring at 10 %.
    GlanceWindow preview(GlanceKind::Budget, true);
    // A preview ignores the suite just written (0.35 and $650.00) and shows a 10 % ring with the
    // default amount.
    EXPECT_EQ(preview.budgetView()->progressBar()->percentageText(), "10 %");
    EXPECT_EQ(preview.budgetView()->progressBar()->restBudget(), WidgetData::defaultAmount());
    GlanceWindow todayPreview(GlanceKind::TodayBalance, true);
    EXPECT_EQ(todayPreview.todayView()->costText(), WidgetData::defaultAmount());
}

TEST(GlanceWindow, FollowsTheDesktopsAppearance)
{
    auto &theme = ThemeManager::sharedInstance();
    // Night is forced before construction, so the view is dark when it is built. The later switch
    // to Normal only shows after refresh(), which reads the theme again.
    theme.setForcedSystemThemeVersion(ThemeVersion::Night);
    GlanceWindow window(GlanceKind::MonthBalance);
    EXPECT_TRUE(window.monthView()->isDark());
    theme.setForcedSystemThemeVersion(ThemeVersion::Normal);
    window.refresh();
    EXPECT_FALSE(window.monthView()->isDark());
    // Clears the forced version so the singleton's state does not reach later tests.
    theme.setForcedSystemThemeVersion(std::nullopt);
}

TEST(GlanceWindow, DefaultPlacesDoNotOverlap)
{
    QList<QRect> places;
    // Builds one window per kind in kGlanceKinds order. Each default place must lie inside the
    // available area and be disjoint from every earlier one.
    for (GlanceKind kind : kGlanceKinds) {
        GlanceWindow window(kind);
        const QRect place(window.pos(), window.size());
        EXPECT_TRUE(availableArea().contains(place)) << glanceKindName(kind).toStdString();
        for (const QRect &other : places)
            EXPECT_FALSE(other.intersects(place));
        places << place;
    }
    // Top-right corner first.
    EXPECT_EQ(places.first().right(), availableArea().right() - GlanceWindow::kMargin);
    EXPECT_EQ(places.first().top(), availableArea().top() + GlanceWindow::kMargin);
}

TEST(GlanceWindow, DragMovesAndKeepsThePlace)
{
    QTemporaryDir dir;
    const QString record = dir.path() + "/record.txt";
    // Launches go to a recording app that writes to record, so the test can see whether a press
    // counted as a click.
    LauncherScope launcher(nmtest::writeRecordingApp(dir.path(), record));

    QPoint placed;
    {
        GlanceWindow window(GlanceKind::Budget);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QPoint start = window.pos();
        // Within the threshold nothing moves.
        dragBy(&window, {QPoint(2, 1), QPoint(-2, 2)});
        EXPECT_EQ(window.pos(), start);
        // A 3 px step along x starts the drag, where the 2 px moves above did not. The window then
        // follows the offset from the press, ending at start + (-200, 80).
        dragBy(&window, {QPoint(3, 0), QPoint(-100, 40), QPoint(-200, 80)});
        EXPECT_EQ(window.pos(), start + QPoint(-200, 80));
        placed = window.pos();
        // The drag stores the place per kind: Budget now has a saved place, while TodayBalance
        // still has none.
        EXPECT_EQ(GlanceWindow::savedPlace(GlanceKind::Budget), placed);
        // Other kinds keep their own place.
        EXPECT_FALSE(GlanceWindow::savedPlace(GlanceKind::TodayBalance).has_value());
    }
    // After the window is destroyed, the settings file exists under the test root's config folder.
    EXPECT_TRUE(QFile::exists(nmtest::testRoot() + "/config/Nummoglance/Nummoglance.conf"));
    // A new process of that kind comes back there.
    GlanceWindow again(GlanceKind::Budget);
    EXPECT_EQ(again.pos(), placed);

    // The small press above was a click: the app started once; the drag started nothing.
    ASSERT_TRUE(nmtest::waitUntil([&] { return nmtest::recordedLines(record).contains("end"); }));
    QTest::qWait(200);
    EXPECT_EQ(nmtest::recordedLines(record), QStringList{"end"});
}

TEST(GlanceWindow, AnOffScreenPlaceIsPulledIntoView)
{
    const QRect area = availableArea();
    struct Case {
        QPoint saved;
        QPoint expected;
    };
    // Tiles are 170 px wide, so area.right() + 1 - 170 is the x that puts the tile's last column
    // on area.right(). A point far up-right clamps to the right and top edges, far down-left to
    // the left and bottom edges, the third case pulls back only x and keeps y = 20, and the last
    // is left as saved.
    const Case cases[] = {
        {QPoint(5000, -300), QPoint(area.right() + 1 - 170, area.top())},
        {QPoint(-900, 9000), QPoint(area.left(), area.bottom() + 1 - 170)},
        {QPoint(area.right() - 50, 20), QPoint(area.right() + 1 - 170, 20)},
        {QPoint(30, 40), QPoint(30, 40)},
    };
    for (const Case &c : cases) {
        // The place is written under "place/month_balance" before the window is built, because the
        // constructor reads it.
        QSettings settings(GlanceWindow::settingsPath(), QSettings::IniFormat);
        settings.setValue("place/month_balance", c.saved);
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
        GlanceWindow window(GlanceKind::MonthBalance);
        EXPECT_EQ(window.pos(), c.expected) << c.saved.x() << "," << c.saved.y();
    }
}

TEST(GlanceWindow, ASavePlaceThatCannotBeWrittenSaysSo)
{
    // The settings folder is a file: nothing can be written under it.
    const QString folder = nmtest::testRoot() + "/config/Nummoglance";
    // A plain file where the settings folder should be means nothing can be created beneath it.
    // savePlace reports this by returning false.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    GlanceWindow window(GlanceKind::TodayBalance);
    EXPECT_FALSE(window.savePlace());
}

TEST(GlanceWindow, AClickStartsTheAppPlainly)
{
    QTemporaryDir dir;
    const QString record = dir.path() + "/record.txt";
    LauncherScope launcher(nmtest::writeRecordingApp(dir.path(), record));
    GlanceWindow window(GlanceKind::TodayBalance);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.pos();
    // A click without movement at (100,100) launches the app and leaves the window where it was.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(nmtest::waitUntil([&] { return nmtest::recordedLines(record).contains("end"); }));
    // No arguments: a plain launch.
    EXPECT_EQ(nmtest::recordedLines(record), QStringList{"end"});
    EXPECT_EQ(window.pos(), start);
    // Other buttons do nothing.
    QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(100, 100));
    // Waits so that a launch caused by the right click, if any, would have reached the record
    // before it is checked.
    QTest::qWait(200);
    EXPECT_EQ(nmtest::recordedLines(record), QStringList{"end"});
}

TEST(GlanceWindow, RedrawsWhenAnotherWriterChangesTheSuite)
{
    GlanceWindow today(GlanceKind::TodayBalance);
    GlanceWindow budget(GlanceKind::Budget);
    today.show();
    budget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&budget));
    EXPECT_EQ(today.todayView()->costText(), WidgetData::defaultAmount());

    // Only two keys change, and no refresh() is called: each window must notice the file change
    // itself, within 3000 ms.
    glance_test::writeSuite({{kWidgetTodayCostKey, "$7.25"}, {kWidgetBudgetProgressKey, "0.50"}});
    EXPECT_TRUE(nmtest::waitUntil([&] { return today.todayView()->costText() == "$7.25"; }, 3000));
    EXPECT_TRUE(nmtest::waitUntil(
        [&] { return budget.budgetView()->progressBar()->percentageText() == "50 %"; }, 3000));

    // Shown again: read again.
    const int before = today.refreshCount();
    today.hide();
    today.show();
    EXPECT_GT(today.refreshCount(), before);
}

// A damaged or far too large figures file: each tile says that the figures cannot be read
// instead of showing amounts, from one reading of the file per refresh; once the app writes
// the figures again they show.
TEST(GlanceWindow, TilesSayWhenTheFiguresCannotBeRead)
{
    // English strings make the note text comparable, and the bundled fonts make the painted note
    // predictable.
    WidgetStrings::setLanguageForTesting(QStringLiteral("en"));
    loadBundledFonts();
    for (const auto &suite : glance_test::unreadableSuites()) {
        for (GlanceKind kind : {GlanceKind::TodayBalance, GlanceKind::MonthBalance, GlanceKind::Budget}) {
            SCOPED_TRACE(std::string(suite.name) + " " + glanceKindName(kind).toStdString());
            // Each unreadable suite (a damaged one and a far too large one) is written as raw
            // bytes before the window is built.
            glance_test::writeSuiteFile(suite.bytes);
            GlanceWindow window(kind);
            const quint64 loads = WidgetData::loadCount();
            window.refresh();
            EXPECT_EQ(WidgetData::loadCount(), loads + 1);

            QLabel *note = nullptr;
            QList<QWidget *> figures;
            // The today and month views share BalanceTileView. The cast picks the today view when
            // it exists, otherwise the month view, which is null for Budget, so the else branch
            // handles the budget ring.
            if (BalanceTileView *tile = window.todayView() ? static_cast<BalanceTileView *>(window.todayView())
                                                           : window.monthView()) {
                EXPECT_TRUE(tile->isUnreadable());
                note = tile->unreadableNote();
                figures = {tile->costLabel(), tile->earnLabel()};
            } else {
                EXPECT_TRUE(window.budgetView()->isUnreadable());
                note = window.budgetView()->unreadableNote();
                figures = {window.budgetView()->progressBar()};
            }
            EXPECT_TRUE(note->isVisibleTo(&window));
            EXPECT_EQ(note->accessibleName(), "The figures cannot be read.\nOpen Nummo to write them again.");
            EXPECT_TRUE(note->text().contains("The figures cannot be read.")) << note->text().toStdString();
            EXPECT_TRUE(note->text().contains("Open Nummo to write them again.")) << note->text().toStdString();
            for (QWidget *figure : figures)
                EXPECT_FALSE(figure->isVisibleTo(&window));
            // The note is painted, its first line in the tiles' green.
            const QImage image = glance_test::paintedImage(&window);
            // More than 20 pixels near the note's rectangle must be close to the light main green.
            // A picture is saved only for the damaged suite.
            EXPECT_GT(glance_test::pixelsNear(image, note->geometry(), WidgetColors::wbMainGreen(false)), 20);
            if (QString(suite.name) == QLatin1String("damaged")) {
                EXPECT_TRUE(glance_test::savePicture(&window, "glance-unreadable-" + glanceKindName(kind)));
            }

            // Writing readable figures and refreshing must hide the note and show every figure
            // widget again, with the same values as the first test.
            glance_test::writeSuite({{kWidgetTodayCostKey, "$5.00"}, {kWidgetMonCostKey, "$50.00"},
                                     {kWidgetBudgetProgressKey, "0.35"}, {kWidgetBudgetRestKey, "$650.00"}});
            window.refresh();
            EXPECT_FALSE(note->isVisibleTo(&window));
            for (QWidget *figure : figures)
                EXPECT_TRUE(figure->isVisibleTo(&window));
            if (window.todayView()) {
                EXPECT_EQ(window.todayView()->costText(), "$5.00");
            } else if (window.monthView()) {
                EXPECT_EQ(window.monthView()->costText(), "$50.00");
            } else {
                EXPECT_EQ(window.budgetView()->progressBar()->percentageText(), "35 %");
            }
        }
    }
    WidgetStrings::setLanguageForTesting({});
}

// The app writes from another process while the tiles are open.
TEST(GlanceWindow, ShowsWhatAnotherProcessWrote)
{
    GlanceWindow today(GlanceKind::TodayBalance);
    GlanceWindow budget(GlanceKind::Budget);
    today.show();
    budget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&budget));

    // U+FFE5, the fullwidth yen sign, checks that non-ASCII text survives a write from another
    // process.
    const QString yen = QStringLiteral(u"\uFFE5");
    // The child process writes key and value pairs into the suite and prints "written". Values
    // containing ';', ',' and '%' must come back verbatim, and the today cost "12;50" has no day
    // part.
    const auto outcome = glance_test::runGlanceChild(
        {"write", WidgetData::suitePath(), kWidgetTodayCostKey, yen + "12;50", kWidgetTodayEarnKey, "100%",
         kWidgetBudgetDurKey, "01,15 - 02,15", kWidgetBudgetRestKey, yen + "750.00", kWidgetBudgetProgressKey,
         "0.25"});
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.line, "written");

    ProgressBar *bar = budget.budgetView()->progressBar();
    EXPECT_TRUE(nmtest::waitUntil([&] { return bar->period() == "01,15 - 02,15"; }, 3000)) << bar->period().toStdString();
    EXPECT_EQ(bar->restBudget(), yen + "750.00");
    EXPECT_EQ(bar->percentageText(), "25 %");
    EXPECT_TRUE(nmtest::waitUntil([&] { return today.todayView()->costText() == yen + "12;50"; }, 3000));
    EXPECT_EQ(today.todayView()->earnText(), "100%");
}

#ifdef NM_GLANCE_BINARY
namespace {

// Whether the process of that status file has a handler of its own for SIGTERM.
bool catchesTerm(const QString &statusFile)
{
    // In /proc/<pid>/status, the SigCgt line is a hex mask of caught signals, where signal n is
    // bit n - 1. Returns false when the file cannot be opened or has no such line.
    QFile file(statusFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

} // namespace

TEST(GlanceProgram, RefusesAMissingOrUnknownKind)
{
    // Both no arguments and the unknown kind "week" must exit with code 2 and list the three valid
    // kind names on stderr.
    for (const QStringList &arguments : {QStringList{}, QStringList{"--kind", "week"}}) {
        QProcess program;
        program.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        program.start(NM_GLANCE_BINARY, arguments);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitCode(), 2);
        const QString error = QString::fromUtf8(program.readAllStandardError());
        for (const char *kind : {"today_balance", "month_balance", "budget"})
            EXPECT_TRUE(error.contains(kind)) << error.toStdString();
    }
}

TEST(GlanceProgram, QuitsCleanlyOnTerm)
{
    QProcess program;
    program.start(NM_GLANCE_BINARY, {"--kind", "budget"});
    ASSERT_TRUE(program.waitForStarted());
    // Asked to quit once it handles the signal itself.
    const QString status = QString("/proc/%1/status").arg(program.processId());
    // Waits until the program has installed its own SIGTERM handler. Sent earlier, the default
    // action would kill it, and the exit status would not be NormalExit.
    ASSERT_TRUE(nmtest::waitUntil([&] { return catchesTerm(status); }, 30000));
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}
#endif
