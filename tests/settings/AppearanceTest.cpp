// The appearance popup opened from the settings row: which row is marked, what a click stores,
// the theme it switches to at once, and the same in every interface language.

#include "LockTestSupport.h"

#include "AppDelegate.h"
#include "ColorExtensions.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMAppearanceCell.h"
#include "NMAppearanceController.h"
#include "NMPickMarkButton.h"
#include "NMPopupLeftBarItem.h"
#include "NMScreenRegistry.h"
#include "NMSettingCell.h"
#include "NMSettingController.h"
#include "PopupController.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>

using namespace nm;

namespace {

// Fixture that opens the settings screen in the test window and offers helpers to open the
// appearance popup, click its rows, find the marked row and read the stored style from the
// settings file.
class AppearanceTest : public locktest::SettingsBookTest {
protected:
    void SetUp() override
    {
        SettingsBookTest::SetUp();
        // An empty value is saved for the style and the system theme is forced to Normal, so each
        // test starts with no stored choice and a light system.
        NMUserDefaults::nm_saveObject(QVariant(), QString::fromLatin1(NMUserDefaultsKeys::kSkinToggleStyle));
        ThemeManager::sharedInstance().setForcedSystemThemeVersion(ThemeVersion::Normal);
        // The app's theme step: the stored style decides the version on every theme-changing post.
        themeStep = NotificationCenter::defaultCenter().addObserver(
            nullptr, kNightVersionThemeChangingNotification, [this](const Notification &) {
                // Counts every theme-changing post; the test that clicks the marked row resets and
                // reads it.
                ++posts;
                AppDelegate::applyStoredSkinStyle();
            });
        // The appearance screen is registered here and NMScreenRegistry::reset in TearDown clears
        // it again, so each test starts with the same registry.
        NMAppearanceController::registerScreen();
        nav->pushViewController(new NMSettingController, false);
        // One second of steps and then idle let the push settle before any test reads the settings
        // screen.
        step(1.0);
        idle();
    }
    void TearDown() override
    {
        // The observer captures this, so it is removed before the fixture goes; a later theme post
        // would otherwise reach a destroyed fixture.
        NotificationCenter::defaultCenter().removeObserver(themeStep);
        NMScreenRegistry::reset();
        SettingsBookTest::TearDown();
    }
    // Valid only while the settings screen is on top of the navigation stack; otherwise
    // qobject_cast yields null.
    NMSettingController *settings() const { return qobject_cast<NMSettingController *>(nav->topViewController()); }
    // Clicks the settings row "appearance" and returns the screen of the popup it opened.
    NMAppearanceController *open()
    {
        NMSettingCell *row = settings()->cellForKey(QStringLiteral("appearance"));
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // pointer; the null return lets the caller's ASSERT_NE stop the test.
        EXPECT_NE(row, nullptr);
        if (!row)
            return nullptr;
        // The click lands 60 pixels in from the left and halfway down the row.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, row->height() / 2));
        step(1.0);
        idle();
        // Null when no popup is showing or its top screen is not an NMAppearanceController, which
        // is why every caller checks the result.
        PopupController *popup = PopupController::topmostIn(window.get());
        return popup ? qobject_cast<NMAppearanceController *>(popup->topViewController()) : nullptr;
    }
    void close()
    {
        // Only the topmost popup is dismissed; with none open the helper just waits.
        if (PopupController *popup = PopupController::topmostIn(window.get()))
            popup->dismiss();
        step(1.0);
        idle();
    }
    static int markedRow(NMAppearanceController *screen)
    {
        // -1 means no row is checked; a second checked row fails the test, and the last checked
        // row found is returned.
        int marked = -1;
        for (int i = 0; i < screen->cells().size(); ++i) {
            if (screen->cells().at(i)->pickButton()->isChecked()) {
                EXPECT_EQ(marked, -1) << "two rows marked";
                marked = i;
            }
        }
        return marked;
    }
    void click(NMAppearanceController *screen, int row)
    {
        // QTest clicks the cell's centre when no point is given; half a second lets the choice
        // take effect.
        QTest::mouseClick(screen->cells().at(row), Qt::LeftButton);
        step(0.5);
    }
    // The style in the settings file, read as a new process would.
    static QVariant storedStyle()
    {
        // A new QSettings reads the file in INI format instead of going through UserDefaults, so
        // the value checked is what was written to disk.
        const QSettings file(UserDefaults::standardUserDefaults().filePath(), QSettings::IniFormat);
        return file.value(QString::fromLatin1(NMUserDefaultsKeys::kSkinToggleStyle));
    }

