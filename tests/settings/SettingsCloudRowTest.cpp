// The settings' cloud row shows the real state of sync: on with the date of the last sync when
// the app's cloud is usable (a folder store), stopped with an explaining alert when its store
// is damaged, unavailable with an explaining alert when sync is off.

#include "LockTestSupport.h"

#include "CKContainer.h"
#include "Glossmer.h"
#include "NMAlertCell.h"
#include "NMAlertController.h"
#include "NMCacheManager.h"
#include "NMDatabase.h"
#include "NMDateUtil.h"
#include "NMRecordStore.h"
#include "NMSettingCell.h"
#include "NMSettingController.h"
#include "NMSettingFooterView.h"
#include "NMSettingProxy.h"
#include "NMUserDefaults.h"
#include "NotificationCenter.h"
#include "PopupController.h"
#include "NMSyncState.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <atomic>

using namespace nm;

namespace {

// Each test chooses its cloud with useCloud before opening settings.
class SettingsCloudRowTest : public locktest::SettingsBookTest {
protected:
    void SetUp() override
    {
        SettingsBookTest::SetUp();
    }
    void TearDown() override
    {
        // The variable is cleared and the default container dropped so the next test does not
        // start with this one's cloud.
        qunsetenv("NUMMO_CLOUD_URL");
        CKContainer::setDefaultContainer(nullptr);
        SettingsBookTest::TearDown();
    }
    // The default container is dropped after the variable is set, so the container used next is
    // not one built for an earlier value.
    void useCloud(const QByteArray &url)
    {
        qputenv("NUMMO_CLOUD_URL", url);
        CKContainer::setDefaultContainer(nullptr);
    }
    NMSettingController *openSettings()
    {
        auto *settings = new NMSettingController;
        nav->pushViewController(settings, false);
        idle();
        return settings;
    }
    // Empty text when the accessory is absent or is not a label.
    static QString accessoryText(NMSettingCell *cell)
    {
        auto *label = qobject_cast<QLabel *>(cell->accessoryView());
        return label ? label->text() : QString();
    }
    // The alert over the window, when one is up.
    NMAlertController *shownAlert() const
    {
        // Looks only at the topmost popup in the window; null when none is up or its top
        // controller is not an alert.
        PopupController *popup = PopupController::topmostIn(window.get());
        return popup ? qobject_cast<NMAlertController *>(popup->topViewController()) : nullptr;
    }
};

} // namespace

