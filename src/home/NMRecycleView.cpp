/*
 * Keeps one horizontal scroll position, offsetX_, over count_ pages and creates containers only
 * for the pages in view, storing each container's page index and content widget as dynamic
 * properties. Every offset change lays out the containers, recycles the ones that left the view,
 * creates the ones that entered, and then announces the incoming page. Drags come from the event
 * filter on page contents, from the trackpad, from the arrow keys or from scrollToNeighbour, and
 * each one ends in a keyed AnimationManager animation. When that animation settles, the page delta
 * goes to the blocks and the offset jumps back to the middle page, so currentIndex_ stays at
 * count_ / 2. build() must run before firstLoadSetup() can show anything.
 */
#include "NMRecycleView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "NMScrollView.h"
#include "NMUsefulUtil.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
// Key of the settling animation in AnimationManager; isDecelerating checks it, and a drag start or
// a reload removes it.
const QString kPagingAnimation = QStringLiteral("pagingAni");
const char *kTag = "nm_pageTag";
const char *kContent = "nm_pageContent";

// The page index a container shows; a container without the property reads as page 0.
int tagOf(const QWidget *container) { return container->property(kTag).toInt(); }
// The page's content widget, stored on its container so a reused container keeps its content.
QWidget *contentOf(const QWidget *container)
{
    return static_cast<QWidget *>(container->property(kContent).value<QObject *>());
}
} // namespace

// A count of zero or less becomes one page. If the trackpad sends no ScrollEnd phase, the 120 ms
// single-shot timer ends the drag once no scroll event has arrived for that long.
NMRecycleView::NMRecycleView(const QRect &frame, int count, unsigned viewsExchangeStyle, QWidget *parent)
    : QWidget(parent), count_(std::max(1, count)), style_(viewsExchangeStyle)
{
    setGeometry(frame);
    setFocusPolicy(Qt::StrongFocus);
    wheelEnd_.setSingleShot(true);
    wheelEnd_.setInterval(120);
    connect(&wheelEnd_, &QTimer::timeout, this, [this] {
        if (wheelDragging_) {
            wheelDragging_ = false;
            endDragging(0);
        }
    });
}

void NMRecycleView::build()
{
    // Deleting the old page layer also deletes every container parented to it.
    delete scrollView_;
    scrollView_ = new QWidget(this);
    scrollView_->setGeometry(rect());
    scrollView_->setAttribute(Qt::WA_NoSystemBackground);
    // The pages are the bottom layer: what lies over them (a tip) stays over a reload.
    scrollView_->lower();
    scrollView_->show();
    built_ = true;
}

QList<QWidget *> NMRecycleView::visibleViews() const
{
    // The content widgets in the order their containers became visible, not in page order.
    QList<QWidget *> views;
    for (QWidget *c : visible_)
        views << contentOf(c);
    return views;
}

void NMRecycleView::setContentOffsetX(qreal x)
{
    // Order matters here: existing containers move first, then showViews adds and recycles pages,
    // and parallaxScroll then sees the updated visible_ list.
    offsetX_ = x;
    layoutContainers();
    showViews();
    parallaxScroll(x);
}

void NMRecycleView::layoutContainers()
{
    const int w = width(), h = height();
    for (QWidget *c : std::as_const(visible_))
        c->setGeometry(int(std::lround(qreal(w) * tagOf(c) - offsetX_)), 0, w, h);
}

void NMRecycleView::showViews()
{
    const qreal w = width();
    if (!scrollView_ || w <= 0)
        return;
    // These are the first and last pages the viewport touches, clamped to 0..count_-1. With width
    // 400 and offset 60200 they are 150 and 151; at exactly 60000 the last is still 151, so the
    // next page stays ready.
    const int first = std::max(0, int(std::floor(offsetX_ / w)));
    const int last = std::min(count_ - 1, int(std::floor((offsetX_ + w) / w)));
    // The loop runs over a copy because removeOne changes visible_.
    for (QWidget *c : QList<QWidget *>(visible_)) {
        const int tag = tagOf(c);
        if (tag < first || tag > last) {
            visible_.removeOne(c);
            reused_.append(c);
            c->hide();
        }
    }
    // Each page in range that no visible container shows gets one, from reused_ first.
    for (int i = first; i <= last; ++i) {
        bool shown = false;
        for (QWidget *c : std::as_const(visible_))
            shown = shown || tagOf(c) == i;
        if (!shown)
            showViewAtIndex(i);
    }
}

