/*
 * Runs shake detection on the shared accelerometer source. Starting stores the handler and
 * subscribes at a 0.2 s interval. Each sample goes to didReceiveSample, which drops it while the
 * app is in the background or when isShake rejects it. A shared flag, cleared in the destructor,
 * makes a sample callback that outlives the manager do nothing.
 */
#include "NMMotionManager.h"

#include "AppLifecycle.h"

#include <cmath>

namespace nm {

NMMotionManager::NMMotionManager() : source_(NMAccelerometerSource::shared()) {}

NMMotionManager::~NMMotionManager()
{
    *alive_ = false;
    if (running_)
        source_->stopUpdates();
}

bool NMMotionManager::runningInBackground() { return AppLifecycle::shared().state() == AppLifecycle::State::Background; }

bool NMMotionManager::isShake(const NMAcceleration &a)
{
    // With x = 3.0, y = -1.0, z = 0.5 the sample is strong and the sum is 2.5, so it is a shake.
    // With x = 3.0, y = -2.5, z = 0 the sum is 0.5, so it is not.
    const bool strong = std::abs(a.x) > 2.8 || std::abs(a.y) > 2.8 || std::abs(a.z) > 2.8;
    const float sum = float(a.x) + float(a.y) + float(a.z);
    return strong && std::abs(sum) > 1.0f;
}

void NMMotionManager::startAccelerometerUpdatesForShakingWithHandler(std::function<void()> handler)
{
    handlerForShaking_ = std::move(handler);
    running_ = true;
    std::weak_ptr<bool> alive = alive_;
    // The lambda captures this as a raw pointer; only the weak flag, locked and checked on each
    // sample, keeps it from being used after destruction.
    source_->startUpdates(0.2, [this, alive](const NMAcceleration &a) {
        if (auto on = alive.lock(); on && *on)
            didReceiveSample(a);
    });
}

void NMMotionManager::stopAccelerometerUpdatesForShaking()
{
    running_ = false;
    source_->stopUpdates();
}

void NMMotionManager::didReceiveSample(const NMAcceleration &a)
{
    if (runningInBackground() || !isShake(a))
        return;
    if (handlerForShaking_)
        handlerForShaking_();
}

void NMMotionManager::shake()
{
    if (running_ && !runningInBackground() && handlerForShaking_)
        handlerForShaking_();
}

} // namespace nm
