// The cloud operations panel in the app: the settings row that erases the synced data (type 2,
// popup) and the lock screen's forgotten-passcode upload (type 0, full screen), against a
// folder-store cloud and its fault switches.

#include "AppTestSupport.h"

#include "CKFetchDatabaseChangesOperation.h"
#include "CKModifyRecordZonesOperation.h"
#include "ColorExtensions.h"
#include "Glossmer.h"
#include "MailComposer.h"
#include "NMBottomMenuBar.h"
#include "NMCircleMenu.h"
#include "NMCloud.h"
#include "ProgressHud.h"
#include "ThemeManager.h"
#include "NMICloudController.h"
#include "NMLoadingView.h"
#include "NMPopWarningView.h"
#include "NMPwdVerificationController.h"
#include "NMSettingCell.h"
#include "NMSettingController.h"
#include "NMSingleRecordModel.h"
#include "NMSyncEngine.h"
#include "NMCloudEraser.h"
#include "NMCSVCreator.h"
#include "NMCloudPasswordDialog.h"
#include "SecretStore.h"
#include "NMPasswordCounter.h"
#include "NMPasswordKeyboard.h"
#include "NMiCloudOperationsView.h"
#include "NotificationCenter.h"
#include "PopupController.h"
#include "WidgetRendering.h"
#include "WindowHost.h"
#include "NMSyncState.h"

#include <QDir>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <future>

using namespace nm;

namespace {

QString text(const char *key) { return NMLocalizedString(QString::fromLatin1(key)); }

// A picture through nm_render into NM_TEST_OUTPUT (or test-output).
void renderPicture(QWidget *widget, const QString &name)
{
    QString dir = qEnvironmentVariable("NM_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::currentPath() + QStringLiteral("/test-output");
    QDir().mkpath(dir);
    // What the event loop would have deleted by now (snapshots of finished animations).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QImage image(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    nm_render(widget, &image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

class CloudOperationsTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(cloud.isValid());
        qputenv("NUMMO_CLOUD_URL", cloud.path().toUtf8());
        CKContainer::setDefaultContainer(nullptr);
    }
    void TearDown() override
    {
        AppTest::TearDown();
        Keychain::setSharedForTesting(nullptr);
        qunsetenv("NUMMO_CLOUD_FAULTS");
        qputenv("NUMMO_CLOUD_URL", "off");
        CKContainer::setDefaultContainer(nullptr);
    }
    void settle(int rounds = 4)
    {
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::processEvents();
            step(0.5);
        }
        QCoreApplication::processEvents();
    }
    // Launched, with the first pass of the engine ended (the zones are made).
    void launchSynced()
    {
        launch();
        settle(12);
        ASSERT_TRUE(nmtest::waitUntil(
            [] { return UserDefaults::standardUserDefaults().stringForKey(kNMCategorySyncedKey) == QStringLiteral("true"); },
            30000));
    }
    // The zones of the sync engine the cloud holds for this user, asked by another container.
    QStringList cloudZones()
    {
        CKContainer::Options options;
        options.cloudURL = cloud.path();
        options.dataFolder = nmtest::testRoot() + QStringLiteral("/other");
        CKContainer other(options);
        QStringList zones;
        std::promise<CKResult> done;
        auto op = std::make_shared<CKFetchDatabaseChangesOperation>();
        op->recordZoneWithIDChangedBlock = [&zones](const CKRecordZoneID &zone) { zones << zone.zoneName(); };
        op->fetchDatabaseChangesCompletionBlock = [&done](auto &, bool, const CKResult &error) { done.set_value(error); };
        other.privateDatabase().addOperation(op);
        auto future = done.get_future();
        EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_FALSE(future.get());
        QStringList ours;
        for (const CKRecordZoneID &zone : NMCloudEraser::zoneIDs())
            if (zones.contains(zone.zoneName()))
                ours << zone.zoneName();
        other.abandonOperations();
        return ours;
    }
    NMSettingController *openSettings()
    {
        QTest::mouseClick(home()->bottomMenuBar()->settingButton(), Qt::LeftButton);
        settle(3);
        return qobject_cast<NMSettingController *>(currentViewController());
    }
    NMICloudController *shownCloudPopup()
    {
        PopupController *popup = PopupController::topmostIn(delegate->window());
        return popup ? qobject_cast<NMICloudController *>(popup->topViewController()) : nullptr;
    }
    NMICloudController *tapEraseRow(NMSettingController *settings)
    {
        NMSettingCell *row = settings->cellForKey(QStringLiteral("erase_iCloud"));
        EXPECT_TRUE(row);
        if (!row)
            return nullptr;
        QTest::mouseClick(row, Qt::LeftButton);
        QCoreApplication::processEvents();
        return shownCloudPopup();
    }
    // Steps the clock and the loop until the condition holds.
    bool until(const std::function<bool()> &condition, int timeoutMs = 30000)
    {
        return nmtest::waitUntil(
            [&] {
                step(0.1);
                return condition();
            },
            timeoutMs);
    }
    static bool ticked(NMiCloudOperationsView *panel)
    {
        return panel->successView() && panel->successView()->isEnded();
    }
    // The erase question after the checks: its tick, once shown, starts the erase.
    void confirmErase(NMiCloudOperationsView *panel)
    {
        ASSERT_TRUE(until([&] { return panel->isAsking() && panel->eraseConfirmButton()
                                       && panel->eraseConfirmButton()->isVisible(); }))
            << panel->message().toStdString();
        QTest::mouseClick(panel->eraseConfirmButton(), Qt::LeftButton);
        EXPECT_FALSE(panel->isAsking());
    }
    static bool warned(NMiCloudOperationsView *panel)
    {
        return panel->warningView() && panel->warningView()->isVisible() && !panel->message().isEmpty();
    }
    void writeRecord(const QString &md5)
    {
        NMSingleRecordModel r;
        r.md5 = md5;
        r.number = QStringLiteral("3.50");
        r.dayStr = QStringLiteral("20260301");
        r.accountName = QStringLiteral("DEFAULT");
        r.createdTime = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
        auto *database = db::Database::defaultDatabase();
        ASSERT_TRUE(database->write([&] { database->addOrUpdate(r); }));
    }

