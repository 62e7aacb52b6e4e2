#pragma once
// The strips push (home to statistics; no screen uses it): the leaving screen is cut into 20
// vertical strips laid over the arriving one, which each rise off the top by the container's
// height with the base spring after a random delay of 0 to 0.4 s in steps of 0.02 s. The
// transition completes when the strip with the last index has risen.

#include "NMBaseAnimator.h"

#include <functional>
#include <vector>

namespace nm {

class NMHSPushAnimator : public NMBaseAnimator {
public:
    static constexpr int kPieceCount = 20;

    // Gets the strips before they move.
    std::function<void(const std::vector<CanvasItem *> &pieces)> animatingBlock;
    // The strips of the running (or last) transition, left to right.
    std::vector<CanvasItem *> pieces;
    // The delay of each strip (seconds); random unless set by the test hook.
    std::function<double(int index)> delayForPiece;

    void animateTransition(std::shared_ptr<TransitionContext> context) override;
};

} // namespace nm
