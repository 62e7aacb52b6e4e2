#pragma once
// Helpers of the tile tests.

#include <QImage>
#include <QVariantMap>

class QWidget;

namespace glance_test {

// Writes values into the app-group suite as the app does, and waits until they are on disk.
void writeSuite(const QVariantMap &values);
// The widget as painted off screen, at scale.
QImage paintedImage(QWidget *widget, qreal scale = 1);
// Saves the widget's picture (at 2×) as <test output>/<name>.png; returns whether it was written.
bool savePicture(QWidget *widget, const QString &name);
// Whether two colours are close (antialiasing and blending leave a little).
bool near(QColor a, QColor b, int tolerance = 24);

} // namespace glance_test