    // The forget button, then the menu's yes: the panel faded in, its check asked and not yet
    // answered.
    NMiCloudOperationsView *openForgottenPasscodePanel(NMPwdVerificationController *lock)
    {
        QTest::mouseClick(lock->forgetButton(), Qt::LeftButton);
        settle(2);
        if (!lock->menu()) {
            ADD_FAILURE() << "no forget menu";
            return nullptr;
        }
        QTest::mouseClick(lock->menu()->buttons().at(1), Qt::LeftButton);
        step(0.3);
        step(0.3);
        auto *panel = qobject_cast<NMiCloudOperationsView *>(lock->iCloudOperationsView());
        if (panel) {
            EXPECT_TRUE(panel->isVisible());
            EXPECT_EQ(panel->titleLabel()->text(), text("account_checking"));
        }
        return panel;
    }

    void forgottenPasscodeFlow(bool night);

    QTemporaryDir cloud;
};

TEST_F(CloudOperationsTest, EraseFromSettingsEmptiesTheCloudAndSwitchesSyncOffHere)
{
    ASSERT_NO_FATAL_FAILURE(launchSynced());
    writeRecord(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    ASSERT_EQ(cloudZones().size(), 6);
    NMSettingController *settings = openSettings();
    ASSERT_TRUE(settings);

    NMICloudController *popup = tapEraseRow(settings);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->operationType(), NMiCloudOperationsView::Erase);
    EXPECT_TRUE(popup->indexPathOfSetting().isValid());
    EXPECT_EQ(popup->title(), text("iCloud"));
    NMiCloudOperationsView *panel = popup->iCloudOperationsView();
    EXPECT_EQ(panel->titleLabel()->text(), text("account_checking"));
    ASSERT_NO_FATAL_FAILURE(confirmErase(panel));
    ASSERT_TRUE(until([&] { return ticked(panel); })) << panel->message().toStdString();
    EXPECT_TRUE(panel->message().isEmpty());

    // Confirmed by the server: no zone of the user is left; this device is off.
    EXPECT_TRUE(cloudZones().isEmpty());
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("cloudURL")), QStringLiteral("off"));
    EXPECT_EQ(NMSyncEngine::shareInstance().databaseManager(), nullptr);
    EXPECT_EQ(settings->cellForKey(QStringLiteral("icloud_backup"))->title(), text("icloud_off_on_device"));
    step(4.0); // the success ring finishes its turn, then draws the tick
    renderPicture(delegate->window(), QStringLiteral("panel_popup_done"));
    // The popup shows the result itself: no toast.
    EXPECT_NE(ProgressHud::shared().status(), text("erase_data_done"));
    PopupController::popupControllerOf(popup)->dismissWithCompletion({});
    settle(4);

    // The engine is gone for the run: a change and a new start push nothing.
    writeRecord(QStringLiteral("FEDCBA9876543210FEDCBA9876543210"));
    NMSyncEngine::start();
    bool pushed = false;
    CKResult pushError;
    NMSyncEngine::shareInstance().pushAllWithCompletion([&](const CKResult &error) {
        pushed = true;
        pushError = error;
    });
    ASSERT_TRUE(until([&] { return pushed; }));
    EXPECT_TRUE(pushError);
    EXPECT_TRUE(cloudZones().isEmpty());

    // A second opening checks again: sync is off because of the erase, and the panel says so and
    // how to turn it on again, in the settings file this device reads.
    popup = tapEraseRow(settings);
    ASSERT_TRUE(popup);
    panel = popup->iCloudOperationsView();
    EXPECT_EQ(panel->titleLabel()->text(), text("account_checking"));
    ASSERT_TRUE(until([&] { return warned(panel); }));
    EXPECT_FALSE(ticked(panel));
    EXPECT_EQ(panel->retryButton(), nullptr); // no retry in the popup
    EXPECT_EQ(panel->message(), NMSyncState::textNamingSettingsFile(QStringLiteral("sync_off_after_erase")));
    EXPECT_TRUE(panel->message().contains(UserDefaults::standardUserDefaults().filePath()));

    // Started again with sync set up: the erase explains nothing any more.
    quit();
    relaunchState();
    launch();
    settle(4);
    EXPECT_FALSE(NMSyncState::isOffAfterErase());
    EXPECT_EQ(NMSyncState::notRunningText(),
              NMSyncState::textNamingSettingsFile(QStringLiteral("NMCloudMessengerErroriCloudAccount")));
}

