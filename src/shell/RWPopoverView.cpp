/*
 * Shows a frosted bubble over the top view. The static helpers build a content view and call
 * showAtPoint, which connects button items to didTapItem, runs setupLayout and starts a grow from
 * scale 0.1 to 1.05 that then settles to 1. setupLayout computes the RWPopoverLayout, captures a
 * blurred image of the top view as the fill, reparents the content (into a scroll area when it
 * overflows) and registers an Escape overlay. While scaled or faded, the live content is hidden
 * and a snapshot of it is painted instead. dismiss shrinks the bubble, and finish detaches it,
 * tells the delegate and schedules deletion.
 */
#include "RWPopoverView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "DeviceProfile.h"
#include "ImageExtensions.h"
#include "RWMenuContentView.h"
#include "RWMessageContentView.h"
#include "RWPopoverViewDelegate.h"
#include "TapGestureRecognizer.h"
#include "WidgetRendering.h"
#include "WindowHost.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>

namespace nm {

namespace {
// Grow, settle and shrink all run under this one key on this view; the destructor removes every
// animation for the view.
const QString kScaleKey = QStringLiteral("popAni");

// The view the popover covers: the window's host of screens, so that it joins the host's
// overlays, else the top-level window.
QWidget *popoverTopViewFor(QWidget *inView)
{
    for (QWidget *w = inView; w; w = w->parentWidget())
        if (auto *host = qobject_cast<WindowHost *>(w))
            return host;
    // With no host among the ancestors, the key window's host is used only when it lives in the
    // same top-level window as inView.
    QWidget *window = inView->window();
    if (WindowHost *key = WindowHost::keyWindow(); key && key->window() == window)
        return key;
    return window;
}
} // namespace

RWPopoverView *RWPopoverView::showPopoverAtPoint(QPointF point, QWidget *inView,
                                                 const QString &messages,
                                                 RWPopoverViewDelegate *delegate)
{
    // Passes forceDown false, so the bubble may open above the point.
    return showPopoverAtPoint(point, inView, messages, false, delegate);
}

RWPopoverView *RWPopoverView::showPopoverAtPoint(QPointF point, QWidget *inView,
                                                 const QString &messages, bool forceDown,
                                                 RWPopoverViewDelegate *delegate)
{
    // The popover schedules its own deletion in finish, so the returned pointer goes stale once it
    // has closed.
    auto *p = new RWPopoverView;
    p->setDelegate(delegate);
    p->setForceDown(forceDown);
    p->showAtPoint(point, inView, messages);
    return p;
}

RWPopoverView *RWPopoverView::showPopoverAtPoint(QPointF point, QWidget *inView,
                                                 const QStringList &imageNames,
                                                 RWPopoverViewDelegate *delegate)
{
    auto *p = new RWPopoverView;
    p->setDelegate(delegate);
    // Image menus keep forceDown at its default false.
    p->showAtPoint(point, inView, imageNames);
    return p;
}

RWPopoverView::RWPopoverView(QWidget *parent) : QWidget(parent)
{
    // paintEvent draws only the bubble and its shadow, so the rest of this full-size overlay stays
    // see-through.
    setAttribute(Qt::WA_NoSystemBackground);
}

RWPopoverView::~RWPopoverView()
{
    // Stops any grow, settle or shrink still registered for this view, since their handlers
    // capture this.
    AnimationManager::shared().removeAll(this);
}

void RWPopoverView::showAtPoint(QPointF point, QWidget *inView, const QString &message)
{
    // The message is measured against the width of inView's top-level window.
    showAtPoint(point, inView, new RWMessageContentView(message, inView ? inView->window() : nullptr));
}

void RWPopoverView::showAtPoint(QPointF point, QWidget *inView, const QStringList &imageNames)
{
    showAtPoint(point, inView, new RWMenuContentView(imageNames));
}

void RWPopoverView::showAtPoint(QPointF point, QWidget *inView, QWidget *content)
{
    // Without a view or content nothing is shown and the popover is never parented.
    if (!inView || !content)
        return;
    content_ = content;
    parentView_ = inView;
    topView_ = popoverTopViewFor(inView);
    // Only button items are connected here; other items are matched by tapped() through their
    // geometry.
    if (auto *proto = dynamic_cast<RWPopoverContentViewProtocol *>(content)) {
        const QList<QWidget *> items = proto->items();
        for (QWidget *item : items)
            if (auto *b = qobject_cast<QAbstractButton *>(item))
                connect(b, &QAbstractButton::clicked, this, [this, b] { didTapItem(b); });
    }
    // Layout comes first because setTransformState needs the content (or the scroll area) in place
    // to snapshot and hide it.
    setupLayout(point, inView);
    animating_ = true;
    // Starts at scale 0.1 and opacity 0, so the live content is swapped for its snapshot before
    // the first frame.
    setTransformState(0.1, 0);
    auto grow = BasicAnimation::make(0, 1, 0.2, TimingCurve::Default);
    // Scale overshoots while opacity follows t directly; e.g. t 0.5 gives scale 0.1 + 0.95 * 0.5 =
    // 0.575 and opacity 0.5.
    grow->setUpdateHandler([this](double t) { setTransformState(lerp(0.1, 1.05, t), t); });
    grow->setCompletion([this](bool finished) {
        // A grow that does not finish skips the settle and leaves animating_ set;
        // closeForBackAction clears it.
        if (!finished)
            return;
        auto settle = BasicAnimation::make(1.05, 1.0, 0.08, TimingCurve::Default);
        settle->setUpdateHandler([this](double s) { setTransformState(s, 1); });
        settle->setCompletion([this](bool) {
            // Landing exactly on 1, 1 makes setTransformState show the live content again and
            // stops the snapshot from being painted.
            setTransformState(1, 1);
            animating_ = false;
        });
        AnimationManager::shared().add(this, kScaleKey, settle);
    });
    AnimationManager::shared().add(this, kScaleKey, grow);
}

void RWPopoverView::setupLayout(QPointF point, QWidget *inView)
{
    QWidget *T = topView_;
    QWidget *window = inView->window();
    // Maps the whole-point position through the window into the top view, then adds back the
    // fraction that toPoint dropped.
    const QPointF tip = T->mapFrom(window, inView->mapTo(window, point.toPoint())) + (point - point.toPoint());
    const double safeTop = DeviceProfile::current().safeAreaInsets().top();
    const double screenH = DeviceProfile::current().windowSize().height();
    layout_ = RWPopoverLayout::compute(tip, QSizeF(content_->size()), QRectF(T->rect()), boxRadius_,
                                       safeTop, forceDown_, screenH);
    // The frosted fill: what lies behind, blurred and lightly whitened, taken once.
    const QImage behind = nm_grab(T).toImage();
    // The capture is taken once here, so later changes behind the bubble do not reach the fill.
    frosted_ = applyBlurWithCrop(behind, QRectF(behind.rect()), QSizeF(T->size()), 6,
                                 QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.2f), 1.8);
    // The popover becomes a child covering all of the top view, so its tap recognizer sees taps
    // anywhere on it.
    setParent(T);
    setGeometry(T->rect());
    // Only overflowing content goes into a scroll area sized to the trimmed contentFrame;
    // otherwise the content sits directly at contentFrame.
    if (layout_.outofScreen) {
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral("background: transparent"));
        scroll->setWidget(content_);
        scroll->setGeometry(layout_.contentFrame.toRect());
        scrollArea_ = scroll;
    } else {
        content_->setParent(this);
        content_->setGeometry(layout_.contentFrame.toRect());
    }
    tap_ = new TapGestureRecognizer(this);
    tap_->setCancelsTouchesInView(false);
    tap_->setHandler([this](GestureRecognizer *g) {
        if (g->state() == GestureRecognizer::State::Ended)
            tapped();
    });
    QWidget::show();
    // Raised so the bubble draws above the top view's other children.
    raise();
    // Escape closes the popover before anything under it.
    QPointer<RWPopoverView> self(this);
    // The QPointer guards the callback in case the overlay entry outlives the popover.
    WindowHost::addOverlay(this, [self] {
        if (self)
            self->closeForBackAction();
    });
}

