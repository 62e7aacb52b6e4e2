#pragma once
// The preview's horizontal pager: one page per photo, each page item-wide with lineSpacing
// between pages and half of it at either end, so a page of the pager is its own width (item
// width + spacing). Pages are kit paging cells, made for the items in view and reused.
//
// Paged by a sideways drag (released past half a page or flicked, it turns one page, else it
// springs back; past either end it follows with resistance) and by the Left and Right keys.
// Every movement runs on the shared animation clock; didEndDecelerating runs when paging comes
// to rest. GUI thread only.

#include "PhotoPagingCell.h"

#include <QHash>
#include <QList>
#include <QWidget>
#include <functional>

namespace nm {
class PanGestureRecognizer;
}

class NMPhotoPreviewCollectionView : public QWidget {
    Q_OBJECT
public:
    // Release speed (points per second) above which a drag turns the page whatever its length.
    static constexpr double kFlickVelocity = 500;
    static constexpr double kPagingDuration = 0.3;

    explicit NMPhotoPreviewCollectionView(QWidget *parent = nullptr);
    ~NMPhotoPreviewCollectionView() override;

    int itemCount() const { return itemCount_; }
    void setItemCount(int count);
    QSize itemSize() const { return itemSize_; }
    void setItemSize(QSize size);
    int lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(int spacing);
    // The distance from one page to the next.
    qreal pageWidth() const { return itemSize_.width() + lineSpacing_; }
    qreal contentWidth() const { return pageWidth() * itemCount_; }
    QRectF itemFrame(int index) const;

    qreal contentOffsetX() const { return offsetX_; }
    // Moves the content; animated, it eases there and then counts as coming to rest.
    void setContentOffsetX(qreal x, bool animated = false);
    // The page the content rests on (or is moving to).
    int restingPage() const;
    // Pages by one towards direction (+1 next, -1 previous), limited to the list.
    void scrollToNeighbour(int direction);
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const;

    nm::PhotoPagingCell *cellForItem(int index) const { return visible_.value(index); }
    QList<nm::PhotoPagingCell *> visibleCells() const { return visible_.values(); }
    QList<int> indexPathsForVisibleItems() const;
    // Refills the visible cell of the item (or every visible cell).
    void reloadItem(int index);
    void reloadData();
    nm::PanGestureRecognizer *panGestureRecognizer() const { return pan_; }

    // Filled in by the owner.
    std::function<void(nm::PhotoPagingCell *cell)> prepareCell; // once, for each new cell
    std::function<void(nm::PhotoPagingCell *cell, int index)> configureCell;
    std::function<void(nm::PhotoPagingCell *cell, int index)> willDisplayCell;
    std::function<void(nm::PhotoPagingCell *cell, int index)> didEndDisplayingCell;
    std::function<void()> didScroll;
    std::function<void()> didEndDecelerating;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyOffset(qreal x);
    void layoutCells();
    void handlePan();
    void animateToPage(int page);
    qreal maximumOffsetX() const { return qMax<qreal>(0, contentWidth() - width()); }

    int itemCount_ = 0;
    QSize itemSize_{375, 667};
    int lineSpacing_ = 20;
    qreal offsetX_ = 0;
    qreal dragStartOffset_ = 0;
    int dragStartPage_ = 0;
    int targetPage_ = -1; // the page an animation moves to, -1 when none runs
    bool dragging_ = false;
    nm::PanGestureRecognizer *pan_ = nullptr;
    QHash<int, nm::PhotoPagingCell *> visible_;
    QList<nm::PhotoPagingCell *> reusable_;
};
