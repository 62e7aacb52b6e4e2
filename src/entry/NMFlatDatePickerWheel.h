#pragma once
// One wheel of the entry date picker: a column of text rows, five visible, the middle one
// under the picker's band. Dragging, the mouse wheel and a click on a row scroll it; when it
// stops, a row is centred (animated 0.25 s on the AnimationManager's clock) and stoppedHandler
// runs. Crossing into a new middle row gives a haptic tick and the wheel sound. Rows fade
// towards the top and bottom edges.

#include <QStringList>
#include <QWidget>
#include <functional>

class NMFlatDatePickerWheel : public QWidget {
    Q_OBJECT
public:
    explicit NMFlatDatePickerWheel(QWidget *parent = nullptr);

    void setRows(const QStringList &rows);
    const QStringList &rows() const { return rows_; }
    void setRowHeight(qreal h) { rowHeight_ = h; update(); }
    qreal rowHeight() const { return rowHeight_; }
    void setLeftAligned(bool on, qreal inset) { leftAligned_ = on; inset_ = inset; update(); }

    // The row in the middle now (never one of the two blank rows at either end).
    int centerRow() const;
    // Scrolls row into the middle (clamped to the rows with text).
    void scrollToRow(int row, bool animated);
    bool isScrolling() const { return scrolling_; }

    std::function<void()> stoppedHandler;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    void setOffset(qreal offset);
    qreal offsetForRow(int row) const;
    int clampRow(int row) const;

    QStringList rows_;
    qreal rowHeight_ = 54;
    qreal offset_ = 0; // y of the content at the top edge
    bool leftAligned_ = false;
    qreal inset_ = 0;
    bool scrolling_ = false;
    bool dragged_ = false;
    qreal pressY_ = 0;
    qreal pressOffset_ = 0;
    int lastCenter_ = -1;
    double wheelAccum_ = 0;
};
