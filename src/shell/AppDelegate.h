#pragma once
// The application delegate: runs the launch sequence and answers the life-cycle events of the
// app (resign active, background, foreground), launch requests (the quick action "New" and the
// today-widget URL, from this launch or a later one), remote pushes, and the window's corners
// and orientations. Main thread only.
//
// The feature screens are reached through hooks the program sets (the shell does not include
// them): the root screen's maker, the pending quick entry, the calendar check, the lock and
// the remote-notification registration. Hooks that are not set do nothing.

#include "NMBaseNavigationController.h"
#include "PhoneWindow.h"
#include "ViewController.h"
#include "WindowHost.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

namespace nm {

inline const QString kNMCloudKitDataDidChangeRemotelyNofication =
    QStringLiteral("kNMCloudKitDataDidChangeRemotelyNofication");
inline const QString kPrivateChangesSubscriptionID = QStringLiteral("private_changes");

class LocalTimeZoneWatcher;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The root screen (the home screen).
        std::function<ViewController *()> makeRootViewController;
        // Acts on a pending quick entry now if the root screen can (NMGobalModel's
        // lastShortcutItemType); otherwise the root screen reads it later itself.
        std::function<void(ViewController *root)> presentPendingQuickEntry;
        // Whether the root screen's calendar picker is on screen.
        std::function<bool(ViewController *root)> calendarIsShowing;
        // The lock: verification at launch, and after a stay in the background that needs it.
        std::function<void()> presentVerification;
        std::function<void()> presentVerificationIfNeed;
        // Registration for remote (cloud) pushes.
        std::function<void()> registerForRemoteNotifications;
        // Clean-up of the photo cache on entering the background.
        std::function<void()> cleanPhotoCacheIfNeeded;
        // Whether the lock is up (keys typed then are the passcode's).
        std::function<bool()> isLocked;
    };

    // Seconds in the background from which the lock verifies again.
    static constexpr double kLockThresholdSeconds = 5.0;

    explicit AppDelegate(Hooks hooks, QObject *parent = nullptr);
    ~AppDelegate() override;
    static AppDelegate *shared();

    // The launch sequence. A book that cannot be opened, is damaged or is newer first gets the
    // blocking alert (NMBookProblemAlert): on "quit" nothing else is made, the application is
    // asked to quit and false is returned; on "new book" the launch goes on with a new book (or,
    // when the old one cannot be moved aside, an alert says why and the launch ends as on quit).
    // A book that needs no change is checked for damage while the home screen comes up: a
    // damaged one then gets the same alert over the app's window, and either choice quits
    // ("new book" moves the book aside at the quit and asks for a relaunch).
    bool didFinishLaunching(const QStringList &arguments = {});
    bool quitAtStart() const { return quitAtStart_; }
    // The user chose a new book for a book found damaged after the launch.
    bool startsNewBookAtQuit() const { return newBookAtQuit_; }
    // Runs work that may write or send the book's contents (sync, services) once the book is
    // known sound: at once when it is, after the check when it still runs, never when damaged.
    void whenBookSound(std::function<void()> work);

    PhoneWindow *window() const { return window_.get(); }
    WindowHost *windowHost() const { return host_; }
    NMBaseNavigationController *navigationController() const { return navigation_; }
    ViewController *rootViewController() const { return root_; }

    // The theme of the stored appearance choice (2 night, 1 normal, else the desktop's).
    static void applyStoredSkinStyle();

    // Launch requests: a second launch's or this launch's arguments.
    void handleLaunchArguments(const QStringList &arguments);
    // Any URL whose scheme is "nummo.todaywidget" (any case) asks for record entry; true always.
    bool openURL(const QString &url);
    // The quick action "New" asks for record entry; completion (if given) gets true always.
    void performActionForShortcutItem(const QString &type, const std::function<void(bool)> &completion = {});
    // A silent cloud push; only the subscription "private_changes" is passed on.
    void didReceiveRemoteNotification(const QVariantMap &payload);

    // Quits as closing the window does (Ctrl+Q and the quit signals come here): the window
    // closes (the figures are written on resigning) and the event loop ends.
    void quit();

    void applicationWillResignActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    // All four orientations (30) on a pad, portrait (2) elsewhere.
    int supportedInterfaceOrientations() const;
    // Rounds the window at radius 5 when the screen has no bottom inset.
    void updateWindowCorner();

    // Whether the lock verifies after this many seconds in the background; a negative or
    // impossible value (no measurement, clock trouble) verifies.
    static bool lockIsDue(double secondsInBackground);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void registerNotifications();
    // The check of the book after the launch has ended (or ran at the open).
    void bookChecked();
    // The quick entry asked for: noted, keys typed meanwhile kept for it, and delivered.
    void requestQuickEntry();
    void deliverQuickEntry();

    Hooks hooks_;
    std::unique_ptr<PhoneWindow> window_;
    QPointer<WindowHost> host_;
    QPointer<NMBaseNavigationController> navigation_;
    QPointer<ViewController> root_;
    bool quitAtStart_ = false;
    bool newBookAtQuit_ = false;
    enum class BookState { Checking, Sound, Damaged } bookState_ = BookState::Checking;
    std::vector<std::function<void()>> whenSound_;
    LocalTimeZoneWatcher *zoneWatcher_ = nullptr; // a child
};

} // namespace nm
