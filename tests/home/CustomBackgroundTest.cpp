// The home's custom background by day: the picture centred and covering the home whatever its
// proportions, drawn at the pixel ratio it is painted at, and following the home's size.

#include "HomeTestSupport.h"

#include "NMCoverImageView.h"
#include "NMGobalModel.h"
#include "NMHomeHeaderView.h"
#include "WidgetRendering.h"

#include <QPainter>
#include <thread>

using namespace nm;

namespace {

// Colours of the test pictures: what a centred cover of a 375 x 667 home shows (the two edge
// bands and the middle) and what lies outside it (red).
const QColor kOutside(Qt::red), kFirstEdge(Qt::blue), kMiddle(Qt::green), kLastEdge(Qt::yellow);

// A picture of size whose part that covers a 375 x 667 view, centred, is edge bands of 8% of it
// around the middle colour, with kOutside around that part.
QImage bandedPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kOutside);
    const QRectF shown = NMCoverImageView::sourceRectForSize(size, QSizeF(375, 667));
    QPainter p(&image);
    p.fillRect(shown, kMiddle);
    const bool wide = size.width() * 667 > size.height() * 375;
    if (wide) {
        const double band = shown.width() * 0.08;
        p.fillRect(QRectF(shown.left(), shown.top(), band, shown.height()), kFirstEdge);
        p.fillRect(QRectF(shown.right() - band, shown.top(), band, shown.height()), kLastEdge);
    } else {
        const double band = shown.height() * 0.08;
        p.fillRect(QRectF(shown.left(), shown.top(), shown.width(), band), kFirstEdge);
        p.fillRect(QRectF(shown.left(), shown.bottom() - band, shown.width(), band), kLastEdge);
    }
    return image;
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

QImage render(QWidget *widget, qreal ratio)
{
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    nm_render(widget, &image, {}, QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

class CustomBackgroundTest : public hometest::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        NMGobalModel::resetShared();
    }
    void TearDown() override
    {
        NMUserDefaults::nm_saveObject(QVariant(), QString::fromLatin1(NMUserDefaultsKeys::kHomeDayColor));
        QFile::remove(NMGobalModel::customImagePath());
        NMGobalModel::resetShared();
        HomeTest::TearDown();
    }
    void useCustomPicture(const QImage &picture)
    {
        // Saved off the GUI thread as the theme screen does, at a ratio that keeps every test
        // picture whole.
        bool written = false;
        std::thread([&] { written = NMGobalModel::sharedInstance().saveCustomImage(picture, 2.0); }).join();
        ASSERT_TRUE(written);
        ASSERT_TRUE(nmtest::waitUntil([&] { return NMGobalModel::sharedInstance().customImage().size() == picture.size(); }));
        NMUserDefaults::nm_saveObject(QStringLiteral("CUSTOM"), QString::fromLatin1(NMUserDefaultsKeys::kHomeDayColor));
    }
    NMCoverImageView *background() const
    {
        return qobject_cast<NMCoverImageView *>(home->customThemeBGImageView());
    }
};

