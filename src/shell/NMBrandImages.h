#pragma once
// The brand images the launch animation and the background cover use, painted here:
// "appname" (the app's name in white), "launch_tongue" and "re_mouth_shadow".

#include <QImage>
#include <QSize>

namespace nm {

class NMBrandImages {
public:
    static QSize appNameSize() { return {120, 36}; }
    static QSize tongueSize() { return {46, 62}; }
    // Images at the device scale (their size in points is the size above).
    static QImage appName();
    static QImage launchTongue();
    // The soft shadow inside the mouth, stretched to size.
    static QImage mouthShadow(QSize size);
};

} // namespace nm
