/*
 * A widget laid over a window that draws a list of items (pictures or colour fills with frame,
 * scale, translation, opacity, rounded corners, clip and glow) and animates changes to them.
 * animate() snapshots every owned item, runs the caller's changes and turns each changed property
 * into a track from its old to its new value. It then puts the old values back and lets a tween on
 * the shared AnimationManager clock drive the tracks from 0 to 1. The canvas owns its items in
 * owned_, while order_ lists the drawn ones back to front. springScale runs separate scale
 * springs, which a later animate of the same item's scale stops. paintEvent skips fills hidden
 * under a later opaque item and draws glows from nine stretched patches cached per corner radius,
 * radius, colour and pixel ratio.
 */
#include "TransitionCanvas.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "EngineSpringAnimation.h"
#include "SpringAnimation.h"
#include "SpringMotion.h"
#include "TimingCurve.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace nm {

// Scales about the frame's centre, then adds the translation. For example, with frame
// (0,0,100,100) and scale 0.5, the point (0,0) maps to (25,25).
QTransform CanvasItem::transform() const
{
    const QPointF c = frame.center();
    QTransform t;
    t.translate(c.x() + translateX, c.y() + translateY);
    t.scale(scaleX, scaleY);
    t.translate(-c.x(), -c.y());
    return t;
}

// ---- curves ---------------------------------------------------------------------------------

double TransitionCanvas::Curve::value(double t) const
{
    t = std::clamp(t, 0.0, 1.0);
    // t = 1 returns exactly 1, so every curve, springs included, ends on its target.
    if (t >= 1)
        return 1;
    switch (kind) {
    case Linear:
        return t;
    case EaseIn:
        return applyTimingCurve(TimingCurve::EaseIn, t);
    case EaseOut:
        return applyTimingCurve(TimingCurve::EaseOut, t);
    case EaseInOut:
        return applyTimingCurve(TimingCurve::EaseInEaseOut, t);
    case Spring:
        // Springs are timed in seconds; value() sees them over one second.
        return SpringMotion::settling(1.0, damping, velocity).progressWithin(t, 1.0);
    }
    return t;
}

// ---- animation records ----------------------------------------------------------------------

struct TransitionCanvas::State {
    QRectF frame;
    qreal scaleX, scaleY, translateX, translateY, opacity, cornerRadius, shadowOpacity;
    std::optional<QRectF> clip;

    // Only these fields are animated. Changes made inside animate's changes to the pixmap, colour,
    // shadow radius, shadow colour or hidden are not captured and apply at once.
    static State of(const CanvasItem &i)
    {
        return {i.frame, i.scaleX, i.scaleY, i.translateX, i.translateY, i.opacity, i.cornerRadius,
                i.shadowOpacity, i.clip};
    }
    void applyTo(CanvasItem &i) const
    {
        i.frame = frame;
        i.scaleX = scaleX;
        i.scaleY = scaleY;
        i.translateX = translateX;
        i.translateY = translateY;
        i.opacity = opacity;
        i.cornerRadius = cornerRadius;
        i.shadowOpacity = shadowOpacity;
        i.clip = clip;
    }
};

namespace {
enum class Prop { Frame, ScaleX, ScaleY, TranslateX, TranslateY, Opacity, CornerRadius, ShadowOpacity, Clip };

QRectF mixRect(const QRectF &a, const QRectF &b, double p)
{
    return {a.x() + (b.x() - a.x()) * p, a.y() + (b.y() - a.y()) * p,
            a.width() + (b.width() - a.width()) * p, a.height() + (b.height() - a.height()) * p};
}
} // namespace

struct TransitionCanvas::Track {
    CanvasItem *item;
    Prop prop;
    double from = 0, to = 0;
    QRectF rectFrom, rectTo;

    void apply(double p) const
    {
        // Scalar properties use from and to; Frame and Clip mix the rect pair on x, y, width and
        // height. For example, p = 0.5 between (0,0,100,100) and (100,0,200,100) gives
        // (50,0,150,100).
        const double v = from + (to - from) * p;
        switch (prop) {
        case Prop::Frame: item->frame = mixRect(rectFrom, rectTo, p); break;
        case Prop::Clip: item->clip = mixRect(rectFrom, rectTo, p); break;
        case Prop::ScaleX: item->scaleX = v; break;
        case Prop::ScaleY: item->scaleY = v; break;
        case Prop::TranslateX: item->translateX = v; break;
        case Prop::TranslateY: item->translateY = v; break;
        case Prop::Opacity: item->opacity = v; break;
        case Prop::CornerRadius: item->cornerRadius = v; break;
        case Prop::ShadowOpacity: item->shadowOpacity = v; break;
        }
    }
};

