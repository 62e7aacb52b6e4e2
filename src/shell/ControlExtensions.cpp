/*
 * Gives buttons a press halo and a bitmask-driven single event handler. The halo is a TouchHalo
 * widget made on the first press, placed as a sibling beneath the control and found again by
 * scanning the siblings for its nm_haloOwner property. Press and release drive its down() and up()
 * animations through the shared AnimationManager. Scale, radius and the registered flag live as
 * dynamic properties on the control, so they can be set before the halo exists, and the scale is
 * read again at each press. Handlers live in an EventHandlerHolder child that maps clicks, toggles
 * and left-button mouse events to ControlEvent bits.
 */
#include "ControlExtensions.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorPicker.h"
#include "PickerSetters.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {

// Property read by touchAnimationScale and by the halo's sizing in place(), and written by the
// scale setters.
const char *kScaleProp = "touchAnimationScale";
const char *kRadiusProp = "nm_touchHaloRadiusSetting";

ColorPicker haloPicker()
{
    // The halo asks current() at every paint, so a theme switch shows on its next repaint.
    QColor day(0xEF, 0xEF, 0xEF), night(0x2A, 0x2A, 0x2A);
    day.setAlphaF(0.75f);
    night.setAlphaF(0.75f);
    return {day, night};
}

// The halo: a sibling under the control, centred on it, painting a circle whose scale and
// opacity are animated values.
class TouchHalo : public QWidget {
public:
    // Needs a control with a parent widget, which ensureHalo checks. The halo becomes that
    // parent's child, so it can be larger than the control without being clipped by it.
    TouchHalo(QAbstractButton *control, qreal radius)
        : QWidget(control->parentWidget()), control_(control), radius_(radius)
    {
        setObjectName(QStringLiteral("nm_touchHalo"));
        // Presses on the halo's area reach whatever lies beneath it instead of being swallowed.
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        dk_followTheme(this);
        // The filter keeps the halo's geometry and visibility in step with the control (see
        // eventFilter).
        control->installEventFilter(this);
        place();
        show();
        // Puts the halo directly below the control in the sibling order; down() repeats this in
        // case the order changed since.
        stackUnder(control);
    }
    qreal radius() const { return radius_; }
    // Reads the running "slAni" value from the shared AnimationManager, passing scale_, the end
    // value last set by down() or up(), as the third argument.
    qreal scale() const { return AnimationManager::shared().value(this, QStringLiteral("slAni"), scale_); }
    qreal opacity() const { return AnimationManager::shared().value(this, QStringLiteral("opAni"), opacity_); }

    // Re-places the halo first, so its size follows the current scale property. It sets each end
    // value before adding that animation, then fades from 0.3 to 1 and grows from 0.8 to s over
    // 0.25. Every tick repaints.
    void down(qreal s)
    {
        place();
        stackUnder(control_);
        opacity_ = 1;
        auto op = BasicAnimation::make(0.3, 1, 0.25, TimingCurve::Default);
        op->setUpdateHandler([this](double) { update(); });
        AnimationManager::shared().add(this, QStringLiteral("opAni"), op);
        scale_ = s;
        auto sl = BasicAnimation::make(0.8, s, 0.25, TimingCurve::EaseInEaseOut);
        sl->setUpdateHandler([this](double) { update(); });
        AnimationManager::shared().add(this, QStringLiteral("slAni"), sl);
    }
    // Mirror of down(): opacity runs 1 to 0.3 and scale s back to 0.8. Because opacity_ is set to
    // 0, paintEvent skips drawing once the fade ends, and the completion repaint produces that
    // blank frame.
    void up(qreal s)
    {
        opacity_ = 0;
        auto op = BasicAnimation::make(1, 0.3, 0.25, TimingCurve::Default);
        op->setUpdateHandler([this](double) { update(); });
        op->setCompletion([this](bool) { update(); });
        AnimationManager::shared().add(this, QStringLiteral("opAni"), op);
        scale_ = 0.8;
        auto sl = BasicAnimation::make(s, 0.8, 0.25, TimingCurve::EaseInEaseOut);
        sl->setUpdateHandler([this](double) { update(); });
        AnimationManager::shared().add(this, QStringLiteral("slAni"), sl);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Follows the control's moves, resizes and visibility; returning false lets the control
        // handle every event as usual.
        if (e->type() == QEvent::Move || e->type() == QEvent::Resize)
            place();
        else if (e->type() == QEvent::Hide)
            hide();
        else if (e->type() == QEvent::Show)
            show();
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        const qreal o = opacity();
        // Nothing is drawn at zero opacity, which is how the halo disappears after up().
        if (o <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setOpacity(o);
        p.setPen(Qt::NoPen);
        p.setBrush(haloPicker().current());
        // Radius 25 at scale 1.2 draws a circle of radius 30 about the halo's centre, which
        // place() keeps on the control's centre.
        const qreal r = radius_ * scale();
        p.drawEllipse(QRectF(rect()).center(), r, r);
    }

private:
    void place()
    {
        if (!control_)
            return;
        // An unset property reads as 0, so maxScale is at least 1.
        const qreal maxScale = std::max<qreal>(1.0, control_->property(kScaleProp).toReal());
        // A square big enough for the largest circle plus 4 pixels of slack: radius 25 and scale
        // 1.2 give ceil(60) + 4 = 64.
        const int side = int(std::ceil(2 * radius_ * maxScale)) + 4;
        QRect g(0, 0, side, side);
        g.moveCenter(control_->geometry().center());
        setGeometry(g);
    }
    QPointer<QAbstractButton> control_;
    qreal radius_;
    qreal scale_ = 0.8;
    qreal opacity_ = 0;
};

// Linear scan of the control's siblings; returns the first halo whose nm_haloOwner is this
// control.
TouchHalo *haloOf(const QAbstractButton *control)
{
    if (!control || !control->parentWidget())
        return nullptr;
    for (QObject *c : control->parentWidget()->children()) {
        auto *h = dynamic_cast<TouchHalo *>(c);
        if (h && h->property("nm_haloOwner").value<QObject *>() == control)
            return h;
    }
    return nullptr;
}

TouchHalo *ensureHalo(QAbstractButton *control)
{
    if (TouchHalo *h = haloOf(control))
        return h;
    if (!control->parentWidget())
        return nullptr;
    // The radius is worked out here, before the halo exists, and then fixed. Later size or radius
    // changes do not reach a halo that is already made.
    auto *h = new TouchHalo(control, nm_touchHaloRadius(control));
    h->setProperty("nm_haloOwner", QVariant::fromValue(static_cast<QObject *>(control)));
    // The halo is a sibling, not a child, so it has to be deleted explicitly when the control goes
    // away.
    QObject::connect(control, &QObject::destroyed, h, &QObject::deleteLater);
    return h;
}

} // namespace

