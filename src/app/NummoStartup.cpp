#include "NummoStartup.h"

#include "CKContainer.h"
#include "Database.h"
#include "NMAlertController.h"
#include "NMBookProblemAlert.h"
#include "NMBackgroundWorker.h"
#include "NMCacheManager.h"
#include "NMCloudPasswordDialog.h"
#include "NMDataUpdator.h"
#include "NMEntryTypeAhead.h"
#include "NMDatabase.h"
#include "NMICloudUpToDateController.h"
#include "NotificationCenter.h"
#include "NMFlowDetailController.h"
#include "Glossmer.h"
#include "NMFingerprintLock.h"
#include "NMICloudController.h"
#include "NMIntroGuideManager.h"
#include "NMPwdVerificationController.h"
#include "NMiCloudOperationsView.h"
#include "PickerSetters.h"
#include "ProgressHud.h"
#include "ColorExtensions.h"
#include "NMHomeHeaderView.h"
#include "NMHomeViewController.h"
#include "NMThemePickerController.h"
#include "NMThemePhotoPicker.h"
#include "NMKeepAccountsController.h"
#include "NMKeptEntries.h"
#include "NMPhotoManager.h"
#include "NMPhotoOptions.h"
#include "NMPhotoPickerManager.h"
#include "NMRecordStore.h"
#include "NMSettingController.h"
#include "NMSyncEngine.h"
#include "NMSyncState.h"
#include "NMToast.h"
#include "NMStatisticController.h"
#include "NMWidgetDataWriter.h"
#include "PhotoLibrary.h"
#include "SoundEffectManager.h"
#include "UserDefaults.h"
#include "ViewControllerExtensions.h"
#include "LabelExtensions.h"
#include "RWPopoverView.h"
#include "SharedQueues.h"
#include "NQBudgetViewController.h"
#include "NMEraseLocalData.h"
#include "Glossmer.h"
#include "NMEraseLocalDataController.h"
#include "IconPickerViewController.h"
#include "NMAboutController.h"
#include "NMAppearanceController.h"
#include "NMAppIcons.h"
#include "NMCategoryDeleteController.h"
#include "NMCategoryListController.h"
#include "IPadKeepAccountsController.h"
#include "KQPhotoGroupView.h"

#include <QApplication>
#include <QPointer>
#include <memory>
#include <utility>