struct TransitionCanvas::Animation {
    std::vector<Track> tracks;
};

// ---- canvas ---------------------------------------------------------------------------------

TransitionCanvas::TransitionCanvas(QWidget *window) : QWidget(window)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (window) {
        setGeometry(window->rect());
        // The event filter below keeps the canvas at the window's size.
        window->installEventFilter(this);
    }
    // The start time for currentTime(), measured on the animation clock.
    start_ = AnimationManager::shared().now();
    // Raised and shown at once, so it covers the window's other children.
    raise();
    show();
}

TransitionCanvas::~TransitionCanvas()
{
    // End the canvas's tweens while it is still a canvas: their handlers hold pointers to it.
    AnimationManager::shared().removeAll(this);
}

bool TransitionCanvas::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void TransitionCanvas::setBackgroundColor(const QColor &color)
{
    background_ = color;
    update();
}

CanvasItem *TransitionCanvas::createItem(const QPixmap &pixmap, const QRectF &frame, const QString &name)
{
    auto item = std::make_unique<CanvasItem>();
    item->pixmap = pixmap;
    item->frame = frame;
    item->name = name;
    owned_.push_back(std::move(item));
    return owned_.back().get();
}

CanvasItem *TransitionCanvas::createColorItem(const QColor &color, const QRectF &frame, const QString &name)
{
    CanvasItem *item = createItem({}, frame, name);
    item->color = color;
    return item;
}

void TransitionCanvas::addItem(CanvasItem *item)
{
    // Erasing first makes adding an item that is already present a move to the top, not a
    // duplicate.
    std::erase(order_, item);
    order_.push_back(item);
    update();
}

void TransitionCanvas::insertItemBelow(CanvasItem *item, CanvasItem *sibling)
{
    std::erase(order_, item);
    // If sibling is not in order_, find returns end and the item goes on top.
    auto it = std::find(order_.begin(), order_.end(), sibling);
    order_.insert(it, item);
    update();
}

void TransitionCanvas::removeItem(CanvasItem *item)
{
    // Only the drawing order changes; the item stays owned and its pointer stays valid.
    std::erase(order_, item);
    update();
}

bool TransitionCanvas::containsItem(const CanvasItem *item) const
{
    return std::find(order_.begin(), order_.end(), item) != order_.end();
}

double TransitionCanvas::currentTime() const
{
    return AnimationManager::shared().now() - start_;
}

std::vector<std::pair<CanvasItem *, TransitionCanvas::State>> TransitionCanvas::captureStates() const
{
    std::vector<std::pair<CanvasItem *, State>> states;
    for (const auto &item : owned_)
        states.emplace_back(item.get(), State::of(*item));
    return states;
}

