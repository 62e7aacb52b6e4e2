/*
 * Draws a line glyph (plus, close, arrows, chevrons, menu, check) and morphs between glyphs by
 * moving segment endpoints. glyphSegments gives each type three segments in a unit square, and
 * zero-length "dots" fill the glyphs that need fewer lines, so segment i of one glyph turns into
 * segment i of another. setGlyphType stores a from set and a to set, and currentSegments blends
 * them by the morph progress the AnimationManager holds under one key, then maps them into
 * glyphBox. paintEvent draws only the segments long enough to see.
 */
#include "FlatGlyphButton.h"

#include "BasicAnimation.h"

#include <QPainter>
#include <QPainterPath>

namespace nm {

namespace {

const QString kMorphKey = QStringLiteral("glyphMorph");

// A zero-length segment stays invisible until it morphs into a line.
QLineF dot(qreal x, qreal y) { return {x, y, x, y}; }

} // namespace

FlatGlyphButton::FlatGlyphButton(int type, int style, QWidget *parent)
    : QAbstractButton(parent), type_(type), style_(style)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // from and to start equal, so the glyph is drawn still before any morph.
    fromSegments_ = toSegments_ = glyphSegments(type);
}

FlatGlyphButton *FlatGlyphButton::create(int type, int style, const QRect &frame, QWidget *parent)
{
    // Starting from the no-glyph shape of three centred dots makes the first glyph grow out of the
    // centre.
    auto *b = new FlatGlyphButton(kNoGlyph, style, parent);
    b->setGeometry(frame);
    b->setGlyphType(type, true);
    return b;
}

QVector<QLineF> FlatGlyphButton::glyphSegments(int type)
{
    switch (type) {
    case Add:
        return {{0.5, 0.12, 0.5, 0.88}, {0.12, 0.5, 0.88, 0.5}, dot(0.5, 0.5)};
    case Minus:
        return {{0.12, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.88, 0.5}, dot(0.5, 0.5)};
    case Close:
        return {{0.18, 0.18, 0.82, 0.82}, {0.82, 0.18, 0.18, 0.82}, dot(0.5, 0.5)};
    case Back:
        return {{0.12, 0.5, 0.88, 0.5}, {0.12, 0.5, 0.42, 0.2}, {0.12, 0.5, 0.42, 0.8}};
    case Forward:
        return {{0.88, 0.5, 0.12, 0.5}, {0.88, 0.5, 0.58, 0.2}, {0.88, 0.5, 0.58, 0.8}};
    case LeftChevron:
        return {{0.35, 0.5, 0.65, 0.15}, {0.35, 0.5, 0.65, 0.85}, dot(0.35, 0.5)};
    case RightChevron:
        return {{0.65, 0.5, 0.35, 0.15}, {0.65, 0.5, 0.35, 0.85}, dot(0.65, 0.5)};
    case UpChevron:
        return {{0.5, 0.32, 0.12, 0.68}, {0.5, 0.32, 0.88, 0.68}, dot(0.5, 0.32)};
    case DownChevron:
        return {{0.5, 0.68, 0.12, 0.32}, {0.5, 0.68, 0.88, 0.32}, dot(0.5, 0.68)};
    case CalendarDown:
        return {{0.5, 0.6, 0.1, 0.4}, {0.5, 0.6, 0.9, 0.4}, dot(0.5, 0.6)};
    case CalendarUp:
        return {{0.5, 0.4, 0.1, 0.6}, {0.5, 0.4, 0.9, 0.6}, dot(0.5, 0.4)};
    case Menu:
        return {{0.15, 0.25, 0.85, 0.25}, {0.15, 0.5, 0.85, 0.5}, {0.15, 0.75, 0.85, 0.75}};
    case Check:
        return {{0.4, 0.74, 0.14, 0.48}, {0.4, 0.74, 0.88, 0.26}, dot(0.4, 0.74)};
    default:
        return {dot(0.5, 0.5), dot(0.5, 0.5), dot(0.5, 0.5)};
    }
}

