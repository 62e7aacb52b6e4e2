#pragma once
// The drag handle above a bottom sheet: two short rounded bars that lie flat at rest and bend
// into a chevron as the sheet is dragged (progress 1 = bent down, negative = bent up). The
// handle's frame is 40 x 13 points; the widget is kPaintMargin taller at its top so that an
// upward bend is not cut off, so place it by its bottom edge (setHandleFrame does).

#include "ColorPicker.h"

#include <QWidget>

namespace nm {

class PopupController;

class NMDragArrowView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPaintMargin = 6;

    explicit NMDragArrowView(const QRectF &frame = QRectF(0, 0, 40, 13), QWidget *parent = nullptr);

    // Places the handle's 40 x 13 frame (in the parent's coordinates).
    void setHandleFrame(const QRectF &frame);
    QRectF handleFrame() const;

    double progress() const { return progress_; }
    void setProgress(double p);
    double maxAngle() const { return maxAngle_; }
    ColorPicker barColorPicker() const { return barColor_; }

    // Gives a bottom-sheet popup controller a handle that bends with its drag:
    // progress = min(d, 150) / 150, back to 0 on release.
    static NMDragArrowView *installIn(PopupController *popup);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QSizeF handleSize_;
    double maxAngle_;
    double progress_ = 0;
    ColorPicker barColor_;
};

} // namespace nm
