/*
 * Gives the tile tests ways to put the suite on disk, either through UserDefaults as the app does
 * or as raw bytes. It also supplies sample files the widgets cannot read, off-screen painting of
 * widgets, and pixel colour checks on those pictures.
 */
#include "GlanceSupport.h"

#include "UserDefaults.h"
#include "WidgetData.h"
#include "WidgetRendering.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace glance_test {

void writeSuite(const QVariantMap &values)
{
    auto &suite = nm::UserDefaults::appGroup();
    suite.setValues(values);
    suite.flush();
}

void writeSuiteFile(const QByteArray &bytes)
{
    nm::UserDefaults::resetShared();
    const QString path = nm::WidgetData::suitePath();
    QFile file(path);
    // Failing to open, to write every byte or to flush aborts the whole test program through
    // qFatal, not just one test.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        qFatal("the suite file %s cannot be written", qPrintable(path));
}

QList<UnreadableSuite> unreadableSuites()
{
    // The figures themselves are valid. The first file is unreadable only because of its 4096
    // trailing zero bytes, the second only because of about 100 MB of blank lines.
    const QByteArray figures = "[General]\nnm_widgetTodayCostKey=$5.00\nnm_widgetMonCostKey=$50.00\n"
                               "nm_widgetBudgetRestKey=$650.00\nnm_widgetBudgetProgressKey=0.35\n"
                               "nm_UserDefaultMonthExpenseKey=+$50.00\n";
    // A tail of zeros, as a crash can leave a file whose size was written before its blocks.
    return {{"damaged", figures + QByteArray(4096, '\0')}, {"too large", figures + QByteArray(100 * 1000 * 1000, '\n')}};
}

QImage paintedImage(QWidget *widget, qreal scale)
{
    // The image is the widget size times scale, and the device pixel ratio lets painting use
    // widget coordinates. For example, a 100×50 widget at scale 2 gives 200×100 pixels.
    QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    nm::nm_render(widget, &image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

bool savePicture(QWidget *widget, const QString &name)
{
    QString dir = qEnvironmentVariable("NM_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::currentPath() + QStringLiteral("/test-output");
    if (!QDir().mkpath(dir))
        return false;
    return paintedImage(widget, 2).save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

bool near(QColor a, QColor b, int tolerance)
{
    // Only the three colour channels are compared, each within tolerance; alpha is ignored.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

int pixelsNear(const QImage &image, const QRect &area, QColor colour)
{
    int n = 0;
    // The area is clipped to the image, so an area partly outside counts only the pixels that
    // exist.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += near(image.pixelColor(x, y), colour) ? 1 : 0;
    return n;
}

} // namespace glance_test
