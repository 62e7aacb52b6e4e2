/*
 * A vertical list of category rows under a header that can be reordered by long-press dragging.
 * The vector set by setDataArray() belongs to the caller, and cells_ is kept index-aligned with
 * it. A long press lifts a picture of the row. Each crossing into another row moves the entry in
 * both the vector and cells_ while the other rows slide. Near the viewport edges a timer scrolls
 * the list. On release the picture settles into the row's slot and didMoveCellHandler receives the
 * start and end rows. dragging_, settling_, fromRow_, currentRow_ and snapshot_ carry the drag's
 * state between these steps.
 */
#include "NMSortableTableView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "FeedbackExtensions.h"
#include "LongPressGestureRecognizer.h"
#include "NMCategoryListCell.h"
#include "StringExtensions.h"
#include "WidgetRendering.h"

#include <algorithm>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

using namespace nm;

namespace {
// The lifted row: a picture of the cell drawn at a scale and opacity.
class RowSnapshot : public QWidget {
public:
    // The cell is painted from the grabbed pixmap, centred and scaled, so its real cell can stay
    // in place underneath.
    RowSnapshot(const QPixmap &picture, QWidget *parent) : QWidget(parent), picture_(picture)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    qreal scale = 1;
    qreal opacity = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(opacity);
        const QSizeF s = QSizeF(picture_.deviceIndependentSize()) * scale;
        const QRectF r(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s);
        p.drawPixmap(r, picture_, QRectF(picture_.rect()));
    }

private:
    QPixmap picture_;
};

constexpr qreal kLift = 6; // room around the picture for the 1.05 scale
} // namespace

NMSortableTableView::NMSortableTableView(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("sortableContent"));
    content_->setAutoFillBackground(false);
    setWidget(content_);
    timer_ = new QTimer(this);
    timer_->setInterval(kAutoScrollInterval);
    connect(timer_, &QTimer::timeout, this, &NMSortableTableView::scrollTableView);
    // A speed of 0 falls back to 3 points per timer tick.
    if (scrollSpeed_ == 0)
        scrollSpeed_ = 3;
    // The long press is watched on the viewport, and its locations are mapped into content_'s
    // coordinates in moveRow().
    longPress_ = new LongPressGestureRecognizer(viewport());
    longPress_->setHandler([this](GestureRecognizer *r) { moveRow(r); });
}

NMSortableTableView::~NMSortableTableView() { AnimationManager::shared().removeAll(this); }

// The pointer is not owned. Drags reorder the vector it points to in place.
void NMSortableTableView::setDataArray(std::vector<NMCategoryModel> *list) { data_ = list; }

void NMSortableTableView::reloadData()
{
    // Old cells are deleted later, so a reload started from a cell's own click does not delete
    // that cell under its signal.
    for (NMCategoryListCell *c : cells_)
        c->deleteLater();
    cells_.clear();
    const int n = data_ ? int(data_->size()) : 0;
    for (int i = 0; i < n; ++i) {
        auto *cell = new NMCategoryListCell(content_);
        const NMCategoryModel &c = (*data_)[size_t(i)];
        cell->setIconName(c.iconName);
        cell->setTitle(nm_tagWithTagKey(c.title));
        connect(cell, &NMCategoryListCell::clicked, this, [this, cell] {
            // The row is looked up at click time, because drags change the cell's index.
            const auto it = std::find(cells_.begin(), cells_.end(), cell);
            if (it != cells_.end() && didSelectRowHandler)
                didSelectRowHandler(int(it - cells_.begin()));
        });
        cell->show();
        cells_.push_back(cell);
    }
    layoutRows();
}

void NMSortableTableView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutRows();
}

void NMSortableTableView::layoutRows(bool animated)
{
    const int w = viewport()->width();
    // Content height is kHeaderHeight + n × kRowHeight, with cell i at kHeaderHeight + i ×
    // kRowHeight.
    content_->resize(w, kHeaderHeight + int(cells_.size()) * kRowHeight);
    for (size_t i = 0; i < cells_.size(); ++i) {
        NMCategoryListCell *cell = cells_[i];
        const int y = kHeaderHeight + int(i) * kRowHeight;
        // Rows already in place, or whose width is stale after a resize, are set directly and any
        // running slide is dropped.
        if (!animated || cell->y() == y || cell->width() != w) {
            AnimationManager::shared().remove(cell, QStringLiteral("rowMove"));
            cell->setGeometry(0, y, w, kRowHeight);
            continue;
        }
        // The other rows slide to their new places.
        auto a = BasicAnimation::make(cell->y(), y, 0.25, TimingCurve::EaseInEaseOut);
        QPointer<NMCategoryListCell> guard(cell);
        a->setUpdateHandler([guard](double v) {
            if (guard)
                guard->move(0, int(v));
        });
        AnimationManager::shared().add(cell, QStringLiteral("rowMove"), a);
    }
}