// Opening the erase asks first, with the look of the local erase's question; neither the
// opening nor leaving the question erases anything.
TEST_F(CloudOperationsTest, ErasingSyncedDataAsksFirstAsErasingLocalDataDoes)
{
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        relaunchState();
        ThemeManager::sharedInstance().setForcedSystemThemeVersion(night ? ThemeVersion::Night : ThemeVersion::Normal);
        ASSERT_NO_FATAL_FAILURE(launchSynced());
        writeRecord(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
        ASSERT_EQ(cloudZones().size(), 6);
        NMSettingController *settings = openSettings();
        ASSERT_TRUE(settings);
        const QString suffix = night ? QStringLiteral("_night") : QStringLiteral("_day");
        WindowHost *host = WindowHost::keyWindow();
        const auto popupView = [&] {
            PopupController *popup = PopupController::topmostIn(delegate->window());
            return popup && popup->topViewController() ? popup->topViewController()->view() : nullptr;
        };
        const auto frameIn = [](QWidget *w, QWidget *in) { return QRect(w->mapTo(in, QPoint()), w->size()); };

        // The local erase's question, for comparison.
        QTest::mouseClick(settings->cellForKey(QStringLiteral("erase_device")), Qt::LeftButton);
        QWidget *local = nullptr;
        ASSERT_TRUE(until([&] {
            local = popupView();
            auto *tick = local ? local->findChild<QWidget *>(QStringLiteral("confirmButton")) : nullptr;
            return tick && tick->isVisible();
        }));
        settle(3);
        auto *localWarning = local->findChild<NMPopWarningView *>(QStringLiteral("warningView"));
        ASSERT_TRUE(localWarning);
        const QRect localTick = frameIn(local->findChild<QWidget *>(QStringLiteral("confirmButton")), local);
        const QRect localIcon = frameIn(localWarning->iconImageView(), local);
        const QFont localFont = localWarning->desLabel()->font();
        const qreal localSpacing = localWarning->desLabel()->lineSpacing();
        const QImage localLook = nm_grab(local).toImage();
        renderPicture(delegate->window(), QStringLiteral("erase_local_question") + suffix);
        QTest::keyClick(host, Qt::Key_Escape);
        settle(3);
        ASSERT_EQ(PopupController::topmostIn(delegate->window()), nullptr);

        // Opening the synced erase: the checks, then the question; nothing is erased.
        NMICloudController *popup = tapEraseRow(settings);
        ASSERT_TRUE(popup);
        NMiCloudOperationsView *panel = popup->iCloudOperationsView();
        ASSERT_TRUE(until([&] { return panel->isAsking() && panel->eraseConfirmButton()->isVisible(); }))
            << panel->message().toStdString();
        settle(3);
        NMPopWarningView *question = panel->questionView();
        ASSERT_TRUE(question && question->isVisible());
        EXPECT_EQ(question->desLabel()->text(), text("erase_synced_warning"));
        EXPECT_FALSE(panel->isRunning());
        EXPECT_EQ(panel->loadingView(), nullptr);
        renderPicture(delegate->window(), QStringLiteral("erase_synced_question") + suffix);
        // Alike: the tick and the warning sign at the same places, the same text font, and the
        // same sheet behind them.
        QWidget *synced = popupView();
        ASSERT_TRUE(synced);
        EXPECT_EQ(frameIn(panel->eraseConfirmButton(), synced), localTick);
        EXPECT_EQ(frameIn(question->iconImageView(), synced).center().x(), localIcon.center().x());
        EXPECT_EQ(question->desLabel()->font(), localFont);
        EXPECT_EQ(question->desLabel()->lineSpacing(), localSpacing);
        const QImage syncedLook = nm_grab(synced).toImage();
        const QPoint corner(10, synced->height() - 10);
        EXPECT_EQ(syncedLook.pixelColor(corner * syncedLook.devicePixelRatio()),
                  localLook.pixelColor(corner * localLook.devicePixelRatio()));
        EXPECT_EQ(cloudZones().size(), 6);
        EXPECT_FALSE(UserDefaults::standardUserDefaults().hasKey(QStringLiteral("cloudURL")));
        EXPECT_NE(NMSyncEngine::shareInstance().databaseManager(), nullptr);

        // Leaving the question erases nothing either.
        QTest::keyClick(host, Qt::Key_Escape);
        settle(6);
        EXPECT_EQ(shownCloudPopup(), nullptr);
        EXPECT_EQ(cloudZones().size(), 6);
        EXPECT_FALSE(UserDefaults::standardUserDefaults().hasKey(QStringLiteral("cloudURL")));
        EXPECT_NE(NMSyncEngine::shareInstance().databaseManager(), nullptr);
        quit();
    }
}