TEST_F(CustomBackgroundTest, WideAndTallPicturesAreCentredAndCoverTheHome)
{
    const QSize sizes[] = {{1600, 400}, {300, 1200}};
    for (const QSize &size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const bool wide = size.width() > size.height();
        useCustomPicture(bandedPicture(size));
        showHome();
        NMCoverImageView *bg = background();
        ASSERT_NE(bg, nullptr);
        EXPECT_EQ(bg->geometry(), home->view()->rect());
        const QImage drawn = render(bg, 1).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(drawn.size(), QSize(375, 667));
        // Edges show the bands of the centred part; no pixel of what lies outside it.
        const QPoint first = wide ? QPoint(3, 333) : QPoint(187, 3);
        const QPoint last = wide ? QPoint(371, 333) : QPoint(187, 663);
        EXPECT_TRUE(near(drawn.pixelColor(first), kFirstEdge)) << drawn.pixelColor(first).name().toStdString();
        EXPECT_TRUE(near(drawn.pixelColor(last), kLastEdge)) << drawn.pixelColor(last).name().toStdString();
        EXPECT_TRUE(near(drawn.pixelColor(187, 333), kMiddle));
        for (const QPoint corner : {QPoint(2, 2), QPoint(372, 2), QPoint(2, 664), QPoint(372, 664)})
            EXPECT_FALSE(near(drawn.pixelColor(corner), kOutside)) << corner.x() << "," << corner.y();
        // The whole home: the picture shows through the header at its top corners.
        const QImage whole = render(home->view(), 1).convertToFormat(QImage::Format_RGB32);
        if (wide) {
            EXPECT_TRUE(near(whole.pixelColor(2, 2), kFirstEdge)) << whole.pixelColor(2, 2).name().toStdString();
            EXPECT_TRUE(near(whole.pixelColor(372, 2), kLastEdge)) << whole.pixelColor(372, 2).name().toStdString();
        } else {
            EXPECT_TRUE(near(whole.pixelColor(2, 2), kFirstEdge)) << whole.pixelColor(2, 2).name().toStdString();
            EXPECT_TRUE(near(whole.pixelColor(372, 2), kFirstEdge)) << whole.pixelColor(372, 2).name().toStdString();
        }
        nmtest::renderToPng(host.get(), wide ? "home_custom_wide" : "home_custom_tall");
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(CustomBackgroundTest, AtRatioTwoThePictureKeepsItsDevicePixels)
{
    // A one-pixel checkerboard of exactly the home's size at 2x: drawn sharp, each device pixel
    // is the picture's own.
    QImage picture(750, 1334, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    useCustomPicture(picture);
    showHome();
    NMCoverImageView *bg = background();
    ASSERT_NE(bg, nullptr);
    const QImage drawn = render(bg, 2).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(bg->drawnPixmap().size(), QSize(750, 1334));
    EXPECT_EQ(bg->drawnPixmap().devicePixelRatio(), 2.0);
    int differing = 0;
    for (int y = 0; y < drawn.height(); y += 7)
        for (int x = 0; x < drawn.width(); ++x)
            differing += drawn.pixel(x, y) != picture.pixel(x, y);
    EXPECT_EQ(differing, 0);
    // At 1x the same picture is drawn from a pixmap of 1x pixels.
    render(bg, 1);
    EXPECT_EQ(bg->drawnPixmap().size(), QSize(375, 667));
}

TEST_F(CustomBackgroundTest, TheBackgroundFollowsAResizeAndShowsByDayOnly)
{
    useCustomPicture(bandedPicture({1600, 400}));
    showHome();
    ASSERT_NE(background(), nullptr);
    host->resize(500, 667);
    QCoreApplication::processEvents();
    step(0.5);
    NMCoverImageView *bg = background();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->geometry(), QRect(0, 0, 500, 667));
    const QImage drawn = render(bg, 1).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(bg->drawnPixmap().size(), QSize(500, 667));
    // Wider than before: more of the picture shows, still centred on its middle, so the parts
    // beyond the earlier bands come in at both sides.
    EXPECT_TRUE(near(drawn.pixelColor(250, 333), kMiddle));
    EXPECT_TRUE(near(drawn.pixelColor(3, 333), kOutside));
    EXPECT_TRUE(near(drawn.pixelColor(496, 333), kOutside));

    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    step(1.0);
    EXPECT_EQ(home->customThemeBGImageView(), nullptr);
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    step(1.0);
    EXPECT_NE(background(), nullptr);
}

// In the pad window the picture covers the home through turns and free resizes.
TEST_F(CustomBackgroundTest, ThePadBackgroundFollowsEveryResize)
{
    useCustomPicture(bandedPicture({1600, 400}));
    showPadHome({768, 1024});
    ASSERT_NE(background(), nullptr);
    for (const QSize size : {QSize(1024, 768), QSize(900, 700), QSize(768, 1024)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        resizePadWindow(size);
        NMCoverImageView *bg = background();
        ASSERT_NE(bg, nullptr);
        EXPECT_EQ(bg->geometry(), QRect(QPoint(0, 0), size));
        const QImage drawn = render(bg, 1).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(bg->drawnPixmap().size(), size);
        EXPECT_TRUE(near(drawn.pixelColor(size.width() / 2, size.height() / 2), kMiddle));
    }
    // Behind the header and the receipt.
    const QObjectList stack = home->view()->children();
    const auto at = [&stack](QObject *o) { return stack.indexOf(o); };
    EXPECT_LT(at(background()), at(home->headerView()));
    EXPECT_LT(at(background()), at(home->cashierReceiptView()));
}

} // namespace
