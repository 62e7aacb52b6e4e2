#pragma once
// Real pictures of tens or hundreds of megapixels, written a row at a time so that a test never
// holds them whole: a JPEG through libjpeg, and a PNG whose compressed rows are made once and
// repeated. Both show four quadrants: red, green (top); blue, yellow (bottom).

#include <QColor>
#include <QString>

namespace phototest {

void writeLargeJpeg(const QString &path, int width, int height);
void writeLargePng(const QString &path, int width, int height);
// The colour of the quadrant at (fx, fy), given in fractions of the picture.
QColor quadrantColor(qreal fx, qreal fy);

} // namespace phototest
