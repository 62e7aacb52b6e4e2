#include "ViewExtensions.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "ControlExtensions.h"
#include "DeviceProfile.h"
#include "EngineSpringAnimation.h"
#include "NMBlurEffectView.h"
#include "PickerSetters.h"
#include "SnapshotView.h"
#include "SpringAnimation.h"
#include "ThemeManager.h"
#include "WidgetRendering.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <cmath>

namespace nm {

// --- Frame accessors ---
qreal x(const QWidget *v) { return v->x(); }
qreal y(const QWidget *v) { return v->y(); }
qreal width(const QWidget *v) { return v->width(); }
qreal height(const QWidget *v) { return v->height(); }
QSizeF size(const QWidget *v) { return v->size(); }
// Centre uses floating division, so a 101-wide view at x 0 reports 50.5.
qreal centerX(const QWidget *v) { return v->x() + v->width() / 2.0; }
qreal centerY(const QWidget *v) { return v->y() + v->height() / 2.0; }
qreal bottom(const QWidget *v) { return v->y() + v->height(); }
qreal MinX(const QWidget *v) { return v->x(); }
qreal MinY(const QWidget *v) { return v->y(); }
qreal MidX(const QWidget *v) { return centerX(v); }
qreal MidY(const QWidget *v) { return centerY(v); }
qreal MaxX(const QWidget *v) { return v->x() + v->width(); }
qreal MaxY(const QWidget *v) { return bottom(v); }

namespace {
// std::lround rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int r(qreal v) { return int(std::lround(v)); }
} // namespace

void setX(QWidget *v, qreal x) { v->move(r(x), v->y()); }
void setY(QWidget *v, qreal y) { v->move(v->x(), r(y)); }
void setWidth(QWidget *v, qreal w) { v->resize(r(w), v->height()); }
void setHeight(QWidget *v, qreal h) { v->resize(v->width(), r(h)); }
void setSize(QWidget *v, const QSizeF &s) { v->resize(r(s.width()), r(s.height())); }
// Keeps the current width: centre 100 with width 41 moves x to lround(79.5) = 80.
void setCenterX(QWidget *v, qreal cx) { v->move(r(cx - v->width() / 2.0), v->y()); }
void setCenterY(QWidget *v, qreal cy) { v->move(v->x(), r(cy - v->height() / 2.0)); }
void setBottom(QWidget *v, qreal b) { v->move(v->x(), r(b - v->height())); }

// --- Layout followers ---
namespace {

// Re-runs a layout function whenever the watched parent resizes; one per (parent, name).
class ResizeFollower : public QObject {
public:
    // Runs fn once straight away so the layout holds before any resize; as a child of parent it is
    // deleted with it.
    ResizeFollower(QWidget *parent, std::function<void()> fn) : QObject(parent), fn_(std::move(fn))
    {
        parent->installEventFilter(this);
        fn_();
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        // LayoutRequest also triggers, so layout changes inside the parent rerun the closure as
        // well as size changes.
        if (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest)
            fn_();
        return false;
    }

private:
    std::function<void()> fn_;
};

// guard: the follower goes when it is destroyed.
void follow(QWidget *parent, const QString &name, std::function<void()> fn, QObject *guard)
{
    // Any earlier follower with the same name is deleted, so one parent and name pair never has
    // two followers; other children with that name stay.
    for (QObject *c : parent->children()) {
        if (c->objectName() == name && dynamic_cast<ResizeFollower *>(c))
            delete c;
    }
    auto *f = new ResizeFollower(parent, std::move(fn));
    f->setObjectName(name);
    if (guard)
        QObject::connect(guard, &QObject::destroyed, f, &QObject::deleteLater);
}

} // namespace

void nm_makeConstraintsEdgesEqualToSupperView(QWidget *v) { nm_makeConstraintsEdges(v, {}); }

void nm_makeConstraintsEdges(QWidget *v, const QMargins &insets)
{
    // A view without a parent has nothing to pin to.
    QWidget *parent = v ? v->parentWidget() : nullptr;
    if (!parent)
        return;
    QPointer<QWidget> view(v);
    // The name carries the view's address in hex, so each view has its own follower on the parent
    // and a second call replaces the first.
    const QString name = QStringLiteral("nm_pin_%1").arg(quintptr(v), 0, 16);
    follow(
        parent, name,
        [view, parent, insets] {
            // Skips the view once it is gone or has moved under another parent.
            if (view && view->parentWidget() == parent)
                view->setGeometry(parent->rect().marginsRemoved(insets));
        },
        v);
}

void nm_distributeViews(const QList<QWidget *> &views, Qt::Orientation axis, qreal fixedSpacing, qreal leadSpacing,
                        qreal tailSpacing)
{
    // The parent of the first view hosts every view; all of them are laid out inside it.
    if (views.isEmpty() || !views.first()->parentWidget())
        return;
    QWidget *parent = views.first()->parentWidget();
    QList<QPointer<QWidget>> list;
    for (QWidget *w : views)
        list.append(w);
    const QString name = QStringLiteral("nm_distribute_%1").arg(quintptr(views.first()), 0, 16);
    follow(parent, name, [list, parent, axis, fixedSpacing, leadSpacing, tailSpacing] {
        const int n = int(list.size());
        const qreal length = axis == Qt::Horizontal ? parent->width() : parent->height();
        // Equal item length, e.g. a 320-wide parent, 3 views, lead 10, tail 10 and spacing 5 give
        // (320 - 20 - 10) / 3 = 96.67.
        const qreal item = (length - leadSpacing - tailSpacing - fixedSpacing * (n - 1)) / n;
        for (int i = 0; i < n; ++i) {
            // A destroyed view keeps its slot, so the others do not move.
            if (!list[i])
                continue;
            // Item i starts after the lead plus i steps of item and spacing; both ends are
            // rounded, not the length, so with the numbers above item 1 spans 111.67 to 208.33,
            // placed at 112 to 208.
            const qreal start = leadSpacing + i * (item + fixedSpacing);
            const int a = int(std::lround(start)), b = int(std::lround(start + item));
            if (axis == Qt::Horizontal)
                list[i]->setGeometry(a, 0, std::max(0, b - a), parent->height());
            else
                list[i]->setGeometry(0, a, parent->width(), std::max(0, b - a));
        }
    }, views.first());
}

// --- Corners ---
QPainterPath nm_roundedPath(const QRectF &rect, qreal radius, int corners)
{
    QPainterPath p;
    // The radius is capped at half the shorter side, so a 40x20 rect with radius 15 uses 10.
    const qreal rr = std::min({radius, rect.width() / 2, rect.height() / 2});
    // Corners not named in the flags get radius 0 and stay square.
    auto rad = [&](int c) { return (corners & c) ? rr : 0.0; };
    const qreal tl = rad(TopLeft), tr = rad(TopRight), bl = rad(BottomLeft), br = rad(BottomRight);
    // The path runs clockwise from the top edge; arcs use Qt angles, counted counter-clockwise
    // from 3 o'clock, and negative sweeps draw clockwise.
    p.moveTo(rect.left() + tl, rect.top());
    p.lineTo(rect.right() - tr, rect.top());
    if (tr > 0)
        p.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
    p.lineTo(rect.right(), rect.bottom() - br);
    if (br > 0)
        p.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    p.lineTo(rect.left() + bl, rect.bottom());
    if (bl > 0)
        p.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    p.lineTo(rect.left(), rect.top() + tl);
    if (tl > 0)
        p.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
    p.closeSubpath();
    return p;
}

void nm_makeCornerRadius(QWidget *v, qreal radius, int corners)
{
    if (!v)
        return;
    // Stored as properties so nm_cornerRadius and nm_roundedCorners can read them back.
    v->setProperty("nm_cornerRadius", radius);
    v->setProperty("nm_roundedCorners", corners);
    // Built from the size the widget has now; the mask comes from the path's fill polygon, so its
    // edge is pixel-stepped rather than antialiased.
    const QPainterPath path = nm_roundedPath(QRectF(v->rect()), radius, corners);
    v->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void nm_roundCorners(QWidget *v, int corners, qreal radius) { nm_makeCornerRadius(v, radius, corners); }

qreal nm_cornerRadius(const QWidget *v) { return v ? v->property("nm_cornerRadius").toReal() : 0; }

int nm_roundedCorners(const QWidget *v)
{
    const QVariant c = v ? v->property("nm_roundedCorners") : QVariant();
    // An unset property reports all corners.
    return c.isValid() ? c.toInt() : AllCorners;
}

// --- Snapshot animations ---
namespace {

const char *kSnapProp = "nm_animSnapshot";
const char *kGenProp = "nm_animGeneration";

// The snapshot that stands for v while it animates (made on first need).
SnapshotView *currentSnapshot(const QWidget *v)
{
    // The property holds a QObject pointer in a QVariant; qobject_cast turns any other type into
    // null.
    return v ? qobject_cast<SnapshotView *>(v->property(kSnapProp).value<QObject *>()) : nullptr;
}

SnapshotView *snapshotFor(QWidget *v)
{
    if (SnapshotView *existing = currentSnapshot(v))
        return existing;
    SnapshotView *s = SnapshotView::coverWidget(v);
    v->setProperty(kSnapProp, QVariant::fromValue(static_cast<QObject *>(s)));
    QObject::connect(v, &QObject::destroyed, s, &QObject::deleteLater);
    QObject::connect(s, &QObject::destroyed, v, [v, s] {
        if (currentSnapshot(v) == s || v->property(kSnapProp).value<QObject *>() == s)
            v->setProperty(kSnapProp, QVariant());
    });
    return s;
}

int nextGeneration(QWidget *v)
{
    // An unset property reads as 0, so the first generation is 1.
    const int g = v->property(kGenProp).toInt() + 1;
    v->setProperty(kGenProp, g);
    return g;
}

// Ends the snapshot stand-in when gen is still the latest animation of v.
void endSnapshot(QWidget *v, int gen, bool showView)
{
    if (!v || v->property(kGenProp).toInt() != gen)
        return;
    QPointer<SnapshotView> s = currentSnapshot(v);
    v->setProperty(kSnapProp, QVariant());
    // Show endings bring the real widget back; dismissal endings keep it hidden.
    v->setVisible(showView);
    if (s)
        s->deleteLater();
}

} // namespace

qreal nm_animatedOpacity(const QWidget *v)
{
    const SnapshotView *s = currentSnapshot(v);
    return s ? s->opacity() : 1.0;
}

qreal nm_animatedScale(const QWidget *v)
{
    const SnapshotView *s = currentSnapshot(v);
    return s ? s->scale() : 1.0;
}

void nm_updateContextAnimation(QWidget *v, const QString &type, const QString &subtype, double duration)
{
    if (!v || !v->isVisible())
        return;
    QPointer<SnapshotView> s = SnapshotView::coverWidget(v);
    QObject::connect(v, &QObject::destroyed, s, &QObject::deleteLater);
    // Stays (0, 0) for "fade" or an unknown subtype, which gives a pure fade.
    QPointF out;
    if (type != QLatin1String("fade")) {
        // The old content leaves towards the side opposite to where the new one comes from.
        if (subtype == QLatin1String("fromLeft"))
            out = {qreal(v->width()), 0};
        else if (subtype == QLatin1String("fromRight"))
            out = {-qreal(v->width()), 0};
        else if (subtype == QLatin1String("fromTop"))
            out = {0, qreal(v->height())};
        else if (subtype == QLatin1String("fromBottom"))
            out = {0, -qreal(v->height())};
    }
    auto a = BasicAnimation::make(0, 1, duration, TimingCurve::EaseOut);
    // t runs 0 to 1: opacity goes from 1 to 0 while the offset grows to a full width or height,
    // e.g. fromLeft on a 300-wide view ends 300 px to the right.
    a->setUpdateHandler([s, out](double t) {
        if (!s)
            return;
        s->setOpacity(1 - t);
        s->setTranslation(out * t);
    });
    a->setCompletion([s](bool) {
        if (s)
            s->deleteLater();
    });
    AnimationManager::shared().add(s, QStringLiteral("contents"), a);
}

void nm_fade(QWidget *v) { nm_updateContextAnimation(v, QStringLiteral("fade"), {}, 0.25); }

QWidget *nm_addBlurEffect(QWidget *v, int style, const QColor &background)
{
    if (!v)
        return nullptr;
    auto *effect = new NMBlurEffectView(style, v);
    // Lowered under v's other children and pinned to v's edges by a follower.
    effect->lower();
    effect->show();
    nm_makeConstraintsEdgesEqualToSupperView(effect);
    // An invalid colour leaves v's own background as it is.
    if (background.isValid()) {
        QPalette pal = v->palette();
        pal.setColor(QPalette::Window, background);
        v->setPalette(pal);
        v->setAutoFillBackground(true);
    }
    return effect;
}

// --- Glyph buttons ---
FlatGlyphButton *nm_flatButtonWithTarget(std::function<void()> action, const QRect &frame, int buttonType,
                                         const QColor &tint, const QColor &highlighted, QWidget *parent)
{
    return nm_flatButtonWithTarget(std::move(action), frame, buttonType, 0, tint, highlighted, parent);
}

FlatGlyphButton *nm_flatButtonWithTarget(std::function<void()> action, const QRect &frame, int buttonType,
                                         int buttonStyle, const QColor &tint, const QColor &highlighted,
                                         QWidget *parent)
{
    // Line radius 1 and thickness 2 are set on every button made here.
    auto *b = FlatGlyphButton::create(buttonType, buttonStyle, frame, parent);
    b->setLineRadius(1);
    b->setLineThickness(2);
    if (tint.isValid())
        b->setTintColor(tint);
    if (highlighted.isValid())
        b->setHighlightedTintColor(highlighted);
    // A null action leaves the button unconnected; otherwise the connection's context is the
    // button, so it goes with the button.
    if (action)
        QObject::connect(b, &QAbstractButton::clicked, b, [action] { action(); });
    return b;
}

namespace {
// Under a bar: top safe inset plus 5, e.g. 47 gives 52; otherwise a fixed 10.
int topMargin(bool adjust) { return adjust ? DeviceProfile::current().safeAreaInsets().top() + 5 : 10; }

void pinTopCorner(QWidget *v, QWidget *b, bool right, int top)
{
    QPointer<QWidget> button(b);
    const QString name = QStringLiteral("nm_corner_%1").arg(quintptr(b), 0, 16);
    // 28x28 at 15 px from the left or right edge; e.g. a 375-wide view puts a right button at x
    // 332.
    follow(v, name, [button, v, right, top] {
        if (button)
            button->setGeometry(right ? v->width() - 15 - 28 : 15, top, 28, 28);
    }, b);
}
} // namespace

void nm_setCircleButtonColors(FlatGlyphButton *button)
{
    dk_setTintColorPicker(button, dk_circleIconColor());
    dk_setColorPicker(button, "roundBackgroundColor", dk_circleBtnBgColor());
}

FlatGlyphButton *nm_addFlatButtonWithTarget(QWidget *v, std::function<void()> action, int buttonType,
                                            bool needAdjustMargin, bool isRightTop)
{
    if (!v)
        return nullptr;
    // {} is an invalid colour, so no tint is set here: the grey becomes the highlighted tint, and
    // the theme picker below sets the tint.
    auto *b = nm_flatButtonWithTarget(std::move(action), QRect(0, 0, 28, 28), buttonType, {},
                                      QColor::fromRgbF(0.5f, 0.5f, 0.5f), v);
    dk_setTintColorPicker(b, dk_normalBackButtonColor());
    b->show();
    pinTopCorner(v, b, isRightTop, topMargin(needAdjustMargin));
    return b;
}

FlatGlyphButton *nm_addBackButtonWithTarget(QWidget *v, std::function<void()> action, bool needAdjustMargin)
{
    return nm_addFlatButtonWithTarget(v, std::move(action), FlatGlyphButton::Back, needAdjustMargin, false);
}

FlatGlyphButton *nm_addBackButtonWithTarget(QWidget *v, std::function<void()> action, int buttonType,
                                            bool needAdjustMargin)
{
    return nm_addFlatButtonWithTarget(v, std::move(action), buttonType, needAdjustMargin, false);
}

FlatGlyphButton *nm_addRightTopButtonWithTarget(QWidget *v, std::function<void()> action, int buttonType,
                                                bool needAdjustMargin)
{
    return nm_addFlatButtonWithTarget(v, std::move(action), buttonType, needAdjustMargin, true);
}

FlatGlyphButton *nm_addWhiteBackButtonWithTarget(QWidget *v, std::function<void()> action, int buttonType,
                                                 bool needAdjustMargin)
{
    if (!v)
        return nullptr;
    // As above, but green is the highlighted tint and the button also gets touch animations.
    auto *b = nm_flatButtonWithTarget(std::move(action), QRect(0, 0, 28, 28), buttonType, {}, nm_mainGreenColor(), v);
    dk_setTintColorPicker(b, dk_whiteBackButtonColor());
    nm_addTouchAnimations(b);
    b->show();
    pinTopCorner(v, b, false, topMargin(needAdjustMargin));
    return b;
}

// --- Show and dismiss ---
void nm_showWithDelay(QWidget *v, double delay, bool fromUp, double duration)
{
    if (!v)
        return;
    // Taking a new generation first turns any running show or dismiss ending for v into a no-op.
    const int gen = nextGeneration(v);
    SnapshotView *s = snapshotFor(v);
    QPointer<SnapshotView> snap(s);
    QPointer<QWidget> view(v);
    // Starts 5 px above when fromUp, else 5 px below, and eases back to 0.
    const qreal dy = fromUp ? -5 : 5;
    s->setOpacity(0);
    s->setScale(1);
    s->setTranslation({0, dy});
    v->hide();
    auto a = SpringAnimation::make(0, 1, duration, 1.0, 10.0);
    a->setDelay(delay);
    a->setUpdateHandler([snap, dy](double p) {
        if (!snap)
            return;
        snap->setOpacity(std::clamp(p, 0.0, 1.0));
        snap->setTranslation({0, dy * (1 - p)});
    });
    a->setCompletion([view, gen](bool finished) {
        if (finished)
            endSnapshot(view, gen, true);
    });
    // Keyed "showAni" on v, the key nm_dismiss removes.
    AnimationManager::shared().add(v, QStringLiteral("showAni"), a);
}

void nm_dismiss(QWidget *v, double duration)
{
    if (!v)
        return;
    const int gen = nextGeneration(v);
    SnapshotView *s = snapshotFor(v);
    QPointer<SnapshotView> snap(s);
    QPointer<QWidget> view(v);
    const qreal startOpacity = s->opacity();
    const qreal h = v->height();
    v->hide();
    // Removes a running show so its updates do not fight this animation.
    AnimationManager::shared().remove(v, QStringLiteral("showAni"));
    auto a = SpringAnimation::make(0, 1, duration, 1.0, 10.0);
    a->setUpdateHandler([snap, startOpacity, h](double p) {
        if (!snap)
            return;
        snap->setOpacity(std::max(0.0, startOpacity * (1 - p)));
        // Slides down by its own height while fading, e.g. a 200 px high view ends 200 px lower.
        snap->setTranslation({0, h * p});
    });
    // Called on any ending; endSnapshot still skips it when a newer animation has started.
    a->setCompletion([view, gen](bool) { endSnapshot(view, gen, false); });
    AnimationManager::shared().add(v, QStringLiteral("dismissAni"), a);
}

namespace {
// The pop pair: opacity ("alphaAni") and scale ("scaleAni") from -> to, ease-out; the view
// shows again at the end when visibleAtEnd. Starting values that are unset (negative) are
// taken from the snapshot as it is now.
std::shared_ptr<Animation> popAnimation(QWidget *v, qreal fromOpacity, qreal toOpacity, qreal fromScale,
                                        qreal toScale, double duration, bool visibleAtEnd, AnimationDone completion)
{
    if (!v)
        return nullptr;
    const int gen = nextGeneration(v);
    SnapshotView *s = snapshotFor(v);
    QPointer<SnapshotView> snap(s);
    QPointer<QWidget> view(v);
    if (fromOpacity < 0)
        fromOpacity = s->opacity();
    if (fromScale < 0)
        fromScale = s->scale();
    v->hide();
    // Clears any slide offset left by a dismissal so the pop grows in place.
    if (visibleAtEnd)
        s->setTranslation({});
    auto alpha = BasicAnimation::make(fromOpacity, toOpacity, duration, TimingCurve::EaseOut);
    alpha->setUpdateHandler([snap](double o) {
        if (snap)
            snap->setOpacity(o);
    });
    auto scale = BasicAnimation::make(fromScale, toScale, duration, TimingCurve::EaseOut);
    scale->setUpdateHandler([snap](double k) {
        if (snap)
            snap->setScale(k);
    });
    scale->setCompletion([view, gen, visibleAtEnd, completion](bool finished) {
        if (finished)
            endSnapshot(view, gen, visibleAtEnd);
        if (completion)
            completion(finished);
    });
    AnimationManager::shared().add(v, QStringLiteral("alphaAni"), alpha);
    AnimationManager::shared().add(v, QStringLiteral("scaleAni"), scale);
    return scale;
}
} // namespace

std::shared_ptr<Animation> nm_startShowAnimation(QWidget *v, AnimationDone completion)
{
    // Opacity 0.3 to 1 and scale 0.85 to 1 over 0.35 s, then the widget shows again.
    return popAnimation(v, 0.3, 1, 0.85, 1, 0.35, true, std::move(completion));
}

std::shared_ptr<Animation> nm_startDismissAniation(QWidget *v, AnimationDone completion)
{
    // From the present opacity and scale to 0 and 0.85 over 0.25 s; the widget stays hidden.
    return popAnimation(v, -1, 0, -1, 0.85, 0.25, false, std::move(completion));
}

void nm_pop_showWithCompletion(QWidget *v, AnimationDone completion)
{
    if (!v)
        return;
    const int gen = nextGeneration(v);
    SnapshotView *s = snapshotFor(v);
    QPointer<SnapshotView> snap(s);
    QPointer<QWidget> view(v);
    v->hide();
    s->setOpacity(1);
    // Springs up from one full height below to rest.
    auto a = EngineSpringAnimation::make(v->height(), 0);
    a->setUpdateHandler([snap](double ty) {
        if (snap)
            snap->setTranslation({0, ty});
    });
    a->setCompletion([view, gen, completion](bool finished) {
        if (finished)
            endSnapshot(view, gen, true);
        if (completion)
            completion(finished);
    });
    AnimationManager::shared().add(v, QStringLiteral("tranYAni"), a);
}

void nm_pop_dismissWithCompletion(QWidget *v, AnimationDone completion)
{
    if (!v)
        return;
    const int gen = nextGeneration(v);
    SnapshotView *s = snapshotFor(v);
    QPointer<SnapshotView> snap(s);
    QPointer<QWidget> view(v);
    v->hide();
    auto a = EngineSpringAnimation::make(s->translation().y(), v->height());
    a->setUpdateHandler([snap](double ty) {
        if (snap)
            snap->setTranslation({0, ty});
    });
    a->setCompletion([view, gen, completion](bool finished) {
        // The widget is deleted only after a finished spring; an interrupted dismiss keeps it.
        if (finished && view) {
            endSnapshot(view, gen, false);
            view->deleteLater();
        }
        if (completion)
            completion(finished);
    });
    AnimationManager::shared().add(v, QStringLiteral("tranYAni"), a);
}

// --- Snapshots and misc ---
QPixmap nm_snapshotImage(QWidget *v) { return nm_grab(v); }

QPixmap nm_snapshotImageAfterScreenUpdates(QWidget *v, bool afterUpdates)
{
    if (!v)
        return {};
    // repaint paints at once, so the grab shows pending changes.
    if (afterUpdates)
        v->repaint();
    return nm_grab(v);
}

QWidget *nm_selectedBackgroundView(QWidget *parent)
{
    auto *w = new QWidget(parent);
    dk_setBackgroundColorPicker(w, dk_cellHighlightedBackgroundColor());
    return w;
}

namespace {
// The receipt slot: a dark rounded slot with a soft rim, drawn for the theme version.
class MouthLip : public QWidget {
public:
    explicit MouthLip(QWidget *parent) : QWidget(parent)
    {
        // Lets taps pass through to the widgets under it.
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        dk_followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        // Colours are chosen on each paint, from the theme state at that moment.
        const bool night = ThemeManager::sharedInstance().isNight();
        // Inset by half a pixel so the 1 px pen lies on whole pixels.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, night ? QColor(0x05, 0x05, 0x06) : QColor(0x26, 0x2A, 0x2E));
        g.setColorAt(1, night ? QColor(0x2A, 0x2C, 0x30) : QColor(0x55, 0x5B, 0x60));
        p.setPen(QPen(night ? QColor(0x3A, 0x3C, 0x40) : QColor(0x1C, 0x1F, 0x22), 1));
        p.setBrush(g);
        // A radius of half the height gives fully round ends.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
};
} // namespace

QWidget *nm_createAMouthlip(QWidget *parent)
{
    auto *lip = new MouthLip(parent);
    // Spans the window width less 5 px on each side, 12 px high, at the parent's top.
    lip->setGeometry(5, 0, DeviceProfile::current().windowSize().width() - 10, 12);
    return lip;
}

} // namespace nm

