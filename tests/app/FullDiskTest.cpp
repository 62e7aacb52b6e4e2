// The app on a profile whose file systems fill while it runs: a new record is refused with the
// error shown and the entry screen kept, the book stays whole, and once space returns the same
// confirmation files the record, without a restart.

#include "AppTestSupport.h"
#include "Folders.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMDatabase.h"
#include "NMSingleRecordModel.h"
#include "NMUserDefaults.h"
#include "ProgressHud.h"
#include "SmallDisk.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace nm;
using apptest::AppTest;

namespace {

class FullDiskAppTest : public AppTest {
protected:
    QWidget *focus(ViewController *screen) const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget() : screen->view();
    }
    // Opens the entry screen, types amount and confirms; the screen shown afterwards.
    ViewController *enter(const char *amount)
    {
        delegate->performActionForShortcutItem("New");
        settle();
        EXPECT_EQ(currentScreenName(), "NMKeepAccountsController");
        ViewController *entry = currentViewController();
        QTest::keyClicks(focus(entry), amount);
        settle(2);
        confirm(entry);
        return entry;
    }
    // Confirms the entry; what the HUD showed right after, before it fades.
    void confirm(ViewController *entry)
    {
        QTest::keyClick(focus(entry), Qt::Key_Return);
        QCoreApplication::processEvents();
        toast = ProgressHud::shared().isShowing() ? ProgressHud::shared().status() : QString();
        if (!toast.isEmpty()) {
            step(0.4); // the HUD fades in
            QCoreApplication::processEvents();
            nmtest::renderToPng(delegate->window(), "fulldisk_1_refused");
        }
        settle();
    }
    QString toast;
    int storedRecords() const { return int(db::Database::defaultDatabase()->objects<NMSingleRecordModel>().count()); }
};

} // namespace

TEST_F(FullDiskAppTest, ARefusedRecordShowsTheErrorKeepsTheBookAndGoesInOnceSpaceReturns)
{
    // The book's folder and the settings' folder, each on its own small file system.
    nmtest::SmallDisk books(Folders::documents(), 2 * 1024 * 1024);
    NM_REQUIRE_SMALL_DISK(books);
    nmtest::SmallDisk settings(Folders::config(), 256 * 1024);
    NM_REQUIRE_SMALL_DISK(settings);
    launch();
    settle();
    ASSERT_EQ(currentScreenName(), "NMHomeViewController");
    enter("12.5");
    ASSERT_EQ(currentScreenName(), "NMHomeViewController");
    ASSERT_EQ(storedRecords(), 1);

    ASSERT_TRUE(books.fill());
    ASSERT_TRUE(settings.fill());
    ViewController *entry = enter("7");
    // Never a success: the entry screen stays with the amount, the error is on screen.
    EXPECT_EQ(currentScreenName(), "NMKeepAccountsController");
    const QStringList errors{NMLocalizedString(QStringLiteral("save_record_failed")),
                             NMLocalizedString(QStringLiteral("database_access_failed"))};
    EXPECT_TRUE(errors.contains(toast)) << toast.toStdString();
    EXPECT_EQ(storedRecords(), 1);
    EXPECT_EQ(nmtest::integrityOf(NMDatabase::defaultConfiguration().path), QStringLiteral("ok"));

    // Space returns: the same confirmation goes through.
    books.release();
    settings.release();
    settle(4);
    confirm(entry);
    EXPECT_TRUE(toast.isEmpty()) << toast.toStdString();
    nmtest::renderToPng(delegate->window(), "fulldisk_2_after_space_returned");
    EXPECT_EQ(currentScreenName(), "NMHomeViewController");
    EXPECT_EQ(storedRecords(), 2);
    quit();
    EXPECT_EQ(nmtest::integrityOf(NMDatabase::defaultConfiguration().path), QStringLiteral("ok"));
}

// A setting the settings file's disk refuses is said as a setting that could not be saved (it
// applies until the quit), never as the book failing.
TEST_F(FullDiskAppTest, ARefusedSettingSaysTheSettingCouldNotBeSaved)
{
    nmtest::SmallDisk settings(Folders::config(), 256 * 1024);
    NM_REQUIRE_SMALL_DISK(settings);
    launch();
    settle();
    ASSERT_EQ(currentScreenName(), "NMHomeViewController");
    ASSERT_TRUE(settings.fill());
    NMUserDefaults::setSoundEffectEnabled(!NMUserDefaults::soundEffectEnabled());
    QCoreApplication::processEvents();
    EXPECT_TRUE(ProgressHud::shared().isShowing());
    EXPECT_EQ(ProgressHud::shared().status(), NMLocalizedString(QStringLiteral("setting_save_failed")));
    settings.release();
    quit();
}