int NMSortableTableView::rowAt(qreal y) const
{
    // Points in the header give -1, as do points below the last row. For example, y =
    // kHeaderHeight + 2.5 × kRowHeight gives row 2.
    if (y < kHeaderHeight)
        return -1;
    const int row = int((y - kHeaderHeight) / kRowHeight);
    return row < int(cells_.size()) ? row : -1;
}

NMCategoryListCell *NMSortableTableView::cellAt(int row) const
{
    return row >= 0 && row < int(cells_.size()) ? cells_[size_t(row)] : nullptr;
}

bool NMSortableTableView::isAutoScrolling() const { return timer_->isActive(); }

void NMSortableTableView::moveRow(GestureRecognizer *r)
{
    const QPointF at = r->locationInView(content_);
    switch (r->state()) {
    case GestureRecognizer::State::Began: {
        // Only one drag runs at a time, and it needs a data vector.
        if (dragging_ || !data_)
            return;
        const int row = rowAt(at.y());
        NMCategoryListCell *cell = cellAt(row);
        if (!cell)
            return;
        dragging_ = true;
        fromRow_ = currentRow_ = row;
        QPixmap picture = nm_grab(cell);
        auto *snap = new RowSnapshot(picture, content_);
        // The picture's frame is kLift taller above and below the cell, so the 1.05 scale fits
        // inside it.
        snap->setGeometry(cell->geometry().adjusted(0, -int(kLift), 0, int(kLift)));
        snap->show();
        snap->raise();
        snapshot_ = snap;
        nm_skeletonFeedback();
        cell->setPlaceholder(true);
        const qreal startY = snap->y();
        // The lift animation grows the picture, brings up its opacity and slides it until it is
        // centred on the finger.
        const qreal targetY = at.y() - snap->height() / 2.0;
        auto a = BasicAnimation::make(0, 1, 0.25, TimingCurve::EaseOut);
        QPointer<RowSnapshot> guard(snap);
        a->setUpdateHandler([guard, startY, targetY](double t) {
            if (!guard)
                return;
            guard->scale = 1 + 0.05 * t;
            guard->opacity = 0.9 * t;
            guard->move(guard->x(), int(startY + (targetY - startY) * t));
            guard->update();
        });
        AnimationManager::shared().add(this, QStringLiteral("lift"), a);
        break;
    }
    case GestureRecognizer::State::Changed: {
        if (!dragging_ || settling_ || !snapshot_)
            return;
        // The first move cancels the lift and jumps straight to the lifted look, so the picture
        // then follows the finger exactly.
        AnimationManager::shared().remove(this, QStringLiteral("lift"));
        auto *snap = static_cast<RowSnapshot *>(snapshot_.data());
        snap->scale = 1.05;
        snap->opacity = 0.9;
        snap->move(snap->x(), int(at.y() - snap->height() / 2.0));
        snap->update();
        if (isScrollToEdge())
            startTimerToScrollTableView();
        else
            stopTimer();
        const int to = rowAt(at.y());
        // Crossing into another row reorders at once, before the finger is released.
        if (to >= 0 && to != currentRow_)
            insertCell(to);
        break;
    }
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled:
    case GestureRecognizer::State::Failed:
        // Only the first end of a drag starts the settle. A drag that began on no row, or one
        // already settling, is ignored.
        if (dragging_ && !settling_)
            finishDrag();
        break;
    default:
        break;
    }
}

bool NMSortableTableView::isScrollToEdge()
{
    if (!snapshot_)
        return false;
    // Down is checked first: when the picture's lower edge is below the visible area and the list
    // can still scroll down, autoScroll_ is set to 1. Otherwise, when the upper edge is above the
    // visible area and the list is scrolled at all, autoScroll_ is set to 0 for scrolling up.
    const qreal offset = verticalScrollBar()->value();
    const qreal frame = viewport()->height();
    const qreal content = content_->height();
    // The edge is the snapshot's row picture, not its lift margin.
    const qreal top = snapshot_->y() + kLift;
    const qreal bottom = snapshot_->y() + snapshot_->height() - kLift;
    if (bottom > offset + frame && offset < content - frame) {
        autoScroll_ = 1;
        return true;
    }
    if (top < offset && offset > 0) {
        autoScroll_ = 0;
        return true;
    }
    return false;
}

