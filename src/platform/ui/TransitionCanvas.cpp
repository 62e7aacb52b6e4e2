#include "TransitionCanvas.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "TimingCurve.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <cmath>

namespace nm {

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
    case Spring: {
        // A damped spring from 0 to 1 whose envelope falls to 1/1000 at t = 1.
        const double z = std::max(0.05, damping);
        const double w = std::log(1000.0) / std::min(z, 1.0);
        const double v0 = velocity;
        double x;
        if (z < 1) {
            const double wd = w * std::sqrt(1 - z * z);
            const double a = 1, b = (z * w - v0) / wd;
            x = 1 - std::exp(-z * w * t) * (a * std::cos(wd * t) + b * std::sin(wd * t));
        } else if (z == 1) {
            x = 1 - std::exp(-w * t) * (1 + (w - v0) * t);
        } else {
            const double s = std::sqrt(z * z - 1);
            const double r1 = -w * (z - s), r2 = -w * (z + s);
            // x = 1 + c1 e^{r1 t} + c2 e^{r2 t}, x(0) = 0, x'(0) = v0
            const double c2 = (v0 + r1) / (r2 - r1);
            const double c1 = -1 - c2;
            x = 1 + c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
        }
        return x;
    }
    }
    return t;
}

// ---- animation records ----------------------------------------------------------------------

struct TransitionCanvas::State {
    QRectF frame;
    qreal scaleX, scaleY, translateX, translateY, opacity, cornerRadius, shadowOpacity;
    std::optional<QRectF> clip;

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
    double begin = 0;
    double duration = 0;
    Curve curve;
    std::vector<Track> tracks;
    std::function<void(bool)> completion;
};

struct TransitionCanvas::Spring {
    CanvasItem *item;
    double begin = 0;
    double to = 1;
    double x = 1, v = 0;
    double stiffness = 100, friction = 10;
    bool started = false;
    std::function<void(bool)> completion;
};

// ---- canvas ---------------------------------------------------------------------------------

TransitionCanvas::TransitionCanvas(QWidget *window) : QWidget(window)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    }
    start_ = AnimationManager::shared().now();
    last_ = 0;
    raise();
    show();
}

TransitionCanvas::~TransitionCanvas() = default;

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
    std::erase(order_, item);
    order_.push_back(item);
    update();
}

void TransitionCanvas::insertItemBelow(CanvasItem *item, CanvasItem *sibling)
{
    std::erase(order_, item);
    auto it = std::find(order_.begin(), order_.end(), sibling);
    order_.insert(it, item);
    update();
}

void TransitionCanvas::removeItem(CanvasItem *item)
{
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
    const auto before = captureStates();
    if (changes)
        changes();
    auto anim = std::make_unique<Animation>();
    anim->begin = currentTime() + std::max(0.0, delay);
    anim->duration = std::max(0.0, duration);
    anim->curve = curve;
    anim->completion = std::move(completion);
    for (const auto &[item, old] : before) {
        const State now = State::of(*item);
        auto scalar = [&](Prop prop, double a, double b) {
            if (a != b)
                anim->tracks.push_back({item, prop, a, b, {}, {}});
        };
        if (old.frame != now.frame)
            anim->tracks.push_back({item, Prop::Frame, 0, 0, old.frame, now.frame});
        if (old.clip != now.clip && now.clip) {
            anim->tracks.push_back({item, Prop::Clip, 0, 0, old.clip.value_or(QRectF(QPointF(), item->frame.size())),
                                    *now.clip});
        }
        scalar(Prop::ScaleX, old.scaleX, now.scaleX);
        scalar(Prop::ScaleY, old.scaleY, now.scaleY);
        scalar(Prop::TranslateX, old.translateX, now.translateX);
        scalar(Prop::TranslateY, old.translateY, now.translateY);
        scalar(Prop::Opacity, old.opacity, now.opacity);
        scalar(Prop::CornerRadius, old.cornerRadius, now.cornerRadius);
        scalar(Prop::ShadowOpacity, old.shadowOpacity, now.shadowOpacity);
        old.applyTo(*item);
        if (!now.clip)
            item->clip.reset(); // a removed clip takes effect at once
    }
    // A newer animation of a property takes it over from an older one.
    for (auto &other : animations_) {
        std::erase_if(other->tracks, [&](const Track &t) {
            return std::any_of(anim->tracks.begin(), anim->tracks.end(),
                               [&](const Track &n) { return n.item == t.item && n.prop == t.prop; });
        });
    }
    for (auto &spring : springs_) {
        if (std::any_of(anim->tracks.begin(), anim->tracks.end(), [&](const Track &n) {
                return n.item == spring->item && (n.prop == Prop::ScaleX || n.prop == Prop::ScaleY);
            }))
            spring->item = nullptr;
    }
    animations_.push_back(std::move(anim));
    ensureTicking();
    tick();
}

void TransitionCanvas::springScale(CanvasItem *item, double to, double bounciness, double speed, double delay,
                                   std::function<void(bool)> completion)
{
    auto spring = std::make_unique<Spring>();
    spring->item = item;
    spring->begin = currentTime() + std::max(0.0, delay);
    spring->to = to;
    // Speed sets how stiff the spring is, bounciness how little it is damped.
    const double omega = 8.0 + 1.6 * std::max(0.0, speed);
    const double zeta = std::clamp(1.0 - bounciness / 20.0, 0.3, 1.0);
    spring->stiffness = omega * omega;
    spring->friction = 2 * zeta * omega;
    spring->completion = std::move(completion);
    springs_.push_back(std::move(spring));
    ensureTicking();
    tick();
}

