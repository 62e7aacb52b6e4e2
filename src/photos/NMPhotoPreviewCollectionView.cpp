/*
 * Pages horizontally through cells, one per item, keeping a single offset and recomputing which
 * item frames cross the view. Every offset change, whether from a drag, an animation step or a
 * direct set, passes through applyOffset, which redoes the layout and calls didScroll. layoutCells
 * hides cells that leave the view and puts them in reusable_, then takes cells from there or makes
 * new ones for items that enter; it calls prepareCell for new cells only, then configureCell and
 * willDisplayCell, and didEndDisplayingCell on the way out. Page turns run as one named animation
 * on the shared AnimationManager, and targetPage_ holds the destination while the turn runs so
 * that restingPage and a new drag use it.
 */
#include "NMPhotoPreviewCollectionView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "PanGestureRecognizer.h"

#include <QKeyEvent>
#include <QtMath>

#include <algorithm>

using namespace nm;

namespace {
// The key under which a page turn is registered; removing it by this name stops the turn in
// progress.
const QString kPagingAnimation = QStringLiteral("previewPaging");
// Past either end the content follows the drag at this share of it.
constexpr qreal kEdgeResistance = 0.5;
} // namespace

NMPhotoPreviewCollectionView::NMPhotoPreviewCollectionView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    pan_ = new PanGestureRecognizer(this);
    pan_->setNm_name(QStringLiteral("NMPhotoPreviewPaging"));
    // Only sideways drags page; a page's own drag (zoomed or along a tall photo) goes first.
    pan_->shouldBegin = [this](GestureRecognizer *) {
        // Horizontal movement must exceed vertical movement, and there must be at least one item.
        const QPointF t = pan_->translationInView(this);
        return itemCount_ > 0 && qAbs(t.x()) > qAbs(t.y());
    };
    pan_->setHandler([this](GestureRecognizer *) { handlePan(); });
}

NMPhotoPreviewCollectionView::~NMPhotoPreviewCollectionView()
{
    // Removes every animation registered for this widget, so no update handler calls into it after
    // destruction.
    AnimationManager::shared().removeAll(this);
}

void NMPhotoPreviewCollectionView::setItemCount(int count)
{
    // Negative counts become 0.
    itemCount_ = std::max(0, count);
    layoutCells();
}

void NMPhotoPreviewCollectionView::setItemSize(QSize size)
{
    if (itemSize_ == size)
        return;
    itemSize_ = size;
    layoutCells();
}

void NMPhotoPreviewCollectionView::setLineSpacing(int spacing)
{
    if (lineSpacing_ == spacing)
        return;
    lineSpacing_ = spacing;
    layoutCells();
}

QRectF NMPhotoPreviewCollectionView::itemFrame(int index) const
{
    // With item width 375 and spacing 20 the page width is 395, so item 2 starts at 10 + 2 × 395 =
    // 800.
    return QRectF(lineSpacing_ / 2.0 + index * pageWidth(), 0, itemSize_.width(), itemSize_.height());
}

void NMPhotoPreviewCollectionView::setContentOffsetX(qreal x, bool animated)
{
    if (animated) {
        // Rounds to the nearest page without clamping; for example, x 600 with page width 395
        // gives 1.52, which rounds to page 2.
        const int page = pageWidth() > 0 ? qRound(x / pageWidth()) : 0;
        animateToPage(page);
        return;
    }
    // A direct set stops any running turn and clears its destination.
    AnimationManager::shared().remove(this, kPagingAnimation);
    targetPage_ = -1;
    applyOffset(x);
}

bool NMPhotoPreviewCollectionView::isDecelerating() const
{
    return AnimationManager::shared().isAnimating(this, kPagingAnimation);
}

int NMPhotoPreviewCollectionView::restingPage() const
{
    // While a turn runs, its destination counts as the resting page.
    if (targetPage_ >= 0)
        return targetPage_;
    if (pageWidth() <= 0 || itemCount_ == 0)
        return 0;
    // Offset 600 with page width 395 rounds to 2, and the result is clamped to the existing items.
    return std::clamp(qRound(offsetX_ / pageWidth()), 0, itemCount_ - 1);
}

void NMPhotoPreviewCollectionView::scrollToNeighbour(int direction)
{
    // Arrow paging is ignored while the user is dragging.
    if (itemCount_ == 0 || dragging_)
        return;
    animateToPage(std::clamp(restingPage() + direction, 0, itemCount_ - 1));
}

QList<int> NMPhotoPreviewCollectionView::indexPathsForVisibleItems() const
{
    QList<int> items = visible_.keys();
    std::sort(items.begin(), items.end());
    return items;
}

void NMPhotoPreviewCollectionView::reloadItem(int index)
{
    // Only an item that currently has a visible cell is reconfigured; off-screen items are
    // configured when they appear.
    if (PhotoPagingCell *cell = visible_.value(index); cell && configureCell)
        configureCell(cell, index);
}

void NMPhotoPreviewCollectionView::reloadData()
{
    // Visible cells are reconfigured here because layoutCells configures only cells that have just
    // appeared.
    for (auto it = visible_.cbegin(); it != visible_.cend(); ++it) {
        if (configureCell)
            configureCell(it.value(), it.key());
    }
    layoutCells();
}

void NMPhotoPreviewCollectionView::applyOffset(qreal x)
{
    // The +1 lets qFuzzyCompare handle offsets near zero; the skip applies only when cells are
    // already shown, so the first layout always happens.
    if (qFuzzyCompare(offsetX_ + 1, x + 1) && !visible_.isEmpty())
        return;
    offsetX_ = x;
    layoutCells();
    if (didScroll)
        didScroll();
}