TEST_F(SettingsCloudRowTest, FolderStoreShowsSyncOnWithTheLastSyncDate)
{
    // A temporary folder as the cloud URL gives a folder store, and QTemporaryDir removes it when
    // the test ends.
    QTemporaryDir cloud;
    useCloud(cloud.path().toUtf8());
    const QDateTime last(QDate(2024, 3, 5), QTime(14, 30));
    // The last sync time is saved before settings open, so the row can show it when built.
    NMUserDefaults::nm_saveObject(last, QString::fromLatin1(NMUserDefaultsKeys::kICloudLatestUpdateDate));

    NMSettingController *settings = openSettings();
    NMSettingCell *row = settings->cellForKey(QStringLiteral("icloud_backup"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title(), NMLocalizedString(QStringLiteral("icloud_backup_auto")));
    EXPECT_EQ(accessoryText(row), NMDateUtil::nm_fullFriendlyDateStringFromDate(last));
    // The row is not selectable with sync on, yet didSelectRow is called directly below to show
    // that no alert comes up.
    EXPECT_FALSE(row->isSelectable());
    nmtest::renderToPng(row, "settings_cloud_row_on");

    // The end of a pass shows its date.
    const QDateTime later = QDateTime::currentDateTime();
    NMUserDefaults::nm_saveObject(later, QString::fromLatin1(NMUserDefaultsKeys::kICloudLatestUpdateDate));
    // The end-of-pass notification is what makes the row show the newer saved date.
    NotificationCenter::defaultCenter().post(QStringLiteral("com.nummo.notifications.icloud.engine.didend"));
    idle();
    EXPECT_EQ(accessoryText(row), NMDateUtil::nm_fullFriendlyDateStringFromDate(later));

    // Tapping it explains nothing: sync is on.
    settings->proxy()->didSelectRow(0, 0);
    idle();
    EXPECT_EQ(shownAlert(), nullptr);
}

TEST_F(SettingsCloudRowTest, SyncOffShowsUnavailableAndTheAlertInsideTheWindow)
{
    // The value "off" turns sync off; a last sync date is saved anyway, to show that it is not
    // displayed.
    useCloud("off");
    NMUserDefaults::nm_saveObject(QDateTime::currentDateTime(), QString::fromLatin1(NMUserDefaultsKeys::kICloudLatestUpdateDate));

    NMSettingController *settings = openSettings();
    NMSettingCell *row = settings->cellForKey(QStringLiteral("icloud_backup"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title(), NMLocalizedString(QStringLiteral("icloud_unavailable")));
    // No accessory, so the saved date is not shown.
    EXPECT_EQ(row->accessoryView(), nullptr);
    EXPECT_TRUE(row->isSelectable());
    nmtest::renderToPng(row, "settings_cloud_row_off");

    settings->proxy()->didSelectRow(0, 0);
    step(1.0);
    idle();
    NMAlertController *alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), NMLocalizedString(QStringLiteral("icloud_unavailable")));
    // What to set, in the settings file this device really reads.
    const QString file = nm::UserDefaults::standardUserDefaults().filePath();
    // The message is the text notRunningText gives; the following checks require the real file
    // path in it and neither "~/.config" nor "shared folder".
    EXPECT_EQ(alert->message(), NMSyncState::notRunningText());
    EXPECT_TRUE(alert->message().contains(file)) << alert->message().toStdString();
    EXPECT_FALSE(alert->message().contains(QStringLiteral("~/.config"))) << alert->message().toStdString();
    EXPECT_FALSE(alert->message().contains(QStringLiteral("shared folder"))) << alert->message().toStdString();
    // A single confirm button.
    EXPECT_EQ(alert->items(), QStringList{NMLocalizedString(QStringLiteral("confirm"))});
    PopupController *popup = alert->popupController();
    ASSERT_TRUE(popup);
    // The popup's card must lie wholly inside the window's rectangle; a failure prints its x and
    // width.
    const QRect card = popup->containerView()->geometry();
    EXPECT_TRUE(QRect(QPoint(0, 0), window->size()).contains(card)) << card.x() << "," << card.width();
    nmtest::renderToPng(window.get(), "settings_cloud_off_alert");

    // Its one row closes it.
    ASSERT_EQ(alert->cells().size(), 1);
    alert->cells().first()->click();
    step(1.0);
    idle();
    EXPECT_EQ(shownAlert(), nullptr);
}

TEST_F(SettingsCloudRowTest, SyncOffAfterAnEraseSaysSoAndHowToTurnItOnAgain)
{
    useCloud("off");
    // With the erase flag set, the same row tap brings the erased-elsewhere alert instead of the
    // plain unavailable one.
    NMSyncState::setOffAfterErase(true);
    NMSettingController *settings = openSettings();
    settings->proxy()->didSelectRow(0, 0);
    step(1.0);
    idle();
    NMAlertController *alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), NMLocalizedString(QStringLiteral("sync_erased_elsewhere_title")));
    EXPECT_EQ(alert->message(), NMSyncState::textNamingSettingsFile(QStringLiteral("sync_off_after_erase")));
    EXPECT_TRUE(alert->message().contains(nm::UserDefaults::standardUserDefaults().filePath()));
    nmtest::renderToPng(window.get(), "settings_cloud_off_after_erase_alert");
    alert->cells().first()->click();
    step(1.0);
    idle();
}

TEST_F(SettingsCloudRowTest, TheAlertClosesWithReturnEnterOrEscapeAndATwoButtonOneOnlyWithEscape)
{
    useCloud("off");
    NMSettingController *settings = openSettings();
    // Each of these keys in turn must close the one-button unavailable alert.
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
                {"Escape", Qt::Key_Escape, Qt::NoModifier}};
    // Sends the key to the focused widget when it is inside host, else to host itself, then steps
    // a second and runs idle work so a close can finish.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && host->isAncestorOf(focus) ? focus : static_cast<QWidget *>(host), key, modifiers);
        step(1.0);
        idle();
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.name);
        settings->proxy()->didSelectRow(0, 0);
        step(1.0);
        idle();
        ASSERT_TRUE(shownAlert());
        press(k.key, k.modifiers);
        EXPECT_EQ(shownAlert(), nullptr);
    }
    // With two buttons Return chooses nothing.
    int chosen = -1;
    // A two-button alert: Return picks neither, so the alert stays up and the callback is not
    // called; Escape closes it, also without a choice.
    NMAlertController::showAlert("Title", "Message", {"One", "Two"}, settings, [&](int index) { chosen = index; });
    step(1.0);
    idle();
    ASSERT_TRUE(shownAlert());
    press(Qt::Key_Return, Qt::NoModifier);
    EXPECT_TRUE(shownAlert());
    EXPECT_EQ(chosen, -1);
    press(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(shownAlert(), nullptr);
    EXPECT_EQ(chosen, -1);
}

