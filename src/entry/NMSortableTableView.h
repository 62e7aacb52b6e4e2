#pragma once
// The category list's table: one row of 44 points per category below an empty 54-point band.
// A long press on a row lifts a snapshot of it that follows the mouse; the rows move under it
// (the owner's list is reordered in place), the list scrolls by scrollSpeed points every 16 ms
// while the snapshot reaches its top or bottom edge, and after the drop settles (0.25 s)
// didMoveCellHandler gets the start row and the item's final row.

#include "NMCategoryModel.h"

#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <vector>

class NMCategoryListCell;
class QTimer;

namespace nm {
class GestureRecognizer;
class LongPressGestureRecognizer;
}

class NMSortableTableView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 54;
    static constexpr int kRowHeight = 44;
    static constexpr int kAutoScrollInterval = 16; // milliseconds

    explicit NMSortableTableView(QWidget *parent = nullptr);
    ~NMSortableTableView() override;

    // The rows' objects: the owner's own list, reordered in place by a drag.
    void setDataArray(std::vector<NMCategoryModel> *list);
    std::vector<NMCategoryModel> *dataArray() const { return data_; }
    // Rebuilds the rows from the list.
    void reloadData();

    std::function<void(int from, int to)> didMoveCellHandler;
    std::function<void(int row)> didSelectRowHandler;

    double scrollSpeed() const { return scrollSpeed_; }
    void setScrollSpeed(double points) { scrollSpeed_ = points; }

    // Row of a point in the content (-1 outside every row).
    int rowAt(qreal contentY) const;
    NMCategoryListCell *cellAt(int row) const;
    int rowCount() const { return int(cells_.size()); }
    QWidget *contentView() const { return content_; }

    // A drag is under way (lifted, moving or settling).
    bool isDragging() const { return dragging_; }
    QWidget *snapshotView() const { return snapshot_; }
    int fromRow() const { return fromRow_; }
    int currentRow() const { return currentRow_; }
    bool isAutoScrolling() const;
    int autoScrollDirection() const { return autoScroll_; }
    // One auto-scroll step (what the timer runs).
    void scrollTableView();
    nm::LongPressGestureRecognizer *longPressRecognizer() const { return longPress_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void moveRow(nm::GestureRecognizer *recognizer);
    void layoutRows(bool animated = false);
    bool isScrollToEdge();
    void startTimerToScrollTableView();
    void stopTimer();
    void insertCell(int to);
    void finishDrag();

    std::vector<NMCategoryModel> *data_ = nullptr;
    QWidget *content_ = nullptr;
    std::vector<NMCategoryListCell *> cells_;
    QPointer<QWidget> snapshot_;
    nm::LongPressGestureRecognizer *longPress_ = nullptr;
    QTimer *timer_ = nullptr;
    double scrollSpeed_ = 0;
    bool dragging_ = false;
    bool settling_ = false;
    int fromRow_ = -1;
    int currentRow_ = -1;
    int autoScroll_ = 0;
};
