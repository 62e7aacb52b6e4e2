/*
 * Tests TodayViewController, the fixed-size view with labels for today's and this month's expense
 * and a round cost button, all filled from the shared suite. Helpers write figures through the app
 * group's UserDefaults, or replace the suite file by rename as another process would. Scope
 * structs set the theme, the launched program and the default locale, and reset them on
 * destruction. The tests cover which stored day shows, independence from locale digits, the
 * fallback text, the unreadable note, refilling on outside replacement and on showing again,
 * titles and fonts, the button's hit area and colours, recolouring with the theme, shrinking long
 * amounts, and the desktop file's names against the string tables. Pictures go to NM_TEST_OUTPUT,
 * or to ./test-output when that is unset.
 */
#include "AppLauncher.h"
#include "CostButton.h"
#include "DayFigures.h"
#include "FakeApp.h"
#include "GlanceSupport.h"
#include "PhoneWindow.h"
#include "ShrinkingLabel.h"
#include "SuiteWatcher.h"
#include "TestSupport.h"
#include "ThemeManager.h"
#include "UnreadableNote.h"
#include "TodayViewController.h"
#include "UserDefaults.h"
#include "WidgetColors.h"
#include "WidgetData.h"
#include "WidgetRendering.h"
#include "WidgetStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using nm::TodayViewController;

