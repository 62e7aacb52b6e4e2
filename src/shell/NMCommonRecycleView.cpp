/*
 * Pages horizontally by moving a canvas widget inside a viewport to -offset. It keeps holder
 * widgets only for the pages the viewport overlaps. Each holder carries its page in the nm_page
 * property and its content as its first child. Offsets come from setContentOffset, from a
 * horizontal pan, or from their AnimationManager animations. Each passes through
 * scrollViewDidScroll, which moves the canvas and calls showViews to move holders that left the
 * view into the reuse set and place holders for newly covered pages. build must run before
 * anything shows, and each page is as wide as the viewport.
 */
#include "NMCommonRecycleView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "PanGestureRecognizer.h"

#include <cmath>

namespace nm {

namespace {
const QString kScrollKey = QStringLiteral("scrollAni");
}

NMCommonRecycleView::NMCommonRecycleView(QWidget *parent) : QWidget(parent) {}

NMCommonRecycleView::NMCommonRecycleView(const QRect &frame, unsigned, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
}

NMCommonRecycleView::~NMCommonRecycleView()
{
    // Drops this view's animations so none updates it after destruction.
    AnimationManager::shared().removeAll(this);
}

void NMCommonRecycleView::build()
{
    // build runs once, and later calls return early.
    if (scroll_)
        return;
    scroll_ = new QWidget(this);
    scroll_->setObjectName(QStringLiteral("recycleScrollView"));
    scroll_->setGeometry(rect());
    canvas_ = new QWidget(scroll_);
    canvas_->setGeometry(0, 0, int(contentWidth()), height());
    scroll_->show();
    canvas_->show();
    pan_ = new PanGestureRecognizer(scroll_);
    // A drag that moves more vertically than horizontally does not start the pan.
    pan_->shouldBegin = [this](GestureRecognizer *) {
        const QPointF t = pan_->translationInView(this);
        return std::abs(t.x()) >= std::abs(t.y());
    };
    pan_->setHandler([this](GestureRecognizer *) { pan(); });
}

void NMCommonRecycleView::resizeEvent(QResizeEvent *)
{
    // Before build there is no viewport or canvas to lay out.
    if (!scroll_)
        return;
    scroll_->setGeometry(rect());
    layoutPass();
}

void NMCommonRecycleView::layoutPass()
{
    // The canvas is resized for the current width, and currentView_ is then taken from the holder
    // showing currentPage_.
    canvas_->setGeometry(int(std::round(-offset_)), 0, int(contentWidth()), height());
    showViews();
    for (QWidget *h : std::as_const(visible_))
        if (h->property("nm_page").toInt() == currentPage_ && !h->children().isEmpty())
            currentView_ = qobject_cast<QWidget *>(h->children().first());
}

void NMCommonRecycleView::setContentOffset(double x, bool animated)
{
    auto &am = AnimationManager::shared();
    // Any running scroll animation stops first, so the new target wins.
    am.remove(this, kScrollKey);
    if (!animated) {
        offset_ = x;
        if (scroll_)
            layoutPass();
        scrollViewDidScroll();
        return;
    }
    // Animated scrolls run 0.25 s and update only through scrollViewDidScroll, so currentView_ is
    // not refreshed by them.
    auto a = BasicAnimation::make(offset_, x, 0.25, TimingCurve::EaseInEaseOut);
    a->setUpdateHandler([this](double v) {
        offset_ = v;
        scrollViewDidScroll();
    });
    am.add(this, kScrollKey, a);
}

void NMCommonRecycleView::scrollViewDidScroll()
{
    if (!scroll_)
        return;
    // The offset is rounded so the canvas sits on whole pixels.
    canvas_->move(int(std::round(-offset_)), 0);
    showViews();
}

QWidget *NMCommonRecycleView::createAView()
{
    auto *holder = new QWidget(canvas_);
    holder->setGeometry(scroll_->rect());
    return holder;
}

void NMCommonRecycleView::showViewAtIndex(int index)
{
    QWidget *holder = nullptr;
    // A waiting holder is reused with its old content, so viewAtIndex_ is asked only when a new
    // holder is made. Which waiting holder is taken is unspecified.
    if (!reused_.isEmpty()) {
        holder = *reused_.begin();
        reused_.remove(holder);
    } else {
        holder = createAView();
        QWidget *content = viewAtIndex_ ? viewAtIndex_(index) : nullptr;
        // With no factory, or a null result, the page gets a blank widget.
        if (!content)
            content = new QWidget;
        content->setParent(holder);
        content->setGeometry(holder->rect());
        content->show();
        holder->setProperty("nm_holder", true);
    }
    // willExchange_ sees the content and its new index before placement, so reused content can be
    // refreshed for the page.
    if (willExchange_) {
        QWidget *content = holder->children().isEmpty() ? nullptr
                                                        : qobject_cast<QWidget *>(holder->children().first());
        willExchange_(this, content, index);
    }
    holder->setProperty("nm_page", index);
    const int w = scroll_->width();
    // Page i sits at x = i * viewport width, so with 375 wide page 2 starts at 750.
    holder->setGeometry(w * index, 0, w, scroll_->height());
    if (!holder->children().isEmpty())
        qobject_cast<QWidget *>(holder->children().first())->setGeometry(holder->rect());
    visible_.insert(holder);
    holder->setParent(canvas_);
    holder->show();
}

void NMCommonRecycleView::showViews()
{
    const double w = scroll_->width();
    if (w <= 0)
        return;
    // The covered pages are first through last. With width 375 and offset 500 that is pages 1 and
    // 2. With no pages, last becomes -1 and nothing is placed.
    int first = int(std::floor(offset_ / w));
    int last = int(std::floor((offset_ + w) / w));
    if (first < 1)
        first = 0;
    if (last >= pageCount_)
        last = pageCount_ - 1;
    // Holders out of range are hidden and queued for reuse, and those in range are re-laid to the
    // current width.
    for (QWidget *h : std::as_const(visible_)) {
        const int tag = h->property("nm_page").toInt();
        if (tag < first || tag > last) {
            reused_.insert(h);
            h->hide();
        } else {
            h->setGeometry(int(w * tag), 0, int(w), scroll_->height());
            if (!h->children().isEmpty())
                qobject_cast<QWidget *>(h->children().first())->setGeometry(h->rect());
        }
    }
    // Retired holders leave visible_ only after the loop, since the set cannot change while it is
    // being iterated.
    for (QWidget *h : std::as_const(reused_))
        visible_.remove(h);
    // Any covered page without a holder gets one.
    for (int i = first; i <= last; ++i) {
        bool placed = false;
        for (QWidget *h : std::as_const(visible_))
            if (h->property("nm_page").toInt() == i)
                placed = true;
        if (!placed)
            showViewAtIndex(i);
    }
}

void NMCommonRecycleView::setCurrentPage(int page, bool animated)
{
    currentPage_ = page;
    // currentPage_ changes at once, even when the scroll is animated.
    setContentOffset(width() * page, animated);
}

void NMCommonRecycleView::scrollViewDidEndDecelerating()
{
    const int old = currentPage_;
    // The page comes from truncating offset / width, so offset 749 with width 375 gives page 1.
    // Direction is 1 when the page grew and 2 otherwise, including the same page.
    currentPage_ = width() > 0 ? int(offset_ / width()) : 0;
    for (QWidget *h : std::as_const(visible_)) {
        if (h->property("nm_page").toInt() == currentPage_) {
            if (!h->children().isEmpty())
                currentView_ = qobject_cast<QWidget *>(h->children().first());
            if (didExchange_)
                didExchange_(this, h, currentPage_ > old ? 1 : 2);
            return;
        }
    }
}

void NMCommonRecycleView::pan()
{
    auto &am = AnimationManager::shared();
    const double w = width();
    switch (pan_->state()) {
    case GestureRecognizer::State::Began:
        am.remove(this, kScrollKey);
        // The start absorbs the translation already present when the pan begins, so the offset
        // continues from where it was.
        dragStart_ = offset_ + pan_->translationInView(this).x();
        [[fallthrough]];
    case GestureRecognizer::State::Changed: {
        const double maxX = std::max(0.0, contentWidth() - w);
        // The offset stays between 0 and the last page's start.
        offset_ = std::clamp(dragStart_ - pan_->translationInView(this).x(), 0.0, maxX);
        scrollViewDidScroll();
        break;
    }
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled: {
        // Paging: a flick or a drag past half a page moves one page on.
        const double v = pan_->velocityInView(this).x();
        const int from = currentPage_;
        // The nearest page by rounding wins, unless a flick faster than 300 moves one page from
        // currentPage_. A negative speed moves forward.
        int page = int(std::round(offset_ / w));
        if (std::abs(v) > 300)
            page = v < 0 ? from + 1 : from - 1;
        page = std::clamp(page, 0, std::max(0, pageCount_ - 1));
        // The settle takes 0.3 s, and only a finished settle updates the current page.
        auto a = BasicAnimation::make(offset_, page * w, 0.3, TimingCurve::EaseOut);
        a->setUpdateHandler([this](double x) {
            offset_ = x;
            scrollViewDidScroll();
        });
        a->setCompletion([this](bool finished) {
            if (finished)
                scrollViewDidEndDecelerating();
        });
        am.add(this, kScrollKey, a);
        break;
    }
    default:
        break;
    }
}

} // namespace nm