// Sync off on the phone window: Erase Synced Data answers with the long text on how to set sync
// up. In every language the warning sign shows whole under the popup's bar and the text
// scrolls until its last line is in the window (painted frames).
TEST_F(CloudOperationsTest, TheSyncOffWarningFitsThePhoneWindowInEveryLanguage)
{
    qputenv("NUMMO_CLOUD_URL", "off");
    CKContainer::setDefaultContainer(nullptr);
    launch();
    settle(6);
    NMSettingController *settings = openSettings();
    ASSERT_TRUE(settings);
    QWidget *window = delegate->window();
    ASSERT_EQ(window->size(), QSize(375, 667));
    const QString first = Glossmer::availableLanguagesArray().constFirst();
    for (const QString &language : Glossmer::availableLanguagesArray()) {
        SCOPED_TRACE(language.toStdString());
        ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(language));
        NMICloudController *popup = tapEraseRow(settings);
        ASSERT_TRUE(popup);
        NMiCloudOperationsView *panel = popup->iCloudOperationsView();
        ASSERT_TRUE(until([&] { return warned(panel); }));
        settle(3);
        NMPopWarningView *warning = panel->warningView();
        const QRect visible = QRect(panel->mapTo(window, QPoint()), panel->size()).intersected(window->rect());
        // Rows of the panel with a pixel of the given colour, in window points.
        const auto rowsOf = [&](const QColor &colour, QRect area) {
            const QImage frame = nm_grab(window).toImage();
            const qreal ratio = frame.devicePixelRatio();
            QList<int> rows;
            for (int y = int(area.top() * ratio); y <= int(area.bottom() * ratio); ++y)
                for (int x = int(area.left() * ratio); x <= int(area.right() * ratio); ++x)
                    if (frame.pixelColor(x, y) == colour) {
                        rows << int(y / ratio);
                        break;
                    }
            return rows;
        };
        // The sign's red: below the bar's edge, and all of its height.
        const QList<int> sign = rowsOf(QColor(255, 80, 80), visible);
        ASSERT_FALSE(sign.isEmpty());
        EXPECT_GT(sign.first(), visible.top() + 2);
        EXPECT_GE(sign.last() - sign.first(), 20);
        // Scrolled to its end, the text's last line is in the window.
        const QPoint middle = warning->rect().center();
        for (int i = 0; i < 60; ++i) {
            QWheelEvent wheel(middle, warning->mapToGlobal(QPointF(middle)), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(warning, &wheel);
        }
        step(0.1);
        Label *text = warning->desLabel();
        const int textBottom = text->mapTo(window, QPoint(0, text->height())).y();
        EXPECT_LE(textBottom, visible.bottom() + 1);
        const QRect lastLine(visible.left(), textBottom - 20, visible.width(), 20);
        EXPECT_FALSE(rowsOf(dk_commonTextColor().color(ThemeVersion::Normal), lastLine.intersected(visible)).isEmpty())
            << "the last line is drawn";
        if (language == first || language == QStringLiteral("Español"))
            renderPicture(window, QStringLiteral("sync_off_warning_%1").arg(language == first ? "en" : "es"));
        PopupController::popupControllerOf(popup)->dismissWithCompletion({});
        settle(4);
    }
    Glossmer::sharedInstance().setLanguage(first);
}

