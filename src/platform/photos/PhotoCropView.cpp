/*
 * A widget that draws a photo turned by whole quarter turns, fitted above a bottom bar, under a
 * crop frame the user drags by its corners or moves whole. The crop is stored normalised to the
 * turned photo, so it keeps its place across resizes. Bar buttons cancel, confirm, turn or reset,
 * and none acts while busy. All frame geometry is derived on demand from the widget size, image
 * size, turns_ and crop_.
 */
#include "PhotoCropView.h"

#include "FlatGlyphButton.h"
#include "PhotoCropGeometry.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace nm {
namespace {

constexpr qreal kMargin = 20;
constexpr qreal kTopInset = 20; // the status bar
// Distance in pixels within which a press grabs a corner handle.
constexpr qreal kHandleReach = 24;
const QColor kBarTint(255, 255, 255);
const QColor kHighlighted(128, 128, 128);

// A bar button drawn as a line icon: a quarter turn (a square with a clockwise arrow) or a
// reset (a counter-clockwise circular arrow).
class IconButton : public QAbstractButton {
public:
    enum Icon { Turn, Reset };
    IconButton(Icon icon, QWidget *parent) : QAbstractButton(parent), icon_(icon) { setCursor(Qt::PointingHandCursor); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Pressed buttons draw in grey, and disabled ones at 40% opacity.
        QColor color = isDown() ? kHighlighted : kBarTint;
        if (!isEnabled())
            color.setAlphaF(0.4);
        p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = QRectF(rect()).center();
        if (icon_ == Turn) {
            p.drawRect(QRectF(c.x() - 10, c.y() - 2, 12, 12));
            // A quarter arc over the square, ending in an arrow head pointing down on its right.
            const QRectF arc(c.x() - 16, c.y() - 9, 24, 24);
            // Qt arc angles are in sixteenths of a degree; this arc starts at twelve o'clock and
            // runs a quarter turn clockwise.
            p.drawArc(arc, 90 * 16, -90 * 16);
            const QPointF tip(c.x() + 8, c.y() + 3);
            p.drawLine(tip, tip + QPointF(-3.5, -4));
            p.drawLine(tip, tip + QPointF(3.5, -4));
        } else {
            const QRectF arc(c.x() - 9, c.y() - 9, 18, 18);
            // 300 degrees from 120 degrees leaves a 60 degree gap, and the arrow head sits at the
            // arc's start, the point at 120 degrees on the radius-9 circle.
            p.drawArc(arc, 120 * 16, 300 * 16);
            const QPointF tip(c.x() - 4.5, c.y() - 7.8);
            p.drawLine(tip, tip + QPointF(-4.5, 0.5));
            p.drawLine(tip, tip + QPointF(-0.5, 4.5));
        }
    }

private:
    Icon icon_;
};

} // namespace

PhotoCropView::PhotoCropView(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills the whole widget black first, so Qt need not clear it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *cancel = new FlatGlyphButton(FlatGlyphButton::Close, FlatGlyphButton::Plain, this);
    auto *confirm = new FlatGlyphButton(FlatGlyphButton::Check, FlatGlyphButton::Plain, this);
    for (FlatGlyphButton *b : {cancel, confirm}) {
        b->setTintColor(kBarTint);
        b->setHighlightedTintColor(kHighlighted);
        b->setLineThickness(2);
    }
    cancelButton_ = cancel;
    confirmButton_ = confirm;
    turnButton_ = new IconButton(IconButton::Turn, this);
    resetButton_ = new IconButton(IconButton::Reset, this);
    // Each action also checks busy_ itself, not only the buttons' disabled state.
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] {
        if (!busy_ && cancelHandler_)
            cancelHandler_();
    });
    connect(confirmButton_, &QAbstractButton::clicked, this, [this] {
        if (!busy_ && confirmHandler_)
            confirmHandler_();
    });
    connect(turnButton_, &QAbstractButton::clicked, this, [this] {
        if (!busy_)
            turnClockwise();
    });
    connect(resetButton_, &QAbstractButton::clicked, this, [this] {
        if (!busy_)
            reset();
    });
    layoutButtons();
}

void PhotoCropView::setImage(const QImage &image)
{
    image_ = image;
    update();
}

QSizeF PhotoCropView::turnedImageSize() const
{
    // With no image an empty view fits a square.
    const QSizeF size = image_.isNull() ? QSizeF(1, 1) : QSizeF(image_.size());
    // Odd turn counts swap width and height.
    return turns_ % 2 ? size.transposed() : size;
}