namespace {

using Text = std::optional<QString>;

// The keys are held as QString so they can be used in setValues maps and QVariantMap literals.
const QString kTodayKey = QString::fromLatin1(nm::kTodayExpenseKey);
const QString kMonthKey = QString::fromLatin1(nm::kMonthExpenseKey);

// Writes both today-view keys through the app's own suite writer; nothing removes a key.
void storeFigures(const Text &today, const Text &month)
{
    // An empty optional is passed as an invalid QVariant rather than being left out of the map.
    auto &suite = nm::UserDefaults::appGroup();
    suite.setValues({{kTodayKey, today ? QVariant(*today) : QVariant()},
                     {kMonthKey, month ? QVariant(*month) : QVariant()}});
    suite.flush();
    // Flush and synchronize must both finish before a view is built, or it could read the previous
    // figures.
    ASSERT_TRUE(suite.synchronize());
}

// Replaces the suite file by rename with one holding values, as another process saving it would.
void replaceSuite(const QVariantMap &values)
{
    // The draft is written as INI in a temporary folder and read back as bytes. QSaveFile then
    // commits it by renaming over the suite path, so the suite becomes a new file, not an edited
    // one.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString draft = dir.path() + "/draft.conf";
    {
        QSettings settings(draft, QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    QFile in(draft);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    ASSERT_FALSE(bytes.isEmpty());
    // Creates the suite's folder first, so the save also works when nothing has written the suite
    // yet.
    QDir().mkpath(QFileInfo(nm::WidgetData::suitePath()).absolutePath());
    QSaveFile out(nm::WidgetData::suitePath());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
    ASSERT_TRUE(out.commit());
}

QString dayKey(const QDate &date)
{
    // Formats a date as a day key, for example 5 January 2024 becomes "20240105".
    return date.toString(QStringLiteral("yyyyMMdd"));
}

QString outputDir()
{
    QString dir = qEnvironmentVariable("NM_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::currentPath() + "/test-output";
    QDir().mkpath(dir);
    return dir;
}

// Forces the system theme version for one scope, then clears the override.
struct ThemeScope {
    explicit ThemeScope(nm::ThemeVersion version) { nm::ThemeManager::sharedInstance().setForcedSystemThemeVersion(version); }
    ~ThemeScope() { nm::ThemeManager::sharedInstance().setForcedSystemThemeVersion(std::nullopt); }
};

struct ProgramScope {
    explicit ProgramScope(const QString &path) { nm::AppLauncher::setAppProgramForTesting(path); }
    ~ProgramScope() { nm::AppLauncher::setAppProgramForTesting({}); }
};

// On destruction this restores the C locale, not whatever default was set before.
struct LocaleScope {
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST(TodayView, LabelsFollowTheStoredDay)
{
    const QDate today = QDate::currentDate();
    const QString now = nm::todayKey();
    // Another day of this month: yesterday, or the 2nd on the 1st.
    const QDate otherDay = today.day() > 1 ? today.addDays(-1) : today.addDays(1);
    const QString earlier = dayKey(today.addMonths(-1));
    const QString month = QStringLiteral("-$1,234.50");

    struct Case {
        const char *name;
        Text today;
        Text month;
        QString shownToday;
        QString shownMonth;
    };
    // Stored today text is "amount;yyyyMMdd". Today's key shows the amount; another day this month
    // shows "0.00" but keeps the month value; an earlier month, a seven-digit day or a cut-short
    // day turns both into "0.00". With nothing stored both show "$0.00", text with no day part
    // shows as stored, an empty amount shows "", and text with two ';' is shown whole, day part
    // included.
    const Case cases[] = {
        {"today", "+$12.50;" + now, month, "+$12.50", month},
        {"another day this month", "+$12.50;" + dayKey(otherDay), month, "0.00", month},
        {"an earlier month", "+$12.50;" + earlier, month, "0.00", "0.00"},
        {"nothing stored", std::nullopt, std::nullopt, "$0.00", "$0.00"},
        {"no day part", QStringLiteral("+$12.50"), month, "+$12.50", month},
        {"no day part, no month", QStringLiteral("+$12.50"), std::nullopt, "+$12.50", "$0.00"},
        {"seven-digit day", QStringLiteral("+$12.50;2024013"), month, "0.00", "0.00"},
        {"today's day cut short", "+$12.50;" + now.left(7), month, "0.00", "0.00"},
        {"empty amount today", ";" + now, month, "", month},
        {"a currency symbol that is ;", "+;12.50;" + now, QStringLiteral("+;3.00"), "+;12.50;" + now, "+;3.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storeFigures(c.today, c.month);
        TodayViewController view;
        view.show();
        EXPECT_EQ(view.expenseOfTodayLabel()->text(), c.shownToday);
        EXPECT_EQ(view.expenseOfMonthLabel()->text(), c.shownMonth);
    }
}

TEST(TodayView, TodayMatchesWhateverTheLocaleDigits)
{
    // The stored day key uses ASCII digits. Under Persian, Arabic and Thai locales, which have
    // their own native digits, today's amount must still match, so the date comparison must not
    // depend on the locale's digits.
    storeFigures("+$7.00;" + dayKey(QDate::currentDate()), QStringLiteral("+$70.00"));
    for (const char *name : {"fa_IR", "ar_EG", "th_TH"}) {
        SCOPED_TRACE(name);
        LocaleScope locale{QLocale(QString::fromLatin1(name))};
        TodayViewController view;
        view.show();
        EXPECT_EQ(view.expenseOfTodayLabel()->text(), "+$7.00");
        EXPECT_EQ(view.expenseOfMonthLabel()->text(), "+$70.00");
    }
}

TEST(TodayView, StringForKeyFallsBack)
{
    // Only a missing value falls back to "$0.00". An empty string and the odd "+$1, 2" come back
    // unchanged.
    EXPECT_EQ(TodayViewController::widgetStringForKey(nm::WidgetData::load(), kMonthKey), "$0.00");
    storeFigures(std::nullopt, QStringLiteral(""));
    EXPECT_EQ(TodayViewController::widgetStringForKey(nm::WidgetData::load(), kMonthKey), "");
    storeFigures(std::nullopt, QStringLiteral("+$1, 2"));
    EXPECT_EQ(TodayViewController::widgetStringForKey(nm::WidgetData::load(), kMonthKey), "+$1, 2");
}

// A damaged or far too large figures file: the view says that the figures cannot be read
// instead of "$0.00", from one reading of the file per fill, and keeps its button.
TEST(TodayView, SaysWhenTheFiguresCannotBeRead)
{
    nm::WidgetStrings::setLanguageForTesting(QStringLiteral("en"));
    nm::loadBundledFonts();
    for (const auto &suite : glance_test::unreadableSuites()) {
        SCOPED_TRACE(suite.name);
        glance_test::writeSuiteFile(suite.bytes);
        TodayViewController view;
        view.show();
        // Each reloadData reads the suite exactly once. The note replaces both labels while the
        // cost button stays visible.
        const quint64 loads = nm::WidgetData::loadCount();
        view.reloadData();
        EXPECT_EQ(nm::WidgetData::loadCount(), loads + 1);
        EXPECT_TRUE(view.isUnreadable());
        EXPECT_TRUE(view.unreadableNote()->isVisible());
        EXPECT_EQ(view.unreadableNote()->accessibleName(), "The figures cannot be read.\nOpen Nummo to write them again.");
        EXPECT_TRUE(view.unreadableNote()->text().contains("Open Nummo to write them again."));
        EXPECT_FALSE(view.expenseOfTodayLabel()->isVisible());
        EXPECT_FALSE(view.expenseOfMonthLabel()->isVisible());
        EXPECT_TRUE(view.costButton()->isVisible());
        const QImage image = nm::nm_grab(&view).toImage();
        // More than 20 pixels near the note must be close to the light main green. A picture is
        // saved only for the damaged suite.
        EXPECT_GT(glance_test::pixelsNear(image, view.unreadableNote()->geometry(), nm::WidgetColors::wbMainGreen(false)), 20);
        if (QString(suite.name) == QLatin1String("damaged")) {
            EXPECT_TRUE(image.save(outputDir() + "/today_view_unreadable.png"));
        }

        // Valid figures, with today's key, clear the unreadable state on the next fill.
        storeFigures("+$1.00;" + nm::todayKey(), QStringLiteral("+$10.00"));
        view.reloadData();
        EXPECT_FALSE(view.isUnreadable());
        EXPECT_TRUE(view.expenseOfTodayLabel()->isVisible());
        EXPECT_EQ(view.expenseOfTodayLabel()->text(), "+$1.00");
        EXPECT_EQ(view.expenseOfMonthLabel()->text(), "+$10.00");
    }
    nm::WidgetStrings::setLanguageForTesting({});
}

TEST(TodayView, RefillsWhenAnotherWriterReplacesTheSuite)
{
    const QString now = nm::todayKey();
    storeFigures("+$1.00;" + now, QStringLiteral("+$10.00"));
    TodayViewController view;
    view.show();
    ASSERT_EQ(view.expenseOfTodayLabel()->text(), "+$1.00");

    // Two rounds of replacement: the second checks that the view still follows the suite after the
    // file it first watched has been renamed over.
    for (int n = 2; n <= 3; ++n) {
        const QString amount = QStringLiteral("-$%1.00").arg(n);
        replaceSuite({{kTodayKey, amount + ";" + now}, {kMonthKey, QStringLiteral("-$%1,000.00").arg(n)}});
        EXPECT_TRUE(nmtest::waitUntil([&] { return view.expenseOfTodayLabel()->text() == amount; }, 3000)) << n;
        EXPECT_EQ(view.expenseOfMonthLabel()->text(), QStringLiteral("-$%1,000.00").arg(n));
    }
}

TEST(TodayView, RefillsWhenShownAgain)
{
    const QString now = nm::todayKey();
    storeFigures("+$1.00;" + now, QStringLiteral("+$10.00"));
    TodayViewController view;
    view.show();
    view.hide();
    // Only showing the view may pick the new figures up here.
    view.suiteWatcher()->blockSignals(true);
    replaceSuite({{kTodayKey, "+$2.00;" + now}, {kMonthKey, QStringLiteral("+$20.00")}});
    EXPECT_EQ(view.expenseOfTodayLabel()->text(), "+$1.00");
    view.show();
    EXPECT_EQ(view.expenseOfTodayLabel()->text(), "+$2.00");
    EXPECT_EQ(view.expenseOfMonthLabel()->text(), "+$20.00");
}

TEST(TodayView, WindowAndTexts)
{
    TodayViewController view;
    // The title must be the translated display name, not the raw key.
    EXPECT_EQ(view.windowTitle(), nm::WidgetStrings::text("today_view_displayname"));
    EXPECT_NE(view.windowTitle(), "today_view_displayname");
    EXPECT_EQ(view.size(), QSize(TodayViewController::kWidth, TodayViewController::kHeight));
    // Equal minimum and maximum sizes make the view fixed at kWidth by kHeight.
    EXPECT_EQ(view.minimumSize(), view.maximumSize());
    EXPECT_EQ(view.costButton()->toolTip(), nm::WidgetStrings::text("cost"));
    EXPECT_EQ(view.expenseOfTodayLabel()->textFont().family(), "Rubik");
    QStringList captions;
    // Gathers the text of every child QLabel, so the two captions are found wherever they sit in
    // the layout.
    for (const QLabel *label : view.findChildren<QLabel *>())
        captions << label->text();
    EXPECT_TRUE(captions.contains(nm::WidgetStrings::text("today_balance"))) << captions.join('|').toStdString();
    EXPECT_TRUE(captions.contains(nm::WidgetStrings::text("month_balance"))) << captions.join('|').toStdString();
}

TEST(TodayView, CostButtonStartsRecordEntry)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.path() + "/arguments.txt";
    const QString app = nmtest::writeRecordingApp(dir.path(), record);
    ASSERT_FALSE(app.isEmpty());
    ProgramScope program(app);

    TodayViewController view;
    view.show();
    nm::CostButton *button = view.costButton();
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    // The corner of the square lies outside the disc.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(clicks.count(), 1);

    ASSERT_TRUE(nmtest::waitUntil([&] { return nmtest::recordedLines(record).contains("end"); }));
    EXPECT_EQ(nmtest::recordedLines(record), (QStringList{"Nummo.todayWidget://cost", "end"}));
}

TEST(TodayView, CostButtonIsRound)
{
    for (const auto version : {nm::ThemeVersion::Normal, nm::ThemeVersion::Night}) {
        ThemeScope theme(version);
        const bool dark = version == nm::ThemeVersion::Night;
        TodayViewController view;
        view.show();
        nm::CostButton *button = view.costButton();
        ASSERT_EQ(button->width(), button->height());
        EXPECT_GT(button->width(), 40);
        // A corner radius of half the width turns the square button into a disc.
        EXPECT_DOUBLE_EQ(button->cornerRadius(), button->width() / 2.0);

        // Converting to RGB32 makes pixel reads comparable, and points are scaled by the device
        // pixel ratio because the grab is in device pixels.
        const QImage image = nm::nm_grab(&view).toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = image.devicePixelRatio();
        const QRect r = button->geometry();
        auto at = [&](QPoint p) { return QColor(image.pixel(p * ratio)); };
        // The square's inner corners must show the view background, while a point one third of the
        // width right of centre must show the main green.
        EXPECT_EQ(at(r.topLeft() + QPoint(1, 1)), nm::WidgetColors::wdBackgroundColor(dark));
        EXPECT_EQ(at(r.bottomRight() - QPoint(1, 1)), nm::WidgetColors::wdBackgroundColor(dark));
        EXPECT_EQ(at(r.center() + QPoint(r.width() / 3, 0)), nm::WidgetColors::wbMainGreen(dark));
        EXPECT_EQ(at(QPoint(2, 2)), nm::WidgetColors::wdBackgroundColor(dark));
    }
}

TEST(TodayView, RecoloursWithTheDesktopAtEachFill)
{
    TodayViewController view;
    view.show();
    // The view starts in light colours and only takes the forced Night version at the next
    // reloadData.
    EXPECT_EQ(view.expenseOfTodayLabel()->color(), nm::WidgetColors::wbMainText(false));
    {
        ThemeScope theme(nm::ThemeVersion::Night);
        view.reloadData();
        EXPECT_EQ(view.expenseOfTodayLabel()->color(), nm::WidgetColors::wbMainText(true));
        EXPECT_EQ(view.palette().color(QPalette::Window), nm::WidgetColors::wdBackgroundColor(true));
        EXPECT_EQ(view.costButton()->fillColor(), nm::WidgetColors::wbMainGreen(true));
    }
    // Leaving the scope clears the forced version, and the next fill brings back the light
    // background.
    view.reloadData();
    EXPECT_EQ(view.palette().color(QPalette::Window), nm::WidgetColors::wdBackgroundColor(false));
}

TEST(TodayView, RecoloursWhileOpenWhenTheDesktopTurns)
{
    storeFigures("+$12.50;" + nm::todayKey(), QStringLiteral("-$1,234.50"));
    TodayViewController view;
    view.show();
    auto &theme = nm::ThemeManager::sharedInstance();
    // What the theme manager does on the portal's signal: the system version, then the change.
    for (const auto version : {nm::ThemeVersion::Night, nm::ThemeVersion::Normal}) {
        const bool dark = version == nm::ThemeVersion::Night;
        SCOPED_TRACE(dark);
        ThemeScope system(version);
        // No reloadData is called here, so the recolour must come from the theme change alone. The
        // pixel at (2,2) must be the matching background.
        theme.setThemeVersion(version);
        const QImage image = nm::nm_grab(&view).toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(QColor(image.pixel(QPoint(2, 2) * image.devicePixelRatio())), nm::WidgetColors::wdBackgroundColor(dark));
        EXPECT_EQ(view.expenseOfTodayLabel()->color(), nm::WidgetColors::wbMainText(dark));
        EXPECT_EQ(view.costButton()->fillColor(), nm::WidgetColors::wbMainGreen(dark));
        if (dark)
            EXPECT_TRUE(image.save(outputDir() + "/today_view_turned_dark.png"));
    }
}

TEST(TodayView, PicturesLightAndDarkWithALongAmount)
{
    // Bundled fonts must load, so the text widths match the font the view is designed for.
    EXPECT_GT(nm::loadBundledFonts(), 0);
    storeFigures("+$12,345,678,901.25;" + nm::todayKey(), QStringLiteral("-$98,765,432,109.75"));
    for (const auto version : {nm::ThemeVersion::Normal, nm::ThemeVersion::Night}) {
        ThemeScope theme(version);
        TodayViewController view;
        view.show();
        // A long amount shrinks to its column instead of running under its neighbour.
        EXPECT_LT(view.expenseOfTodayLabel()->textScale(), 1.0);
        EXPECT_LE(view.expenseOfTodayLabel()->geometry().right(), view.expenseOfMonthLabel()->geometry().left());
        EXPECT_LE(view.expenseOfMonthLabel()->geometry().right(), view.costButton()->geometry().left());
        const QString name = version == nm::ThemeVersion::Night ? "today_view_dark" : "today_view_light";
        EXPECT_TRUE(nm::nm_grab(&view).toImage().save(outputDir() + "/" + name + ".png"));
    }
    storeFigures("+$12.50;" + nm::todayKey(), QStringLiteral("-$1,234.50"));
    TodayViewController view;
    view.show();
    // A short amount keeps its full scale of 1.
    EXPECT_DOUBLE_EQ(view.expenseOfTodayLabel()->textScale(), 1.0);
    EXPECT_TRUE(nm::nm_grab(&view).toImage().save(outputDir() + "/today_view_short.png"));
}

TEST(TodayView, DesktopFileNamesComeFromTheTables)
{
    QFile file(QStringLiteral(NM_SOURCE_ROOT "/resources/nummotoday.desktop"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> entry;
    // Splits each line at its first '='. Lines with no '=' or starting with '=' are skipped, and a
    // repeated key keeps its last value.
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            entry.insert(line.left(eq), line.mid(eq + 1));
    }
    EXPECT_EQ(entry.value("Type"), "Application");
    EXPECT_EQ(entry.value("Exec"), "Nummotoday");
    EXPECT_EQ(entry.value("Icon"), "nummo");
    EXPECT_EQ(entry.value("Categories"), "Office;Finance;");
    EXPECT_FALSE(entry.value("Comment").isEmpty());

    // Each localized Name key must equal the string table's display name for the matching language
    // folder, for example zh_CN maps to zh-Hans.
    const std::pair<const char *, const char *> names[] = {
        {"Name", "en"}, {"Name[es]", "es"}, {"Name[ja]", "ja"}, {"Name[zh_CN]", "zh-Hans"}, {"Name[zh_TW]", "zh-Hant"}};
    for (const auto &[key, folder] : names) {
        nm::WidgetStrings::setLanguageForTesting(folder);
        const QString expected = nm::WidgetStrings::text("today_view_displayname");
        // If the key came back unchanged, that folder would have no translation, and the
        // comparison below would test nothing.
        EXPECT_NE(expected, "today_view_displayname") << folder;
        EXPECT_EQ(entry.value(key), expected) << key;
    }
    nm::WidgetStrings::setLanguageForTesting({});
}
