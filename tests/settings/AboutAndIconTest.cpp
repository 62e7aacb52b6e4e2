// The about screen, the app icon picker with its desktop entry copy, and the settings rows that
// open them and the erase popup once their screens are registered.

#include "LockTestSupport.h"

#include "AlternateAppIcon.h"
#include "Database.h"
#include "IconPickerViewController.h"
#include "IconToggleCollectionCell.h"
#include "Label.h"
#include "NMAboutController.h"
#include "NMAppIcons.h"
#include "NMCacheManager.h"
#include "NMDatabase.h"
#include "NMEraseLocalDataController.h"
#include "NMExplodedButton.h"
#include "NMRecordStore.h"
#include "NMScreenRegistry.h"
#include "NMSettingCell.h"
#include "NMSettingController.h"
#include "NMSettingFooterView.h"
#include "PopupController.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

using namespace nm;

namespace {

// Stands in for the system URL opener: QDesktopServices hands matching URLs to its open slot, and
// the test reads them from urls instead of launching anything.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // The slot name must match the "open" string passed to setUrlHandler; Q_OBJECT here is why the
    // file includes its own .moc at the end.
    void open(const QUrl &url) { urls << url; }
};

// Every static hook a test may set (URL handlers, link table, scheme check, desktop entry, icon
// provider, icon name, screen registry) is put back in TearDown, so no test sees another's setup.
class AboutAndIconTest : public locktest::SettingsBookTest {
protected:
    void SetUp() override
    {
        SettingsBookTest::SetUp();
        AlternateAppIcon::setAlternateIconName({});
        for (const char *scheme : {"https", "weiboapp"})
            QDesktopServices::setUrlHandler(scheme, &links, "open");
    }
    void TearDown() override
    {
        for (const char *scheme : {"https", "weiboapp"})
            QDesktopServices::unsetUrlHandler(scheme);
        // Types 0 to 3 are cleared, which covers the types 0 and 2 that the tests set.
        for (int type = 0; type < 4; ++type)
            NMAboutController::setLinkOfType(type, {});
        NMAboutController::setSchemeHandlerCheck({});
        AlternateAppIcon::setDesktopEntry({}, {});
        AlternateAppIcon::setIconProvider({});
        AlternateAppIcon::setAlternateIconName({});
        NMScreenRegistry::reset();
        SettingsBookTest::TearDown();
    }
    // Pushes without animation and runs the base fixture's step and idle before returning the
    // screen, typed as T so callers can use that screen's own accessors.
    template <class T> T *push(T *screen)
    {
        nav->pushViewController(screen, false);
        step(1.0);
        idle();
        return screen;
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        // Returns an empty array for a missing file, so a removed file can be checked by content
        // without a separate existence test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        // Creates the parent folders first, since the desktop-entry paths are nested. A failed
        // ASSERT here only leaves this helper, not the calling test.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    LinkCatcher links;
};

TEST_F(AboutAndIconTest, RegisteredScreensMakeTheirRowsWork)
{
    // All three screens are registered before the settings screen is built, and the checks below
    // show their rows as active.
    NMEraseLocalDataController::registerScreen();
    NMAboutController::registerScreen();
    IconPickerViewController::registerScreen();
    auto *settings = push(new NMSettingController);
    const std::pair<const char *, const char *> pushed[] = {{"about", "nm::NMAboutController"},
                                                           {"icon_picker", "nm::IconPickerViewController"}};
    for (const auto &[key, screen] : pushed) {
        SCOPED_TRACE(key);
        NMSettingCell *cell = settings->cellForKey(key);
        ASSERT_NE(cell, nullptr);
        EXPECT_FALSE(cell->isInert());
        // Clicks at x 60, half-way down the row; the class name is compared in its
        // namespace-qualified form, such as nm::NMAboutController.
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(60, cell->height() / 2));
        step(1.0);
        idle();
        EXPECT_EQ(QString(nav->topViewController()->metaObject()->className()), screen);
        // Each pushed screen is popped again so the next row is clicked on the settings screen.
        nav->popViewController(false);
        step(1.0);
        idle();
    }
    NMSettingCell *erase = settings->cellForKey("erase_device");
    ASSERT_NE(erase, nullptr);
    EXPECT_FALSE(erase->isInert());
    // The erase row opens a popup over the window instead of pushing a screen, so it is checked
    // through PopupController::topmostIn and then dismissed.
    QTest::mouseClick(erase, Qt::LeftButton, {}, QPoint(60, erase->height() / 2));
    step(1.0);
    idle();
    PopupController *popup = PopupController::topmostIn(window.get());
    ASSERT_NE(popup, nullptr);
    popup->dismiss();
    step(1.0);
    // Rows of screens still missing stay inert.
    for (const char *key : {"theme", "appearance", "erase_iCloud", "update_icloud_old_to_new"})
        EXPECT_TRUE(settings->cellForKey(key)->isInert()) << key;
}

