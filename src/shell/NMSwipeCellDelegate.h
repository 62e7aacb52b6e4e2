#pragma once
// Told of a swipe cell's drags; both optional.

namespace nm {

class NMSwipeCell;

class NMSwipeCellDelegate {
public:
    virtual ~NMSwipeCellDelegate() = default;
    // Every movement of a drag that opens the cell.
    virtual void swipingLeftForCell(NMSwipeCell *) {}
    // The action that follows the pin-to-top effect (sent by the cell's user, not the cell).
    virtual void rightMostButtonSwipeCompleted(NMSwipeCell *) {}
};

} // namespace nm
