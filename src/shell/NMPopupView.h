#pragma once
// A full-screen overlay that slides a sheet (contentView) up from the bottom edge over a dimmed
// background, with a drag handle above the sheet. A tap outside the sheet, or a drag of the
// sheet down by 150 points or more, closes it. Base class of the app's bottom sheets: subclasses
// fill contentView and call setupContentHeight. The owner adds it to a full-screen widget, then
// calls show(); dismiss() slides it out and takes it out of its parent (deleting it unless
// deletesOnRemoval is off). Motion runs on the AnimationManager's clock.

#include <QPointer>
#include <QWidget>
#include <functional>

namespace nm {

class NMDragArrowView;
class PanGestureRecognizer;
class TapGestureRecognizer;
class GestureRecognizer;

class NMPopupView : public QWidget {
    Q_OBJECT
public:
    explicit NMPopupView(QWidget *parent = nullptr);
    ~NMPopupView() override;

    NMDragArrowView *arrow() const { return arrow_; }
    QWidget *stipulesView() const { return stipules_; }
    QWidget *contentView();
    void setContentView(QWidget *view);

    double contentDefaultH() const { return contentH_; }
    QPointF contentDefCenter() const { return defCenter_; }
    bool animating() const { return animating_; }
    bool isShowed() const { return isShowed_; }
    PanGestureRecognizer *panGesture() const { return pan_; }

    void setupContentHeight(double h);
    void show();
    void dismiss();
    virtual bool needDimBackground() const { return true; }
    void setContentBackgroundColor(const QColor &color);

    QRectF fullScreenFrame() const;
    void fullScreenWithCompletion(std::function<void(bool)> completion);
    void endFullScreenWithCompletion(std::function<void(bool)> completion);

    std::function<void()> willDismissHandler;
    std::function<void()> didDismissHandler;
    // Whether the view deletes itself when the closing slide has taken it out (default on).
    bool deletesOnRemoval = true;

    // The dim's alpha now (0 … 0.35).
    double dimAlpha() const { return dim_; }
    // The handle's vertical translation now.
    double arrowTranslation() const { return arrowTy_; }

    // The drag rule: whether a pan in a scroll view may run with the sheet's pan.
    bool shouldRecognizeSimultaneously(GestureRecognizer *self, GestureRecognizer *other) const;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    void setupViews();
    void setupGesture();
    void layoutSheet();
    void setContentCenter(QPointF c);
    void updateContentViewRadius(const QRectF &rect);
    void pan();
    void tapped();
    QSizeF screenSize() const;

    QPointer<QWidget> content_;
    QWidget *stipules_ = nullptr;
    NMDragArrowView *arrow_ = nullptr;
    double contentH_ = 455;
    QRectF contentRect_;   // frame at rest
    QPointF defCenter_;
    QPointF center_;       // current centre
    double contentTy_ = 0; // layer translation of the sheet
    double arrowTop_ = 0;  // handle frame top at rest
    double arrowTy_ = 0;   // layer translation of the handle
    double dim_ = 0;
    bool animating_ = false;
    bool isShowed_ = false;
    PanGestureRecognizer *pan_ = nullptr;
    TapGestureRecognizer *tap_ = nullptr;
};

} // namespace nm
