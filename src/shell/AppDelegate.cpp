#include "AppDelegate.h"

#include "AppLifecycle.h"
#include "LocalTimeZone.h"
#include "DeviceProfile.h"
#include "Glossmer.h"
#include "NMAppCoverView.h"
#include "NMBaseNavigationController.h"
#include "NMBookProblemAlert.h"
#include "NMCacheManager.h"
#include "NMDatabase.h"
#include "NMEntryTypeAhead.h"
#include "NMGobalModel.h"
#include "NMThirdPartService.h"
#include "NMToast.h"
#include "NMUserDefaults.h"
#include "NMUsefulUtil.h"
#include "NMWidgetDataWriter.h"
#include "NotificationCenter.h"
#include "PhoneWindow.h"
#include "PopupController.h"
#include "PrivateFiles.h"
#include "RatingPrompt.h"
#include "SingleInstance.h"
#include "ThemeManager.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"
#include "WindowHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cmath>

namespace nm {

namespace {
AppDelegate *gShared = nullptr;
const QString kOrientationDidChange = QString::fromLatin1(kOrientationDidChangeNotification);
} // namespace

AppDelegate::AppDelegate(Hooks hooks, QObject *parent) : QObject(parent), hooks_(std::move(hooks))
{
    gShared = this;
}

AppDelegate::~AppDelegate()
{
    // The window closes below: no life-cycle steps for a window that is going away.
    disconnect(&AppLifecycle::shared(), nullptr, this, nullptr);
    AppLifecycle::shared().attach(nullptr);
    NotificationCenter::defaultCenter().removeObservers(this);
    if (gShared == this)
        gShared = nullptr;
    NMAppCoverView::dismiss();
    if (host_)
        host_->setRootViewController(nullptr);
}

AppDelegate *AppDelegate::shared() { return gShared; }

bool AppDelegate::didFinishLaunching(const QStringList &arguments)
{
    // Before anything is written: every file and folder of the app is the user's alone.
    makeAppFilesPrivate();
    // The database is configured before any screen is made: the home screen reads it while it
    // builds its first page.
    // The check of a book that needs no change runs while the home screen is made.
    NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(NMDatabase::kCheckedNotification), [this](const Notification &) { bookChecked(); },
        NotificationCenter::Delivery::MainThread);
    db::DbError error;
    bool databaseOpened = NMDatabase::configureDefault(&error, NMDatabase::Check::AfterOpen);
    if (!databaseOpened) {
        // Nothing is written into a book that failed to open: the user quits or starts anew.
        qWarning("Nummo: the database could not be opened: %s", qPrintable(error.message));
        const QString path = NMDatabase::defaultConfiguration().path;
        if (NMDatabase::problemOf(error) == NMDatabase::OpenProblem::NotWritable) {
            // Nothing is wrong with the book: the user makes it writable again and starts anew.
            NMBookProblemAlert::tellNotWritable(error.file, error.reason);
        } else if (NMBookProblemAlert::ask(NMDatabase::problemOf(error), path) == NMBookProblemAlert::Choice::NewBook) {
            databaseOpened = !NMDatabase::startNewBookKeepingOld(QDateTime::currentDateTime(), &error).isEmpty();
            if (!databaseOpened) {
                // Not the same alert again: why the book stays, and a quit.
                qWarning("Nummo: no new book: %s", qPrintable(error.message));
                NMBookProblemAlert::tellMoveFailed(path, error.message);
            }
        }
        if (!databaseOpened) {
            quitAtStart_ = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return false;
        }
    }
    NMCacheManager::setDayRecordsProvider(&NMCacheManager::databaseDayRecords);
    NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(NMDatabase::kErrorNotification),
        [](const Notification &) { NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("database_access_failed"))); },
        NotificationCenter::Delivery::MainThread);
    // A setting the settings file refused: the choice applies until the quit.
    NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(NMUserDefaults::kSettingsNotSavedNotification),
        [](const Notification &) { NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("setting_save_failed"))); },
        NotificationCenter::Delivery::MainThread);

    // 1. Theme, now and on every theme-changing notification.
    applyStoredSkinStyle();
    NotificationCenter::defaultCenter().addObserver(this, kNightVersionThemeChangingNotification,
                                                    [](const Notification &) { applyStoredSkinStyle(); });
    // The desktop turning day or night while the app runs.
    ThemeManager::sharedInstance().followDesktopAppearance(QDBusConnection::sessionBus());

    // 2, 3. The window with the navigation stack whose root is the home screen.
    window_ = std::make_unique<PhoneWindow>();
    host_ = new WindowHost;
    window_->setRootWidget(host_);
    host_->makeKey();
    root_ = hooks_.makeRootViewController ? hooks_.makeRootViewController() : new ViewController;
    navigation_ = NMBaseNavigationController::navigationControllerWithRootController(root_, true);
    host_->setRootViewController(navigation_);
    navigation_->view(); // loaded first: loading switches the swipe back on
    navigation_->setFullScreenEnabled(false);

    auto &lifecycle = AppLifecycle::shared();
    connect(&lifecycle, &AppLifecycle::willResignActive, this, &AppDelegate::applicationWillResignActive);
    connect(&lifecycle, &AppLifecycle::didEnterBackground, this, &AppDelegate::applicationDidEnterBackground);
    connect(&lifecycle, &AppLifecycle::willEnterForeground, this, &AppDelegate::applicationWillEnterForeground);
    // A quit that does not pass through a resign (a quit signal) still leaves today's figures.
    connect(&lifecycle, &AppLifecycle::willTerminate, this, [] { NMWidgetDataWriter::shared().setupWidgetData(); });
    lifecycle.attach(window_.get());
    window_->show();

    // The system's time zone, followed while the app runs (a day change as midnight is).
    zoneWatcher_ = new LocalTimeZoneWatcher(this);

    // 4, 6. Observers and corners.
    registerNotifications();
    updateWindowCorner();
    // 7, 8. Remote pushes and the lock.
    if (hooks_.registerForRemoteNotifications)
        hooks_.registerForRemoteNotifications();
    if (hooks_.presentVerification)
        hooks_.presentVerification();

    handleLaunchArguments(arguments);
    // The outside services start once the home screen has shown and the book is sound.
    QTimer::singleShot(0, this, [this] { whenBookSound([] { NMThirdPartService::setup(); }); });
    bookChecked();
    return true;
}

