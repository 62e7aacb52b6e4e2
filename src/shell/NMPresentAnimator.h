#pragma once
// The zoom-and-fade of presented features. Presenting (0.85 s): the new screen fades in and
// springs from 0.75 with rounded corners while the old one springs to 1.5 and fades; the
// transition completes when the old screen's spring settles. Dismissing (0.35 s): a blur behind
// the closing screen, the screen below returns from 1.5 and fades in; the sweep-back sound plays.

#include "NMTransitionAnimator.h"

namespace nm {

class NMPresentAnimator : public NMTransitionAnimator {
public:
    NMPresentAnimator() { transitionDuration_ = 0.85; }

    bool isPresent() const { return isPresent_; }
    void setIsPresent(bool present)
    {
        isPresent_ = present;
        if (!present)
            transitionDuration_ = 0.35;
    }

    void transitionAnimation() override;

    // The blur item of the last dismissal (tests).
    CanvasItem *blurItem = nullptr;

private:
    bool isPresent_ = true;
};

} // namespace nm
