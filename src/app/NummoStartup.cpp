#include "NummoStartup.h"

#include "Database.h"
#include "NMBackgroundWorker.h"
#include "NMCacheManager.h"
#include "NMCashierReceiptView.h"
#include "NMFlowDetailController.h"
#include "NMFingerprintLock.h"
#include "NMHomeViewController.h"
#include "NMKeepAccountsController.h"
#include "NMRecordStore.h"
#include "NMSettingController.h"
#include "NMStatisticController.h"
#include "NMWidgetDataWriter.h"
#include "SoundEffectManager.h"
#include "UserDefaults.h"
#include "LabelExtensions.h"
#include "RWPopoverView.h"
#include "SharedQueues.h"

#include <QCoreApplication>

namespace nm {

void registerFeatureScreens()
{
    NMKeepAccountsController::registerScreen();
    // The record detail screen and its home transition; labels that show their full text on a
    // click (the detail's tag) show it in the popover.
    NMFlowDetailController::registerScreen();
    nm_setFullContentPopoverPresenter([](Label *label, const QPoint &anchor, QWidget *window) {
        RWPopoverView::showPopoverAtPoint(QPointF(anchor), window, label->text(), nullptr);
    });
    NMSettingController::registerScreen();
    NMStatisticController::registerScreen();
}

std::unique_ptr<AppDelegate> makeAppDelegate()
{
    registerFeatureScreens();
    AppDelegate::Hooks hooks;
    hooks.makeRootViewController = [] { return new NMHomeViewController; };
    hooks.presentPendingQuickEntry = [](ViewController *root) {
        // During the entrance the home screen reads the request itself when it ends.
        if (auto *home = qobject_cast<NMHomeViewController *>(root); home && !NMCashierReceiptView::isAnimating())
            home->presentCalculatorIfNeeded();
    };
    hooks.presentVerification = [] { NMFingerprintLock::presentVerification(); };
    hooks.presentVerificationIfNeed = [] { NMFingerprintLock::presentVerificationIfNeed(); };
    return std::make_unique<AppDelegate>(std::move(hooks));
}

void closeApp(std::unique_ptr<AppDelegate> &delegate)
{
    NMWidgetDataWriter::shared().waitForWrites();
    delegate.reset();
    NMFingerprintLock::reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    NMRecordStore::sharedInstance().reset();
    NMBackgroundWorker::sharedInstance().start([] { db::Database::closeThreadDatabases(); });
    db::Database::closeThreadDatabases();
    db::Configuration::resetDefault();
}

void shutdownApp(std::unique_ptr<AppDelegate> &delegate)
{
    // The screens go first (they may still write), then every worker thread and the sound
    // backend, then the settings files, all while the application object exists.
    closeApp(delegate);
    NMWidgetDataWriter::shared().stop();
    NMCacheManager::resetShared();
    NMBackgroundWorker::sharedInstance().stop();
    stopSharedQueues();
    SoundEffectManager::shutdown();
    UserDefaults::resetShared();
}

} // namespace nm
