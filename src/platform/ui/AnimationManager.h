#pragma once
// One manager ticks every running animation from one timer on one clock.
//
//   auto &am = AnimationManager::shared();
//   am.add(widget, "scaleAni", SpringAnimation::make(0.85, 1, 0.25, 0.3, 1));
//   double s = am.value(widget, "scaleAni", 1.0);        // in paintEvent
//   am.after(widget, 0.5, [widget] { ... });              // delayed call on the same clock
//
// The real clock ticks once per refresh of the screen, on frame times that do not drift.
//
// Animations are keyed by (target, key): adding one under a key in use replaces the running
// one, which completes with finished = false. When a target is destroyed its animations and
// delayed calls are dropped without running completions. A finished animation leaves the
// manager (a KeyframeAnimation that fills forwards stays, holding its last value, until
// removed or replaced).
//
// Tests: setManualClock(true) stops the timer; advance(seconds) moves the clock in frames
// of 1/60 s and ticks everything on the way.

#include "Animation.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

namespace nm {

class AnimationManager : public QObject {
    Q_OBJECT
public:
    static AnimationManager &shared();

    // Seconds on the manager's clock.
    double now() const;
    static constexpr double kFrame = 1.0 / 60.0;
    // Seconds between frames of the real clock: one refresh of the primary screen.
    double framePeriod();
    void setRefreshRate(double hz);
    // Milliseconds from now to the first frame after it, frames falling on phase + n * period.
    static int msUntilNextFrame(double now, double phase, double period);

    void setManualClock(bool manual);
    bool manualClock() const { return manual_; }
    // Moves the manual clock forward (ignored on the real clock).
    void advance(double seconds);

    // Starts animation on target under key (an empty key never replaces anything). The
    // first value is applied at once.
    void add(QObject *target, const QString &key, std::shared_ptr<Animation> animation);
    std::shared_ptr<Animation> animation(const QObject *target, const QString &key) const;
    // The animation's value, or fallback when none runs under the key.
    double value(const QObject *target, const QString &key, double fallback) const;
    bool isAnimating(const QObject *target, const QString &key = {}) const;
    // Stops one / all animations of target; they complete with finished = false.
    void remove(QObject *target, const QString &key);
    void removeAll(QObject *target);
    int count() const { return int(entries_.size()); }
    // The targets of the animations still running.
    std::vector<QObject *> runningTargets() const;

    // Calls fn after delay seconds of the clock unless owner is destroyed first (owner may
    // not be null). Returns an id for cancel().
    quint64 after(QObject *owner, double delay, std::function<void()> fn);
    void cancel(quint64 id);
    void cancelAll(QObject *owner);

    // Drops every animation and delayed call without callbacks; back to the real clock
    // unless manual is given.
    void reset(bool manual = false);

signals:
    void ticked();

private:
    AnimationManager();
    struct Entry {
        QObject *target;
        QString key;
        std::shared_ptr<Animation> animation;
        double start;
        bool done = false;
    };
    struct Delayed {
        quint64 id;
        QObject *owner;
        double due;
        std::function<void()> fn;
    };
    void tick();
    void stepTo(double time);
    void ensureTimer();
    void watch(QObject *target);
    void targetDestroyed(QObject *target);

    std::vector<Entry> entries_;
    std::vector<Delayed> delayed_;
    std::vector<QObject *> watched_;
    QTimer timer_;
    QElapsedTimer elapsed_;
    double manualTime_ = 0;
    double realOffset_ = 0;
    bool manual_ = false;
    double period_ = kFrame;
    double phase_ = 0;
    bool screenWatched_ = false;
    bool ticking_ = false;
    quint64 nextId_ = 1;
};

} // namespace nm
