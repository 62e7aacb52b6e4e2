#pragma once
// Application life cycle derived from the main window: active (window active), inactive
// (window shown but not active) and background (minimised or hidden). Each change posts the
// matching notification through the notification centre and emits the signal:
//   "UIApplicationWillResignActiveNotification", "UIApplicationDidEnterBackgroundNotification",
//   "UIApplicationWillEnterForegroundNotification", "UIApplicationDidBecomeActiveNotification",
//   "UIApplicationWillTerminateNotification".
// Time spent in the background is measured with a monotonic clock.

#include <functional>
#include <QObject>
#include <QPointer>

class QWidget;

namespace nm {

inline constexpr const char *kWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char *kDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char *kWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char *kDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char *kWillTerminateNotification = "UIApplicationWillTerminateNotification";

class AppLifecycle : public QObject {
    Q_OBJECT
public:
    enum class State { Active, Inactive, Background };

    static AppLifecycle &shared();

    // Follows the window's activation and visibility from now on.
    void attach(QWidget *window);
    State state() const { return state_; }

    // Seconds spent in the background before the last return to the foreground; -1 if none.
    double lastBackgroundDuration() const { return lastBackgroundSeconds_; }
    // Whether the app has come back from the background at least once.
    bool hasReturnedFromBackground() const { return returnedFromBackground_; }

    // The monotonic clock, in milliseconds (tests replace it; an empty function restores it).
    static void setMonotonicClockForTesting(std::function<qint64()> clock);
    static qint64 monotonicMilliseconds();

    // Moves to a state, passing through the steps in between (also used by tests).
    void moveTo(State target);
    void terminate();

signals:
    void willResignActive();
    void didEnterBackground();
    void willEnterForeground();
    void didBecomeActive();
    void willTerminate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppLifecycle();
    void step(State next);
    void evaluateWindow();

    QPointer<QWidget> window_;
    State state_ = State::Inactive;
    bool terminated_ = false;
    qint64 backgroundStart_ = -1;
    double lastBackgroundSeconds_ = -1;
    bool returnedFromBackground_ = false;
};

} // namespace nm