void TransitionCanvas::removeAllAnimations()
{
    auto anims = std::move(animations_);
    auto springs = std::move(springs_);
    animations_.clear();
    springs_.clear();
    for (auto &a : anims)
        if (a->completion)
            a->completion(false);
    for (auto &s : springs)
        if (s->completion)
            s->completion(false);
}

bool TransitionCanvas::isAnimating() const
{
    return !animations_.empty() || !springs_.empty();
}

void TransitionCanvas::ensureTicking()
{
    // One endless animation keeps the shared clock ticking the canvas while it lives; the
    // manager drops it with the canvas.
    if (ticksOnClock_)
        return;
    ticksOnClock_ = true;
    auto keepAlive = BasicAnimation::make(0, 1, 1.0, TimingCurve::Linear);
    keepAlive->setRepeatCount(nm::Animation::kForever);
    keepAlive->setUpdateHandler([this](double) { tick(); });
    AnimationManager::shared().add(this, QStringLiteral("transitionCanvasTick"), keepAlive);
}

void TransitionCanvas::tick()
{
    if (ticking_)
        return;
    ticking_ = true;
    QPointer<TransitionCanvas> guard(this);
    const double now = currentTime();
    const double dt = std::max(0.0, now - last_);
    last_ = now;

    std::vector<std::function<void(bool)>> done;
    for (auto it = animations_.begin(); it != animations_.end();) {
        Animation &a = **it;
        if (now < a.begin) {
            ++it;
            continue;
        }
        const double t = a.duration > 0 ? (now - a.begin) / a.duration : 1.0;
        const double p = a.curve.value(t);
        for (const Track &track : a.tracks)
            track.apply(t >= 1 ? 1.0 : p);
        if (t >= 1) {
            if (a.completion)
                done.push_back(std::move(a.completion));
            it = animations_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = springs_.begin(); it != springs_.end();) {
        Spring &s = **it;
        if (!s.item) {
            if (s.completion)
                done.push_back(std::move(s.completion));
            it = springs_.erase(it);
            continue;
        }
        if (now < s.begin) {
            ++it;
            continue;
        }
        if (!s.started) {
            s.started = true;
            s.x = s.item->scaleX;
        }
        // Fixed 1 ms steps keep the integration stable whatever the tick length.
        double remaining = std::min(dt, 1.0);
        while (remaining > 0) {
            const double h = std::min(remaining, 0.001);
            const double a = -s.stiffness * (s.x - s.to) - s.friction * s.v;
            s.v += a * h;
            s.x += s.v * h;
            remaining -= h;
        }
        const bool settled = std::abs(s.x - s.to) < 0.001 && std::abs(s.v) < 0.01;
        s.item->setScale(settled ? s.to : s.x);
        if (settled) {
            if (s.completion)
                done.push_back(std::move(s.completion));
            it = springs_.erase(it);
        } else {
            ++it;
        }
    }
    ticking_ = false;
    update();
    for (auto &completion : done) {
        completion(true);
        if (!guard)
            return;
    }
}

QImage TransitionCanvas::renderImage()
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    render(&image);
    return image;
}

void TransitionCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (background_.isValid())
        p.fillRect(rect(), background_);
    for (const CanvasItem *item : order_) {
        if (item->hidden || item->opacity <= 0.0)
            continue;
        p.save();
        p.setTransform(item->transform());
        p.setOpacity(std::clamp(item->opacity, 0.0, 1.0));
        const QRectF frame = item->frame;
        if (item->shadowOpacity > 0 && item->shadowRadius > 0) {
            // A soft glow: rings of falling alpha around the rounded frame.
            const int rings = 10;
            for (int i = rings; i >= 1; --i) {
                const qreal grow = item->shadowRadius * i / rings;
                QColor c = item->shadowColor;
                c.setAlphaF(std::clamp(item->shadowOpacity * 0.12 * (1.0 - qreal(i) / (rings + 1)), 0.0, 1.0));
                QPainterPath ring;
                ring.addRoundedRect(frame.adjusted(-grow, -grow, grow, grow), item->cornerRadius + grow,
                                    item->cornerRadius + grow);
                p.fillPath(ring, c);
            }
        }
        QPainterPath clipPath;
        clipPath.addRoundedRect(frame, item->cornerRadius, item->cornerRadius);
        if (item->clip) {
            QPainterPath c;
            c.addRect(item->clip->translated(frame.topLeft()));
            clipPath = clipPath.intersected(c);
        }
        p.setClipPath(clipPath);
        if (item->color.isValid() && item->pixmap.isNull())
            p.fillRect(frame, item->color);
        if (!item->pixmap.isNull()) {
            // Aspect fill into the frame.
            const QSizeF src = item->pixmap.deviceIndependentSize();
            QSizeF fill = src.scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
            QRectF target(QPointF(), fill);
            target.moveCenter(frame.center());
            p.drawPixmap(target, item->pixmap, QRectF(QPointF(), item->pixmap.size()));
            if (item->color.isValid())
                p.fillRect(frame, item->color);
        }
        p.restore();
    }
}

} // namespace nm