void FlatGlyphButton::setGlyphType(int type, bool animated)
{
    const QVector<QLineF> now = currentSegments().isEmpty() ? glyphSegments(type_) : QVector<QLineF>();
    // Start from what is drawn now (in unit coordinates) so that a morph can be interrupted.
    const double p = AnimationManager::shared().value(this, kMorphKey, 1.0);
    QVector<QLineF> from(kSegments);
    for (int i = 0; i < kSegments; ++i)
        from[i] = QLineF(lerp(fromSegments_[i].p1(), toSegments_[i].p1(), p), lerp(fromSegments_[i].p2(), toSegments_[i].p2(), p));
    Q_UNUSED(now);
    type_ = type;
    fromSegments_ = from;
    toSegments_ = glyphSegments(type);
    if (!animated) {
        // Removing the morph makes the progress read 1 again, and equal from and to segments draw
        // the new glyph at once.
        AnimationManager::shared().remove(this, kMorphKey);
        fromSegments_ = toSegments_;
        update();
        return;
    }
    // The progress runs from 0 to 1 over a quarter second. The handler only repaints, and
    // currentSegments reads the value back from the manager.
    auto a = BasicAnimation::make(0, 1, 0.25, TimingCurve::EaseInEaseOut);
    a->setUpdateHandler([this](double) { update(); });
    AnimationManager::shared().add(this, kMorphKey, a);
    update();
}

void FlatGlyphButton::setGlyphStyle(int style)
{
    style_ = style;
    update();
}

void FlatGlyphButton::setLineRadius(qreal r)
{
    lineRadius_ = r;
    update();
}

void FlatGlyphButton::setLineThickness(qreal w)
{
    lineThickness_ = w;
    update();
}

void FlatGlyphButton::setTintColor(const QColor &c)
{
    tint_ = c;
    update();
}

void FlatGlyphButton::setHighlightedTintColor(const QColor &c)
{
    highlightedTint_ = c;
    update();
}

void FlatGlyphButton::setRoundBackgroundColor(const QColor &c)
{
    roundBackground_ = c;
    update();
}

bool FlatGlyphButton::isMorphing() const { return AnimationManager::shared().isAnimating(this, kMorphKey); }

QRectF FlatGlyphButton::glyphBox() const
{
    const qreal side = qMin(width(), height());
    QRectF box(0, 0, side, side);
    box.moveCenter(QRectF(rect()).center());
    // The Rounded style leaves room for the circle; a 40-pixel side gives an inset of 11.2. Other
    // styles inset by half the pen plus 1, so round caps stay inside the widget.
    const qreal inset = style_ == Rounded ? side * 0.28 : lineThickness_ / 2 + 1;
    return box.adjusted(inset, inset, -inset, -inset);
}

QVector<QLineF> FlatGlyphButton::currentSegments() const
{
    const double p = AnimationManager::shared().value(this, kMorphKey, 1.0);
    const QRectF box = glyphBox();
    // This maps unit coordinates into the box, which is square because both sides come from the
    // same length.
    auto map = [&box](const QPointF &u) { return QPointF(box.left() + u.x() * box.width(), box.top() + u.y() * box.height()); };
    QVector<QLineF> out;
    out.reserve(kSegments);
    for (int i = 0; i < kSegments; ++i) {
        out.append(QLineF(map(lerp(fromSegments_[i].p1(), toSegments_[i].p1(), p)),
                          map(lerp(fromSegments_[i].p2(), toSegments_[i].p2(), p))));
    }
    return out;
}

void FlatGlyphButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (style_ == Rounded && roundBackground_.isValid()) {
        const qreal side = qMin(width(), height());
        QRectF circle(0, 0, side, side);
        circle.moveCenter(QRectF(rect()).center());
        p.setPen(Qt::NoPen);
        p.setBrush(roundBackground_);
        p.drawEllipse(circle);
    }
    // The highlighted tint is used only while the button is pressed and that tint is set.
    QColor c = (isDown() && highlightedTint_.isValid()) ? highlightedTint_ : tint_;
    // A disabled button draws at half its alpha.
    if (!isEnabled())
        c.setAlphaF(c.alphaF() * 0.5f);
    QPen pen(c, lineThickness_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    for (const QLineF &l : currentSegments()) {
        // Dots and nearly collapsed segments are skipped, so they draw nothing.
        if (l.length() >= 0.5)
            p.drawLine(l);
    }
}

} // namespace nm