void AppDelegate::whenBookSound(std::function<void()> work)
{
    if (bookState_ == BookState::Sound)
        work();
    else if (bookState_ == BookState::Checking)
        whenSound_.push_back(std::move(work));
}

void AppDelegate::bookChecked()
{
    if (bookState_ != BookState::Checking)
        return;
    bool pending = true;
    const db::DbError found = NMDatabase::defaultCheck(&pending);
    if (pending)
        return;
    if (!found) {
        bookState_ = BookState::Sound;
        for (auto &work : std::exchange(whenSound_, {}))
            work();
        return;
    }
    bookState_ = BookState::Damaged;
    whenSound_.clear();
    // Nothing is written into it (its writes fail); the user quits or starts anew after a quit.
    qWarning("Nummo: the database is damaged: %s", qPrintable(found.message));
    const QString path = NMDatabase::defaultConfiguration().path;
    newBookAtQuit_ = NMBookProblemAlert::ask(NMDatabase::OpenProblem::Damaged, path, window_.get()) ==
                     NMBookProblemAlert::Choice::NewBook;
    quit();
}

void AppDelegate::applyStoredSkinStyle()
{
    auto &theme = ThemeManager::sharedInstance();
    switch (NMUserDefaults::skinStyle()) {
    case 2:
        theme.setThemeVersion(ThemeVersion::Night);
        NMToast::darkMode();
        break;
    case 1:
        theme.setThemeVersion(ThemeVersion::Normal);
        NMToast::lightMode();
        break;
    default:
        if (theme.systemThemeVersion() == ThemeVersion::Night) {
            theme.setThemeVersion(ThemeVersion::Night);
            NMToast::darkMode();
        } else {
            theme.setThemeVersion(ThemeVersion::Normal);
            NMToast::lightMode();
        }
        break;
    }
}

void AppDelegate::registerNotifications()
{
    NotificationCenter::defaultCenter().addObserver(this, kOrientationDidChange,
                                                    [this](const Notification &) { updateWindowCorner(); });
    window_->installEventFilter(this);
    auto *quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), window_.get());
    quitKey->setContext(Qt::ApplicationShortcut);
    connect(quitKey, &QShortcut::activated, this, &AppDelegate::quit);
}

namespace {
// Ends the application's event loop; nothing when none runs (an app started by a test).
void quitEventLoop()
{
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::quit();
}
} // namespace

