#pragma once
// Keyframes spread evenly over a duration (keyframe i of N at i/N of the duration, the last
// one held until the end), linear between neighbours. By default it keeps the last keyframe
// when done (value() stays there until the animation is removed).

#include "Animation.h"

#include <QString>
#include <vector>

namespace nm {

class KeyframeAnimation : public Animation {
public:
    KeyframeAnimation(std::vector<double> values, double duration);
    static std::shared_ptr<KeyframeAnimation> make(std::vector<double> values, double duration)
    {
        return std::make_shared<KeyframeAnimation>(std::move(values), duration);
    }

    const std::vector<double> &values() const { return values_; }
    // The property the animation stands for (the key callers add it under).
    QString keyPath() const { return keyPath_; }
    void setKeyPath(const QString &path) { keyPath_ = path; }
    double duration() const override { return duration_; }
    // Keeps the final keyframe after completion (default); when off the animation is removed
    // from the manager when it completes.
    bool fillsForwards() const { return fillForwards_; }
    void setFillsForwards(bool on) { fillForwards_ = on; }

protected:
    double valueAt(double t, bool &done) override;

private:
    std::vector<double> values_;
    QString keyPath_;
    double duration_;
    bool fillForwards_ = true;
};

} // namespace nm