TEST_F(SettingsCloudRowTest, ADamagedStoreShowsSyncStoppedAndWhyUntilItIsReplaced)
{
    QTemporaryDir cloud;
    useCloud(cloud.path().toUtf8());
    NMUserDefaults::nm_saveObject(QDateTime::currentDateTime(), QString::fromLatin1(NMUserDefaultsKeys::kICloudLatestUpdateDate));
    // The store made, closed, then overwritten.
    auto accountChecked = [](CKContainer &container) {
        // Asks the container for the account status and waits until its callback sets the flag;
        // the lambda returns what waitUntil returns.
        std::atomic<bool> done{false};
        container.accountStatus([&done](CKAccountStatus, const CKResult &) { done = true; });
        return nmtest::waitUntil([&done] { return done.load(); });
    };
    ASSERT_TRUE(accountChecked(*CKContainer::defaultContainer()));
    CKContainer::setDefaultContainer(nullptr);
    // Exactly one store file, found by its extension, must exist before it is overwritten.
    const QStringList stores = QDir(cloud.path()).entryList({QStringLiteral("*.nummocloud")}, QDir::Files);
    ASSERT_EQ(stores.size(), 1);
    {
        QFile store(QDir(cloud.path()).filePath(stores.first()));
        ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // About 24 000 bytes of repeated text replace the store's contents; the file closes at the
        // end of this block, before settings open.
        store.write(QByteArray("not a store ").repeated(2000));
    }

    NMSettingController *settings = openSettings();
    NMSettingCell *row = settings->cellForKey(QStringLiteral("icloud_backup"));
    ASSERT_TRUE(row);
    // Until the engine has checked the store, the row still shows sync on.
    EXPECT_EQ(row->title(), NMLocalizedString(QStringLiteral("icloud_backup_auto")));

    // The sync engine meets the damage and says so.
    ASSERT_TRUE(accountChecked(*CKContainer::defaultContainer()));
    ASSERT_TRUE(CKContainer::defaultContainer()->isStoreDamaged());
    NotificationCenter::defaultCenter().post(QStringLiteral("com.nummo.notifications.icloud.storestate"));
    idle();
    // Fetched again rather than reusing the earlier pointer, since the post can rebuild the rows.
    row = settings->cellForKey(QStringLiteral("icloud_backup"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title(), NMLocalizedString(QStringLiteral("sync_stopped_store_damaged")));
    EXPECT_EQ(row->accessoryView(), nullptr);
    EXPECT_TRUE(row->isSelectable());
    nmtest::renderToPng(row, "settings_cloud_row_store_damaged");

    settings->proxy()->didSelectRow(0, 0);
    step(1.0);
    idle();
    NMAlertController *alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), NMLocalizedString(QStringLiteral("sync_stopped_title")));
    EXPECT_EQ(alert->message(), NMLocalizedString(QStringLiteral("sync_refused_damaged_store")));
    nmtest::renderToPng(window.get(), "settings_cloud_store_damaged_alert");
    alert->cells().first()->click();
    step(1.0);
    idle();

    // The file replaced (here by a new store): sync is on again.
    QFile::remove(QDir(cloud.path()).filePath(stores.first()));
    // With the damaged file gone, the next account check finds no damage, and the same post brings
    // the row back to sync on.
    ASSERT_TRUE(accountChecked(*CKContainer::defaultContainer()));
    ASSERT_FALSE(CKContainer::defaultContainer()->isStoreDamaged());
    NotificationCenter::defaultCenter().post(QStringLiteral("com.nummo.notifications.icloud.storestate"));
    idle();
    EXPECT_EQ(settings->cellForKey(QStringLiteral("icloud_backup"))->title(), NMLocalizedString(QStringLiteral("icloud_backup_auto")));
}