QRectF PhotoCropView::photoRect() const
{
    // The area left after the side margins, the status-bar inset and the bottom bar; a view too
    // small for it gives an empty rectangle.
    const QRectF area(kMargin, kTopInset + kMargin, width() - 2 * kMargin,
                      height() - kTopInset - 2 * kMargin - kBarHeight);
    if (area.width() <= 0 || area.height() <= 0)
        return {};
    // The turned photo, scaled to fit and centred in that area.
    const QSizeF fitted = turnedImageSize().scaled(area.size(), Qt::KeepAspectRatio);
    return {area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted};
}

QRectF PhotoCropView::frameRect() const
{
    const QRectF photo = photoRect();
    return {photo.x() + crop_.x() * photo.width(), photo.y() + crop_.y() * photo.height(),
            crop_.width() * photo.width(), crop_.height() * photo.height()};
}

// Normalises the rectangle, clamps each side between the minimum frame side (as a fraction of the
// shown photo) and 1, then moves it back inside 0..1; e.g. x 0.8 with width 0.5 becomes x 0.5.
void PhotoCropView::setNormalizedCrop(const QRectF &crop)
{
    const QRectF photo = photoRect();
    const qreal minW = photo.width() > 0 ? qMin<qreal>(1, kMinimumFrameSide / photo.width()) : 0;
    const qreal minH = photo.height() > 0 ? qMin<qreal>(1, kMinimumFrameSide / photo.height()) : 0;
    QRectF r = crop.normalized();
    r.setWidth(qBound(minW, r.width(), 1.0));
    r.setHeight(qBound(minH, r.height(), 1.0));
    r.moveLeft(qBound(0.0, r.left(), 1.0 - r.width()));
    r.moveTop(qBound(0.0, r.top(), 1.0 - r.height()));
    crop_ = r;
    update();
}

void PhotoCropView::turnClockwise()
{
    // The crop turns with the photo so the same part stays framed, and it is clamped again because
    // the minimum fractions differ on the new axes.
    turns_ = (turns_ + 1) % 4;
    crop_ = nm_turnNormalizedRect(crop_, 1);
    setNormalizedCrop(crop_);
}

void PhotoCropView::reset()
{
    turns_ = 0;
    crop_ = QRectF(0, 0, 1, 1);
    update();
}

void PhotoCropView::setBusy(bool busy)
{
    busy_ = busy;
    for (QAbstractButton *b : {cancelButton_, turnButton_, resetButton_, confirmButton_})
        b->setEnabled(!busy);
    // A drag in progress is dropped so the frame cannot move while busy.
    if (busy)
        drag_ = Drag::None;
    update();
}

void PhotoCropView::layoutButtons()
{
    // Buttons are 44-pixel squares centred vertically in the bar: cancel and confirm sit 14 pixels
    // from the edges, and turn and reset sit either side of the centre, 24 pixels apart.
    const int y = height() - kBarHeight;
    const int side = 44;
    const int top = y + (kBarHeight - side) / 2;
    cancelButton_->setGeometry(14, top, side, side);
    confirmButton_->setGeometry(width() - 14 - side, top, side, side);
    turnButton_->setGeometry(width() / 2 - side - 12, top, side, side);
    resetButton_->setGeometry(width() / 2 + 12, top, side, side);
}

void PhotoCropView::resizeEvent(QResizeEvent *)
{
    layoutButtons();
}

void PhotoCropView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QRectF photo = photoRect();
    // The painter is turned about the photo rectangle's centre, so the image is drawn with its
    // unturned shape; e.g. after one turn a tall rectangle is drawn that appears wide.
    if (!image_.isNull() && !photo.isEmpty()) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(photo.center());
        p.rotate(90.0 * turns_);
        const QSizeF drawn = turns_ % 2 ? photo.size().transposed() : photo.size();
        p.drawImage(QRectF(QPointF(-drawn.width() / 2, -drawn.height() / 2), drawn), image_);
        p.restore();
    }
    // Outside the frame the photo is dimmed.
    const QRectF frame = frameRect();
    QPainterPath dim;
    dim.addRect(photo);
    // OddEvenFill with both rectangles fills only the part of the photo outside the frame.
    dim.addRect(frame);
    dim.setFillRule(Qt::OddEvenFill);
    p.fillPath(dim, QColor(0, 0, 0, 140));

    p.setRenderHint(QPainter::Antialiasing);
    // Thirds.
    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    for (int i = 1; i < 3; ++i) {
        const qreal x = frame.left() + frame.width() * i / 3.0;
        const qreal y = frame.top() + frame.height() * i / 3.0;
        p.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
        p.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
    }
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(frame);
    // Corner handles.
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap));
    // Handle arms are 18 pixels long, shorter on a frame less than 36 pixels across.
    const qreal arm = qMin<qreal>(18, qMin(frame.width(), frame.height()) / 2);
    const QPointF corners[] = {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()};
    for (const QPointF &c : corners) {
        const qreal dx = c.x() == frame.left() ? arm : -arm;
        const qreal dy = c.y() == frame.top() ? arm : -arm;
        p.drawLine(c, c + QPointF(dx, 0));
        p.drawLine(c, c + QPointF(0, dy));
    }
}

