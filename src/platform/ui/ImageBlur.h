#pragma once
// The one blur routine of the app: three box-blur passes approximating a Gaussian of the given
// radius, and a saturation change, over RGBA8888 (premultiplied) pixels in place.

#include <QImage>

namespace nm {

// Kernel side for a blur radius (odd).
int blurKernelSide(qreal blurRadius);
// Converts image to RGBA8888 premultiplied when needed.
void boxBlurImage(QImage &image, qreal blurRadius);
void saturateImage(QImage &image, qreal factor);

} // namespace nm