void TransitionCanvas::animate(double duration, Curve curve, const std::function<void()> &changes,
                               std::function<void(bool)> completion, double delay)
{
    // The states of every owned item are captured, including items not in order_, so their changes
    // are animated too.
    const auto before = captureStates();
    if (changes)
        changes();
    auto record = std::make_shared<Animation>();
    for (const auto &[item, old] : before) {
        const State now = State::of(*item);
        auto scalar = [&](Prop prop, double a, double b) {
            if (a != b)
                record->tracks.push_back({item, prop, a, b, {}, {}});
        };
        if (old.frame != now.frame)
            record->tracks.push_back({item, Prop::Frame, 0, 0, old.frame, now.frame});
        // A clip is tracked only if one exists afterwards. With no old clip, the track starts from
        // the whole frame, so a clip added in changes closes in from the full item.
        if (old.clip != now.clip && now.clip) {
            record->tracks.push_back({item, Prop::Clip, 0, 0,
                                      old.clip.value_or(QRectF(QPointF(), item->frame.size())), *now.clip});
        }
        scalar(Prop::ScaleX, old.scaleX, now.scaleX);
        scalar(Prop::ScaleY, old.scaleY, now.scaleY);
        scalar(Prop::TranslateX, old.translateX, now.translateX);
        scalar(Prop::TranslateY, old.translateY, now.translateY);
        scalar(Prop::Opacity, old.opacity, now.opacity);
        scalar(Prop::CornerRadius, old.cornerRadius, now.cornerRadius);
        scalar(Prop::ShadowOpacity, old.shadowOpacity, now.shadowOpacity);
        // Items go back to their old values so the first frame shows no jump; the tracks then
        // carry them to the new ones.
        old.applyTo(*item);
        if (!now.clip)
            item->clip.reset(); // a removed clip takes effect at once
    }
    // A newer animation of a property takes it over from an older one.
    for (const auto &other : records_) {
        // Tracks for the same item and property are removed from older records, so two tweens
        // never write the same property.
        std::erase_if(other->tracks, [&](const Track &t) {
            return std::any_of(record->tracks.begin(), record->tracks.end(),
                               [&](const Track &n) { return n.item == t.item && n.prop == t.prop; });
        });
    }
    QStringList stopped;
    // Scale springs started by springScale on an item whose scale this animation now tweens are
    // stopped. Their keys are collected first, so the loop over springKeys_ finishes before any
    // spring is removed.
    for (const auto &[item, key] : springKeys_) {
        if (std::any_of(record->tracks.begin(), record->tracks.end(), [&, item = item](const Track &n) {
                return n.item == item && (n.prop == Prop::ScaleX || n.prop == Prop::ScaleY);
            }))
            stopped << key;
    }
    for (const QString &key : stopped)
        AnimationManager::shared().remove(this, key);
    records_.push_back(record);

    // The tween runs on the shared clock: 0..1 along the curve.
    std::shared_ptr<nm::Animation> tween;
    // Negative durations and delays count as 0.
    const double d = std::max(0.0, duration);
    if (curve.kind == Curve::Spring) {
        // Spring curves run over the real duration with the curve's damping and velocity, where
        // value() uses one second.
        tween = SpringAnimation::make(0, 1, d, curve.damping, curve.velocity);
    } else {
        TimingCurve timing = TimingCurve::Linear;
        switch (curve.kind) {
        case Curve::EaseIn: timing = TimingCurve::EaseIn; break;
        case Curve::EaseOut: timing = TimingCurve::EaseOut; break;
        case Curve::EaseInOut: timing = TimingCurve::EaseInEaseOut; break;
        default: break;
        }
        tween = BasicAnimation::make(0, 1, d, timing);
    }
    tween->setDelay(std::max(0.0, delay));
    // The update handler uses the raw pointer. The completion holds the shared_ptr, which keeps
    // the record alive while the tween lives and then removes it from records_.
    Animation *raw = record.get();
    QPointer<TransitionCanvas> self(this);
    tween->setUpdateHandler([self, raw](double p) {
        if (!self)
            return;
        for (const Track &track : raw->tracks)
            track.apply(p);
        self->update();
    });
    tween->setCompletion([self, record, completion = std::move(completion)](bool finished) {
        if (self)
            std::erase(self->records_, record);
        if (completion)
            completion(finished);
    });
    // Each tween gets a new key, so several animations on the canvas run side by side.
    AnimationManager::shared().add(this, QStringLiteral("canvasTween%1").arg(nextKey_++), tween);
}

void TransitionCanvas::springScale(CanvasItem *item, double to, double bounciness, double speed, double delay,
                                   std::function<void(bool)> completion)
{
    // The spring runs from the item's current scaleX toward to.
    auto spring = EngineSpringAnimation::make(item->scaleX, to, bounciness, speed);
    spring->setDelay(std::max(0.0, delay));
    QPointer<TransitionCanvas> self(this);
    // The spring starts from wherever the scale is when its delay has passed.
    EngineSpringAnimation *raw = spring.get();
    spring->setStartHandler([raw, item] { raw->setFromValue(item->scaleX); });
    spring->setUpdateHandler([self, item](double s) {
        if (!self)
            return;
        item->setScale(s);
        self->update();
    });
    const QString key = QStringLiteral("canvasSpring%1").arg(nextKey_++);
    // The key is stored with the item so that a later animate of this item's scale can stop the
    // spring. The completion removes it again.
    springKeys_.emplace_back(item, key);
    spring->setCompletion([self, key, completion = std::move(completion)](bool finished) {
        if (self)
            std::erase_if(self->springKeys_, [&](const auto &k) { return k.second == key; });
        if (completion)
            completion(finished);
    });
    AnimationManager::shared().add(this, key, spring);
}

void TransitionCanvas::removeAllAnimations()
{
    AnimationManager::shared().removeAll(this);
    records_.clear();
    // Records and spring keys are cleared as well, so no stale tracks or keys remain.
    springKeys_.clear();
}

bool TransitionCanvas::isAnimating() const
{
    return AnimationManager::shared().isAnimating(this);
}