void PhotoCropView::mousePressEvent(QMouseEvent *event)
{
    drag_ = Drag::None;
    if (busy_ || event->button() != Qt::LeftButton)
        return;
    const QRectF frame = frameRect();
    const QPointF pos = event->position();
    const std::pair<QPointF, Drag> corners[] = {{frame.topLeft(), Drag::TopLeft},
                                                {frame.topRight(), Drag::TopRight},
                                                {frame.bottomLeft(), Drag::BottomLeft},
                                                {frame.bottomRight(), Drag::BottomRight}};
    // The nearest corner within reach wins, so on a small frame a press picks the closest handle
    // rather than the first one checked.
    qreal nearest = kHandleReach;
    for (const auto &[corner, kind] : corners) {
        const qreal distance = QLineF(corner, pos).length();
        if (distance <= nearest) {
            nearest = distance;
            drag_ = kind;
        }
    }
    // A press inside the frame but away from its corners moves the frame; a press anywhere else
    // starts no drag.
    if (drag_ == Drag::None && frame.contains(pos))
        drag_ = Drag::Move;
    dragStart_ = pos;
    // The start point and frame are kept so that each move applies the total offset since the
    // press, not an increment.
    dragFrame_ = frame;
    event->accept();
}

void PhotoCropView::mouseMoveEvent(QMouseEvent *event)
{
    if (drag_ == Drag::None)
        return;
    const QRectF photo = photoRect();
    if (photo.isEmpty())
        return;
    const QPointF delta = event->position() - dragStart_;
    QRectF frame = dragFrame_;
    // The minimum side is capped at the photo's own size when the shown photo is tiny.
    const qreal minW = qMin(kMinimumFrameSide, photo.width());
    const qreal minH = qMin(kMinimumFrameSide, photo.height());
    switch (drag_) {
    case Drag::Move:
        frame.translate(delta);
        // A move keeps the frame's size and clamps it inside the photo.
        frame.moveLeft(qBound(photo.left(), frame.left(), photo.right() - frame.width()));
        frame.moveTop(qBound(photo.top(), frame.top(), photo.bottom() - frame.height()));
        break;
    case Drag::TopLeft:
        // Each dragged edge stops at the photo's edge and at the minimum side from the opposite
        // edge, which stays put.
        frame.setLeft(qBound(photo.left(), frame.left() + delta.x(), frame.right() - minW));
        frame.setTop(qBound(photo.top(), frame.top() + delta.y(), frame.bottom() - minH));
        break;
    case Drag::TopRight:
        frame.setRight(qBound(frame.left() + minW, frame.right() + delta.x(), photo.right()));
        frame.setTop(qBound(photo.top(), frame.top() + delta.y(), frame.bottom() - minH));
        break;
    case Drag::BottomLeft:
        frame.setLeft(qBound(photo.left(), frame.left() + delta.x(), frame.right() - minW));
        frame.setBottom(qBound(frame.top() + minH, frame.bottom() + delta.y(), photo.bottom()));
        break;
    case Drag::BottomRight:
        frame.setRight(qBound(frame.left() + minW, frame.right() + delta.x(), photo.right()));
        frame.setBottom(qBound(frame.top() + minH, frame.bottom() + delta.y(), photo.bottom()));
        break;
    case Drag::None:
        break;
    }
    // Converted back to normalised coordinates; setNormalizedCrop clamps once more and repaints.
    setNormalizedCrop(QRectF((frame.left() - photo.left()) / photo.width(), (frame.top() - photo.top()) / photo.height(),
                             frame.width() / photo.width(), frame.height() / photo.height()));
    event->accept();
}

void PhotoCropView::mouseReleaseEvent(QMouseEvent *event)
{
    drag_ = Drag::None;
    event->accept();
}

} // namespace nm
