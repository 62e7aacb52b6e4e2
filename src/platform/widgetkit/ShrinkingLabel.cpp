/*
 * Paints one line of text in a chosen font, colour and horizontal alignment, and scales the whole
 * text down when it is wider than the widget. textScale compares the text's full advance with the
 * current width. paintEvent uses that factor both to place the scaled text and to scale the
 * painter. The size hints report the full-size text, with a minimum width of zero so that layouts
 * may squeeze the label, while the height stays fixed by the size policy.
 */
#include "ShrinkingLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
constexpr qreal kMinimumScale = 0.01;
} // namespace

ShrinkingLabel::ShrinkingLabel(QWidget *parent) : QWidget(parent), font_(font())
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ShrinkingLabel::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

void ShrinkingLabel::setTextFont(const QFont &font)
{
    font_ = font;
    updateGeometry();
    update();
}

void ShrinkingLabel::setColor(const QColor &color)
{
    color_ = color;
    update();
}

void ShrinkingLabel::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    update();
}

qreal ShrinkingLabel::textScale() const
{
    const qreal full = QFontMetricsF(font_).horizontalAdvance(text_);
    // An empty text, or one whose full advance fits the width, draws at 1; otherwise a 200 px text
    // in a 50 px widget gives 0.25.
    if (full <= width() || full <= 0)
        return 1;
    return std::max(kMinimumScale, width() / full);
}

QSize ShrinkingLabel::sizeHint() const
{
    const QFontMetricsF metrics(font_);
    return QSize(int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(metrics.height())));
}

QSize ShrinkingLabel::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void ShrinkingLabel::paintEvent(QPaintEvent *)
{
    if (text_.isEmpty())
        return;
    // The text is drawn at its full size and scaled as a whole, so it fits exactly.
    const QFontMetricsF metrics(font_);
    const qreal scale = textScale();
    const qreal textWidth = metrics.horizontalAdvance(text_) * scale;
    qreal x = 0;
    if (alignment_ & Qt::AlignRight)
        x = width() - textWidth;
    else if (alignment_ & Qt::AlignHCenter)
        x = (width() - textWidth) / 2;
    // Centres the scaled line height: at scale 0.5, a 20 px line in a 20 px widget starts at y =
    // (20 - 10) / 2 = 5.
    const qreal y = (height() - metrics.height() * scale) / 2;

    QPainter painter(this);
    painter.setRenderHints(QPainter::TextAntialiasing | QPainter::Antialiasing);
    painter.translate(x, y);
    painter.scale(scale, scale);
    painter.setFont(font_);
    painter.setPen(color_);
    // The baseline is at the unscaled ascent because the painter's scale applies to it as well.
    painter.drawText(QPointF(0, metrics.ascent()), text_);
}

} // namespace nm
