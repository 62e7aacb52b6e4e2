/*
 * Lays equal items in rows of columns_ and scrolls them with a vertical scroll bar that is never
 * shown but still holds the content offset. updateScrollRange sets the bar's range from
 * contentHeight, and each change of offset reaches layoutCells through scrollContentsBy.
 * layoutCells works out the rows in view, parks cells outside them in reusable_, then places cells
 * for the rest and fills them through configureCell. Setters that change the geometry relayout
 * with refill, so every visible cell is filled again, while scrolling and resizing fill only newly
 * placed cells. Viewport mouse handling turns a left-button drag into scrolling and a press and
 * release without a drag into didSelectItem.
 */
#include "NMPhotoCollectionView.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace {
// Manhattan distance in pixels a pressed mouse must move before the press becomes a drag.
constexpr int kDragThreshold = 6;
}

NMPhotoCollectionView::NMPhotoCollectionView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
}

void NMPhotoCollectionView::setColumns(int columns)
{
    columns_ = std::max(1, columns);
    updateScrollRange();
    layoutCells(true);
}

void NMPhotoCollectionView::setItemSize(const QSizeF &size)
{
    itemSize_ = size;
    updateScrollRange();
    layoutCells(true);
}

void NMPhotoCollectionView::setSpacing(qreal line, qreal interitem)
{
    lineSpacing_ = line;
    interitemSpacing_ = interitem;
    updateScrollRange();
    layoutCells(true);
}

void NMPhotoCollectionView::setItemCount(int count)
{
    // Only the scroll range changes here; callers follow with reloadData to lay out cells for the
    // new count.
    count_ = std::max(0, count);
    updateScrollRange();
}

void NMPhotoCollectionView::reloadData()
{
    updateScrollRange();
    layoutCells(true);
}

void NMPhotoCollectionView::reloadItem(int index)
{
    if (QWidget *cell = visible_.value(index)) {
        if (configureCell)
            configureCell(cell, index);
    }
}

qreal NMPhotoCollectionView::contentHeight() const
{
    if (count_ == 0)
        return 0;
    // Ceiling division: 10 items in 4 columns give 3 rows, so with the default 93 height and 1
    // spacing the content is 3 * 93 + 2 * 1 = 281.
    const int rows = (count_ + columns_ - 1) / columns_;
    return rows * itemSize_.height() + (rows - 1) * lineSpacing_;
}

QRectF NMPhotoCollectionView::itemFrame(int index) const
{
    const int row = index / columns_, col = index % columns_;
    return QRectF(col * (itemSize_.width() + interitemSpacing_), row * (itemSize_.height() + lineSpacing_),
                  itemSize_.width(), itemSize_.height());
}

int NMPhotoCollectionView::indexAt(const QPoint &pos) const
{
    // Converts the viewport point into content coordinates; only y scrolls.
    const qreal y = pos.y() + contentOffset();
    const qreal x = pos.x();
    if (x < 0 || y < 0)
        return -1;
    const int row = int(y / (itemSize_.height() + lineSpacing_));
    const int col = int(x / (itemSize_.width() + interitemSpacing_));
    // A point past the last column hits no item.
    if (col >= columns_)
        return -1;
    const int index = row * columns_ + col;
    // The frame test rejects points in the spacing: y 93.5 with 93-high rows and 1 spacing maps to
    // row 0 but lies outside its frame.
    if (index >= count_ || !itemFrame(index).contains(QPointF(x, y)))
        return -1;
    return index;
}

QList<int> NMPhotoCollectionView::indexPathsForVisibleItems() const
{
    QList<int> items = visible_.keys();
    std::sort(items.begin(), items.end());
    return items;
}

int NMPhotoCollectionView::contentOffset() const
{
    return verticalScrollBar()->value();
}

void NMPhotoCollectionView::setContentOffset(int y)
{
    verticalScrollBar()->setValue(y);
}

void NMPhotoCollectionView::scrollToItemAtTop(int index)
{
    if (index < 0 || index >= count_)
        return;
    // The scroll bar clamps the value to its range, so items near the end stop with the content's
    // bottom at the viewport's bottom.
    setContentOffset(int(std::lround(itemFrame(index).y())));
}