TEST_F(CloudOperationsTest, AFailedEraseShowsTheErrorAndChangesNoSetting)
{
    ASSERT_NO_FATAL_FAILURE(launchSynced());
    // The faults file reaches every container, also the one made after the engine stopped.
    const QString faults = cloud.path() + QStringLiteral("/faults.json");
    QFile file(faults);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_GT(file.write(R"({"errors": [{"operation": "modifyRecordZones", "code": 6, "times": -1}]})"), 0);
    file.close();
    qputenv("NUMMO_CLOUD_FAULTS", faults.toUtf8());
    NMSettingController *settings = openSettings();
    ASSERT_TRUE(settings);
    NMICloudController *popup = tapEraseRow(settings);
    ASSERT_TRUE(popup);
    NMiCloudOperationsView *panel = popup->iCloudOperationsView();
    ASSERT_NO_FATAL_FAILURE(confirmErase(panel));
    ASSERT_TRUE(until([&] { return warned(panel); }));
    EXPECT_EQ(panel->warningView()->desLabel()->text(), NMCloud::simpleCloudMessengerErrorForError(CKError(CKErrorServiceUnavailable)).localizedDescription);
    // Spaced as the other warnings: line spacing, no letter spacing.
    EXPECT_EQ(panel->warningView()->desLabel()->lineSpacing(), 7);
    EXPECT_EQ(panel->warningView()->desLabel()->kerning(), 0);
    EXPECT_FALSE(ticked(panel));
    EXPECT_FALSE(UserDefaults::standardUserDefaults().hasKey(QStringLiteral("cloudURL")));
    EXPECT_EQ(cloudZones().size(), 6);
    // Sync goes on here, and a change made on another device still reaches the app.
    EXPECT_NE(NMSyncEngine::shareInstance().databaseManager(), nullptr);
    qunsetenv("NUMMO_CLOUD_FAULTS");
    settle(2);
    int pushes = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        nullptr, kNMCloudKitDataDidChangeRemotelyNofication, [&pushes](const Notification &) { ++pushes; },
        NotificationCenter::Delivery::MainThread);
    {
        CKContainer::Options options;
        options.cloudURL = cloud.path();
        options.dataFolder = nmtest::testRoot() + QStringLiteral("/other");
        CKContainer other(options);
        std::promise<CKResult> done;
        auto op = std::make_shared<CKModifyRecordZonesOperation>(
            std::vector<CKRecordZone>{CKRecordZone(CKRecordZoneID(QStringLiteral("OtherDeviceZone")))},
            std::vector<CKRecordZoneID>{});
        op->modifyRecordZonesCompletionBlock = [&done](auto &, auto &, const CKResult &error) { done.set_value(error); };
        other.privateDatabase().addOperation(op);
        auto future = done.get_future();
        ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_FALSE(future.get());
    }
    EXPECT_TRUE(until([&] { return pushes > 0; }));
    NotificationCenter::defaultCenter().removeObserver(token);
    qputenv("NUMMO_CLOUD_FAULTS", faults.toUtf8());
    EXPECT_EQ(settings->cellForKey(QStringLiteral("icloud_backup"))->title(), text("icloud_backup_auto"));
    settle(4);
    renderPicture(delegate->window(), QStringLiteral("panel_popup_error"));
    qunsetenv("NUMMO_CLOUD_FAULTS");

    // A second appearance of the same popup (back from a screen pushed over it) checks nothing.
    PopupController *host = PopupController::popupControllerOf(popup);
    host->pushViewController(new ViewController, false);
    settle(1);
    host->popViewController(false);
    settle(4); // the warning's shake has ended
    EXPECT_EQ(host->topViewController(), popup);
    EXPECT_NE(panel->titleLabel()->text(), text("account_checking"));
    EXPECT_TRUE(warned(panel));
}

