#pragma once
// Told of a popover's item taps and of its closing; both optional.

namespace nm {

class RWPopoverView;

class RWPopoverViewDelegate {
public:
    virtual ~RWPopoverViewDelegate() = default;
    virtual void popoverViewDidSelectItemAtIndex(RWPopoverView *, int) {}
    virtual void popoverViewDidDismiss(RWPopoverView *) {}
};

} // namespace nm