namespace nm {

void registerFeatureScreens()
{
    NMKeepAccountsController::registerScreen();
    IPadKeepAccountsController::registerScreen();
    // The record detail screen and its home transition; labels that show their full text on a
    // click (the detail's tag) show it in the popover.
    NMFlowDetailController::registerScreen();
    nm_setFullContentPopoverPresenter([](Label *label, const QPoint &anchor, QWidget *window) {
        RWPopoverView::showPopoverAtPoint(QPointF(anchor), window, label->text(), nullptr);
    });
    NMSettingController::registerScreen();
    // The budget screens and their shared detail transition.
    NQBudgetViewController::registerScreen();
    NMEraseLocalDataController::registerScreen();
    NMAboutController::registerScreen();
    NMAppearanceController::registerScreen();
    IconPickerViewController::registerScreen();
    NMStatisticController::registerScreen();
    NMCategoryListController::registerScreen();
    NMCategoryDeleteController::registerScreen();
    NMICloudUpToDateController::registerScreen();
    // The zooming photo browser the record detail opens from its photo.
    KQPhotoGroupView::registerBrowser();
    // The cloud operations: the settings popup that erases the synced data, and the lock
    // screen's full-screen upload after a forgotten passcode.
    NMICloudController::registerScreen();
    NMPwdVerificationController::OperationsPanel panel;
    panel.make = [](std::function<void()> leave) -> QWidget * {
        auto *view = new NMiCloudOperationsView;
        dk_setBackgroundColorPicker(view, dk_backgroundColor());
        view->setOperationType(NMiCloudOperationsView::Upload);
        view->setFullScreenMode(true);
        view->setConfirmHandler(leave);
        view->setCloseHandler(std::move(leave));
        return view;
    };
    panel.start = [](QWidget *widget) {
        if (auto *view = qobject_cast<NMiCloudOperationsView *>(widget)) {
            view->updateStatusWithIsAppeared(false);
            view->checkStatusAndStartOperationIfAvailable();
        }
    };
    panel.reset = [](QWidget *widget) {
        if (auto *view = qobject_cast<NMiCloudOperationsView *>(widget))
            view->reset();
    };
    NMPwdVerificationController::setOperationsPanel(std::move(panel));
    // The home colour and background picker of the settings' theme row, with the home header
    // as its preview.
    NMThemePickerController::registerScreen();
    NMHomeHeaderView::registerTemplateViewMaker();
    // The theme screen's picture tile opens the background photo panel.
    NMThemePhotoPicker::registerScreen();
    // The entry screen's photo option goes to the photo picking service.
    NMPhotoOptions::setPresenter([](ViewController *controller, const QImage &current, NMPhotoOptions::CallBack callBack) {
        NMPhotoPickerManager::shareInstance().presentOptionsInViewController(controller, current, std::move(callBack));
    });
}

void showSyncAlert(const QString &title, const QString &message, const QString &button)
{
    // One alert at a time; another while it shows is not stacked.
    static QPointer<PopupController> shown;
    if (shown && shown->state() != PopupController::State::Dismissing && shown->state() != PopupController::State::Dismissed)
        return;
    shown = NMAlertController::showMessage(title, message, button);
}

namespace {

// A loading toast over the window that takes no input meanwhile.
void showBlockingToast(const QString &text)
{
    QWidget *window = QApplication::activeWindow();
    if (!window)
        if (ViewController *current = currentViewController())
            window = current->view()->window();
    if (window)
        NMToast::setShowContainer(window);
    NMToast::showLoadingWithInfo(text);
}

// The sync engine's toasts and alert, and its start at the end of the home entrance, with the
// cloud's pushes going to the app delegate.
void prepareSync(AppDelegate *delegate)
{
    // Sync set up again after an erase: the erase no longer explains anything.
    if (CKContainer::configuredCloudURL().trimmed().compare(QStringLiteral("off"), Qt::CaseInsensitive) != 0)
        NMSyncState::setOffAfterErase(false);
    NMSyncEngine::Presenter presenter;
    presenter.showBlockingToast = &showBlockingToast;
    QPointer<AppDelegate> weak(delegate);
    // An erase of this device's data stops sync and starts it again afterwards: a first sync
    // brings the whole cloud back.
    NMEraseLocalData::setSync({[] { return NMSyncEngine::shareInstance().stopForNewBook(); }, [] { NMSyncEngine::start(); }});
    presenter.dismissBlockingToast = [weak] {
        // Only the loading indicator: a toast shown since stays for its time.
        if (ProgressHud::shared().kind() == ProgressHud::Kind::Loading) {
            NMToast::dismissLoading();
            NMToast::clearContainer();
        }
        // A quick entry asked for behind the toast opens now.
        QTimer::singleShot(0, qApp, [weak] {
            if (auto *home = weak ? qobject_cast<NMHomeViewController *>(weak->rootViewController()) : nullptr)
                home->quickEntryRequested();
        });
    };
    // Not over a first-run guide: the toast waits until the guide has gone.
    presenter.showSuccessToast = [](const QString &text) {
        NMIntroGuideManager::performWhenNoIntroGuide([text] { NMToast::toastSuccessInfo(text); });
    };
    presenter.showAlert = &showSyncAlert;
    NMSyncEngine::shareInstance().setPresenter(std::move(presenter));
    NMCloudPasswordDialog::allowAsking();
    // After every sync pass: old-format records found in the cloud or here are offered their
    // upgrade.
    NotificationCenter::defaultCenter().addObserver(delegate, kNMSyncEngineDidEndNotification,
                                                    [](const Notification &) { NMDataUpdator::slientCheckHasOldDataInICloud(); });
    CKContainer::setDefaultPasswordPrompt(&NMCloudPasswordDialog::ask);

    NMSyncEngine::shareInstance().setRemoteNotificationHandler([weak](const QVariantMap &payload) {
        QMetaObject::invokeMethod(qApp, [weak, payload] {
            if (weak)
                weak->didReceiveRemoteNotification(payload);
        });
    });
    auto checked = std::make_shared<bool>(false);
    NMHomeViewController::setEntranceEndedHandler([weak, checked] {
        if (!weak)
            return;
        // Nothing of a damaged book is sent or upgraded, nor of a book whose erase was cut
        // short before it has been finished.
        weak->whenBookSound([weak, checked] {
            auto shown = std::make_shared<bool>(false);
            NMEraseLocalData::resumeIfPending(
                [shown](const NMEraseLocalData::Progress &at) {
                    *shown = true;
                    showBlockingToast(NMLocalizedString(QStringLiteral("erase_finishing"))
                                          .replace(QStringLiteral("%@"), QString::number(at.percent())));
                },
                [weak, checked, shown](bool finished) {
                    if (*shown) {
                        NMToast::dismissLoading();
                        NMToast::clearContainer();
                    }
                    if (!weak || !finished)
                        return;
                    // Records confirmed as the last run was closing land before anything is sent.
                    if (NMKeptEntries::saveKept(NMRecordStore::sharedInstance()) > 0)
                        NMIntroGuideManager::performWhenNoIntroGuide(
                            [] { NMToast::toastSuccessInfo(NMLocalizedString(QStringLiteral("kept_entry_saved"))); });
                    NMSyncEngine::start();
                    // Books of earlier versions are offered their upgrade once, before anything else.
                    if (std::exchange(*checked, true))
                        return;
                    NMICloudUpToDateController::appFirstOpenCheck([weak] {
                        if (auto *home = weak ? qobject_cast<NMHomeViewController *>(weak->rootViewController()) : nullptr)
                            home->refresh();
                    });
                });
        });
    });
}

} // namespace

std::unique_ptr<AppDelegate> makeAppDelegate()
{
    NMAppIcons::install();
    registerFeatureScreens();
    AppDelegate::Hooks hooks;
    hooks.makeRootViewController = [] {
        // The book is open: an erase cut short is found before home reads the book or the
        // figure cache (which it cleans), and finished before sync starts (prepareSync).
        NMEraseLocalData::prepareResume();
        return new NMHomeViewController;
    };
    hooks.presentPendingQuickEntry = [](ViewController *root) {
        if (auto *home = qobject_cast<NMHomeViewController *>(root))
            home->quickEntryRequested();
    };
    hooks.presentVerification = [] { NMFingerprintLock::presentVerification(); };
    hooks.presentVerificationIfNeed = [] { NMFingerprintLock::presentVerificationIfNeed(); };
    hooks.isLocked = [] { return NMFingerprintLock::isShowing(); };
    hooks.calendarIsShowing = [](ViewController *root) {
        auto *home = qobject_cast<NMHomeViewController *>(root);
        return home && home->calendarIsShowing();
    };
    hooks.cleanPhotoCacheIfNeeded = [] { NMPhotoManager::sharedManager().cleanCacheIfNeeded(); };
    auto delegate = std::make_unique<AppDelegate>(std::move(hooks));
    prepareSync(delegate.get());
    return delegate;
}

bool closeApp(std::unique_ptr<AppDelegate> &delegate)
{
    // The event loop has ended: from here the quit waits for the background worker.
    NMBackgroundWorker::MainThreadWait quitting;
    // A check of a large book still running would hold the quit for as long as it takes; a
    // save that waits for it keeps its record for the next start first.
    NMDatabase::stopCheckWaits();
    db::Database::stopFileChecks();
    // The sync engine first: its cloud answers write through the workers below.
    NMHomeViewController::setEntranceEndedHandler(nullptr);
    NMSyncEngine::shareInstance().setRemoteNotificationHandler(nullptr);
    NMCloudPasswordDialog::cancelAll();
    NMEntryTypeAhead::cancel();
    NMSyncEngine::shareInstance().shutdown();
    NMWidgetDataWriter::shared().waitForWrites();
    // An erase under way stops after its piece; the next start finishes it.
    NMEraseLocalData::stopForQuit();
    const bool newBook = delegate && delegate->startsNewBookAtQuit();
    delegate.reset();
    NMFingerprintLock::reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    NMRecordStore::sharedInstance().reset();
    NMBackgroundWorker::sharedInstance().start([] { db::Database::closeThreadDatabases(); });
    db::Database::closeThreadDatabases();
    db::Database::finishFileChecks();
    bool replaced = false;
    if (newBook) {
        // A book found damaged after the launch moves aside now that nothing uses it.
        const QString path = NMDatabase::defaultConfiguration().path;
        db::DbError error;
        replaced = !NMDatabase::startNewBookKeepingOld(QDateTime::currentDateTime(), &error).isEmpty();
        if (!replaced) {
            qWarning("Nummo: no new book: %s", qPrintable(error.message));
            NMBookProblemAlert::tellMoveFailed(path, error.message);
        }
        db::Database::closeThreadDatabases();
    }
    db::Configuration::resetDefault();
    return replaced;
}

bool shutdownApp(std::unique_ptr<AppDelegate> &delegate)
{
    // The screens go first (they may still write), then every worker thread and the sound
    // backend, then the settings files, all while the application object exists.
    const bool replaced = closeApp(delegate);
    NMWidgetDataWriter::shared().stop();
    NMCacheManager::resetShared();
    NMBackgroundWorker::sharedInstance().stop();
    stopSharedQueues();
    PhotoLibrary::shutdownShared();
    SoundEffectManager::shutdown();
    UserDefaults::resetShared();
    return replaced;
}

} // namespace nm
