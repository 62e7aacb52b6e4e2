// A folder store that stops taking this device's writes (its folder may not be written, or its
// disk is full): the app says once that sync is stopped and why, Settings shows it on the sync
// row, and both go once writes go in again. What waits to be sent stays in the outbox.

#include "AppTestSupport.h"

#include "Glossmer.h"
#include "NMAmount.h"
#include "NMAlertController.h"
#include "NMBottomMenuBar.h"
#include "NMSettingCell.h"
#include "NMSettingController.h"
#include "NMSyncEngine.h"
#include "PopupController.h"
#include "SmallDisk.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace nm;

namespace {

class SyncStopTest : public apptest::AppTest {
protected:
    // The messages of the sync alerts in the window (each alert once, while it shows).
    QStringList alertsShown()
    {
        PopupController *popup = PopupController::topmostIn(delegate->window());
        auto *alert = popup ? qobject_cast<NMAlertController *>(popup->topViewController()) : nullptr;
        if (alert && alert != lastAlert_) {
            lastAlert_ = alert;
            messages_ << alert->message();
        }
        return messages_;
    }
    void closeAlert()
    {
        if (PopupController *popup = PopupController::topmostIn(delegate->window()))
            popup->dismiss();
        settle(2);
    }
    NMSettingCell *syncRow()
    {
        QTest::mouseClick(home()->bottomMenuBar()->settingButton(), Qt::LeftButton);
        settle(6);
        auto *settings = qobject_cast<NMSettingController *>(currentViewController());
        return settings ? settings->cellForKey(QStringLiteral("icloud_backup")) : nullptr;
    }
    void addRecord(int cents)
    {
        NMSingleRecordModel r;
        r.dayStr = QStringLiteral("20240310");
        r.createdTime = QDateTime(QDate(2024, 3, 10), QTime(9, 0));
        r.number = NMAmount::plainText(cents);
        r.remark = QString(2000, QLatin1Char('r'));
        ASSERT_TRUE(NMRecordStore().actionAddRecord(r));
    }
    QPointer<NMAlertController> lastAlert_;
    QStringList messages_;
};

TEST_F(SyncStopTest, AStoreThatStopsTakingWritesIsSaidOnceAndShownUntilWritesGoInAgain)
{
    const struct {
        const char *name;
        bool fullDisk;
        const char *rowKey;
    } cases[] = {
        {"folder not writable", false, "sync_stopped_store_not_writable"},
        {"disk full", true, "sync_stopped_store_full"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        relaunchState();
        messages_.clear();
        QTemporaryDir cloud;
        const QString folder = cloud.path() + QStringLiteral("/store");
        std::unique_ptr<nmtest::SmallDisk> disk;
        if (c.fullDisk) {
            disk = std::make_unique<nmtest::SmallDisk>(folder, 1024 * 1024);
            NM_REQUIRE_SMALL_DISK(*disk);
        } else {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        std::unique_ptr<nmtest::WriteLock> lock;
        QString expected = NMLocalizedString(QStringLiteral("sync_refused_full_store"));
        if (!c.fullDisk) {
            lock = std::make_unique<nmtest::WriteLock>(folder);
            if (lock->reason.isEmpty())
                GTEST_SKIP() << "this process cannot make a folder unwritable for itself";
            expected = NMLocalizedString(QStringLiteral("sync_refused_store_not_writable"))
                           .replace(QStringLiteral("%1"), folder)
                           .replace(QStringLiteral("%2"), lock->reason);
        }
        qputenv("NUMMO_CLOUD_URL", folder.toUtf8());
        launch();
        settle();
        ASSERT_EQ(currentScreenName(), "NMHomeViewController");
        NMSyncEngine &engine = NMSyncEngine::shareInstance();
        ASSERT_TRUE(nmtest::waitUntil(
            [&] {
                step(0.5);
                return engine.databaseManager() && !NMGobalModel::sharedInstance().isFirstSyncing();
            },
            20000));
        if (c.fullDisk) {
            ASSERT_TRUE(disk->fill());
        }
        // Changes go on: each upload fails; one alert says why.
        for (int i = 1; i <= 3; ++i) {
            addRecord(100 * i);
            engine.databaseManager()->resendOutbox();
            ASSERT_TRUE(nmtest::waitUntil(
                [&] {
                    step(0.5);
                    alertsShown();
                    return !messages_.isEmpty();
                },
                30000))
                << i;
        }
        // The alert of a later failure would show after the engine's own delay of a second.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 1500) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            alertsShown();
        }
        EXPECT_EQ(messages_, QStringList{expected});
        EXPECT_FALSE(engine.databaseManager()->outbox().isEmpty());
        nmtest::renderToPng(delegate->window(), QStringLiteral("sync_stopped_alert_%1").arg(c.fullDisk ? "full" : "not_writable"));
        closeAlert();
        NMSettingCell *row = syncRow();
        ASSERT_TRUE(row);
        EXPECT_EQ(row->title(), NMLocalizedString(QString::fromLatin1(c.rowKey)));
        nmtest::renderToPng(delegate->window(), QStringLiteral("sync_stopped_row_%1").arg(c.fullDisk ? "full" : "not_writable"));

        // Writes go in again: the outbox drains, the row says sync is on, nothing more is said.
        if (c.fullDisk)
            disk->release();
        lock.reset();
        engine.databaseManager()->fetchChangesInDatabaseWithCallback(nullptr);
        ASSERT_TRUE(nmtest::waitUntil(
            [&] {
                engine.databaseManager()->resendOutbox();
                step(0.5);
                alertsShown();
                return engine.databaseManager()->outbox().isEmpty();
            },
            60000));
        settle(4);
        EXPECT_EQ(messages_, QStringList{expected});
        QTest::keyClick(delegate->window(), Qt::Key_Escape);
        settle(4);
        row = syncRow();
        ASSERT_TRUE(row);
        EXPECT_EQ(row->title(), NMLocalizedString(QStringLiteral("icloud_backup_auto")));
        quit();
        qunsetenv("NUMMO_CLOUD_URL");
    }
}

} // namespace
