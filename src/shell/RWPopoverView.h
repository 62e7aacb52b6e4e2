#pragma once
// A small frosted speech bubble with an arrow pointing at a spot: it holds a content view (a
// text or a row of image buttons), grows out of the arrow tip, stays inside the window from every
// edge, closes on a tap outside its content and tells an optional delegate about item taps and
// its closing. It covers the window's host of screens (the top-level window when it has none)
// and joins the host's overlays while it shows, so Escape closes it first. Motion runs on the
// AnimationManager's clock.

#include "RWPopoverLayout.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace nm {

class RWPopoverViewDelegate;
class RWPopoverContentViewProtocol;
class TapGestureRecognizer;

class RWPopoverView : public QWidget {
    Q_OBJECT
public:
    static RWPopoverView *showPopoverAtPoint(QPointF point, QWidget *inView, const QString &messages,
                                             RWPopoverViewDelegate *delegate);
    static RWPopoverView *showPopoverAtPoint(QPointF point, QWidget *inView, const QString &messages,
                                             bool forceDown, RWPopoverViewDelegate *delegate);
    static RWPopoverView *showPopoverAtPoint(QPointF point, QWidget *inView,
                                             const QStringList &imageNames,
                                             RWPopoverViewDelegate *delegate);

    explicit RWPopoverView(QWidget *parent = nullptr);
    ~RWPopoverView() override;

    void showAtPoint(QPointF point, QWidget *inView, const QString &message);
    void showAtPoint(QPointF point, QWidget *inView, const QStringList &imageNames);
    // content must also be an RWPopoverContentViewProtocol.
    void showAtPoint(QPointF point, QWidget *inView, QWidget *content);
    void dismiss() { dismiss(true); }
    void dismiss(bool animated);

    double arrowHeight() const { return RWPopoverLayout::kArrowHeight; }
    double boxRadius() const { return boxRadius_; }
    void setBoxRadius(double r) { boxRadius_ = r; }
    QPointF arrowPoint() const { return layout_.arrowPoint; }
    QRectF boxFrame() const { return layout_.boxFrame; }
    bool above() const { return layout_.above; }
    bool animating() const { return animating_; }
    bool outofScreen() const { return layout_.outofScreen; }
    bool forceDown() const { return forceDown_; }
    void setForceDown(bool on) { forceDown_ = on; }
    QWidget *contentView() const { return content_; }
    QWidget *topView() const { return topView_; }
    RWPopoverViewDelegate *delegate() const { return delegate_; }
    void setDelegate(RWPopoverViewDelegate *d) { delegate_ = d; }
    // The current grow or shrink scale (about the arrow tip) and opacity.
    double currentScale() const { return scale_; }
    double currentOpacity() const { return opacity_; }

    // The bubble's outline for a layout.
    static QPainterPath bubblePath(const RWPopoverLayout &layout, double boxRadius);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void setupLayout(QPointF point, QWidget *inView);
    void tapped();
    void didTapItem(QWidget *item);
    void finish();
    void closeForBackAction();
    void setTransformState(double scale, double opacity);

    RWPopoverLayout layout_;
    double boxRadius_ = 4;
    double cpOffset_ = 1.8;
    bool animating_ = false;
    bool forceDown_ = false;
    bool closing_ = false;
    double scale_ = 1;
    double opacity_ = 1;
    QPointer<QWidget> content_;
    QPointer<QWidget> scrollArea_;
    QPointer<QWidget> parentView_;
    QPointer<QWidget> topView_;
    RWPopoverViewDelegate *delegate_ = nullptr;
    QImage frosted_;
    QPixmap contentSnapshot_;
    TapGestureRecognizer *tap_ = nullptr;
};

} // namespace nm