void NMPhotoPreviewCollectionView::layoutCells()
{
    const qreal page = pageWidth();
    // The items that cross the view now.
    QList<int> wanted;
    if (page > 0 && itemCount_ > 0 && width() > 0) {
        // The floor range is only a first guess; for example, offset 395, width 395 and page 395
        // give items 1 and 2.
        const int first = std::max(0, int(std::floor(offsetX_ / page)));
        const int last = std::min(itemCount_ - 1, int(std::floor((offsetX_ + width()) / page)));
        for (int i = first; i <= last; ++i) {
            // The intersection test removes such a guess: item 2 then lies at 800 − 395 = 405,
            // past the view's width of 395, so only item 1 is kept.
            if (itemFrame(i).translated(-offsetX_, 0).intersects(QRectF(rect())))
                wanted << i;
        }
    }
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        PhotoPagingCell *cell = it.value();
        const int index = it.key();
        it = visible_.erase(it);
        // Cells that leave the view are hidden and kept for reuse, not deleted.
        cell->hide();
        reusable_ << cell;
        if (didEndDisplayingCell)
            didEndDisplayingCell(cell, index);
    }
    for (int index : wanted) {
        PhotoPagingCell *cell = visible_.value(index);
        const bool fresh = !cell;
        if (fresh) {
            if (!reusable_.isEmpty()) {
                // A reused cell skips prepareCell, which runs only once for each new cell.
                cell = reusable_.takeLast();
            } else {
                cell = new PhotoPagingCell(this);
                if (prepareCell)
                    prepareCell(cell);
            }
            visible_.insert(index, cell);
        }
        const QRectF frame = itemFrame(index).translated(-offsetX_, 0);
        // The x position is rounded to whole pixels, and cells always sit at the top with the item
        // size.
        cell->setGeometry(qRound(frame.x()), 0, itemSize_.width(), itemSize_.height());
        if (fresh) {
            if (configureCell)
                configureCell(cell, index);
            if (willDisplayCell)
                willDisplayCell(cell, index);
            cell->show();
        }
    }
}

void NMPhotoPreviewCollectionView::handlePan()
{
    using State = GestureRecognizer::State;
    const qreal page = pageWidth();
    switch (pan_->state()) {
    case State::Began:
        AnimationManager::shared().remove(this, kPagingAnimation);
        dragging_ = true;
        dragStartOffset_ = offsetX_;
        // A grab during a turn counts from the page being reached, not from where the content
        // happens to be.
        dragStartPage_ = targetPage_ >= 0 ? targetPage_ : restingPage();
        targetPage_ = -1;
        // Began also applies the first translation through the Changed branch.
        [[fallthrough]];
    case State::Changed: {
        // Dragging to the right gives a positive translation and so lowers the offset.
        qreal x = dragStartOffset_ - pan_->translationInView(this).x();
        if (x < 0)
            x *= kEdgeResistance;
        else if (x > maximumOffsetX())
            x = maximumOffsetX() + (x - maximumOffsetX()) * kEdgeResistance;
        applyOffset(x);
        break;
    }
    case State::Ended:
    case State::Cancelled: {
        dragging_ = false;
        int target = dragStartPage_;
        const qreal vx = pan_->velocityInView(this).x();
        // Only a normal release can turn the page; Cancelled springs back to the start page.
        if (pan_->state() == State::Ended && page > 0) {
            const qreal moved = offsetX_ - dragStartPage_ * page;
            // A leftward flick (negative velocity) goes to the next page; otherwise, with a page
            // width of 395, a move over 197.5 turns the page.
            if (qAbs(vx) > kFlickVelocity)
                target = dragStartPage_ + (vx < 0 ? 1 : -1);
            else if (qAbs(moved) > page / 2)
                target = dragStartPage_ + (moved > 0 ? 1 : -1);
        }
        // The target is clamped to the items; with no items it is page 0.
        animateToPage(std::clamp(target, 0, std::max(0, itemCount_ - 1)));
        break;
    }
    default:
        break;
    }
}

void NMPhotoPreviewCollectionView::animateToPage(int page)
{
    const qreal from = offsetX_;
    const qreal to = page * pageWidth();
    // Set before the check so that restingPage reports the destination for the whole turn.
    targetPage_ = page;
    // Already at the destination, no animation runs, but didEndDecelerating still fires so the
    // owner loads the page.
    if (qFuzzyCompare(from + 1, to + 1)) {
        AnimationManager::shared().remove(this, kPagingAnimation);
        targetPage_ = -1;
        if (didEndDecelerating)
            didEndDecelerating();
        return;
    }
    // Eases out over kPagingDuration from the current offset.
    auto animation = BasicAnimation::make(from, to, kPagingDuration, TimingCurve::EaseOut);
    animation->setUpdateHandler([this](double x) { applyOffset(x); });
    animation->setCompletion([this, to](bool finished) {
        // An interrupted turn leaves targetPage_ to whatever stopped it, which is either a drag or
        // a direct set.
        if (!finished)
            return;
        targetPage_ = -1;
        // Lands exactly on the destination in case the last animation step stopped short of it.
        applyOffset(to);
        if (didEndDecelerating)
            didEndDecelerating();
    });
    AnimationManager::shared().add(this, kPagingAnimation, animation);
}

void NMPhotoPreviewCollectionView::resizeEvent(QResizeEvent *)
{
    layoutCells();
}

void NMPhotoPreviewCollectionView::keyPressEvent(QKeyEvent *event)
{
    // Only unmodified Left and Right keys are taken; all other keys go to QWidget.
    if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && event->modifiers() == Qt::NoModifier) {
        scrollToNeighbour(event->key() == Qt::Key_Right ? 1 : -1);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
