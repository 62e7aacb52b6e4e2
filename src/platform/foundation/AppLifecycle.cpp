/*
 * Tracks the application's state (active, inactive or background) from the events of one attached
 * window, and reports each transition both as a Qt signal and as a notification on the default
 * center. The window's visibility, minimized state and activation choose a target state. moveTo
 * then walks there one step at a time. Time spent in the background is measured with a monotonic
 * clock that tests can replace. After terminate, no further transitions happen.
 */
#include "AppLifecycle.h"

#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <chrono>

namespace nm {

namespace {
std::function<qint64()> &clockOverride()
{
    // When this is empty, monotonicMilliseconds falls back to the steady clock.
    static std::function<qint64()> clock;
    return clock;
}
} // namespace

void AppLifecycle::setMonotonicClockForTesting(std::function<qint64()> clock) { clockOverride() = std::move(clock); }

qint64 AppLifecycle::monotonicMilliseconds()
{
    if (clockOverride())
        return clockOverride()();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

AppLifecycle &AppLifecycle::shared()
{
    static AppLifecycle *instance = new AppLifecycle; // lives as long as the process
    return *instance;
}

AppLifecycle::AppLifecycle()
{
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AppLifecycle::terminate);
}

void AppLifecycle::attach(QWidget *window)
{
    // The old window's filter is removed first, so its events no longer drive the state.
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
        // Evaluates at once, so the state matches the new window without waiting for an event.
        evaluateWindow();
    }
}

bool AppLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::WindowStateChange:
        case QEvent::Show:
        case QEvent::Hide:
            evaluateWindow();
            break;
        default:
            break;
        }
    }
    // Events are only observed, never consumed.
    return QObject::eventFilter(watched, event);
}

void AppLifecycle::evaluateWindow()
{
    if (!window_)
        return;
    State target = State::Inactive;
    // A hidden or minimized window counts as background even when it is the active one.
    if (!window_->isVisible() || window_->isMinimized())
        target = State::Background;
    else if (window_->isActiveWindow())
        target = State::Active;
    moveTo(target);
}

void AppLifecycle::moveTo(State target)
{
    if (terminated_)
        return;
    // Active and background are never adjacent: both pass through inactive.
    while (state_ != target) {
        if (state_ == State::Inactive)
            step(target);
        else
            step(State::Inactive);
    }
}

void AppLifecycle::step(State next)
{
    auto &center = NotificationCenter::defaultCenter();
    const State previous = state_;
    if (previous == State::Active && next == State::Inactive) {
        emit willResignActive();
        center.post(kWillResignActiveNotification);
    } else if (previous == State::Inactive && next == State::Background) {
        backgroundStart_ = monotonicMilliseconds();
        // Set before emitting, so listeners see the background state; the return skips the shared
        // assignment below.
        state_ = next;
        emit didEnterBackground();
        center.post(kDidEnterBackgroundNotification);
        return;
    } else if (previous == State::Background && next == State::Inactive) {
        // A negative backgroundStart_ gives -1; e.g. entering at 5000 ms and returning at 12500 ms
        // gives 7.5 seconds.
        lastBackgroundSeconds_ = backgroundStart_ >= 0 ? (monotonicMilliseconds() - backgroundStart_) / 1000.0 : -1;
        returnedFromBackground_ = true;
        emit willEnterForeground();
        center.post(kWillEnterForegroundNotification);
    }
    // Resign and foreground listeners ran before this line and so saw the previous state;
    // didBecomeActive listeners see the new one.
    state_ = next;
    if (previous == State::Inactive && next == State::Active) {
        emit didBecomeActive();
        center.post(kDidBecomeActiveNotification);
    }
}

void AppLifecycle::terminate()
{
    if (terminated_)
        return;
    // Set before emitting, so a reentrant call does nothing.
    terminated_ = true;
    emit willTerminate();
    NotificationCenter::defaultCenter().post(kWillTerminateNotification);
}

} // namespace nm