void NMRecycleView::showViewAtIndex(int index)
{
    QWidget *container = nullptr;
    // A reused container keeps its content, so viewAtIndexBlock_ runs only when a new container is
    // made. Updating a reused page's content is left to the exchange blocks.
    if (!reused_.isEmpty()) {
        container = reused_.takeFirst();
    } else {
        container = new QWidget(scrollView_);
        container->setAttribute(Qt::WA_NoSystemBackground);
        QWidget *content = viewAtIndexBlock_ ? viewAtIndexBlock_(index) : nullptr;
        if (!content)
            content = new QWidget;
        content->setParent(container);
        content->setGeometry(0, 0, width(), height());
        content->show();
        // The pager filters the content's mouse and wheel events; eventFilter decides which of
        // them start a page drag.
        content->installEventFilter(this);
        if (auto *scroll = qobject_cast<NMScrollView *>(content)) {
            connect(scroll, &NMScrollView::contentOffsetChanged, this, [this, scroll] {
                if (currentScrollViewDidScroll_)
                    currentScrollViewDidScroll_(scroll);
            });
        }
        container->setProperty(kContent, QVariant::fromValue<QObject *>(content));
    }
    QWidget *content = contentOf(container);
    // The page shown last becomes current until parallaxScroll finds the page the offset rests on.
    currentView_ = content;
    content->move(0, content->y());
    container->setProperty(kTag, index);
    container->setGeometry(int(std::lround(qreal(width()) * index - offsetX_)), 0, width(), height());
    visible_.append(container);
    container->show();
}

void NMRecycleView::parallaxScroll(qreal x)
{
    const qreal w = width();
    if (w <= 0 || visible_.isEmpty())
        return;
    // Moving past the drag start, the incoming page is the highest visible one and f counts one
    // page ahead; otherwise it is the lowest. With width 400, currentIndex_ 150 and offset 60100
    // from 60000, f is 151, so the delta is 1; at 59900 f is 149, so the delta is -1.
    int f = int(std::floor(x / w));
    QWidget *incoming = nullptr;
    if (x > beginOffset_) {
        for (QWidget *c : std::as_const(visible_))
            if (!incoming || tagOf(c) > tagOf(incoming))
                incoming = c;
        f += 1;
    } else {
        for (QWidget *c : std::as_const(visible_))
            if (!incoming || tagOf(c) < tagOf(incoming))
                incoming = c;
    }
    const int delta = f - currentIndex_;
    // willExchangeBlock_ fires only when the delta changes or was reset by beginDragging or a
    // reload, not on every scroll step.
    if (!distanceKnown_ || delta != distance_) {
        distance_ = delta;
        distanceKnown_ = true;
        if (willExchangeBlock_)
            willExchangeBlock_(this, contentOf(incoming), delta);
    }
    // Only when the offset lands exactly on a page does that page become currentView_.
    if (std::fmod(x, w) == 0) {
        const int page = int(x / w);
        for (QWidget *c : std::as_const(visible_))
            if (tagOf(c) == page)
                currentView_ = contentOf(c);
    }
}

void NMRecycleView::didEndDecelerating()
{
    const qreal w = width();
    if (w <= 0)
        return;
    // The small epsilon keeps an offset like 60399.9999999999 from reading as page 150 instead of
    // 151.
    const int page = int(std::floor(offsetX_ / w + 1e-9));
    const int delta = page - currentIndex_;
    if (transitionBlock_)
        transitionBlock_(this, delta);
    // The offset snaps back to the middle page while currentIndex_ stays unchanged. With 300 pages
    // and width 400, page 151 reports delta 1 and the offset returns to 60000, so the blocks must
    // have moved the content by then.
    setContentOffsetX(w * (count_ / 2));
    if (didExchangeBlock_)
        didExchangeBlock_(this, currentView_, page != currentIndex_);
}

void NMRecycleView::firstLoadSetup()
{
    // Runs on every resize, so each resize re-centres the pager. didExchangeBlock_ fires only on
    // the first centring after a build or reload.
    if (!built_ || width() <= 0)
        return;
    currentIndex_ = count_ / 2;
    scrollView_->setGeometry(rect());
    setContentOffsetX(qreal(width()) * (count_ / 2));
    if (!loaded_) {
        loaded_ = true;
        if (didExchangeBlock_)
            didExchangeBlock_(this, currentView_, true);
    }
}

