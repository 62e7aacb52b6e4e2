#pragma once
// Shared pieces of the photo kit tests: a fake library installed per test, the animation clock
// stepped by hand, pictures made at test time and PNGs of widgets.

#include "AnimationManager.h"
#include "FakePhotoLibrary.h"
#include "PhotoLibrary.h"
#include "PhotoModel.h"
#include "WidgetRendering.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace photokittest {

// A w × h picture in four coloured quadrants: red, green (top); blue, yellow (bottom).
inline QImage quadrants(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::yellow);
    return image;
}

inline QImage solid(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Writes widget (through nm_render) at scale 2 to <NM_TEST_OUTPUT>/<name>.png.
inline void writePng(QWidget *widget, const QString &name)
{
    QString dir = qEnvironmentVariable("NM_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::currentPath() + QStringLiteral("/test-output");
    ASSERT_TRUE(QDir().mkpath(dir));
    QImage image(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::black);
    nm::nm_render(widget, &image, {}, {}, QWidget::DrawChildren);
    ASSERT_TRUE(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

class PhotoKitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        nm::AnimationManager::shared().reset(true);
        library = std::make_shared<nm::FakePhotoLibrary>();
        nm::PhotoLibrary::setShared(library);
    }
    void TearDown() override
    {
        nm::PhotoLibrary::setShared(nullptr);
        nm::AnimationManager::shared().reset(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void step(double seconds) { nm::AnimationManager::shared().advance(seconds); }

    // A photo of the fake library: its image is what the library's requests return.
    nm::PhotoModel::Ptr addPhoto(const QString &id, const QImage &image, bool inCloud = false)
    {
        nm::PhotoAsset asset = nm::FakePhotoLibrary::makeAsset(id, nm::PhotoAssetMediaType::Image,
                                                               QDateTime(QDate(2026, 3, 1), QTime(9, 0)), inCloud);
        asset.pixelWidth = image.width();
        asset.pixelHeight = image.height();
        library->addAsset(QStringLiteral("roll"), asset, image);
        return nm::PhotoModel::photoModelWithAsset(asset);
    }

    std::shared_ptr<nm::FakePhotoLibrary> library;
};

} // namespace photokittest
