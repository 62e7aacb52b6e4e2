// A trimmed stroke is sampled along its path; the samples must stay on the path.

#include "ShapeLayer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace nm;

TEST(ShapeLayer, TrimmedStrokeEndingAtTheEndStaysOnThePath)
{
    // With these figures the last sample's fraction rounds to a hair above 1.
    struct Case {
        qreal start;
        qreal length;
    } cases[] = {{0.08, 40}, {0.21, 40}, {0.5, 40}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        ShapeLayer layer;
        layer.path.moveTo(50, 60);
        layer.path.lineTo(50 + c.length, 60);
        layer.strokeColorPicker = ColorPicker::constant(Qt::black);
        layer.lineWidth = 3;
        layer.strokeStart = c.start;
        layer.strokeEnd = 1;
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            layer.paint(p, ThemeVersion::Normal);
        }
        // Drawn from the start point to the end, and nowhere off the line (no segment to the origin).
        EXPECT_GT(qAlpha(image.pixel(int(50 + c.length * c.start) + 2, 60)), 0);
        EXPECT_GT(qAlpha(image.pixel(int(50 + c.length) - 2, 60)), 0);
        for (int y = 0; y < 100; ++y) {
            if (std::abs(y - 60) <= 3)
                continue;
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
        }
    }
}