void NMRecycleView::reloadWithCount(int count)
{
    // The running settle animation is removed before the containers go away, so its completion
    // cannot call didEndDecelerating on a reloaded pager.
    AnimationManager::shared().remove(this, kPagingAnimation);
    dragging_ = false;
    track_ = Track::None;
    count_ = std::max(1, count);
    loaded_ = false;
    currentView_ = nullptr;
    // The containers are scheduled for deletion here, and build() then deletes the page layer that
    // owns them.
    for (QWidget *c : visible_ + reused_)
        c->deleteLater();
    visible_.clear();
    reused_.clear();
    distanceKnown_ = false;
    build();
    firstLoadSetup();
}

void NMRecycleView::resizeSubviews()
{
    if (scrollView_)
        scrollView_->setGeometry(rect());
    for (QWidget *c : std::as_const(visible_)) {
        c->resize(width(), height());
        contentOf(c)->resize(width(), height());
    }
    for (QWidget *c : std::as_const(reused_))
        contentOf(c)->resize(width(), height());
}

void NMRecycleView::resizeEvent(QResizeEvent *)
{
    resizeSubviews();
    firstLoadSetup();
}

void NMRecycleView::setCurrentIndex(int delta)
{
    // Only the blocks are told about the jump; the offset and currentIndex_ stay as they are.
    if (transitionBlock_)
        transitionBlock_(this, delta);
    if (didExchangeBlock_)
        didExchangeBlock_(this, currentView_, true);
}

// ---- Dragging

bool NMRecycleView::isDecelerating() const
{
    return AnimationManager::shared().isAnimating(this, kPagingAnimation);
}

void NMRecycleView::beginDragging()
{
    // A drag takes over from the animation's current offset instead of fighting it.
    AnimationManager::shared().remove(this, kPagingAnimation);
    dragging_ = true;
    beginOffset_ = offsetX_;
    // Announce the incoming page again at every drag, whatever was prepared before.
    distanceKnown_ = false;
}

void NMRecycleView::dragBy(qreal dx)
{
    if (!dragging_)
        return;
    const qreal w = width();
    // At most one page either way from where the drag began.
    const qreal x = std::clamp(offsetX_ - dx, std::max<qreal>(0, beginOffset_ - w),
                               std::min(contentWidth() - w, beginOffset_ + w));
    setContentOffsetX(x);
}

void NMRecycleView::endDragging(qreal velocity)
{
    if (!dragging_)
        return;
    dragging_ = false;
    const qreal w = width();
    const qreal moved = offsetX_ - beginOffset_;
    int step = 0;
    // The gesture moves one page when it goes past half a page, or when it moves over 10 points
    // with a velocity over 300 in the matching direction; a leftward (negative) velocity goes with
    // forward movement. With width 400, a start at 60000, a move of 150 and a velocity of -500,
    // the target is 60400; with a velocity of 0 it returns to 60000.
    if (std::abs(moved) > w / 2)
        step = moved > 0 ? 1 : -1;
    else if (std::abs(velocity) > 300 && std::abs(moved) > 10 && (velocity < 0) == (moved > 0))
        step = moved > 0 ? 1 : -1;
    animateTo(std::round(beginOffset_ / w) * w + step * w);
}

bool NMRecycleView::scrollToNeighbour(int direction)
{
    if (dragging_ || isDecelerating() || width() <= 0 || direction == 0)
        return false;
    // beginDragging stops any animation, records the start offset and re-arms the incoming-page
    // announcement. dragging_ is then cleared so dragBy and endDragging ignore the animated move.
    beginDragging();
    dragging_ = false;
    animateTo(offsetX_ + (direction > 0 ? width() : -width()));
    return true;
}

void NMRecycleView::animateTo(qreal target)
{
    const qreal from = offsetX_;
    // With no distance to cover, the pager settles at once, which still reports a delta of 0 to
    // the blocks.
    if (from == target) {
        didEndDecelerating();
        return;
    }
    auto anim = BasicAnimation::make(from, target, 0.25, TimingCurve::EaseOut);
    anim->setUpdateHandler([this](double x) { setContentOffsetX(x); });
    // An animation removed before it ends (by a new drag or a reload) does not settle the page.
    anim->setCompletion([this, target](bool finished) {
        if (!finished)
            return;
        setContentOffsetX(target);
        didEndDecelerating();
    });
    AnimationManager::shared().add(this, kPagingAnimation, anim);
}

