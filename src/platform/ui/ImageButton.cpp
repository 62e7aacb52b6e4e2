/*
 * Lays out and paints a button's image and title. layoutRects is the one layout routine: it
 * centres image and title as a group in the widget, and imageRect, titleRect and paintEvent all
 * use it. sizeHint repeats the same size arithmetic without positions. Setters that change sizes
 * call updateGeometry so layouts ask for sizeHint again; setTintColor only repaints.
 */
#include "ImageButton.h"

#include "TemplateImage.h"

#include <QPainter>

namespace nm {

ImageButton::ImageButton(QWidget *parent) : QAbstractButton(parent)
{
    // Clicking or tabbing never gives this button keyboard focus.
    setFocusPolicy(Qt::NoFocus);
}

void ImageButton::setImage(const QPixmap &image, bool isTemplate)
{
    image_ = image;
    template_ = isTemplate;
    updateGeometry();
    update();
}

void ImageButton::setImageSize(const QSizeF &size)
{
    imageSize_ = size;
    updateGeometry();
    update();
}

void ImageButton::setTintColor(const QColor &color)
{
    tint_ = color;
    update();
}

void ImageButton::setImagePosition(ImagePosition position, qreal spacing)
{
    position_ = position;
    spacing_ = spacing;
    updateGeometry();
    update();
}

QSizeF ImageButton::titleSize() const
{
    if (text().isEmpty())
        return {};
    const QFontMetricsF fm(font());
    return {fm.horizontalAdvance(text()), fm.height()};
}

void ImageButton::layoutRects(QRectF *image, QRectF *title) const
{
    // A null pixmap takes no space even while imageSize_ keeps its value.
    const QSizeF is = image_.isNull() ? QSizeF() : imageSize_;
    const QSizeF ts = titleSize();
    // Spacing is added only when both an image and a title take space.
    const qreal gap = (is.isEmpty() || ts.isEmpty()) ? 0 : spacing_;
    const QPointF c = QRectF(rect()).center();
    const bool vertical = position_ == ImagePosition::Top || position_ == ImagePosition::Bottom;
    QRectF ir(QPointF(), is), tr(QPointF(), ts);
    if (vertical) {
        // Example with Top: image height 24, title height 16, spacing 4, centre y 30. The total is
        // 44, so top is 8, the image starts at 8 and the title at 36.
        const qreal total = is.height() + gap + ts.height();
        const qreal top = c.y() - total / 2;
        const bool imageFirst = position_ == ImagePosition::Top;
        ir.moveTopLeft({c.x() - is.width() / 2, imageFirst ? top : top + ts.height() + gap});
        tr.moveTopLeft({c.x() - ts.width() / 2, imageFirst ? top + is.height() + gap : top});
    } else {
        const qreal total = is.width() + gap + ts.width();
        const qreal left = c.x() - total / 2;
        const bool imageFirst = position_ == ImagePosition::Left;
        // With Right, the title comes first and the image follows after the title width plus the
        // gap. Both are centred vertically on the widget.
        ir.moveTopLeft({imageFirst ? left : left + ts.width() + gap, c.y() - is.height() / 2});
        tr.moveTopLeft({imageFirst ? left + is.width() + gap : left, c.y() - ts.height() / 2});
    }
    if (image)
        *image = ir;
    if (title)
        *title = tr;
}

QRectF ImageButton::imageRect() const
{
    QRectF r;
    layoutRects(&r, nullptr);
    return r;
}

QRectF ImageButton::titleRect() const
{
    QRectF r;
    layoutRects(nullptr, &r);
    return r;
}

QSize ImageButton::sizeHint() const
{
    const QSizeF is = image_.isNull() ? QSizeF() : imageSize_;
    const QSizeF ts = titleSize();
    const qreal gap = (is.isEmpty() || ts.isEmpty()) ? 0 : spacing_;
    const bool vertical = position_ == ImagePosition::Top || position_ == ImagePosition::Bottom;
    const QSizeF s = vertical ? QSizeF(std::max(is.width(), ts.width()), is.height() + gap + ts.height())
                              : QSizeF(is.width() + gap + ts.width(), std::max(is.height(), ts.height()));
    // The hint is at least 1x1, so an empty button never reports a zero size.
    return s.toSize().expandedTo({1, 1});
}

void ImageButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF ir, tr;
    layoutRects(&ir, &tr);
    if (!image_.isNull()) {
        // Aspect fit inside the image rectangle.
        QSizeF fit = image_.deviceIndependentSize();
        fit.scale(ir.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), fit);
        target.moveCenter(ir.center());
        // Template images are tinted again on every paint from the current tint_.
        const QPixmap shown = template_ ? templateImage(image_, tint_) : image_;
        p.drawPixmap(target, shown, QRectF(shown.rect()));
    }
    if (!text().isEmpty()) {
        p.setFont(font());
        p.setPen(palette().color(QPalette::ButtonText));
        // The title rectangle is exactly the text's measured size, so centring inside it only
        // matters when metrics and drawing differ.
        p.drawText(tr, Qt::AlignCenter, text());
    }
}

} // namespace nm