// The export's toast carries "Show in Folder": a click on its message, over either erase row,
// reaches neither row; the same click without the toast opens the row's popup.
TEST_F(CloudOperationsTest, AClickOnTheExportToastReachesNoEraseRowBelowIt)
{
    class NoMailClient : public MailComposer {
    public:
        bool canSendMail() const override { return false; }
        void compose(const Mail &, std::function<void(bool)> done) override { done(false); }
    };
    ASSERT_NO_FATAL_FAILURE(launchSynced());
    writeRecord(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    ASSERT_EQ(cloudZones().size(), 6);
    MailComposer::setShared(std::make_unique<NoMailClient>());
    NMSettingController *settings = openSettings();
    ASSERT_TRUE(settings);
    WindowHost *host = WindowHost::keyWindow();
    ProgressHud &hud = ProgressHud::shared();
    // A click as the window delivers it: to the widget under the point.
    const auto clickAt = [host](QPoint point) {
        QWidget *target = host->childAt(point);
        ASSERT_TRUE(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(host, point));
    };
    for (const char *key : {"erase_device", "erase_iCloud"}) {
        SCOPED_TRACE(key);
        // Taps within a second of the last export do nothing: tapped until it exports.
        ASSERT_TRUE(until([&] {
            if (!hud.isShowing() && !NMCSVCreator::isExporting())
                QTest::mouseClick(settings->cellForKey(QStringLiteral("export_csv")), Qt::LeftButton);
            return hud.isShowing() && !hud.actionTitle().isEmpty();
        }));
        step(1.0); // read for a moment: it stays
        ASSERT_TRUE(hud.isShowing());
        ASSERT_EQ(hud.parentWidget(), host);
        // The row scrolled under the toast's message.
        NMSettingCell *row = settings->cellForKey(QString::fromLatin1(key));
        ASSERT_TRUE(row);
        const QRectF message = hud.textRect().translated(hud.pos());
        const auto rowFrame = [&] { return QRect(row->mapTo(host, QPoint()), row->size()); };
        QScrollBar *bar = settings->tableView()->verticalScrollBar();
        bar->setValue(bar->value() + rowFrame().center().y() - int(message.center().y()));
        QCoreApplication::processEvents();
        const QPoint point(int(message.center().x()),
                           std::clamp(int(message.center().y()), rowFrame().top() + 4, rowFrame().bottom() - 4));
        ASSERT_TRUE(message.contains(point)) << "the row cannot reach the message";
        ASSERT_TRUE(rowFrame().contains(point));
        if (QLatin1String(key) == QLatin1String("erase_device"))
            renderPicture(delegate->window(), QStringLiteral("export_toast_over_erase_row"));
        clickAt(point);
        settle(3);
        EXPECT_EQ(PopupController::topmostIn(delegate->window()), nullptr);
        EXPECT_EQ(currentViewController(), settings);
        EXPECT_FALSE(hud.isShowing()) << "a click on its card closes it";
        // Without the toast the same click opens the row's popup: the row was below.
        clickAt(point);
        settle(3);
        EXPECT_NE(PopupController::topmostIn(delegate->window()), nullptr);
        QTest::keyClick(host, Qt::Key_Escape);
        settle(4);
        ASSERT_EQ(PopupController::topmostIn(delegate->window()), nullptr);
    }
    // Nothing was erased, here or in the cloud.
    EXPECT_EQ(db::Database::defaultDatabase()->query<NMSingleRecordModel>(QStringLiteral("deleted == false")).count(), 1);
    EXPECT_EQ(cloudZones().size(), 6);
    EXPECT_FALSE(UserDefaults::standardUserDefaults().hasKey(QStringLiteral("cloudURL")));
    MailComposer::setShared(nullptr);
}

// A PostgreSQL cloud that refuses the password: the second dialog says the first was refused;
// after the second refusal the forgotten-passcode panel says so, and that sync stays stopped
// until the next start, with no retry.
TEST_F(CloudOperationsTest, ARefusedServerPasswordIsToldByTheSecondDialogAndTheForgottenPasscodePanel)
{
    const QString url = qEnvironmentVariable("NUMMO_TEST_PG_URL");
    if (url.isEmpty())
        GTEST_SKIP() << "NUMMO_TEST_PG_URL is not set";
    Keychain::setSharedForTesting(std::make_shared<MemorySecretStore>());
    qputenv("NUMMO_CLOUD_URL", url.toUtf8());
    CKContainer::setDefaultContainer(nullptr);
    const auto dialog = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<NMCloudPasswordDialog *>(w); d && d->isVisible())
                return d;
        return static_cast<NMCloudPasswordDialog *>(nullptr);
    };
    launch();
    const char *pictures[] = {"sync_password_first", "sync_password_second"};
    QString messages[2];
    for (int ask = 0; ask < 2; ++ask) {
        SCOPED_TRACE(ask);
        ASSERT_TRUE(until([&] { return dialog() != nullptr; }));
        QPointer<NMCloudPasswordDialog> shown = dialog();
        QString text;
        for (const char *name : {"cloudPasswordRefused", "cloudPasswordMessage"})
            if (auto *label = shown->findChild<QLabel *>(QString::fromLatin1(name)))
                text += label->text() + QLatin1Char('\n');
        messages[ask] = text;
        renderPicture(shown, QString::fromLatin1(pictures[ask]));
        QTest::keyClicks(shown->passwordField(), QStringLiteral("not-the-password-%1").arg(ask));
        QTest::mouseClick(shown->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(until([&] { return !shown || !shown->isVisible(); }));
    }
    EXPECT_FALSE(messages[0].contains(text("cloud_password_refused")));
    EXPECT_TRUE(messages[1].startsWith(text("cloud_password_refused")));
    EXPECT_NE(messages[0], messages[1]);
    // The engine's alert of the refusal, closed.
    ASSERT_TRUE(until([&] { return PopupController::topmostIn(delegate->window()) != nullptr; }));
    QTest::keyClick(WindowHost::keyWindow(), Qt::Key_Escape);
    settle(4);
    EXPECT_EQ(dialog(), nullptr) << "asked no more";

    auto *lock = new NMPwdVerificationController;
    home()->presentViewController(lock, false);
    settle(8);
    ASSERT_TRUE(lock->isEntryShown());
    auto *panel = openForgottenPasscodePanel(lock);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(until([&] { return warned(panel); }));
    EXPECT_EQ(panel->message(), text("sync_login_refused_stopped"));
    ASSERT_TRUE(panel->closeButton());
    ASSERT_TRUE(until([&] { return panel->closeButton()->isVisible(); }));
    settle(4);
    EXPECT_TRUE(!panel->retryButton() || !panel->retryButton()->isVisible());
    EXPECT_EQ(dialog(), nullptr);
    renderPicture(lock->view(), QStringLiteral("panel_password_refused"));
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    settle(3);
    EXPECT_TRUE(lock->isEntryShown());
}

