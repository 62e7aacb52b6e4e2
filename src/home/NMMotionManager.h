#pragma once
// Shake detection: samples from the accelerometer source, every 0.2 s; a sample is a shake when
// one axis exceeds 2.8 g and the sum of the three (in single precision) exceeds 1 g in size.
// Samples are ignored while the app is in the background. On a desktop there is no
// accelerometer; shake() stands for one (the home screen's Ctrl+Shift+S) and counts only while
// updates run.

#include "NMAccelerometerSource.h"

#include <functional>
#include <memory>

namespace nm {

class NMMotionManager {
public:
    NMMotionManager();
    ~NMMotionManager();

    void startAccelerometerUpdatesForShakingWithHandler(std::function<void()> handler);
    void stopAccelerometerUpdatesForShaking();
    bool isRunning() const { return running_; }
    static bool runningInBackground();
    static bool isShake(const NMAcceleration &a);

    // One sample (from the source).
    void didReceiveSample(const NMAcceleration &a);
    // A shake from another input; calls the handler while updates run.
    void shake();

private:
    std::shared_ptr<NMAccelerometerSource> source_;
    std::function<void()> handlerForShaking_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool running_ = false;
};

} // namespace nm