namespace {
// A soft glow: rings of falling alpha around a rounded rectangle. The picture holds one
// rounded rectangle whose straight sides are a single pixel long, so that its corners and
// sides can be stretched around any frame (nine patches).
std::pair<QPixmap, QColor> glowPatches(qreal cornerRadius, qreal radius, const QColor &color, qreal dpr)
{
    // The picture is 2*(cornerRadius+radius)+1 points square. For example, corner 8 and radius 12
    // give 41 points, or 82 pixels at ratio 2.
    const qreal margin = cornerRadius + radius;
    const qreal side = 2 * margin + 1;
    QPixmap pixmap(QSize(int(std::ceil(side * dpr)), int(std::ceil(side * dpr))));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The core is the rounded rectangle with one-point straight sides, inset by radius on every
    // side.
    const QRectF core(radius, radius, 2 * cornerRadius + 1, 2 * cornerRadius + 1);
    const int rings = 10;
    // Rings are filled from largest to smallest and overlap, so alpha builds up toward the core.
    // Ring i alone has alpha 0.12*(1 - i/11); the outermost ring, i = 10, has about 0.011.
    for (int i = rings; i >= 1; --i) {
        const qreal grow = radius * i / rings;
        QColor c = color;
        c.setAlphaF(std::clamp(0.12 * (1.0 - qreal(i) / (rings + 1)), 0.0, 1.0));
        QPainterPath ring;
        ring.addRoundedRect(core.adjusted(-grow, -grow, grow, grow), cornerRadius + grow, cornerRadius + grow);
        p.fillPath(ring, c);
    }
    p.end();
    const int middle = int((cornerRadius + radius) * dpr);
    // The pixel where the one-point straight parts meet gives the flat colour for the stretched
    // centre patch.
    return {pixmap, pixmap.toImage().pixelColor(middle, middle)};
}
} // namespace

void TransitionCanvas::drawGlow(QPainter &p, const CanvasItem &item)
{
    const qreal dpr = devicePixelRatioF();
    // Corner radii are rounded to halves so that small changes during an animation reuse cached
    // patches; for example, 7.3 becomes 7.5.
    const qreal cr = std::round(item.cornerRadius * 2) / 2, r = item.shadowRadius;
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(cr).arg(r).arg(item.shadowColor.rgba()).arg(dpr);
    auto found = glowCache_.find(key);
    if (found == glowCache_.end()) {
        // Past 64 entries the whole cache is cleared, not one entry.
        if (glowCache_.size() > 64)
            glowCache_.clear();
        found = glowCache_.insert(key, glowPatches(cr, r, item.shadowColor, dpr));
    }
    const QPixmap &patches = found->first;
    const qreal m = cr + r;               // corner patch side, points
    const QRectF outer = item.frame.adjusted(-r, -r, r, r);
    // In the target grid, corners are m points and straight parts stretch between them. In the
    // source grid, the picture is cut at m and m+1 points, converted to pixels.
    const qreal x0 = outer.left(), x1 = outer.left() + m, x2 = outer.right() - m, x3 = outer.right();
    const qreal y0 = outer.top(), y1 = outer.top() + m, y2 = outer.bottom() - m, y3 = outer.bottom();
    const qreal sm = m * dpr, s1 = (m + 1) * dpr, sEnd = (2 * m + 1) * dpr; // source pixels
    const qreal src[4] = {0, sm, s1, sEnd};
    const qreal xs[4] = {x0, x1, x2, x3}, ys[4] = {y0, y1, y2, y3};
    // A fully opaque colour item at full opacity hides the glow's middle, so the flat centre is
    // not drawn.
    const bool coveredByFill = item.pixmap.isNull() && item.color.isValid() && item.color.alpha() == 255;
    p.save();
    // The shadow opacity multiplies the item opacity already set on the painter.
    p.setOpacity(p.opacity() * std::clamp(item.shadowOpacity, 0.0, 1.0));
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRectF target(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1]));
            // A frame smaller than two corner patches gives cells of negative size, and those
            // cells are skipped.
            if (target.width() <= 0 || target.height() <= 0)
                continue;
            if (row == 1 && col == 1) {
                // The middle is flat: one colour, not needed under an opaque fill.
                if (!(coveredByFill && item.opacity >= 1))
                    p.fillRect(target, found->second);
                continue;
            }
            p.drawPixmap(target, patches, QRectF(QPointF(src[col], src[row]), QPointF(src[col + 1], src[row + 1])));
        }
    }
    p.restore();
}

QImage TransitionCanvas::renderImage()
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The image is transparent wherever the widget and its children draw nothing.
    render(&image);
    return image;
}

