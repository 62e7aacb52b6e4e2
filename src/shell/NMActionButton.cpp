/*
 * Factory functions fill the button's private fields, since its constructor is private. paintEvent
 * fills the background, then draws either the title or the tinted icon; non-empty text wins and
 * the image is then never drawn.
 */
#include "NMActionButton.h"

#include "NMIconImages.h"

#include <QPainter>

namespace nm {

NMActionButton *NMActionButton::actionButtonWithImageName(const QString &imageName,
                                                          const QColor &color,
                                                          const QColor &backgroundColor,
                                                          Handler handler)
{
    // Icon colour and background are set separately; no title is set.
    auto *b = new NMActionButton;
    b->imageName_ = imageName;
    b->color_ = color;
    b->background_ = backgroundColor;
    b->handler_ = std::move(handler);
    return b;
}

NMActionButton *NMActionButton::actionButtonWithTitle(const QString &title, const QColor &color,
                                                      Handler handler)
{
    auto *b = new NMActionButton;
    b->setText(title);
    b->color_ = color;
    // The title form uses color as its background; the text itself is drawn in titleColor_, white
    // unless changed.
    b->background_ = color;
    b->titleForm_ = true;
    b->handler_ = std::move(handler);
    QFont f(QStringLiteral("HelveticaNeue"));
    f.setPixelSize(14);
    b->setFont(f);
    return b;
}

void NMActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), background_);
    // Left-aligned content uses a box from inset to x 60; inset 10 gives a box 10 to 60 centred at
    // x 35.
    const QRectF box = leftAligned_ ? QRectF(inset_, 0, 60 - inset_, height()) : QRectF(rect());
    if (!text().isEmpty()) {
        p.setPen(titleColor_);
        p.setFont(font());
        // Two-pixel side margins, centred and word-wrapped.
        p.drawText(box.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextWordWrap, text());
        return;
    }
    if (!imageName_.isEmpty()) {
        // A 22×22 icon tinted with color_, centred on the box.
        const QPixmap pm = NMIconImages::image(imageName_, QSizeF(22, 22), color_);
        p.drawPixmap(QPointF(box.center().x() - 11, box.center().y() - 11), pm);
    }
}

} // namespace nm