void NMRecycleView::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
        scrollToNeighbour(e->key() == Qt::Key_Right ? 1 : -1);
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

QWidget *NMRecycleView::hitTest(const QPointF &pos) const
{
    QWidget *child = childAt(pos.toPoint());
    // Outside any child, the press belongs to the pager only if it lies inside its rect.
    if (!child)
        return rect().contains(pos.toPoint()) ? const_cast<NMRecycleView *>(this) : nullptr;
    for (QWidget *w = child; w && w != this; w = w->parentWidget()) {
        // Inside a page's scroll view, a press within kBottomPassThrough of the bottom, after the
        // safe-area inset, hits nothing. With height 800, inset 34 and y 700, 66 ≤ 78 gives
        // nullptr.
        if (qobject_cast<NMScrollView *>(w) &&
            height() - pos.y() - NMUsefulUtil::nm_safeAreaInsets().bottom() <= kBottomPassThrough)
            return nullptr;
    }
    return child;
}

void NMRecycleView::wheelScroll(QWheelEvent *e)
{
    const QPoint pixels = e->pixelDelta();
    // A non-null pixelDelta comes from a trackpad; a plain wheel gives only an angleDelta.
    if (!pixels.isNull()) {
        // Trackpad: follow the fingers, settle when they stop.
        if (!wheelDragging_) {
            // A trackpad gesture cannot take over a mouse drag or a settle that is already
            // running.
            if (dragging_ || isDecelerating())
                return;
            wheelDragging_ = true;
            beginDragging();
        }
        dragBy(pixels.x());
        if (e->phase() == Qt::ScrollEnd) {
            wheelDragging_ = false;
            endDragging(0);
        } else {
            wheelEnd_.start();
        }
        return;
    }
    // A tilting wheel: one page a notch.
    scrollToNeighbour(e->angleDelta().x() < 0 ? 1 : -1);
}

bool NMRecycleView::eventFilter(QObject *watched, QEvent *event)
{
    auto *view = qobject_cast<QWidget *>(watched);
    if (!view)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        // A press in the bottom strip is consumed, so the page never sees it.
        if (!hitTest(mapFromGlobal(e->globalPosition())))
            return true; // the bottom strip belongs to the bar below
        track_ = Track::Undecided;
        pressGlobal_ = lastGlobal_ = e->globalPosition();
        velocity_ = 0;
        lastMoveTime_ = AnimationManager::shared().now();
        return false;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (track_ == Track::Undecided) {
            const QPointF d = e->globalPosition() - pressGlobal_;
            // Until the pointer moves kDragThreshold in either axis, the events go on to the page.
            if (std::max(std::abs(d.x()), std::abs(d.y())) < NMScrollView::kDragThreshold)
                return false;
            // The main axis decides once per press. A horizontal start while the pager is settling
            // falls to the page as vertical.
            if (std::abs(d.x()) > std::abs(d.y()) && !isDecelerating()) {
                track_ = Track::Horizontal;
                beginDragging();
                // The first dragBy then covers the whole movement since the press, not only the
                // movement since this event.
                lastGlobal_ = pressGlobal_;
            } else {
                track_ = Track::Vertical;
            }
        }
        if (track_ != Track::Horizontal)
            return false;
        const qreal dx = e->globalPosition().x() - lastGlobal_.x();
        // Velocity on the animation clock (a stepped clock in tests gives none).
        const double now = AnimationManager::shared().now();
        // If the clock has not advanced, the previous velocity is kept, which avoids a division by
        // zero.
        if (now > lastMoveTime_)
            velocity_ = dx / (now - lastMoveTime_);
        lastMoveTime_ = now;
        lastGlobal_ = e->globalPosition();
        dragBy(dx);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const bool horizontal = track_ == Track::Horizontal;
        track_ = Track::None;
        if (!horizontal)
            return false;
        endDragging(velocity_);
        return true;
    }
    case QEvent::Wheel: {
        auto *e = static_cast<QWheelEvent *>(event);
        const QPoint d = e->pixelDelta().isNull() ? e->angleDelta() : e->pixelDelta();
        // Mostly-vertical wheel events stay with the page unless a trackpad drag is running.
        if (std::abs(d.x()) <= std::abs(d.y()) && !wheelDragging_)
            return false;
        wheelScroll(e);
        return true;
    }
    default:
        return false;
    }
}

} // namespace nm
