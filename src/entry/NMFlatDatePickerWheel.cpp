/*
 * Sets up one date-picker wheel column with a font sized to the window and a tick handler that
 * gives haptic feedback and plays the wheel sound.
 */
#include "NMFlatDatePickerWheel.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FeedbackExtensions.h"
#include "FontExtensions.h"
#include "SoundEffectManager.h"

#include <algorithm>

using namespace nm;

qreal NMFlatDatePickerWheel::textScale()
{
    const QSize window = DeviceProfile::current().windowSize();
    // The scale comes from the shorter side, so a 375×667 window gives 1.0 and a 750-wide one
    // gives 2.0.
    return std::min(window.width(), window.height()) / 375.0;
}

NMFlatDatePickerWheel::NMFlatDatePickerWheel(QWidget *parent) : nm::WheelColumn(parent)
{
    setTextFont(nm_normalFontWithSize(textScale() * 16));
    setTextColorPicker(dk_commonTextColor());
    tickHandler = [] {
        nm_skeletonFeedback();
        SoundEffectManager::shared().playWheel();
    };
}
