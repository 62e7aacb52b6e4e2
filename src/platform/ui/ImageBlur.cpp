/*
 * Blurs and saturates RGBA8888 pixels in place. boxBlurImage converts the image to premultiplied
 * RGBA8888 and gets an odd kernel side from blurKernelSide. It then runs the same box blur three
 * times, each time a horizontal pass followed by a vertical one using a running sum. saturateImage
 * multiplies every pixel by a 4x4 colour matrix in 8.8 fixed point and reads four bytes per pixel
 * as they lie.
 */
#include "ImageBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nm {

namespace {

// One box-blur pass (side k, odd) over RGBA8888 pixels, edges extended.
void boxBlur(QImage &img, int k)
{
    const int w = img.width(), h = img.height(), half = k / 2;
    // The current row or column is copied here before it is overwritten. The running sum must read
    // the original values, not the blurred ones already written back.
    std::vector<int> line;
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, lines = horizontal ? h : w;
        line.resize(size_t(n) * 4);
        for (int l = 0; l < lines; ++l) {
            auto px = [&](int i) -> uchar * {
                return horizontal ? img.scanLine(l) + i * 4 : img.scanLine(i) + l * 4;
            };
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 4; ++c)
                    line[size_t(i) * 4 + c] = px(i)[c];
            int sum[4] = {0, 0, 0, 0};
            // This primes the window for the first pixel, with indices below 0 clamped to the
            // edge. For k = 3 (half = 1), j = -1, 0, 1 gives indices 0, 0, 1, so the sum is 2*p0 +
            // p1.
            for (int j = -half; j <= half; ++j) {
                const int idx = std::clamp(j, 0, n - 1);
                for (int c = 0; c < 4; ++c)
                    sum[c] += line[size_t(idx) * 4 + c];
            }
            for (int i = 0; i < n; ++i) {
                for (int c = 0; c < 4; ++c)
                    px(i)[c] = uchar(sum[c] / k);
                // This slides the window one pixel: it drops i - half and adds i + half + 1, both
                // clamped so that edge pixels repeat past the ends.
                const int out = std::clamp(i - half, 0, n - 1), in = std::clamp(i + half + 1, 0, n - 1);
                for (int c = 0; c < 4; ++c)
                    sum[c] += line[size_t(in) * 4 + c] - line[size_t(out) * 4 + c];
            }
        }
    };
    pass(true);
    pass(false);
}

} // namespace

void saturateImage(QImage &img, qreal f)
{
    // Output channel o is the sum of in[i] * m[i][o]. At f = 1 the diagonal terms reach 1, so
    // pixels are unchanged. At f = 0 the three colour channels all get the same weighted sum,
    // which is grey. The last row and column pass alpha through.
    const qreal m[4][4] = {
        {0.0722 + 0.9278 * f, 0.0722 - 0.0722 * f, 0.0722 - 0.0722 * f, 0},
        {0.7152 - 0.7152 * f, 0.7152 + 0.2848 * f, 0.7152 - 0.7152 * f, 0},
        {0.2126 - 0.2126 * f, 0.2126 - 0.2126 * f, 0.2126 + 0.7873 * f, 0},
        {0, 0, 0, 1},
    };
    int im[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            im[i][j] = int(std::lround(m[i][j] * 256));
    for (int y = 0; y < img.height(); ++y) {
        uchar *row = img.scanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            uchar *p = row + x * 4;
            const int in[4] = {p[0], p[1], p[2], p[3]};
            for (int o = 0; o < 4; ++o) {
                int v = 0;
                for (int i = 0; i < 4; ++i)
                    v += in[i] * im[i][o];
                // Factors above 1 give negative weights or weights over 1, so the sum can leave
                // the 0..255 range and is clamped.
                p[o] = uchar(std::clamp(v / 256, 0, 255));
            }
        }
    }
}


int blurKernelSide(qreal blurRadius)
{
    // OR with 1 forces the side to be odd, which raises even results by one. Radius 4 gives
    // floor(7.52 + 0.5) = 8, so 9. Radius 0 gives 1, and a side-1 box leaves pixels unchanged.
    return int(std::floor(blurRadius * 3.0 * std::sqrt(2 * M_PI) / 4 + 0.5)) | 1;
}

void boxBlurImage(QImage &image, qreal blurRadius)
{
    // boxBlur indexes four bytes per pixel, so every other format is converted first.
    if (image.format() != QImage::Format_RGBA8888_Premultiplied)
        image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const int k = blurKernelSide(blurRadius);
    for (int i = 0; i < 3; ++i)
        boxBlur(image, k);
}

} // namespace nm
