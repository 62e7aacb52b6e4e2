#pragma once
// Told of a face switch's taps and state changes; every method is optional.

namespace nm {

class NMSwitch;

class NMSwitchDelegate {
public:
    virtual ~NMSwitchDelegate() = default;
    // A toggle starts.
    virtual void didTapNMSwitch(NMSwitch *) {}
    // A toggle's animations have ended.
    virtual void animationDidStopForNMSwitch(NMSwitch *) {}
    // After a toggle: the switch and its new state.
    virtual void valueDidChanged(NMSwitch *, bool) {}
};

} // namespace nm
