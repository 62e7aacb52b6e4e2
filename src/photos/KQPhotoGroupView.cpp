/*
 * Lays a photo browser over a container. It grabs the container twice, once with the opening thumb
 * and once without it, blurs the second grab, and zooms the chosen page out of its thumb rectangle
 * while the blur fades in. Sideways pans and arrow keys move offsetX_, which layoutPages turns
 * into at most three positioned cells drawn from a reusable pool. Vertical pans move the scroll
 * view, which either springs back or flings the browser off screen. Every animation goes through
 * run under a key. Each close sets closing_, clears presented_, removes the window overlay and
 * ends in finishClose, which hides the widget and schedules its deletion.
 */
#include "KQPhotoGroupView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ImageExtensions.h"
#include "NMPageControl.h"
#include "PanGestureRecognizer.h"
#include "ScrollViewExtensions.h"
#include "SpringAnimation.h"
#include "TapGestureRecognizer.h"
#include "WidgetOpacity.h"
#include "WidgetRendering.h"
#include "WindowHost.h"

#include <QKeyEvent>
#include <QPainter>
#include <cmath>

namespace nm {

namespace {

// Gap in points between neighbouring pages. The scroll view is this much wider than the browser,
// half on each side, so one page step is the width plus the gap.
constexpr qreal kPageGap = 20;
// A vertical drag closes the browser once it travels farther than this many points, or when it is
// released faster than kCloseVelocity points a second. Any other drag springs back.
constexpr qreal kCloseDistance = 120;
constexpr double kCloseVelocity = 1000;
// How long a click waits for a second one before it closes.
constexpr double kDoubleClickWait = 0.35;
// Keys for the shared animation manager. Each key holds one animation for this view, so runs under
// the same key follow one another rather than stack.
const QString kOpenKey = QStringLiteral("openAni");
const QString kCloseKey = QStringLiteral("closeAni");
const QString kBlurKey = QStringLiteral("blurAlphaAni");
const QString kPagerKey = QStringLiteral("pagerAlphaAni");
const QString kOffsetKey = QStringLiteral("offsetAni");
const QString kScrollYKey = QStringLiteral("scrollYAni");
const QString kBackgroundKey = QStringLiteral("backgroundAni");

// Every animation runs from 0 to 1. Callers lerp their own start and end values by its progress.
std::shared_ptr<Animation> tween(double duration, TimingCurve curve = TimingCurve::Default)
{
    return BasicAnimation::make(0, 1, duration, curve);
}

// Scales r's size by s and keeps r's centre. For example, r = (0, 0, 100, 50) with s = 0.5 gives
// (25, 12.5, 50, 25).
QRectF scaledAboutCenter(const QRectF &r, qreal s)
{
    const QSizeF size = r.size() * s;
    return QRectF(r.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// The photo at the width of box, its top on box's top.
QRectF topAligned(const QRectF &box, QSizeF image)
{
    // An image with no size keeps box as it is, which avoids dividing by a zero width. Otherwise
    // the height follows the aspect ratio: a 200×300 image in a 100-wide box is 150 tall.
    if (image.isEmpty())
        return box;
    return QRectF(box.topLeft(), QSizeF(box.width(), box.width() * image.height() / image.width()));
}

// A clip so large that it never cuts the photo. It is used while the whole image moves unclipped.
const QRectF kNoClip(-1e5, -1e5, 2e5, 2e5);

} // namespace

void KQPhotoGroupView::registerBrowser()
{
    // The maker converts the browser items to group items in order. For an empty list, create
    // gives null, so the maker returns null too.
    NMPhotoBrowser::registerMaker([](const QList<NMPhotoBrowserItem> &items) -> NMPhotoBrowser * {
        QList<KQPhotoGroupItem::Ptr> group;
        for (const NMPhotoBrowserItem &item : items)
            group << KQPhotoGroupItem::make(item);
        return create(group);
    });
}

KQPhotoGroupView *KQPhotoGroupView::create(const QList<KQPhotoGroupItem::Ptr> &items)
{
    // Every later step indexes items_, so it needs at least one item.
    return items.isEmpty() ? nullptr : new KQPhotoGroupView(items);
}

KQPhotoGroupView::KQPhotoGroupView(const QList<KQPhotoGroupItem::Ptr> &items) : items_(items)
{
    setObjectName(QStringLiteral("KQPhotoGroupView"));
    // Mouse events stop here instead of reaching the widgets under the overlay.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    // A starting size only. presentFromView later gives the browser the container's rect.
    resize(375, 667);
    scrollView_ = new QWidget(this);
    scrollView_->setObjectName(QStringLiteral("KQPhotoGroupScrollView"));
    setMultiScrollViewsDisable(scrollView_, true);
    pager_ = new NMPageControl(this);
    pager_->setObjectName(QStringLiteral("KQPhotoGroupPager"));
    // The dots never take clicks, so a click on them reaches the browser's tap gesture.
    pager_->setAttribute(Qt::WA_TransparentForMouseEvents);
    pager_->setCount(int(items_.size()));
    // A single photo shows no dots.
    pager_->setVisible(items_.size() > 1);
    // The dots start invisible and fade in as the photo opens.
    setPagerAlpha(0);
    setupGestures();
    layoutScrollView();
}

KQPhotoGroupView::~KQPhotoGroupView()
{
    // Removes the window's overlay entry, so a browser destroyed without finishClose does not stay
    // registered.
    WindowHost::removeOverlay(this);
}

void KQPhotoGroupView::setupGestures()
{
    // A click closes once it is clear that no second click follows (a double click zooms).
    tap_ = new TapGestureRecognizer(this);
    // Only a finished tap counts. The tap that forms the second click of a double click is
    // swallowed. Any other tap cancels an earlier pending close and schedules a new one
    // kDoubleClickWait later; a double click within that time cancels it through pendingClose_.
    tap_->setHandler([this](GestureRecognizer *) {
        if (tap_->state() != GestureRecognizer::State::Ended)
            return;
        if (clickOfDoubleClick_) {
            clickOfDoubleClick_ = false;
            return;
        }
        AnimationManager::shared().cancel(pendingClose_);
        pendingClose_ = AnimationManager::shared().after(this, kDoubleClickWait, [this] {
            pendingClose_ = 0;
            dismiss();
        });
    });

    // Sideways drags page (with a rubber band at the ends when there is more than one page).
    pagerPan_ = new PanGestureRecognizer(scrollView_);
    // Begins only with more than one page and a mostly sideways start. A start with equal x and y
    // goes to the close pan instead, because that pan's test uses >=.
    pagerPan_->shouldBegin = [this](GestureRecognizer *) {
        const QPointF t = pagerPan_->translationInView(this);
        return items_.size() > 1 && std::abs(t.x()) > std::abs(t.y());
    };
    pagerPan_->setHandler([this](GestureRecognizer *) {
        const qreal sw = scrollView_->width();
        switch (pagerPan_->state()) {
        case GestureRecognizer::State::Began:
            // A new drag stops any page animation and remembers the offset it drags from.
            AnimationManager::shared().remove(this, kOffsetKey);
            pagerPanStart_ = offsetX_;
            break;
        case GestureRecognizer::State::Changed: {
            // Past either end the content moves at half the drag. With a 395-point step and 3
            // pages, most is 790, so a raw x of 850 becomes 820 and a raw x of -40 becomes -20.
            const qreal most = sw * (items_.size() - 1);
            qreal x = pagerPanStart_ - pagerPan_->translationInView(this).x();
            if (x < 0)
                x /= 2;
            else if (x > most)
                x = most + (x - most) / 2;
            setContentOffsetX(x);
            break;
        }
        // On end or cancel the drag lands on the nearest page, unless the flick is faster than 300
        // points a second. A leftward flick (negative vx) goes to the page after the floor, and a
        // rightward one to the page before the ceiling. From base 1.2, left gives page 2 and right
        // gives page 1; scrollToPage then limits the page to the items.
        default: {
            const double vx = pagerPan_->velocityInView(this).x();
            const double base = sw > 0 ? offsetX_ / sw : 0;
            int page = int(std::lround(base));
            if (vx < -300)
                page = int(std::floor(base)) + 1;
            else if (vx > 300)
                page = int(std::ceil(base)) - 1;
            scrollToPage(page, true);
            break;
        }
        }
    });

    // Vertical drags close (or spring back).
    pan_ = new PanGestureRecognizer(this);
    pan_->setNm_name(QStringLiteral("KQPhotoGroupView"));
    // Begins in any direction with a single photo; otherwise the start must be mostly vertical.
    pan_->shouldBegin = [this](GestureRecognizer *) {
        const QPointF t = pan_->translationInView(this);
        return items_.size() < 2 || std::abs(t.y()) >= std::abs(t.x());
    };
    pan_->setHandler([this](GestureRecognizer *) {
        switch (pan_->state()) {
        case GestureRecognizer::State::Began:
            // A drag that starts while opening or closing is ignored to its end.
            panTracking_ = presented_ && !closing_;
            if (panTracking_)
                AnimationManager::shared().remove(this, kScrollYKey);
            break;
        case GestureRecognizer::State::Changed:
            if (panTracking_)
                panChanged();
            break;
        case GestureRecognizer::State::Ended:
            if (panTracking_) {
                panTracking_ = false;
                // scrollY_ holds the drag's distance, because panChanged sets it. Either a fast
                // release in any direction or a distance past kCloseDistance closes the browser.
                const double v = pan_->velocityInView(this).y();
                const qreal dy = scrollY_;
                if (std::abs(v) > kCloseVelocity || std::abs(dy) > kCloseDistance) {
                    closeByDrag(v, dy);
                } else {
                    const qreal startY = scrollY_;
                    const double blur = blurAlpha_, pager = pagerAlpha_;
                    // Springs the photo from where it was let go back to 0, passing the release
                    // velocity divided by 1000. Blur and dots return to full along the same
                    // spring.
                    run(kScrollYKey, SpringAnimation::make(0, 1, 0.4, 0.9, v / 1000), [this, startY, blur, pager](double t) {
                        setScrollY(lerp(startY, 0, t));
                        setBlurAlpha(lerp(blur, 1, t));
                        setPagerAlpha(lerp(pager, 1, t));
                    });
                }
            }
            break;
        default:
            // A cancelled or failed drag snaps the photo back and restores the blur at once.
            if (panTracking_) {
                panTracking_ = false;
                setScrollY(0);
                setBlurAlpha(1);
            }
            break;
        }
    });
}

void KQPhotoGroupView::panChanged()
{
    // The photo follows the drag directly. Blur and dots ease over 0.1 s toward an alpha of (210 −
    // |dy|) ÷ 160, kept within 0 to 1: full up to 50 points, 0.5 at 130 and 0 at 210. Each call
    // restarts the tween from the current values.
    const qreal dy = pan_->translationInView(this).y();
    setScrollY(dy);
    const double a = std::clamp((160 - std::abs(dy) + 50) / 160, 0.0, 1.0);
    const double blur = blurAlpha_, pager = pagerAlpha_;
    run(kBlurKey, tween(0.1, TimingCurve::Linear), [this, blur, pager, a](double t) {
        setBlurAlpha(lerp(blur, a, t));
        setPagerAlpha(lerp(pager, a, t));
    });
}

void KQPhotoGroupView::closeByDrag(double v, qreal dy)
{
    // Marks the browser as closing first. From then on presentFromView, dismissAnimated and any
    // new drag do nothing.
    presented_ = false;
    closing_ = true;
    WindowHost::removeOverlay(this);
    // The photo leaves upward on a clear upward flick (below −50) or on a slow release above its
    // start point. Every other case sends it downward.
    const bool up = v < -50 || (v < 50 && dy < 0);
    const qreal H = height();
    // The distance left until the photo is fully off screen. Dragged 100 points up on a 700-point
    // browser, the upward travel is −100 + 700 = 600.
    const qreal distance = up ? scrollY_ + H : H - scrollY_;
    // The time is distance over speed, times 0.8, kept within 0.05 to 0.3 s. For example, 600
    // points at 2000 points a second gives 0.24 s. A speed near zero counts as 1, so it hits the
    // 0.3 s limit.
    const double duration = std::clamp(distance / std::max(std::abs(v), 1.0) * 0.8, 0.05, 0.3);
    const qreal startY = scrollY_, endY = up ? -H : H;
    const double blur = blurAlpha_, pager = pagerAlpha_;
    // Stops the drag's blur tween so that it does not fight the fade to 0.
    AnimationManager::shared().remove(this, kBlurKey);
    run(
        kScrollYKey, tween(duration, TimingCurve::Linear),
        [this, startY, endY, blur, pager](double t) {
            setScrollY(lerp(startY, endY, t));
            setBlurAlpha(lerp(blur, 0, t));
            setPagerAlpha(lerp(pager, 0, t));
        },
        [this] { finishClose({}); });
    // Cross-fades to the snapshot that still shows the thumb, since the photo leaves the screen
    // instead of returning to its place.
    setBackground(snapshot_, true);
}

// ---- Opening

void KQPhotoGroupView::presentFromView(QWidget *from, QWidget *container, bool animated, std::function<void()> completion)
{
    // Does nothing without a container, when already presented in one, or while closing.
    if (!container || container_ || closing_)
        return;
    fromView_ = from;
    container_ = container;
    fromItemIndex_ = 0;
    // The first item whose thumb view is from opens. Without a match, or without a view, item 0
    // opens.
    for (int i = 0; i < items_.size(); ++i) {
        if (from && items_[i]->thumbView() == from) {
            fromItemIndex_ = i;
            break;
        }
    }
    const KQPhotoGroupItem::Ptr item = items_[fromItemIndex_];

    // The screen with the photo, then without it: the browser closes onto one or the other.
    snapshot_ = nm_grab(container).toImage();
    snapshotHidden_ = snapshot_;
    // The thumb is hidden for the second grab only when it is a visible descendant of the
    // container and the photo fills it, so the zooming photo does not appear twice. Otherwise both
    // snapshots are the same image.
    if (from && from->isVisible() && container->isAncestorOf(from) && item->thumbView() == from &&
        item->thumbIsWholeView()) {
        from->setVisible(false);
        snapshotHidden_ = nm_grab(container).toImage();
        from->setVisible(true);
    }
    // Blurs the thumbless snapshot under a dark tint. A failed blur falls back to a 1×1 black
    // image, which paintEvent stretches over the whole browser.
    blur_ = applyBlurWithCrop(snapshotHidden_, QRectF(snapshotHidden_.rect()), QSizeF(container->size()), 40,
                              QColor::fromRgbF(0.11f, 0.11f, 0.11f, 0.73f), 1.8);
    if (blur_.isNull()) {
        blur_ = QImage(1, 1, QImage::Format_RGB32);
        blur_.fill(Qt::black);
    }
    // While the photo flies out of the thumb, the background shows the screen without the thumb.
    setBackground(snapshotHidden_, false);

    // Covers the whole container and takes keyboard focus, so key presses reach the browser.
    setParent(container);
    setGeometry(container->rect());
    setBlurAlpha(0);
    setPagerAlpha(0);
    pager_->setCurrentIndex(fromItemIndex_);
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    layoutScrollView();
    // Starts on the opening item's page. The scroll view's width, set by layoutScrollView, is the
    // page step.
    setContentOffsetX(scrollView_->width() * fromItemIndex_);
    // The overlay callback holds a guarded pointer, so it does nothing once the browser is
    // deleted.
    QPointer<KQPhotoGroupView> self(this);
    WindowHost::addOverlay(this, [self] {
        if (self)
            self->dismissAnimated(true, {});
    });

    // Without a cell for the page, the browser opens at once with no zoom. layoutPages gives items
    // to cells only after presentation, so a cell without an item shows the thumb image first.
    KQPhotoGroupCell *cell = cellForPage(fromItemIndex_);
    if (!cell)
        return didOpen(std::move(completion));
    if (!cell->item())
        cell->showThumbImage(item);
    openFrom(cell, item, animated, std::move(completion));
}

void KQPhotoGroupView::openFrom(KQPhotoGroupCell *cell, const KQPhotoGroupItem::Ptr &item, bool animated,
                                std::function<void()> completion)
{
    // The zoom runs from the thumb's rectangle in the cell to the cell's image frame. A thumb with
    // no rectangle starts from the frame at half size, about the frame's centre.
    const QRectF frame = cell->imageFrame();
    QRectF from = item->thumbRectIn(cell);
    if (from.isEmpty())
        from = scaledAboutCenter(frame, 0.5);
    const double blur = blurAlpha_;
    // Steps may outlive the cell, so they reach it through a guarded pointer.
    QPointer<KQPhotoGroupCell> page(cell);
    if (item->thumbClippedToTop()) {
        // The thumb shows the photo's top: the visible part grows from it while the photo
        // keeps its width.
        const double t = animated ? 0.25 : 0;
        // The whole photo starts at the thumb's width with its top on the thumb's top, clipped to
        // the thumb. Clip and image then both move to the frame over 0.25 s.
        const QRectF image = topAligned(from, QSizeF(item->largeImageSize()));
        cell->setTransitionFrame(from, image);
        run(kBlurKey, tween(t), [this, blur](double v) { setBlurAlpha(lerp(blur, 1, v)); });
        run(
            kOpenKey, tween(t),
            [this, page, from, image, frame](double v) {
                if (page)
                    page->setTransitionFrame(lerp(from, frame, v), lerp(image, frame, v));
                setPagerAlpha(v);
            },
            [this, completion] { didOpen(completion); });
        return;
    }
    // The photo grows from the thumb a little past its place, then settles.
    const double t = animated ? 0.18 : 0;
    // Overshoots to 101% of the frame over t. A second step under the same key then settles it on
    // the frame and fades the dots in. The blur lasts as long as both steps together.
    const QRectF over = scaledAboutCenter(frame, 1.01);
    cell->setTransitionFrame(kNoClip, from);
    run(kBlurKey, tween(2 * t), [this, blur](double v) { setBlurAlpha(lerp(blur, 1, v)); });
    run(
        kOpenKey, tween(t),
        [page, from, over](double v) {
            if (page)
                page->setTransitionFrame(kNoClip, lerp(from, over, v));
        },
        [this, page, over, frame, t, completion] {
            run(
                kOpenKey, tween(t),
                [this, page, over, frame](double v) {
                    if (page)
                        page->setTransitionFrame(kNoClip, lerp(over, frame, v));
                    setPagerAlpha(v);
                },
                [this, completion] { didOpen(completion); });
        });
}

void KQPhotoGroupView::didOpen(std::function<void()> completion)
{
    // Ends every transition so the cells lay out their images normally. presented_ must be true
    // before layoutPages, so that the neighbouring pages get their items. hidePagerDots then
    // schedules the dots to fade out.
    for (KQPhotoGroupCell *cell : cells_)
        cell->clearTransitionFrame();
    presented_ = true;
    layoutPages();
    hidePagerDots();
    if (completion)
        completion();
}

// ---- Closing

void KQPhotoGroupView::dismissAnimated(bool animated, std::function<void()> completion)
{
    // Ignored while already closing, or before any presentation.
    if (closing_ || !container_)
        return;
    closing_ = true;
    presented_ = false;
    WindowHost::removeOverlay(this);
    // Stops the opening, blur and drag animations so their steps cannot move the photo during the
    // close.
    auto &am = AnimationManager::shared();
    am.remove(this, kOpenKey);
    am.remove(this, kBlurKey);
    am.remove(this, kScrollYKey);

    const int p = currentPage();
    const KQPhotoGroupItem::Ptr item = items_[p];
    // On the opening page the target is the view the browser opened from; on any other page it is
    // the current item's own thumb view.
    QWidget *target = p == fromItemIndex_ && fromView_ ? fromView_.data() : item->thumbView();
    KQPhotoGroupCell *cell = cellForPage(p);
    QRectF to;
    // A missing cell or target, or a hidden target, leaves to empty. The item's own thumb uses its
    // thumb rectangle. Any other target is mapped through global coordinates into the cell, at its
    // full size.
    if (cell && target && target->isVisible()) {
        if (target == item->thumbView())
            to = item->thumbRectIn(cell);
        else
            to = QRectF(cell->mapFromGlobal(target->mapToGlobal(QPoint(0, 0))), QSizeF(target->size()));
    }
    const double blur = blurAlpha_, pager = pagerAlpha_;
    const double fade = animated ? 0.15 : 0;
    // With nowhere to shrink to, the whole browser fades out over 0.25 s, onto the snapshot that
    // shows the thumb.
    if (to.isEmpty()) {
        setBackground(snapshot_, false);
        run(
            kCloseKey, tween(animated ? 0.25 : 0, TimingCurve::EaseOut),
            [this, blur, pager](double v) {
                nm_setWidgetOpacity(this, 1 - v);
                setBlurAlpha(lerp(blur, 0, v));
                setPagerAlpha(lerp(pager, 0, v));
            },
            [this, completion] { finishClose(completion); });
        return;
    }
    // On the opening page the background keeps the thumb hidden until the photo lands. On any
    // other page it cross-fades to the full snapshot.
    if (p == fromItemIndex_)
        setBackground(snapshotHidden_, false);
    else
        setBackground(snapshot_, animated);

    // The photo shrinks into the thumb (only its top when the thumb shows only that).
    const QRectF startImage = cell->shownImageFrame();
    // A cell still in a transition clips to its whole rect. Otherwise the clip starts as the
    // visible part of the shown image.
    const QRectF startClip = cell->inTransition() ? QRectF(cell->rect()) : QRectF(cell->rect()).intersected(startImage);
    const bool clipped = item->thumbClippedToTop();
    // For a top-clipped thumb, the image keeps its aspect at the thumb's width while the clip
    // shrinks to the thumb. Otherwise image and clip both end on the thumb.
    const QRectF endImage = clipped ? topAligned(to, startImage.size()) : to;
    const QRectF endClip = clipped ? to : endImage;
    QPointer<KQPhotoGroupCell> page(cell);
    // Shrinks over 0.2 s, then fades the browser out over fade before finishing.
    run(
        kCloseKey, tween(animated ? 0.2 : 0, TimingCurve::EaseOut),
        [this, page, blur, pager, startImage, startClip, endImage, endClip](double v) {
            setBlurAlpha(lerp(blur, 0, v));
            setPagerAlpha(lerp(pager, 0, v));
            if (page)
                page->setTransitionFrame(lerp(startClip, endClip, v), lerp(startImage, endImage, v));
        },
        [this, fade, completion] {
            run(
                kCloseKey, tween(fade, TimingCurve::Linear), [this](double v) { nm_setWidgetOpacity(this, 1 - v); },
                [this, completion] { finishClose(completion); });
        });
}

void KQPhotoGroupView::finishClose(std::function<void()> completion)
{
    // Hides the view and drops all its animations first, so no step runs on a view about to be
    // deleted.
    hide();
    WindowHost::removeOverlay(this);
    AnimationManager::shared().removeAll(this);
    // Copies the stored dismiss completion. The caller's completion runs first, then the stored
    // one.
    const std::function<void()> dismissed = dismissCompletion_;
    // Gives focus back to the container when nothing in it holds focus.
    if (container_ && container_->focusWidget() == nullptr)
        container_->setFocus(Qt::OtherFocusReason);
    // Deletion waits for the event loop, so the completions below still run with the view alive.
    deleteLater();
    if (completion)
        completion();
    if (dismissed)
        dismissed();
}

// ---- Pages

int KQPhotoGroupView::currentPage() const
{
    const qreal sw = scrollView_->width();
    // Rounds to the nearest page: with a 395-point step, an offset of 600 is 1.52, which gives
    // page 2. Rubber-band offsets beyond either end are clamped into the items.
    const int page = sw > 0 ? int(offsetX_ / sw + 0.5) : 0;
    return std::clamp(page, 0, int(items_.size()) - 1);
}

KQPhotoGroupCell *KQPhotoGroupView::cellForPage(int page) const
{
    // Pooled cells carry page −1, and a negative page never matches one.
    for (KQPhotoGroupCell *cell : cells_)
        if (cell->page() == page && page >= 0)
            return cell;
    return nullptr;
}

void KQPhotoGroupView::scrollToPage(int page, bool animated)
{
    // Out-of-range pages are clamped. The dots fade out once the scroll ends.
    page = std::clamp(page, 0, int(items_.size()) - 1);
    const qreal start = offsetX_, end = scrollView_->width() * page;
    run(
        kOffsetKey, tween(animated ? 0.3 : 0, TimingCurve::EaseOut),
        [this, start, end](double v) { setContentOffsetX(lerp(start, end, v)); }, [this] { hidePagerDots(); });
}

void KQPhotoGroupView::setContentOffsetX(qreal x)
{
    offsetX_ = x;
    layoutPages();
}

void KQPhotoGroupView::layoutPages()
{
    const qreal sw = scrollView_->width();
    // Nothing is laid out until the scroll view has a width.
    if (sw <= 0)
        return;
    const qreal pw = width();
    // Each page is the browser's width, one step of width plus gap apart, with half a gap before
    // the first. Page 1 of a 375-wide browser starts at 405 in the scroll view.
    auto pageX = [pw](int page) { return (pw + kPageGap) * page + kPageGap / 2; };
    // Only the pages next to the current one stay; the others go back to the pool.
    const int k = int(offsetX_ / sw + 0.5);
    for (KQPhotoGroupCell *cell : cells_) {
        // A cell sent back to the pool is hidden and loses its item.
        if (cell->page() >= 0 && std::abs(cell->page() - k) > 1) {
            cell->hide();
            cell->setPage(-1);
            cell->setItem(nullptr);
        }
    }
    for (int i = k - 1; i <= k + 1; ++i) {
        if (i < 0 || i >= items_.size())
            continue;
        // A page without a cell takes a pooled cell, or a new one when the pool is empty. cells_
        // only grows.
        KQPhotoGroupCell *cell = cellForPage(i);
        if (!cell) {
            for (KQPhotoGroupCell *free : cells_) {
                if (free->page() < 0) {
                    cell = free;
                    break;
                }
            }
            if (!cell) {
                cell = new KQPhotoGroupCell(scrollView_);
                cells_ << cell;
            }
            cell->setPage(i);
            cell->resize(size());
            cell->show();
        }
        // Before presentation cells get no item, so the opening cell keeps the thumb image set in
        // presentFromView.
        if (presented_ && !cell->item())
            cell->setItem(items_[i]);
    }
    // Positions every live cell relative to the current offset.
    for (KQPhotoGroupCell *cell : cells_)
        if (cell->page() >= 0)
            cell->setGeometry(QRectF(pageX(cell->page()) - offsetX_, 0, pw, height()).toRect());
    pager_->setCurrentIndex(std::clamp(k, 0, int(items_.size()) - 1));
    // While presented, each layout restarts the 0.3 s fade of the dots to full.
    if (presented_) {
        const double start = pagerAlpha_;
        run(kPagerKey, tween(0.3), [this, start](double v) { setPagerAlpha(lerp(start, 1, v)); });
    }
}

void KQPhotoGroupView::hidePagerDots()
{
    // Fades the dots out over 0.3 s after a 0.8 s delay. The start handler reads the dots' alpha
    // when the animation starts, so the fade begins from the alpha at that moment.
    auto animation = tween(0.3, TimingCurve::EaseOut);
    animation->setDelay(0.8);
    auto start = std::make_shared<double>(pagerAlpha_);
    animation->setStartHandler([this, start] { *start = pagerAlpha_; });
    run(kPagerKey, animation, [this, start](double v) { setPagerAlpha(lerp(*start, 0, v)); });
}

// ---- Layers

void KQPhotoGroupView::run(const QString &key, std::shared_ptr<Animation> animation, std::function<void(double)> step,
                           std::function<void()> done)
{
    // An animation with no length and no delay applies at once: any animation under the key is
    // removed, step gets 1 and done runs. The non-animated paths use this to finish synchronously.
    if (animation->duration() <= 0 && animation->delay() <= 0) {
        AnimationManager::shared().remove(this, key);
        step(1);
        if (done)
            done();
        return;
    }
    animation->setUpdateHandler(std::move(step));
    // done runs only when the animation finished, not when it was removed or replaced.
    if (done) {
        animation->setCompletion([done = std::move(done)](bool finished) {
            if (finished)
                done();
        });
    }
    AnimationManager::shared().add(this, key, animation);
}

void KQPhotoGroupView::setBlurAlpha(double alpha)
{
    blurAlpha_ = alpha;
    update();
}

void KQPhotoGroupView::setPagerAlpha(double alpha)
{
    pagerAlpha_ = alpha;
    nm_setWidgetOpacity(pager_, alpha);
}

void KQPhotoGroupView::setBackground(const QImage &image, bool crossFade)
{
    auto &am = AnimationManager::shared();
    // A new background ends any running cross-fade. With crossFade, the old image stays as
    // backgroundFrom_ and the new one fades in over it for 0.25 s; the old image is dropped when
    // the fade ends.
    am.remove(this, kBackgroundKey);
    backgroundFrom_ = crossFade ? background_ : QImage();
    background_ = image;
    update();
    if (!crossFade)
        return;
    auto animation = tween(0.25, TimingCurve::EaseOut);
    animation->setUpdateHandler([this](double) { update(); });
    animation->setCompletion([this](bool) { backgroundFrom_ = QImage(); });
    am.add(this, kBackgroundKey, animation);
}

void KQPhotoGroupView::setScrollY(qreal y)
{
    scrollY_ = y;
    // Only the scroll view moves; the background and the blur stay in place.
    scrollView_->move(scrollView_->x(), qRound(y));
}

void KQPhotoGroupView::layoutScrollView()
{
    const int page = currentPage();
    // The scroll view overhangs the browser by half a gap on each side, so a page at rest fills
    // the browser exactly.
    scrollView_->setGeometry(-int(kPageGap / 2), qRound(scrollY_), width() + int(kPageGap), height());
    // The dots sit along the bottom, 18 points in from each side.
    pager_->setGeometry(18, height() - 18 - 5, qMax(0, width() - 36), 10);
    for (KQPhotoGroupCell *cell : cells_)
        cell->resize(size());
    // Keeps the same page in view after a resize by recomputing the offset from the new width.
    offsetX_ = scrollView_->width() * page;
    layoutPages();
}

void KQPhotoGroupView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // With no cross-fade running, the fade value is 1. During a cross-fade the old background is
    // drawn fully, and the new one over it at that opacity.
    const double fade = AnimationManager::shared().value(this, kBackgroundKey, 1.0);
    if (!backgroundFrom_.isNull() && fade < 1.0) {
        p.drawImage(rect(), backgroundFrom_);
        p.setOpacity(fade);
    }
    if (!background_.isNull())
        p.drawImage(rect(), background_);
    // The blurred snapshot goes on top at blurAlpha_: 0 shows the plain screen and 1 the dark
    // blur.
    p.setOpacity(blurAlpha_);
    p.drawImage(rect(), blur_);
}

void KQPhotoGroupView::resizeEvent(QResizeEvent *)
{
    layoutScrollView();
}

void KQPhotoGroupView::mousePressEvent(QMouseEvent *event)
{
    // A new press starts a fresh click and ends any swallowing left from a double click.
    clickOfDoubleClick_ = false;
    event->accept(); // nothing under the browser takes the click
}

void KQPhotoGroupView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // The second press of a double click: no close, and its release is no click either.
    AnimationManager::shared().cancel(pendingClose_);
    pendingClose_ = 0;
    clickOfDoubleClick_ = true;
    // A double click before the open completes zooms nothing.
    if (!presented_)
        return;
    // Zooms at the click's point, in the cell's coordinates.
    if (KQPhotoGroupCell *cell = cellForPage(currentPage()))
        cell->toggleZoom(cell->mapFrom(this, event->position()));
}

void KQPhotoGroupView::keyPressEvent(QKeyEvent *event)
{
    // Arrow keys page only once the browser is presented. Every other key goes to the base class.
    if (presented_ && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        scrollToPage(currentPage() + (event->key() == Qt::Key_Left ? -1 : 1), true);
        return;
    }
    NMPhotoBrowser::keyPressEvent(event);
}

} // namespace nm