// The lock screen's forgotten-passcode path, with pictures of each state in the theme.
void CloudOperationsTest::forgottenPasscodeFlow(bool night)
{
    // The desktop's appearance, which the app follows by default.
    if (night)
        ThemeManager::sharedInstance().setForcedSystemThemeVersion(ThemeVersion::Night);
    ASSERT_NO_FATAL_FAILURE(launchSynced());
    const QString prefix = night ? QStringLiteral("panel_night_") : QStringLiteral("panel_day_");
    auto *lock = new NMPwdVerificationController;
    home()->presentViewController(lock, false);
    settle(8);
    ASSERT_TRUE(lock->isEntryShown());
    QWidget *screen = lock->view();
    // The cloud cannot be reached.
    CKContainer::defaultContainer()->faults().setNetworkOff(true);

    auto *panel = openForgottenPasscodePanel(lock);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->geometry(), screen->rect());
    EXPECT_EQ(ThemeManager::sharedInstance().isNight(), night);
    renderPicture(screen, prefix + QStringLiteral("checking"));

    ASSERT_TRUE(until([&] { return warned(panel); }));
    ASSERT_TRUE(panel->retryButton());
    ASSERT_TRUE(until([&] { return panel->retryButton()->isVisible(); }));
    settle(6); // risen and shaken
    ASSERT_TRUE(panel->closeButton());
    EXPECT_TRUE(panel->closeButton()->isVisible());
    // The network error names the store: shown highlighted.
    EXPECT_TRUE(panel->warningView()->desLabel()->hasAttributedText());
    renderPicture(screen, prefix + QStringLiteral("warning"));

    // Back online: retry checks again and uploads.
    CKContainer::defaultContainer()->faults().setNetworkOff(false);
    writeRecord(QStringLiteral("00112233445566778899AABBCCDDEEFF"));
    QTest::mouseClick(panel->retryButton(), Qt::LeftButton);
    EXPECT_EQ(panel->titleLabel()->text(), text("account_checking"));
    EXPECT_EQ(panel->warningView(), nullptr);
    ASSERT_TRUE(until([&] { return ticked(panel); })) << panel->message().toStdString();
    ASSERT_TRUE(panel->confirmButton());
    ASSERT_TRUE(until([&] { return panel->confirmButton()->isVisible(); }));
    EXPECT_TRUE(panel->message().isEmpty());
    step(4.0);
    renderPicture(screen, prefix + QStringLiteral("tick"));

    // Confirm: the panel fades out and is reset; the entry is as it was.
    QTest::mouseClick(panel->confirmButton(), Qt::LeftButton);
    settle(2);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->successView(), nullptr);
    EXPECT_TRUE(lock->isEntryShown());
    EXPECT_FALSE(lock->isUnlocking());

}