namespace {
// The picture at a pixel ratio of 1, so that a brush maps its pixels as given (kept for the
// pictures of the transition running).
QPixmap pixelPicture(const QPixmap &pixmap)
{
    // A picture at ratio 1 is used as it is. Any other is copied once, keyed by cacheKey, into a
    // static cache that is cleared once it holds more than 8 copies.
    if (pixmap.devicePixelRatio() == 1)
        return pixmap;
    static QHash<qint64, QPixmap> copies;
    auto it = copies.find(pixmap.cacheKey());
    if (it == copies.end()) {
        if (copies.size() > 8)
            copies.clear();
        QPixmap copy = pixmap.copy();
        copy.setDevicePixelRatio(1);
        it = copies.insert(pixmap.cacheKey(), copy);
    }
    return *it;
}
} // namespace

namespace {
bool opaqueFill(const CanvasItem &item)
{
    // Hidden, translucent or clipped items never count as opaque. A picture counts when it has no
    // alpha channel, and a colour item when its colour's alpha is 255.
    if (item.hidden || item.opacity < 1 || item.clip)
        return false;
    if (!item.pixmap.isNull())
        return !item.pixmap.hasAlphaChannel();
    return item.color.isValid() && item.color.alpha() == 255;
}

// Whether `top`, drawn later under the same transform, covers every pixel of `below`'s fill:
// its frame holds below's with an inset d, and its corners are no rounder than below's plus d.
bool hidesFill(const CanvasItem &top, const CanvasItem &below)
{
    // The frames are compared untransformed, so covering is only judged between items with the
    // same transform.
    if (!opaqueFill(top) || top.transform() != below.transform())
        return false;
    const QRectF a = top.frame, b = below.frame;
    // inset is the smallest margin of top around below on any side. For example, a = (0,0,100,100)
    // and b = (10,10,80,80) give 10, and top's corners may then be up to below's radius + 10.
    const qreal inset = std::min({b.left() - a.left(), b.top() - a.top(), a.right() - b.right(), a.bottom() - b.bottom()});
    return inset >= 0 && top.cornerRadius <= below.cornerRadius + inset;
}
} // namespace

void TransitionCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (background_.isValid())
        p.fillRect(rect(), background_);
    for (size_t i = 0; i < order_.size(); ++i) {
        const CanvasItem *item = order_[i];
        // Hidden or fully transparent items draw nothing, not even a glow.
        if (item->hidden || item->opacity <= 0.0)
            continue;
        // A fill wholly under a later opaque one is not drawn (its glow still is).
        bool covered = false;
        // Each item is checked against every later item, so this check grows with the square of
        // the item count.
        for (size_t j = i + 1; j < order_.size() && !covered; ++j)
            covered = hidesFill(*order_[j], *item);
        p.save();
        p.setTransform(item->transform());
        p.setOpacity(std::clamp(item->opacity, 0.0, 1.0));
        const QRectF frame = item->frame;
        if (item->shadowOpacity > 0 && item->shadowRadius > 0)
            drawGlow(p, *item);
        if (covered) {
            p.restore();
            continue;
        }
        QPainterPath shape;
        shape.addRoundedRect(frame, item->cornerRadius, item->cornerRadius);
        if (item->clip) {
            QPainterPath c;
            // The clip is in the item's own coordinates, measured from its frame's top-left.
            c.addRect(item->clip->translated(frame.topLeft()));
            shape = shape.intersected(c);
        }
        const bool plainRect = item->cornerRadius <= 0 && !item->clip;
        if (item->pixmap.isNull()) {
            if (item->color.isValid())
                p.fillPath(shape, item->color);
        } else {
            // Aspect fill into the frame.
            const QSizeF src = item->pixmap.deviceIndependentSize();
            // For example, a 200x100 picture in a 100x100 frame becomes 200x100, centred, and the
            // clip or shape cuts off its sides.
            QSizeF fill = src.scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
            QRectF target(QPointF(), fill);
            target.moveCenter(frame.center());
            if (plainRect) {
                p.setClipRect(frame);
                // The source rect is the whole picture in device pixels.
                p.drawPixmap(target, item->pixmap, QRectF(QPointF(), item->pixmap.size()));
            } else {
                // Rounded or clipped: the picture as the brush of its shape (an antialiased
                // clip path costs several times more).
                QBrush brush(pixelPicture(item->pixmap));
                QTransform place;
                place.translate(target.left(), target.top());
                // The brush transform maps the ratio-1 copy's pixels onto the target rect.
                place.scale(target.width() / item->pixmap.width(), target.height() / item->pixmap.height());
                brush.setTransform(place);
                p.fillPath(shape, brush);
            }
            // A valid colour on a picture item is painted over the picture through the same shape.
            if (item->color.isValid())
                p.fillPath(shape, item->color);
        }
        p.restore();
    }
}

} // namespace nm
