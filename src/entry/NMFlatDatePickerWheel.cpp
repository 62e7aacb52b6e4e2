#include "NMFlatDatePickerWheel.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FeedbackExtensions.h"
#include "FontExtensions.h"
#include "SoundEffectManager.h"

using namespace nm;

NMFlatDatePickerWheel::NMFlatDatePickerWheel(QWidget *parent) : nm::WheelColumn(parent)
{
    const qreal scale = DeviceProfile::current().windowSize().width() / 375.0;
    setTextFont(nm_normalFontWithSize(scale * 16));
    setTextColorPicker(dk_commonTextColor());
    tickHandler = [] {
        nm_skeletonFeedback();
        SoundEffectManager::shared().playWheel();
    };
}
