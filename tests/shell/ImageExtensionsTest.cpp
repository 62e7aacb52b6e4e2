// Blur, scaling, padding and the themed rounded images.

#include "DeviceProfile.h"
#include "ImageExtensions.h"

#include <gtest/gtest.h>

using namespace nm;

// Exercises the image helpers: blurred crops with an optional tint and mask, aspect-preserving
// scaling, the padding that depends on the device window size, and rounded-corner images in day
// and night colours. DeviceProfile is shared state, so the padding test resets it after changing
// the window size.
TEST(ImageExtensions, BlurReturnsNothingForDegenerateInput)
{
    QImage img(200, 100, QImage::Format_ARGB32);
    img.fill(Qt::red);
    const QImage nullMask;
    // Each case should make applyBlurWithCrop return a null image: no source, a mask pointing at
    // an image with no pixels, or a resize that loses a side. The next test shows output at a
    // quarter of the requested size, so widths of 3 and 2 become 0.
    struct Case {
        const char *what;
        QImage image;
        QSizeF resize;
        const QImage *mask;
    } cases[] = {
        {"null image", QImage(), {200, 100}, nullptr},
        {"zero width after scaling", img, {3, 100}, nullptr},
        {"zero height after scaling", img, {200, 2}, nullptr},
        {"mask without bitmap", img, {200, 100}, &nullMask},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(applyBlurWithCrop(c.image, QRectF(0, 0, 200, 100), c.resize, 6, QColor(255, 255, 255, 51), 1.8,
                                      c.mask)
                        .isNull())
            << c.what;
    }
}

TEST(ImageExtensions, BlurSmoothsAnEdgeAndTints)
{
    QImage img(160, 80, QImage::Format_ARGB32);
    img.fill(Qt::black);
    for (int y = 0; y < 80; ++y)
        for (int x = 80; x < 160; ++x)
            img.setPixelColor(x, y, Qt::white);
    // A black left half and a white right half are blurred with radius 6 and no tint. The output
    // is a quarter of the requested size (160x80 becomes 40x20), the seam at x 20 comes out
    // mid-grey, and the far-left column stays near black.
    const QImage out = applyBlurWithCrop(img, QRectF(0, 0, 160, 80), QSizeF(160, 80), 6, QColor(), 1.0);
    ASSERT_EQ(out.size(), QSize(40, 20));
    const int mid = out.pixelColor(20, 10).red();
    EXPECT_GT(mid, 40);
    EXPECT_LT(mid, 215);
    EXPECT_LT(out.pixelColor(0, 10).red(), 20);
    // The kernel side is odd for any radius: 6 gives 11, and even a tiny radius of 0.1 gives an
    // odd side.
    EXPECT_EQ(nm_blurKernelSide(6), 11);
    EXPECT_EQ(nm_blurKernelSide(0.1) % 2, 1);

    // With radius 0 and an opaque red tint, a pixel in the black half comes out pure red, so the
    // tint covers the content completely.
    const QImage tinted = applyBlurWithCrop(img, QRectF(0, 0, 160, 80), QSizeF(160, 80), 0, QColor(255, 0, 0), 1.0);
    EXPECT_EQ(tinted.pixelColor(5, 5), QColor(255, 0, 0));
}

TEST(ImageExtensions, ScalingPaddingAndRoundedPickers)
{
    QImage tall(100, 200, QImage::Format_ARGB32);
    tall.fill(Qt::blue);
    // Scaling fills the target's shorter side and keeps the aspect ratio, so the result overflows
    // the other side: 100x200 scaled to 50x50 gives 50x100.
    EXPECT_EQ(nm_scaleToSize(tall, {50, 50}).size(), QSize(50, 100));
    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    EXPECT_EQ(nm_scaleToSize(wide, {50, 50}).size(), QSize(100, 50));

    EXPECT_DOUBLE_EQ(nm_resizeablePadding(), 13.5);
    // The padding reads the current profile on each call, which is why the profile is reset right
    // after.
    DeviceProfile::current().setWindowSize({414, 736});
    EXPECT_DOUBLE_EQ(nm_resizeablePadding(), 13.25);
    DeviceProfile::current().reset();

    const ImagePicker p = nq_imageByRoundCornerRadius(8, AllCorners, ColorPicker(Qt::white, QColor(0x20, 0x23, 0x28)),
                                                      {40, 30});
    EXPECT_EQ(p.day().size(), QSizeF(40, 30));
    EXPECT_EQ(p.night().pixmap.toImage().pixelColor(40, 30), QColor(0x20, 0x23, 0x28));
    EXPECT_EQ(p.day().pixmap.toImage().pixelColor(0, 0).alpha(), 0); // rounded corner
    // A zero width falls back to a 1x1 image instead of a null one.
    const ImagePicker flat = nq_imageByRoundCornerRadius(8, AllCorners, ColorPicker(Qt::white, Qt::black), {0, 30});
    EXPECT_EQ(flat.day().size(), QSizeF(1, 1));
}
