#pragma once
// One snapping column of a wheel picker: text rows, the middle one under the picker's band.
// Dragging, the mouse wheel, the Up/Down keys and a click on a row turn it; when it stops, a
// row is centred (animated 0.25 s on the AnimationManager's clock) and stoppedHandler runs.
// Crossing into a new middle row calls tickHandler (haptics and sound belong to the owner).
// Rows fade towards the top and bottom edges. Two blank rows at either end are the owner's:
// the middle never rests on the first two or the last two rows.

#include "ColorPicker.h"

#include <QFont>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace nm {

class WheelColumn : public QWidget {
    Q_OBJECT
public:
    explicit WheelColumn(QWidget *parent = nullptr);

    void setRows(const QStringList &rows);
    const QStringList &rows() const { return rows_; }
    void setRowHeight(qreal h) { rowHeight_ = h; update(); }
    qreal rowHeight() const { return rowHeight_; }
    void setLeftAligned(bool on, qreal inset) { leftAligned_ = on; inset_ = inset; update(); }
    void setTextFont(const QFont &font) { font_ = font; update(); }
    QFont textFont() const { return font_; }
    // Text colour by theme version; repainted on a theme change.
    void setTextColorPicker(const ColorPicker &picker);
    ColorPicker textColorPicker() const { return textColor_; }

    // The row in the middle now (never one of the two blank rows at either end).
    int centerRow() const;
    // Scrolls row into the middle (clamped to the rows with text).
    void scrollToRow(int row, bool animated);
    bool isScrolling() const { return scrolling_; }

    std::function<void()> stoppedHandler;
    std::function<void()> tickHandler;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void setOffset(qreal offset);
    qreal offsetForRow(int row) const;
    int clampRow(int row) const;

    QStringList rows_;
    QFont font_;
    ColorPicker textColor_ = ColorPicker::constant(Qt::black);
    qreal rowHeight_ = 54;
    qreal offset_ = 0; // y of the content at the top edge
    bool leftAligned_ = false;
    qreal inset_ = 0;
    bool scrolling_ = false;
    bool dragged_ = false;
    qreal pressY_ = 0;
    qreal pressOffset_ = 0;
    int lastCenter_ = -1;
    int target_ = -1; // row an animated scroll is heading for
    double wheelAccum_ = 0;
};

} // namespace nm