qreal touchAnimationScale(const QAbstractButton *control)
{
    const QVariant v = control ? control->property(kScaleProp) : QVariant();
    // Null controls also get 1.5.
    return v.isValid() ? v.toReal() : 1.5;
}

qreal nm_touchHaloRadius(const QAbstractButton *control)
{
    if (!control)
        return 0;
    // Once a halo exists, its fixed radius wins over both the property and the control's size.
    if (const TouchHalo *h = haloOf(control))
        return h->radius();
    const qreal set = control->property(kRadiusProp).toReal();
    if (set != 0)
        return set;
    // Example: a 44 x 30 button gives 44 / 2 + 5 = 27; a 20 x 20 button gives 15, raised to 20.
    return std::max<qreal>(20, std::max(control->width(), control->height()) / 2.0 + 5);
}

QWidget *nm_touchHalo(const QAbstractButton *control) { return haloOf(control); }

void _nm_addTouchAnimations(QAbstractButton *control)
{
    // The flag keeps repeated calls from connecting the press handlers twice. The callers still
    // update the scale property first.
    if (!control || control->property("nm_haloRegistered").toBool())
        return;
    control->setProperty("nm_haloRegistered", true);
    // The lambdas hold a QPointer and use the control as context, so they stop with it. The scale
    // is read at each press, so later scale changes take effect.
    QPointer<QAbstractButton> c(control);
    QObject::connect(control, &QAbstractButton::pressed, control, [c] {
        if (TouchHalo *h = ensureHalo(c))
            h->down(touchAnimationScale(c));
    });
    QObject::connect(control, &QAbstractButton::released, control, [c] {
        if (TouchHalo *h = ensureHalo(c))
            h->up(touchAnimationScale(c));
    });
}

void nm_addTouchAnimations(QAbstractButton *control) { nm_addTouchAnimationsWithScale(control, 1.2); }

void nm_addTouchAnimationsWithScale(QAbstractButton *control, qreal scale)
{
    if (!control)
        return;
    control->setProperty(kScaleProp, scale);
    _nm_addTouchAnimations(control);
}

void nm_addTouchAnimationsWithScale(QAbstractButton *control, qreal scale, qreal radius)
{
    if (!control)
        return;
    // Only has an effect if set before the first press, since the halo keeps the radius it was
    // made with.
    control->setProperty(kRadiusProp, radius);
    nm_addTouchAnimationsWithScale(control, scale);
}

namespace {
// Holds a control's event block and routes the registered events to it.
class EventHandlerHolder : public QObject {
public:
    // A child of the control, so it is deleted together with it.
    explicit EventHandlerHolder(QAbstractButton *control) : QObject(control), control_(control)
    {
        setObjectName(QStringLiteral("nm_eventHandler"));
        control->installEventFilter(this);
        // Clicked maps to TouchUpInside and toggled to ValueChanged; the filter below adds
        // TouchDown and TouchUpOutside.
        connect(control, &QAbstractButton::clicked, this, [this] { fire(TouchUpInside); });
        connect(control, &QAbstractButton::toggled, this, [this] { fire(ValueChanged); });
    }
    std::function<void()> handler;
    int events = 0;

    void fire(int event)
    {
        // Fires only for registered bits: with events 3 (TouchDown | TouchUpInside), a
        // TouchUpOutside of 4 is ignored.
        if ((events & event) && handler) {
            auto h = handler; // the block may replace itself
            h();
        }
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Only the left button counts. A release inside the rect is left to the clicked signal.
        if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton)
            fire(TouchDown);
        else if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton &&
                 !control_->rect().contains(static_cast<QMouseEvent *>(e)->position().toPoint()))
            fire(TouchUpOutside);
        // Observes without consuming, so the button still gets its press and release.
        return false;
    }

private:
    QAbstractButton *control_;
};
} // namespace

void nm_addEvent(QAbstractButton *control, int events, std::function<void()> handler)
{
    if (!control)
        return;
    EventHandlerHolder *holder = nullptr;
    // Reuses the holder made by an earlier call rather than adding a second filter.
    for (QObject *c : control->children()) {
        if (auto *h = dynamic_cast<EventHandlerHolder *>(c))
            holder = h;
    }
    if (!holder)
        holder = new EventHandlerHolder(control);
    holder->handler = std::move(handler);
    // Bits accumulate and are never cleared: TouchDown followed by TouchUpInside leaves events 3,
    // and both call the newest handler.
    holder->events |= events;
}

} // namespace nm
