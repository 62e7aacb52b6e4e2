/*
 * Builds the two animators of the detail-to-entry zoom and the one shared delegate that hands them
 * out. Each animator sets the starting state before the animation and the end state inside it.
 * Only when the transition finished does it reset the item that left.
 */
#include "NMDetailCalculatorToggleTransition.h"

#include "DeviceProfile.h"
#include "SoundEffectManager.h"

namespace nm {

NMDCPushAnimator::NMDCPushAnimator()
{
    // from = detail, to = entry.
    beforeAnimationSet([](TransitionCanvas *c, CanvasItem *from, CanvasItem *to) {
        c->addItem(to);
        c->addItem(from);
        to->setScale(0.95);
    })
        .animationSet([](TransitionCanvas *, CanvasItem *from, CanvasItem *to) {
            to->setIdentity();
            from->setScale(1.2);
            from->opacity = 0;
        })
        .completionSet([](TransitionCanvas *, CanvasItem *from, CanvasItem *, bool finished) {
            // The detail's scale and opacity are restored only on a finished transition; otherwise
            // they are left as they are.
            if (finished) {
                from->setIdentity();
                from->opacity = 1;
            }
        });
}

NMDCPopAnimator::NMDCPopAnimator()
{
    // from = entry, to = detail.
    beforeAnimationSet([](TransitionCanvas *c, CanvasItem *from, CanvasItem *to) {
        SoundEffectManager::shared().playSweapback();
        c->addItem(from);
        c->addItem(to);
        // The detail starts at the device profile's scale and invisible, so it grows or shrinks
        // from that scale to identity while fading in.
        to->setScale(DeviceProfile::current().scale());
        to->opacity = 0;
    })
        .animationSet([](TransitionCanvas *, CanvasItem *from, CanvasItem *to) {
            to->setIdentity();
            to->opacity = 1;
            from->setScale(0.95);
        })
        .completionSet([](TransitionCanvas *, CanvasItem *from, CanvasItem *, bool finished) {
            if (finished)
                from->setIdentity();
        });
}

NMDetailCalculatorToggleTransition &NMDetailCalculatorToggleTransition::shared()
{
    // Created on the first call and never deleted, so the returned reference stays valid for the
    // rest of the program.
    static auto *instance = new NMDetailCalculatorToggleTransition;
    return *instance;
}

} // namespace nm
