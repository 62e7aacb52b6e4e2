/*
 * Runs every animation and delayed call from one single-shot timer on one clock. The clock is
 * either real time (elapsed nanoseconds plus an offset) or a manual clock moved by advance().
 * remove, removeAll, stepTo and replacement in add take an entry out before its completion runs.
 * stepTo works from a snapshot and looks each entry up again, because completions and handlers may
 * add, replace or remove animations mid-step. Frame times sit on a fixed grid that starts when the
 * timer goes from idle to busy.
 */
#include "AnimationManager.h"

#include "KeyframeAnimation.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace nm {

AnimationManager &AnimationManager::shared()
{
    // Allocated once and never deleted.
    static AnimationManager *instance = new AnimationManager; // lives for the process
    return *instance;
}

AnimationManager::AnimationManager()
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &AnimationManager::tick);
    elapsed_.start();
}

double AnimationManager::framePeriod()
{
    // The screen is watched lazily and only once a QGuiApplication exists. Until then the default
    // 1/60 s period is returned, and the hookup is tried again on the next call.
    if (!screenWatched_) {
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            screenWatched_ = true;
            auto follow = [this] {
                if (QScreen *screen = QGuiApplication::primaryScreen()) {
                    // UniqueConnection stops a screen that becomes primary again from being
                    // connected twice.
                    connect(screen, &QScreen::refreshRateChanged, this, &AnimationManager::setRefreshRate,
                            Qt::UniqueConnection);
                    setRefreshRate(screen->refreshRate());
                }
            };
            connect(app, &QGuiApplication::primaryScreenChanged, this, follow);
            follow();
        }
    }
    return period_;
}

void AnimationManager::setRefreshRate(double hz)
{
    // Rates outside 10..1000 Hz, including 0 or NaN, fall back to 60 Hz.
    period_ = hz >= 10 && hz <= 1000 ? 1.0 / hz : kFrame;
}

int AnimationManager::msUntilNextFrame(double now, double phase, double period)
{
    // Frames fall on phase + n * period; wait for the first one after now (at least 1 ms).
    const double n = std::floor((now - phase) / period + 1e-9) + 1;
    // At 60 Hz with phase 0, now 0.020 gives n = 2 and due 0.0333, so the wait is 14 ms. A now
    // exactly on a frame counts as that frame because of the 1e-9, so the wait is a full period.
    // The 1e-6 keeps an exact millisecond count from rounding up.
    const double due = phase + n * period;
    return std::max(1, int(std::ceil((due - now) * 1000 - 1e-6)));
}

double AnimationManager::now() const
{
    return manual_ ? manualTime_ : realOffset_ + double(elapsed_.nsecsElapsed()) / 1e9;
}

void AnimationManager::setManualClock(bool manual)
{
    if (manual == manual_)
        return;
    // The time is read before switching, so the new clock continues from the same instant in
    // either direction, without a jump.
    const double t = now();
    manual_ = manual;
    if (manual) {
        manualTime_ = t;
        timer_.stop();
    } else {
        realOffset_ = t;
        elapsed_.restart();
        ensureTimer();
    }
}

void AnimationManager::advance(double seconds)
{
    if (!manual_ || seconds <= 0)
        return;
    const double target = manualTime_ + seconds;
    // Steps in whole frames so every intermediate frame is seen, then lands exactly on target. For
    // example, advance(0.05) from 0 steps at 1/60, 2/60 and 0.05.
    while (manualTime_ + kFrame < target - 1e-9) {
        manualTime_ += kFrame;
        stepTo(manualTime_);
    }
    manualTime_ = target;
    stepTo(manualTime_);
}

void AnimationManager::watch(QObject *target)
{
    if (std::find(watched_.begin(), watched_.end(), target) != watched_.end())
        return;
    watched_.push_back(target);
    // watch connects each object once. The lambda only compares the pointer and never dereferences
    // it.
    connect(target, &QObject::destroyed, this, [this, target] { targetDestroyed(target); });
}

void AnimationManager::targetDestroyed(QObject *target)
{
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [target](const Entry &e) { return e.target == target; }),
                   entries_.end());
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                  [target](const Delayed &d) { return d.owner == target; }),
                   delayed_.end());
    watched_.erase(std::remove(watched_.begin(), watched_.end(), target), watched_.end());
}

void AnimationManager::add(QObject *target, const QString &key, std::shared_ptr<Animation> animation)
{
    if (!target || !animation)
        return;
    watch(target);
    std::shared_ptr<Animation> replaced;
    if (!key.isEmpty()) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry &e) { return e.target == target && e.key == key; });
        if (it != entries_.end()) {
            replaced = it->animation;
            entries_.erase(it);
        }
    }
    const double start = now();
    entries_.push_back({target, key, animation, start});
    // The first value is applied at local time 0, and a zero-length animation can be done right
    // here.
    const bool done = animation->advanceTo(0);
    // The replaced animation completes only after its successor is in place with its first value,
    // so its completion already sees the new one.
    if (replaced)
        replaced->finish(false);
    if (done) {
        // Looked up again rather than keeping an iterator, because handlers run by advanceTo or by
        // the replaced completion may have changed entries_.
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry &e) { return e.animation == animation; });
        if (it != entries_.end())
            it->done = true;
        animation->finish(true);
        auto *kf = dynamic_cast<KeyframeAnimation *>(animation.get());
        // A keyframe that fills forwards stays with done set, so value() still reads its last
        // value while isAnimating and the timer ignore it.
        if (!(kf && kf->fillsForwards())) {
            entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                          [&](const Entry &e) { return e.animation == animation; }),
                           entries_.end());
        }
    }
    ensureTimer();
}

