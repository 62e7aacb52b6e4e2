#pragma once
// A scrolling grid of equal cells in fixed columns that keeps cell widgets only for the items
// in view and reuses them for others (the photo grid and the album list). The owner makes,
// fills and recycles cells through the handlers; a click (press and release without a drag)
// on an item calls didSelectItem. Wheel and mouse drags scroll it.

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <functional>

class NMPhotoCollectionView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit NMPhotoCollectionView(QWidget *parent = nullptr);

    std::function<QWidget *(QWidget *viewport)> makeCell;
    std::function<void(QWidget *cell, int index)> configureCell;
    // A cell leaves the view (before reuse or when the grid empties).
    std::function<void(QWidget *cell)> cellWillBeReused;
    std::function<void(int index)> didSelectItem;

    int columns() const { return columns_; }
    void setColumns(int columns);
    QSizeF itemSize() const { return itemSize_; }
    void setItemSize(const QSizeF &size);
    void setSpacing(qreal line, qreal interitem);
    qreal lineSpacing() const { return lineSpacing_; }
    qreal interitemSpacing() const { return interitemSpacing_; }

    int itemCount() const { return count_; }
    void setItemCount(int count);
    // Refills every cell in view; reloadItem refills one.
    void reloadData();
    void reloadItem(int index);

    // The item's frame in content coordinates.
    QRectF itemFrame(int index) const;
    // The item under a point of the viewport, or -1.
    int indexAt(const QPoint &viewportPos) const;
    QWidget *cellForItem(int index) const { return visible_.value(index); }
    QList<QWidget *> visibleCells() const { return visible_.values(); }
    // Items in view, first to last.
    QList<int> indexPathsForVisibleItems() const;
    int contentOffset() const;
    void setContentOffset(int y);
    // Puts the item's row at the top (clamped to the content).
    void scrollToItemAtTop(int index);
    // Brings the item into view with the least scroll (nothing when already in view).
    void scrollToItem(int index);
    qreal contentHeight() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    void updateScrollRange();
    void layoutCells(bool refill);
    QWidget *dequeueCell();

    int columns_ = 4;
    QSizeF itemSize_{93, 93};
    qreal lineSpacing_ = 1;
    qreal interitemSpacing_ = 1;
    int count_ = 0;
    QHash<int, QWidget *> visible_;
    QList<QWidget *> reusable_;
    QPoint pressPos_;
    int pressOffset_ = 0;
    bool pressed_ = false;
    bool dragging_ = false;
};