    // Token of the observer added in SetUp; TearDown uses it to remove the observer.
    NotificationCenter::Token themeStep = 0;
    // Theme-changing posts seen since the counter was last reset.
    int posts = 0;
};

TEST_F(AppearanceTest, TheRowIsLiveAndTheMarkShowsTheStoredStyle)
{
    // The row must not be inert, or the click in open() would not open the popup.
    EXPECT_FALSE(settings()->cellForKey(QStringLiteral("appearance"))->isInert());
    struct Case {
        QVariant stored;
        int marked;
    };
    // Each case pairs a stored style with the row expected to be marked: no value gives row 0
    // (Automatic), 0, 1 and 2 give that row, and the out-of-range 7 falls back to row 0.
    const Case cases[] = {{QVariant(), 0}, {0, 0}, {1, 1}, {2, 2}, {7, 0}};
    for (const Case &c : cases) {
        // Names the case in failure output; the empty QVariant prints as an empty string.
        SCOPED_TRACE(c.stored.toString().toStdString());
        NMUserDefaults::nm_saveObject(c.stored, QString::fromLatin1(NMUserDefaultsKeys::kSkinToggleStyle));
        NMAppearanceController *screen = open();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->title(), "Appearance");
        EXPECT_EQ(screen->dataList(), QStringList({"Automatic", "Light", "Dark"}));
        ASSERT_EQ(screen->cells().size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(screen->cells().at(i)->textLabel()->text(), screen->dataList().at(i));
        EXPECT_EQ(markedRow(screen), c.marked);
        // Besides the checked state, the marked row shows icon_picked and the next row, wrapping
        // round (marked 2 means row 0), shows icon_unpicked.
        EXPECT_EQ(screen->cells().at(c.marked)->pickButton()->imageName(), "icon_picked");
        EXPECT_EQ(screen->cells().at((c.marked + 1) % 3)->pickButton()->imageName(), "icon_unpicked");
        // Closing after each case makes the next open() build a fresh popup that reads the newly
        // stored style.
        close();
    }
}

TEST_F(AppearanceTest, RowsAreDrawnWithTheMarkAtTheRightAndTakeTheClick)
{
    NMAppearanceController *screen = open();
    ASSERT_NE(screen, nullptr);
    NMAppearanceCell *cell = screen->cells().at(1);
    const QRect mark = cell->pickButton()->geometry();
    // The mark is a 48 by 48 button whose right edge sits 16 pixels from the cell's right edge,
    // vertically centred to within a pixel.
    EXPECT_EQ(mark.size(), QSize(48, 48));
    EXPECT_EQ(cell->width() - (mark.x() + mark.width()), 16);
    EXPECT_NEAR(mark.center().y(), cell->height() / 2.0, 1);
    // The mark lets mouse events through to the cell, which the click on its centre below relies
    // on.
    EXPECT_TRUE(cell->pickButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(cell->textLabel()->x(), 16);
    // A click on the mark itself is the row's click.
    QTest::mouseClick(cell, Qt::LeftButton, {}, mark.center());
    step(0.5);
    EXPECT_EQ(storedStyle().toInt(), 1);
    EXPECT_EQ(markedRow(screen), 1);
}

TEST_F(AppearanceTest, AChoiceIsStoredAndAppliedAtOnceAndThePopupStays)
{
    Label label;
    // A label bound to the common text colour picker shows whether the day or the night colour is
    // in use.
    label.setTextColorPicker(dk_commonTextColor());
    NMAppearanceController *screen = open();
    ASSERT_NE(screen, nullptr);
    // The popup holding the screen; its state and navigation bar are checked after the clicks.
    PopupController *popup = PopupController::popupControllerOf(screen);
    ASSERT_NE(popup, nullptr);
    // A close button set on the popup is hidden from the first theme change on.
    auto *closeItem = NMPopupLeftBarItem::installIn(popup);
    ASSERT_NE(closeItem, nullptr);
    ASSERT_FALSE(closeItem->isHidden());
    EXPECT_EQ(label.textColor(), dk_commonTextColor().day());

    // The system is light; "dark" is night anyway.
    click(screen, 2);
    EXPECT_EQ(storedStyle().toInt(), 2);
    // Dark turns the theme to night even though the forced system theme is still Normal.
    EXPECT_TRUE(ThemeManager::sharedInstance().isNight());
    EXPECT_EQ(label.textColor(), dk_commonTextColor().night());
    EXPECT_EQ(markedRow(screen), 2);
    // The popup stays presented with the same screen on top, so a choice does not close it.
    EXPECT_EQ(popup->state(), PopupController::State::Presented);
    EXPECT_EQ(PopupController::topmostIn(window.get())->topViewController(), screen);
    EXPECT_TRUE(closeItem->isHidden());
    auto *title = popup->navigationBar()->findChild<QLabel *>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Appearance");
    // At night the bar's title is white and bold; after the switch back to day below it is
    // 0x212121.
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_TRUE(title->font().bold());

    // Back to the system, which is light: day at once.
    click(screen, 0);
    EXPECT_EQ(storedStyle().toInt(), 0);
    EXPECT_FALSE(ThemeManager::sharedInstance().isNight());
    EXPECT_EQ(label.textColor(), dk_commonTextColor().day());
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(0x21, 0x21, 0x21));
    EXPECT_EQ(markedRow(screen), 0);

    // Following a dark system, then "light" turns day though the system stays dark.
    ThemeManager::sharedInstance().setForcedSystemThemeVersion(ThemeVersion::Night);
    // With the system forced to Night, Automatic makes the theme night, showing it follows the
    // system.
    click(screen, 0);
    EXPECT_TRUE(ThemeManager::sharedInstance().isNight());
    // Light gives day although the system stays Night.
    click(screen, 1);
    EXPECT_EQ(storedStyle().toInt(), 1);
    EXPECT_FALSE(ThemeManager::sharedInstance().isNight());
    EXPECT_EQ(markedRow(screen), 1);
}

TEST_F(AppearanceTest, ClickingTheMarkedRowStoresAndPostsAgain)
{
    // Dark is stored before opening, so the popup opens with row 2 marked.
    NMUserDefaults::setSkinToggleStyle(2);
    NMAppearanceController *screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(markedRow(screen), 2);
    for (int round = 1; round <= 2; ++round) {
        // posts is reset each round, so the count is of this click alone.
        posts = 0;
        // Clearing the stored value before the click shows that clicking the already marked row
        // writes 2 again.
        NMUserDefaults::nm_saveObject(QVariant(), QString::fromLatin1(NMUserDefaultsKeys::kSkinToggleStyle));
        click(screen, 2);
        EXPECT_EQ(posts, round == 1 ? 2 : 1) << "round " << round; // the first also turns the version
        EXPECT_EQ(storedStyle().toInt(), 2);
        EXPECT_EQ(markedRow(screen), 2);
    }
}

TEST_F(AppearanceTest, InEveryLanguageLightStoresOneAndDarkTwo)
{
    // The app is expected to offer exactly five languages.
    const QStringList languages = Glossmer::availableLanguagesArray();
    ASSERT_EQ(languages.size(), 5);
    for (const QString &language : languages) {
        SCOPED_TRACE(language.toStdString());
        ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(language));
        NMAppearanceController *screen = open();
        ASSERT_NE(screen, nullptr);
        // The rows and title are compared with the active language's localized strings, not with
        // English text.
        EXPECT_EQ(screen->dataList(),
                  QStringList({NMLocalizedString("follow_sys"), NMLocalizedString("light"), NMLocalizedString("dark")}));
        EXPECT_EQ(screen->title(), NMLocalizedString("appearance"));
        // The stored values 1 and 2 must not depend on the language the rows are written in.
        click(screen, 1);
        EXPECT_EQ(storedStyle().toInt(), 1);
        click(screen, 2);
        EXPECT_EQ(storedStyle().toInt(), 2);
        close();
    }
    // The first language is restored so later tests start in it.
    ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(languages.at(0)));
}

