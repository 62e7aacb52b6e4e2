#include "NummoStartup.h"

#include "Database.h"
#include "NMBackgroundWorker.h"
#include "NMCashierReceiptView.h"
#include "NMFingerprintLock.h"
#include "NMHomeViewController.h"
#include "NMKeepAccountsController.h"
#include "NMRecordStore.h"
#include "NMSettingController.h"
#include "NMWidgetDataWriter.h"

#include <QCoreApplication>

namespace nm {

void registerFeatureScreens()
{
    NMKeepAccountsController::registerScreen();
    NMSettingController::registerScreen();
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

} // namespace nm