void NMPhotoCollectionView::scrollToItem(int index)
{
    if (index < 0 || index >= count_)
        return;
    const QRectF f = itemFrame(index);
    const int top = contentOffset(), h = viewport()->height();
    // Above the view it aligns the item's top with the viewport's top, below it aligns the bottom;
    // floor and ceil keep the whole item inside.
    if (f.top() < top)
        setContentOffset(int(std::floor(f.top())));
    else if (f.bottom() > top + h)
        setContentOffset(int(std::ceil(f.bottom() - h)));
}

void NMPhotoCollectionView::updateScrollRange()
{
    // Content shorter than the viewport gives a range of 0..0.
    const int max = std::max(0, int(std::ceil(contentHeight())) - viewport()->height());
    verticalScrollBar()->setRange(0, max);
    verticalScrollBar()->setPageStep(viewport()->height());
}

void NMPhotoCollectionView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    layoutCells(false);
}

void NMPhotoCollectionView::scrollContentsBy(int, int)
{
    // The deltas are ignored; layoutCells reads the new offset from the scroll bar.
    layoutCells(false);
}

QWidget *NMPhotoCollectionView::dequeueCell()
{
    // A reused cell still shows its previous item until layoutCells fills it for the new index.
    if (!reusable_.isEmpty())
        return reusable_.takeLast();
    // Without makeCell this yields null, and layoutCells stops placing cells.
    QWidget *cell = makeCell ? makeCell(viewport()) : nullptr;
    // Clicks and drags over cells belong to the grid.
    if (cell) {
        cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A cell fills with its own Window colour, not the viewport's Base role.
        cell->setBackgroundRole(QPalette::Window);
    }
    return cell;
}

void NMPhotoCollectionView::layoutCells(bool refill)
{
    const int top = contentOffset();
    const int h = viewport()->height();
    int first = 0, last = -1;
    if (count_ > 0 && h > 0) {
        const qreal rowH = itemSize_.height() + lineSpacing_;
        // Example: rows of 93 + 1 = 94, offset 200 and height 400 give rows 2 to 6, items 8 to 27
        // in 4 columns, cut at count - 1.
        const int firstRow = std::max(0, int(top / rowH));
        const int lastRow = int((top + h) / rowH);
        first = firstRow * columns_;
        last = std::min(count_ - 1, (lastRow + 1) * columns_ - 1);
    }
    // Cells that left the view wait for reuse.
    for (auto it = visible_.begin(); it != visible_.end();) {
        // The count test parks cells of items removed by a smaller count; with count 0, last is -1
        // and every cell is parked.
        if (it.key() < first || it.key() > last || it.key() >= count_) {
            QWidget *cell = it.value();
            if (cellWillBeReused)
                cellWillBeReused(cell);
            cell->hide();
            reusable_.append(cell);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = first; i <= last; ++i) {
        QWidget *cell = visible_.value(i);
        const bool fresh = !cell;
        if (fresh) {
            cell = dequeueCell();
            if (!cell)
                return;
            visible_.insert(i, cell);
        }
        const QRectF f = itemFrame(i).translated(0, -top);
        // Each coordinate and size component is rounded on its own.
        cell->setGeometry(QRect(QPoint(int(std::lround(f.x())), int(std::lround(f.y()))),
                                QSize(int(std::lround(f.width())), int(std::lround(f.height())))));
        // With refill, cells already in place are filled again; otherwise only cells new to their
        // index are.
        if ((fresh || refill) && configureCell)
            configureCell(cell, i);
        cell->show();
    }
}

bool NMPhotoCollectionView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            break;
        pressed_ = true;
        dragging_ = false;
        pressPos_ = e->position().toPoint();
        pressOffset_ = contentOffset();
        // Accepted here so the base class does not also handle the press.
        return true;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!pressed_)
            break;
        const QPoint d = e->position().toPoint() - pressPos_;
        if (!dragging_ && d.manhattanLength() >= kDragThreshold)
            dragging_ = true;
        if (dragging_)
            setContentOffset(pressOffset_ - d.y());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!pressed_ || e->button() != Qt::LeftButton)
            break;
        pressed_ = false;
        // Only a press and release without a drag selects, using the item under the release point.
        if (!dragging_) {
            const int index = indexAt(e->position().toPoint());
            if (index >= 0 && didSelectItem)
                didSelectItem(index);
        }
        dragging_ = false;
        return true;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