void RWPopoverView::closeForBackAction()
{
    // Also while it still grows.
    if (closing_)
        return;
    // Clearing animating_ lets dismiss run even mid-grow, and its shrink starts from the current
    // scale and opacity.
    animating_ = false;
    dismiss(true);
}

void RWPopoverView::setTransformState(double scale, double opacity)
{
    scale_ = scale;
    opacity_ = opacity;
    // With a scroll area, the whole area is snapshot and hidden, not the bare content.
    QWidget *c = scrollArea_ ? scrollArea_.data() : content_.data();
    const bool transformed = scale != 1 || opacity != 1;
    if (c) {
        // Grabbed only on the first transformed step while the content is still visible, so later
        // steps reuse that snapshot.
        if (transformed && c->isVisible()) {
            contentSnapshot_ = nm_grab(c);
            c->hide();
        } else if (!transformed) {
            c->show();
        }
    }
    update();
}

QPainterPath RWPopoverView::bubblePath(const RWPopoverLayout &l, double r)
{
    // k pulls each corner's control points toward the corner; with r 4 they reach 1.8 in, stopping
    // 2.2 short of it.
    const double k = 1.8;
    const double a = l.kArrowHeight;
    const QRectF b = l.boxFrame;
    const double x0 = b.left(), y0 = b.top(), x1 = b.right(), y1 = b.bottom();
    const double ax = l.arrowPoint.x(), ay = l.arrowPoint.y();
    QPainterPath p;
    p.moveTo(x0, y0 + r);
    p.cubicTo(x0, y0 + r - k, x0 + r - k, y0, x0 + r, y0);
    // Below the point, the arrow notch is cut into the top edge left to right; above, it is cut
    // into the bottom edge right to left, following the path's clockwise direction.
    if (!l.above) {
        p.lineTo(ax - a, y0);
        // Each side's control point sits 6 in from the base end, tapering to a sharp tip; with a
        // 12 the base spans 24.
        p.cubicTo(ax - a + 6, y0, ax, ay, ax, ay);
        p.cubicTo(ax, ay, ax + a - 6, y0, ax + a, y0);
    }
    p.lineTo(x1 - r, y0);
    p.cubicTo(x1 - r + k, y0, x1, y0 + r - k, x1, y0 + r);
    p.lineTo(x1, y1 - r);
    p.cubicTo(x1, y1 - r + k, x1 - r + k, y1, x1 - r, y1);
    if (l.above) {
        p.lineTo(ax + a, y1);
        p.cubicTo(ax + a - 6, y1, ax, ay, ax, ay);
        p.cubicTo(ax, ay, ax - a + 6, y1, ax - a, y1);
    }
    p.lineTo(x0 + r, y1);
    p.cubicTo(x0 + r - k, y1, x0, y1 - r + k, x0, y1 - r);
    p.closeSubpath();
    return p;
}

