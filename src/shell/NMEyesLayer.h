#pragma once
// The eyes and mouth of the face switch, painted into the face: two oval eyes and either a smile
// (a closed curve whose depth is mouthOffSet) or a flat mouth.

#include <QColor>
#include <QRectF>

class QPainter;

namespace nm {

class NMEyesLayer {
public:
    QRectF eyeRect;          // the left eye
    double eyeDistance = 0;  // x of the right eye
    QColor eyeColor;
    bool isLiking = false;   // smiling
    double mouthOffSet = 0;  // the smile's depth
    double mouthY = 0;       // top of the mouth
    QRectF frame;            // in the face's coordinates
    double translationX = 0; // the eyes' slide

    // Paints in the face's coordinates.
    void paint(QPainter &p) const;
};

} // namespace nm