void NMSortableTableView::startTimerToScrollTableView()
{
    timer_->start();
}

void NMSortableTableView::stopTimer() { timer_->stop(); }

void NMSortableTableView::scrollTableView()
{
    // The timer stops when the drag has ended or is settling, or when the list reaches its top or
    // bottom in the current direction.
    if (!snapshot_ || settling_) {
        stopTimer();
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    const int offset = bar->value();
    const int maxOffset = std::max(0, content_->height() - viewport()->height());
    if ((autoScroll_ == 0 && offset <= 0) || (autoScroll_ == 1 && offset >= maxOffset)) {
        stopTimer();
        return;
    }
    const int step = int(autoScroll_ == 1 ? scrollSpeed_ : -scrollSpeed_);
    // The picture moves by the change actually applied, so it stays under the finger. Scrolling up
    // from offset 2 with speed 3 clamps to 0, and the picture moves up by 2.
    const int next = std::clamp(offset + step, 0, maxOffset);
    bar->setValue(next);
    snapshot_->move(snapshot_->x(), snapshot_->y() + (next - offset));
    // The picture's centre picks the row, so the list keeps reordering while it scrolls without
    // the finger moving.
    const int to = rowAt(snapshot_->geometry().center().y());
    if (to >= 0 && to != currentRow_)
        insertCell(to);
}

void NMSortableTableView::insertCell(int to)
{
    // The entry and its cell move together. Taking row 1 to row 3 shifts rows 2 and 3 up by one,
    // and the moved entry lands at index 3 in both.
    if (!data_ || currentRow_ < 0 || to < 0 || to >= int(cells_.size()) || to == currentRow_)
        return;
    NMCategoryModel moved = std::move((*data_)[size_t(currentRow_)]);
    data_->erase(data_->begin() + currentRow_);
    data_->insert(data_->begin() + to, std::move(moved));
    NMCategoryListCell *cell = cells_[size_t(currentRow_)];
    cells_.erase(cells_.begin() + currentRow_);
    cells_.insert(cells_.begin() + to, cell);
    layoutRows(true);
    nm_skeletonFeedback();
    // The moved cell is kept in placeholder mode, and the picture is raised above the rows that
    // just slid.
    cell->setPlaceholder(true);
    currentRow_ = to;
    if (snapshot_)
        snapshot_->raise();
}

void NMSortableTableView::finishDrag()
{
    stopTimer();
    // settling_ blocks further moves and timer ticks until the completion below clears it.
    settling_ = true;
    AnimationManager::shared().remove(this, QStringLiteral("lift"));
    NMCategoryListCell *cell = cellAt(currentRow_);
    auto *snap = static_cast<RowSnapshot *>(snapshot_.data());
    const qreal startY = snap ? snap->y() : 0;
    // The picture returns to the row's slot, moved up by kLift for its margin. With no cell at the
    // current row it stays where it is.
    const qreal targetY = cell ? kHeaderHeight + currentRow_ * kRowHeight - kLift : startY;
    const qreal startScale = snap ? snap->scale : 1;
    const qreal startOpacity = snap ? snap->opacity : 0;
    QPointer<RowSnapshot> guard(snap);
    QPointer<NMSortableTableView> self(this);
    auto a = BasicAnimation::make(0, 1, 0.25, TimingCurve::EaseOut);
    a->setUpdateHandler([guard, startY, targetY, startScale, startOpacity](double t) {
        if (!guard)
            return;
        // The settle shrinks the picture back to scale 1 and fades it to 0 from its current
        // values, so a settle that interrupts the lift does not jump.
        guard->scale = startScale + (1 - startScale) * t;
        guard->opacity = startOpacity * (1 - t);
        guard->move(guard->x(), int(startY + (targetY - startY) * t));
        guard->update();
    });
    // The picture is deleted and the cell restored before the state is reset. The handler then
    // runs with no drag in progress, and from can equal to when the row came back to its start.
    a->setCompletion([self, guard](bool) {
        if (guard)
            guard->deleteLater();
        if (!self)
            return;
        if (NMCategoryListCell *c = self->cellAt(self->currentRow_))
            c->setPlaceholder(false);
        const int from = self->fromRow_;
        const int to = self->currentRow_;
        self->snapshot_ = nullptr;
        self->dragging_ = false;
        self->settling_ = false;
        self->fromRow_ = self->currentRow_ = -1;
        if (self->didMoveCellHandler)
            self->didMoveCellHandler(from, to);
    });
    AnimationManager::shared().add(this, QStringLiteral("settle"), a);
}