void RWPopoverView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    const QPointF tip = layout_.arrowPoint;
    // Scales about the arrow tip so the bubble grows out of the point it aims at.
    p.translate(tip);
    p.scale(scale_, scale_);
    p.translate(-tip);
    const QPainterPath path = bubblePath(layout_, boxRadius_);
    // Soft shadow: black 0.4 offset (0, 1), blur 3.
    for (int i = 3; i >= 1; --i) {
        // Three strokes, from wide and faint to narrow and darker, build the shadow: i 3 gives
        // width 6 and alpha 11, i 1 gives width 2 and alpha 34.
        QPen pen(QColor(0, 0, 0, int(0.4 * 255 / (i * 3))));
        pen.setWidthF(i * 2);
        p.setPen(pen);
        p.drawPath(path.translated(0, 1));
    }
    p.setPen(Qt::NoPen);
    p.save();
    p.setClipPath(path);
    // Without the blurred capture, the bubble is filled with near-opaque white instead.
    if (!frosted_.isNull())
        p.drawImage(QRectF(rect()), frosted_);
    else
        p.fillPath(path, QColor(255, 255, 255, 235));
    // A faint white wash over either fill lightens the bubble.
    p.fillPath(path, QColor(255, 255, 255, 60));
    p.restore();
    // Drawn only while scaled or faded, which is when the live content is hidden.
    if (!contentSnapshot_.isNull() && (scale_ != 1 || opacity_ != 1))
        p.drawPixmap(layout_.contentFrame.topLeft(), contentSnapshot_);
}