std::shared_ptr<Animation> AnimationManager::animation(const QObject *target, const QString &key) const
{
    for (const Entry &e : entries_) {
        if (e.target == target && e.key == key)
            return e.animation;
    }
    return nullptr;
}

double AnimationManager::value(const QObject *target, const QString &key, double fallback) const
{
    const auto a = animation(target, key);
    return a ? a->value() : fallback;
}

bool AnimationManager::isAnimating(const QObject *target, const QString &key) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry &e) {
        // An empty key matches any key. Done entries (held keyframes) never count as animating.
        return e.target == target && !e.done && (key.isEmpty() || e.key == key);
    });
}

std::vector<QObject *> AnimationManager::runningTargets() const
{
    std::vector<QObject *> targets;
    for (const Entry &e : entries_) {
        if (!e.done && std::find(targets.begin(), targets.end(), e.target) == targets.end())
            targets.push_back(e.target);
    }
    return targets;
}

void AnimationManager::remove(QObject *target, const QString &key)
{
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry &e) { return e.target == target && e.key == key; });
    if (it == entries_.end())
        return;
    auto animation = it->animation;
    // Erased before finish so the completion finds the key free and can add a new animation under
    // it.
    entries_.erase(it);
    animation->finish(false);
}

void AnimationManager::removeAll(QObject *target)
{
    std::vector<std::shared_ptr<Animation>> removed;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->target == target) {
            removed.push_back(it->animation);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    // Completions run only after every matching entry is out, since they may change entries_.
    for (auto &a : removed)
        a->finish(false);
}

quint64 AnimationManager::after(QObject *owner, double delay, std::function<void()> fn)
{
    if (!owner || !fn)
        return 0;
    watch(owner);
    // Ids start at 1, so 0 comes back only for a refused call.
    const quint64 id = nextId_++;
    // A negative delay is clamped to 0. Such a call is due at once but runs on the next step,
    // never inside after().
    delayed_.push_back({id, owner, now() + std::max(0.0, delay), std::move(fn)});
    ensureTimer();
    return id;
}

void AnimationManager::cancel(quint64 id)
{
    // An unknown or already run id removes nothing.
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(), [id](const Delayed &d) { return d.id == id; }),
                   delayed_.end());
}

void AnimationManager::cancelAll(QObject *owner)
{
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                  [owner](const Delayed &d) { return d.owner == owner; }),
                   delayed_.end());
}

void AnimationManager::reset(bool manual)
{
    entries_.clear();
    delayed_.clear();
    // Disconnecting destroyed keeps later deletions of formerly watched objects from reaching
    // targetDestroyed.
    for (QObject *o : watched_)
        disconnect(o, &QObject::destroyed, this, nullptr);
    watched_.clear();
    timer_.stop();
    manual_ = manual;
    manualTime_ = 0;
    realOffset_ = 0;
    elapsed_.restart();
}

void AnimationManager::ensureTimer()
{
    // On the manual clock nothing ticks by itself; only advance() steps.
    if (manual_) {
        timer_.stop();
        return;
    }
    const bool busy = !delayed_.empty() || std::any_of(entries_.begin(), entries_.end(),
                                                       [](const Entry &e) { return !e.done; });
    if (busy && !timer_.isActive()) {
        // Going from idle to busy starts a new frame grid at now, so the first tick waits one full
        // period.
        phase_ = now();
        timer_.start(msUntilNextFrame(phase_, phase_, framePeriod()));
    } else if (!busy) {
        timer_.stop();
    }
}

void AnimationManager::tick()
{
    const double t = now();
    stepTo(t);
    const bool busy = !delayed_.empty() || std::any_of(entries_.begin(), entries_.end(),
                                                       [](const Entry &e) { return !e.done; });
    // The isActive check skips a restart when a callback during stepTo already started the timer
    // through ensureTimer. Otherwise the next frame comes from the same grid, so late wakeups do
    // not shift later ticks.
    if (busy && !manual_ && !timer_.isActive())
        timer_.start(msUntilNextFrame(now(), phase_, framePeriod()));
    else if (!busy)
        timer_.stop();
}

void AnimationManager::stepTo(double time)
{
    // While a step runs, further steps are ignored, for example advance() called from a callback.
    if (ticking_)
        return;
    ticking_ = true;
    // Snapshot: completions may add, replace or remove animations.
    std::vector<std::shared_ptr<Animation>> running;
    running.reserve(entries_.size());
    for (const Entry &e : entries_) {
        if (!e.done)
            running.push_back(e.animation);
    }
    for (const auto &a : running) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.animation == a; });
        // Skips animations that an earlier callback in this same step removed or finished.
        if (it == entries_.end() || it->done)
            continue;
        // Each animation gets its local time, measured from when it was added.
        if (!a->advanceTo(time - it->start))
            continue;
        it->done = true;
        auto *kf = dynamic_cast<KeyframeAnimation *>(a.get());
        if (!(kf && kf->fillsForwards())) {
            entries_.erase(it);
        }
        a->finish(true);
    }
    // Delayed calls in due order.
    for (;;) {
        // Calls are picked one at a time by earliest due time, so a call scheduled by a callback
        // that is already due also runs in this step. Calls with equal due times run in insertion
        // order.
        auto due = std::min_element(delayed_.begin(), delayed_.end(),
                                    [](const Delayed &x, const Delayed &y) { return x.due < y.due; });
        if (due == delayed_.end() || due->due > time + 1e-9)
            break;
        auto fn = std::move(due->fn);
        delayed_.erase(due);
        fn();
    }
    ticking_ = false;
    // ticked is emitted after all animations and delayed calls of the step, on manual steps too.
    emit ticked();
}

} // namespace nm
