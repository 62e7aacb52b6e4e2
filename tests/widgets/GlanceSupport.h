#pragma once
// Helpers of the tile tests.

#include <QImage>
#include <QList>
#include <QVariantMap>

class QWidget;

namespace glance_test {

// Writes values into the app-group suite as the app does, and waits until they are on disk.
void writeSuite(const QVariantMap &values);
// Puts bytes as the suite file, as a damaged disk or another program might leave it.
void writeSuiteFile(const QByteArray &bytes);

// Suite files the widgets cannot read: damaged, and far too large.
struct UnreadableSuite {
    const char *name;
    QByteArray bytes;
};
QList<UnreadableSuite> unreadableSuites();
// The widget as painted off screen, at scale.
QImage paintedImage(QWidget *widget, qreal scale = 1);
// Saves the widget's picture (at 2×) as <test output>/<name>.png; returns whether it was written.
bool savePicture(QWidget *widget, const QString &name);
// Whether two colours are close (antialiasing and blending leave a little).
bool near(QColor a, QColor b, int tolerance = 24);
// How many pixels of image inside area are near colour.
int pixelsNear(const QImage &image, const QRect &area, QColor colour);

} // namespace glance_test