TEST_F(AppearanceTest, AChoiceThatCannotBeWrittenIsReportedAndStillApplies)
{
    NMAppearanceController *screen = open();
    ASSERT_NE(screen, nullptr);
    // The settings folder replaced by a plain file: no write can go there, even for root.
    const QString folder = QFileInfo(UserDefaults::standardUserDefaults().filePath()).absolutePath();
    const QString moved = folder + QStringLiteral(".moved");
    // The real folder is moved aside and an empty file is put in its place; both steps are undone
    // before the expectations, so a failing check cannot leave the settings folder broken.
    ASSERT_TRUE(QDir().rename(folder, moved));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    click(screen, 2);
    // The HUD's kind and status are read before the folder is restored.
    const auto hud = ProgressHud::shared().kind();
    const QString status = ProgressHud::shared().status();
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(moved, folder));
    EXPECT_EQ(hud, ProgressHud::Kind::Error);
    EXPECT_EQ(status, NMLocalizedString("appearance_save_failed"));
    // Although the write failed, the theme still turns night and row 2 stays marked.
    EXPECT_TRUE(ThemeManager::sharedInstance().isNight());
    EXPECT_EQ(markedRow(screen), 2);
}

TEST_F(AppearanceTest, PicturesOfThePopupByDayAndNight)
{
    NMAppearanceController *screen = open();
    ASSERT_NE(screen, nullptr);
    step(1.0);
    // Only writes PNG pictures of the popup by day and, after Dark is chosen, by night; nothing is
    // compared.
    nmtest::renderToPng(window.get(), "appearance_popup_day");
    click(screen, 2);
    step(1.0);
    nmtest::renderToPng(window.get(), "appearance_popup_night");
}

} // namespace