void AppDelegate::quit()
{
    if (window_ && window_->isVisible())
        window_->close();
    quitEventLoop();
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_.get() && event->type() == QEvent::Resize)
        updateWindowCorner();
    // Keys that reach nothing while an entry asked for is on its way wait for it.
    if (watched == window_.get() && event->type() == QEvent::KeyPress && NMEntryTypeAhead::isExpecting()
        && !(hooks_.isLocked && hooks_.isLocked()) && !PopupController::topmostIn(window_.get())
        && NMEntryTypeAhead::keep(*static_cast<QKeyEvent *>(event)))
        return true;
    // Closing the window quits, whatever other top-level windows (toasts, sheets) are up.
    if (watched == window_.get() && event->type() == QEvent::Close)
        QTimer::singleShot(0, QCoreApplication::instance(), &quitEventLoop);
    return QObject::eventFilter(watched, event);
}

void AppDelegate::updateWindowCorner()
{
    if (!window_ || NMUsefulUtil::nm_safeAreaInsets().bottom() != 0)
        return;
    nm_makeCornerRadius(window_.get(), 5);
}

int AppDelegate::supportedInterfaceOrientations() const { return DeviceProfile::current().isPad() ? 30 : 2; }

// ---- Launch requests

void AppDelegate::handleLaunchArguments(const QStringList &arguments)
{
    if (quitAtStart_)
        return;
    if (launchActionFromArguments(arguments) == QLatin1String("New"))
        requestQuickEntry();
    if (window_) {
        window_->raise();
        window_->activateWindow();
    }
}

bool AppDelegate::openURL(const QString &url)
{
    // Only the scheme is looked at; nothing of the URL is used further.
    const QUrl parsed(url, QUrl::StrictMode);
    if (parsed.isValid() && parsed.scheme().compare(QLatin1String("nummo.todaywidget"), Qt::CaseInsensitive) == 0)
        requestQuickEntry();
    return true;
}

void AppDelegate::performActionForShortcutItem(const QString &type, const std::function<void(bool)> &completion)
{
    if (type == QLatin1String("New"))
        requestQuickEntry();
    if (completion)
        completion(true);
}

void AppDelegate::requestQuickEntry()
{
    NMGobalModel::sharedInstance().setLastShortcutItemType(1);
    NMEntryTypeAhead::expect();
    deliverQuickEntry();
}

void AppDelegate::deliverQuickEntry()
{
    // After the events in hand (the window's first showing, a running transition's end).
    QTimer::singleShot(0, this, [this] {
        if (root_ && hooks_.presentPendingQuickEntry)
            hooks_.presentPendingQuickEntry(root_);
    });
}

void AppDelegate::didReceiveRemoteNotification(const QVariantMap &payload)
{
    if (payload.value(QStringLiteral("subscriptionID")).toString() != kPrivateChangesSubscriptionID)
        return;
    NotificationCenter::defaultCenter().post(kNMCloudKitDataDidChangeRemotelyNofication, QVariant(), payload);
}

// ---- Life cycle

void AppDelegate::applicationWillResignActive() { NMWidgetDataWriter::shared().setupWidgetData(); }

void AppDelegate::applicationDidEnterBackground()
{
    NMAppCoverView::show();
    const bool homeShown = root_ && currentViewController() == root_
                           && !(hooks_.calendarIsShowing && hooks_.calendarIsShowing(root_));
    NMGobalModel::sharedInstance().setShowPosAnimationWhenPasscodeVerificationCompleted(homeShown);
    NMCacheManager::sharedInstance().setLastDidEnterBackgroundTime(QDateTime::currentDateTime());
    if (hooks_.cleanPhotoCacheIfNeeded)
        hooks_.cleanPhotoCacheIfNeeded();
}

void AppDelegate::applicationWillEnterForeground()
{
    // The time away is measured on the monotonic clock, not from the wall-clock time noted above.
    if (lockIsDue(AppLifecycle::shared().lastBackgroundDuration()) && hooks_.presentVerificationIfNeed)
        hooks_.presentVerificationIfNeed();
    RatingPrompt::shared().appEnteredForeground(true);
    NMAppCoverView::dismiss();
}

bool AppDelegate::lockIsDue(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return true;
    return seconds >= kLockThresholdSeconds;
}

} // namespace nm