void RWPopoverView::tapped()
{
    if (!content_)
        return;
    // Tap position in content coordinates, the same space the item geometries use.
    const QPointF at = tap_->locationInView(content_);
    // Item hit-testing runs only when the content is not inside a scroll area.
    if (!scrollArea_) {
        if (auto *proto = dynamic_cast<RWPopoverContentViewProtocol *>(content_.data())) {
            const QList<QWidget *> items = proto->items();
            for (int i = 0; i < items.size(); ++i) {
                if (!items[i]->geometry().contains(at.toPoint()))
                    continue;
                if (qobject_cast<QAbstractButton *>(items[i]))
                    return; // the button reports its own tap
                if (delegate_)
                    delegate_->popoverViewDidSelectItemAtIndex(this, i);
                return;
            }
        }
    }
    // A tap inside the content, or inside the visible scroll area, keeps the popover open; a tap
    // anywhere else on the covered view dismisses it.
    const QRectF bounds = scrollArea_ ? QRectF(QPointF(0, 0), scrollArea_->size())
                                      : QRectF(content_->rect());
    const QPointF local = scrollArea_ ? tap_->locationInView(scrollArea_) : at;
    if (!bounds.contains(local))
        dismiss(true);
}

void RWPopoverView::didTapItem(QWidget *item)
{
    auto *proto = dynamic_cast<RWPopoverContentViewProtocol *>(content_.data());
    if (!proto || !delegate_)
        return;
    // The index follows items() order, matching what tapped() reports for non-button items; an
    // item no longer listed is ignored.
    const int index = proto->items().indexOf(item);
    if (index >= 0)
        delegate_->popoverViewDidSelectItemAtIndex(this, index);
}

void RWPopoverView::dismiss(bool animated)
{
    // Ignored while growing or already closing; closeForBackAction clears animating_ first to get
    // past this check.
    if (animating_ || closing_)
        return;
    // Set before any animation starts, so a second dismiss or Escape does nothing.
    animating_ = true;
    closing_ = true;
    if (!animated) {
        finish();
        return;
    }
    auto shrink = BasicAnimation::make(0, 1, 0.3, TimingCurve::Default);
    // From where a grow cut short left it.
    const double fromScale = std::min(scale_, 1.0), fromOpacity = opacity_;
    shrink->setUpdateHandler([this, fromScale, fromOpacity](double t) {
        // Both fall to 0.1 over 0.3 s; an overshoot at 1.05 starts from 1.0 because of the min.
        setTransformState(lerp(fromScale, 0.1, t), lerp(fromOpacity, 0.1, t));
    });
    shrink->setCompletion([this](bool) { finish(); });
    AnimationManager::shared().add(this, kScaleKey, shrink);
}

void RWPopoverView::finish()
{
    // Leaves the overlays first so Escape no longer reaches a closing popover.
    WindowHost::removeOverlay(this);
    hide();
    // Detached before the delegate hears of it; deleteLater lets the running animation callback
    // return before deletion.
    setParent(nullptr);
    if (delegate_)
        delegate_->popoverViewDidDismiss(this);
    animating_ = false;
    deleteLater();
}

} // namespace nm
