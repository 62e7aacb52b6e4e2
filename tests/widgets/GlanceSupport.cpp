#include "GlanceSupport.h"

#include "UserDefaults.h"
#include "WidgetRendering.h"

#include <QDir>
#include <cstdlib>

namespace glance_test {

void writeSuite(const QVariantMap &values)
{
    auto &suite = nm::UserDefaults::appGroup();
    suite.setValues(values);
    suite.flush();
}

QImage paintedImage(QWidget *widget, qreal scale)
{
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
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace glance_test