// With sync off the upload can never start: the panel says why, offers no retry and leads back
// to the entry by its close button or Escape; Escape also closes the forget menu.
TEST_F(CloudOperationsTest, ForgottenPasscodeWithSyncOffLeadsBackToTheEntry)
{
    qputenv("NUMMO_CLOUD_URL", "off");
    CKContainer::setDefaultContainer(nullptr);
    launch();
    settle(8);
    auto *lock = new NMPwdVerificationController;
    home()->presentViewController(lock, false);
    settle(8);
    ASSERT_TRUE(lock->isEntryShown());
    WindowHost *host = WindowHost::keyWindow();
    ASSERT_TRUE(host);

    QTest::mouseClick(lock->forgetButton(), Qt::LeftButton);
    settle(2);
    QPointer<NMCircleMenu> menu = lock->menu();
    ASSERT_TRUE(menu);
    QTest::keyClick(host, Qt::Key_Escape);
    settle(2);
    EXPECT_TRUE(!menu || menu->isClosed());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(lock->menu());
    EXPECT_EQ(currentViewController(), lock);

    struct Way {
        const char *name;
        bool beforeTheAnswer;
        std::function<void(NMiCloudOperationsView *)> leave;
        const char *picture = nullptr; // of the entry after the first typed digit
    };
    // Keys as the window delivers them: to the widget with the keyboard focus.
    QWindow *window = delegate->window()->windowHandle();
    const auto escape = [window](NMiCloudOperationsView *) { QTest::keyClick(window, Qt::Key_Escape); };
    const Way ways[] = {
        {"Escape", false, escape, "lock_typed_after_escape"},
        {"close button", false, [](NMiCloudOperationsView *panel) { QTest::mouseClick(panel->closeButton(), Qt::LeftButton); }},
        {"Escape while checking", true, escape},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        auto *panel = openForgottenPasscodePanel(lock);
        ASSERT_TRUE(panel);
        if (!way.beforeTheAnswer) {
            ASSERT_TRUE(until([&] { return warned(panel); }));
            EXPECT_EQ(panel->message(), NMSyncState::notRunningText());
            ASSERT_TRUE(panel->closeButton());
            ASSERT_TRUE(until([&] { return panel->closeButton()->isVisible(); }));
            // A retry cannot succeed before the next start.
            EXPECT_TRUE(!panel->retryButton() || !panel->retryButton()->isVisible());
            settle(2);
            renderPicture(lock->view(), QStringLiteral("panel_sync_off"));
        }
        way.leave(panel);
        settle(3);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(panel->warningView(), nullptr);
        EXPECT_EQ(currentViewController(), lock);
        EXPECT_TRUE(lock->isEntryShown());
        EXPECT_FALSE(lock->isUnlocking());
        // The entry takes digits again, typed first, as at start, then clicked.
        const unsigned before = lock->counter()->count();
        QTest::keyClick(window, Qt::Key_1);
        EXPECT_EQ(lock->counter()->count(), before + 1);
        if (way.picture) {
            step(0.5); // the dot fills
            renderPicture(lock->view(), QString::fromLatin1(way.picture));
        }
        QTest::mouseClick(lock->keyboard()->items().at(0), Qt::LeftButton);
        EXPECT_EQ(lock->counter()->count(), before + 2);
    }
    // Escape on the entry itself leaves the lock in place.
    QTest::keyClick(host, Qt::Key_Escape);
    settle(2);
    EXPECT_EQ(currentViewController(), lock);
}

TEST_F(CloudOperationsTest, ForgottenPasscodeUploadsThroughThePanelWithRetry) { forgottenPasscodeFlow(false); }

TEST_F(CloudOperationsTest, ForgottenPasscodePanelAtNight) { forgottenPasscodeFlow(true); }

} // namespace