TEST_F(AboutAndIconTest, TheAboutScreenShowsTheVersionAndOpensTheAppOrWebLink)
{
    EXPECT_EQ(NMAboutController::versionText(), "1.0.0(1)");
    // Type 0 gets an app link and a web link, type 2 only a web link; types 1 and 3 stay empty.
    NMAboutController::setLinkOfType(0, {"weiboapp://user/1", "https://weibo.example/nummo"});
    NMAboutController::setLinkOfType(2, {{}, "https://twitter.example/nummo"});
    bool handler = false;
    // Reports a handler only for the weiboapp scheme and only while the test's handler flag is
    // set.
    NMAboutController::setSchemeHandlerCheck([&](const QString &scheme) { return handler && scheme == "weiboapp"; });
    auto *about = push(new NMAboutController);
    // Only networks with a link get a button, in the table's order.
    ASSERT_EQ(about->shareItems().size(), 2);
    EXPECT_EQ(about->shareItems().at(0)->objectName(), "share_weibo");
    EXPECT_EQ(about->shareItems().at(1)->objectName(), "share_twitter");
    EXPECT_EQ(about->versionLabel()->text(), "1.0.0(1)");
    const QRect logo = about->coin()->geometry();
    EXPECT_EQ(logo.width(), 158);
    EXPECT_LT(about->shareItems().at(0)->geometry().bottom(), about->rightLabel()->geometry().top());

    struct Case {
        int type;
        bool handler;
        const char *opened;
    } cases[] = {{0, false, "https://weibo.example/nummo"},
                 {0, true, "weiboapp://user/1"},
                 {2, true, "https://twitter.example/nummo"},
                 {1, true, nullptr},
                 {7, true, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        links.urls.clear();
        handler = c.handler;
        about->openSocialOfficialWithType(c.type);
        if (c.opened) {
            ASSERT_EQ(links.urls.size(), 1);
            EXPECT_EQ(links.urls.at(0).toString(), c.opened);
        } else {
            EXPECT_TRUE(links.urls.isEmpty());
        }
    }
    links.urls.clear();
    handler = false;
    // A real click on the second button opens the twitter web link, matching the direct call for
    // type 2.
    QTest::mouseClick(about->shareItems().at(1), Qt::LeftButton);
    ASSERT_EQ(links.urls.size(), 1);
    EXPECT_EQ(links.urls.at(0).toString(), "https://twitter.example/nummo");

    for (const ThemeVersion version : {ThemeVersion::Normal, ThemeVersion::Night}) {
        ThemeManager::sharedInstance().setThemeVersion(version);
        step(0.5);
        nmtest::renderToPng(window.get(), version == ThemeVersion::Night ? "about_night" : "about_day");
    }
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
}

TEST_F(AboutAndIconTest, ALinkAsksForItsHandlerWithoutBlockingTheWindow)
{
    // A slow xdg-mime: it answers once the test lets it (or prints nothing for "none").
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString release = bin.filePath("release"), answer = bin.filePath("answer");
    QFile script(bin.filePath("xdg-mime"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The fake xdg-mime waits until the release file exists, then prints the answer file; it calls
    // /bin/sleep and /bin/cat by full path because PATH will hold only the temporary folder.
    script.write(QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do /bin/sleep 0.02; done\n/bin/cat '%2'\n")
                     .arg(release, answer)
                     .toUtf8());
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray oldPath = qgetenv("PATH");
    // PATH is replaced, not extended, so the about screen can only find this fake xdg-mime.
    qputenv("PATH", QFile::encodeName(bin.path()));
    NMAboutController::setLinkOfType(0, {"weiboapp://user/1", "https://weibo.example/nummo"});
    auto *about = push(new NMAboutController);
    const struct {
        const char *handler; // xdg-mime's output
        const char *opened;
    } cases[] = {{"weibo.desktop\n", "weiboapp://user/1"}, {"", "https://weibo.example/nummo"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.opened);
        links.urls.clear();
        // Removing the release file makes the next lookup block; the answer is written first so
        // the script prints it once released.
        QFile::remove(release);
        write(answer, c.handler);
        QTest::mouseClick(about->shareItems().at(0), Qt::LeftButton);
        // The click came back while xdg-mime still waits; a second one starts nothing more.
        EXPECT_TRUE(links.urls.isEmpty());
        // While the lookup is still pending a second click starts nothing more: even after
        // release, exactly one URL opens.
        QTest::mouseClick(about->shareItems().at(0), Qt::LeftButton);
        QTest::qWait(100);
        EXPECT_TRUE(links.urls.isEmpty());
        write(release, {});
        EXPECT_TRUE(nmtest::waitUntil([&] { return !links.urls.isEmpty(); }, 1500));
        QTest::qWait(100);
        ASSERT_EQ(links.urls.size(), 1);
        EXPECT_EQ(links.urls.at(0).toString(), c.opened);
    }
    // A screen that goes while asking opens nothing later.
    links.urls.clear();
    QFile::remove(release);
    write(answer, "weibo.desktop\n");
    QTest::mouseClick(about->shareItems().at(0), Qt::LeftButton);
    // Popping the screen while the lookup still waits means that, once released, no URL is opened.
    nav->popViewController(false);
    step(1.0);
    idle();
    write(release, {});
    QTest::qWait(300);
    EXPECT_TRUE(links.urls.isEmpty());
    qputenv("PATH", oldPath);
}

TEST_F(AboutAndIconTest, TheIconChoiceMovesTheTickSetsTheWindowIconAndSurvivesARestart)
{
    // Names map to icons through NMAppIcons, so setting a name changes the application window
    // icon.
    AlternateAppIcon::setIconProvider([](const QString &name) { return NMAppIcons::icon(name); });
    auto *picker = push(new IconPickerViewController);
    ASSERT_EQ(picker->cells().size(), 3);
    // Builds one character per cell, x for checked and . otherwise; a fresh picker shows "x.."
    // with the first icon ticked.
    auto ticks = [&] {
        QString marks;
        for (IconToggleCollectionCell *cell : picker->cells())
            marks += cell->pickButton()->isChecked() ? 'x' : '.';
        return marks;
    };
    EXPECT_EQ(ticks(), "x..");
    for (const ThemeVersion version : {ThemeVersion::Normal, ThemeVersion::Night}) {
        ThemeManager::sharedInstance().setThemeVersion(version);
        step(0.5);
        nmtest::renderToPng(window.get(), version == ThemeVersion::Night ? "icons_night" : "icons_day");
    }
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);

    // One pixel of the default icon at (16, 4); a window-icon pixel equal to it marks the default
    // icon as in use.
    const qint64 green = NMAppIcons::icon(QString()).pixmap(32, 32).toImage().pixel(16, 4);
    struct Case {
        int row;
        const char *name;
        const char *ticks;
    } cases[] = {{1, "appiconBlue", ".x."}, {1, "appiconBlue", ".x."}, {2, "appiconYellow", "..x"}, {0, "", "x.."}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        QTest::mouseClick(picker->cells().at(c.row), Qt::LeftButton);
        EXPECT_EQ(ticks(), c.ticks);
        EXPECT_EQ(AlternateAppIcon::alternateIconName(), c.name);
        EXPECT_EQ(QGuiApplication::windowIcon().pixmap(32, 32).toImage().pixel(16, 4) == green, c.row == 0);
    }
    // A new picker (as after a restart) ticks the kept choice.
    QTest::mouseClick(picker->cells().at(2), Qt::LeftButton);
    auto *again = push(new IconPickerViewController);
    EXPECT_TRUE(again->cells().at(2)->pickButton()->isChecked());
    EXPECT_FALSE(again->cells().at(0)->pickButton()->isChecked());
}

TEST_F(AboutAndIconTest, TheDesktopEntryCopyComesAndGoesAndTheUsersOwnFileStays)
{
    QTemporaryDir installed;
    const QString entry = installed.path() + "/share/applications/nummo.desktop";
    // An installed-style entry with a main group and a separate action group, written into a
    // temporary prefix.
    write(entry, "[Desktop Entry]\nType=Application\nName=Nummo\nIcon=nummo\nExec=Nummo %u\n\n[Desktop Action New]\nName=New\n");
    // From the build tree (no installed entry) only the window icon changes.
    AlternateAppIcon::setAlternateIconName("appiconBlue");
    // With no desktop entry set, changing the icon gives no user entry path.
    EXPECT_TRUE(AlternateAppIcon::userDesktopEntryPath().isEmpty());

    // From here a copy under the user's data folder is managed, with names mapped to theme icon
    // names through NMAppIcons::themeIconName.
    AlternateAppIcon::setDesktopEntry(entry, &NMAppIcons::themeIconName);
    const QString copy = AlternateAppIcon::userDesktopEntryPath();
    ASSERT_TRUE(copy.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    bool ok = false;
    // The optional callback reports whether the change was done; here it is true.
    AlternateAppIcon::setAlternateIconName("appiconYellow", [&](bool done) { ok = done; });
    EXPECT_TRUE(ok);
    const QByteArray written = read(copy);
    EXPECT_TRUE(written.contains("\nIcon=nummo-yellow\n"));
    EXPECT_TRUE(written.contains(AlternateAppIcon::kEntryMark));
    // "Icon=nummo-yellow" does not contain "Icon=nummo\n" because a '-' follows, so this check
    // finds only the old line.
    EXPECT_FALSE(written.contains("Icon=nummo\n"));
    EXPECT_TRUE(written.contains("[Desktop Action New]\nName=New"));
    // The mark sits in the main group, before the action group.
    EXPECT_LT(written.indexOf(AlternateAppIcon::kEntryMark), written.indexOf("[Desktop Action New]"));
    AlternateAppIcon::setAlternateIconName("appiconBlue");
    EXPECT_TRUE(read(copy).contains("\nIcon=nummo-blue\n"));
    // Going back to the default icon deletes the copy rather than writing the original icon into
    // it.
    AlternateAppIcon::setAlternateIconName({});
    EXPECT_FALSE(QFile::exists(copy));

    // A file of the same name without the mark is the user's: never rewritten nor removed.
    const QByteArray own = "[Desktop Entry]\nName=My Nummo\nIcon=custom\n";
    // The user's own file lacks kEntryMark, so changing to another icon or back to the default
    // leaves its bytes unchanged.
    write(copy, own);
    for (const char *name : {"appiconBlue", ""}) {
        AlternateAppIcon::setAlternateIconName(name);
        EXPECT_EQ(read(copy), own) << name;
    }
}

} // namespace

#include "AboutAndIconTest.moc"
