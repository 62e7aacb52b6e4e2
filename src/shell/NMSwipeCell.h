#pragma once
// A row whose content (topContentView) can be dragged left to reveal action buttons lying under
// it at its right edge. Released past half the buttons' width it opens, else it closes. A
// confirming button asks for a second tap (its title becomes "confirm_delete" in red and it is
// pinned over the other buttons). A soft inner shadow shows under the content while pulled.
// Subclasses put their content into topContentView. Motion runs on the AnimationManager's clock.

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace nm {

class NMActionButton;
class NMSwipeCellDelegate;
class PanGestureRecognizer;
class GestureRecognizer;

class NMSwipeCell : public QWidget {
    Q_OBJECT
public:
    explicit NMSwipeCell(QWidget *parent = nullptr);
    ~NMSwipeCell() override;

    QWidget *topContentView() const { return top_; }
    PanGestureRecognizer *panGestureRecognizer() const { return pan_; }
    const QList<NMActionButton *> &rightButtons() const { return buttons_; }
    double rightButtonWidth() const { return buttonWidth_; }
    QList<double> rightButtonsStartingX() const { return startingX_; }
    bool swipingLeft() const { return swipingLeft_; }
    bool rightButtonsRevealed() const { return revealed_; }
    bool rightMostButtonPinned() const { return pinned_; }
    bool isLayoutApplied() const { return layoutApplied_; }
    NMSwipeCellDelegate *delegate() const { return delegate_; }
    void setDelegate(NMSwipeCellDelegate *d) { delegate_ = d; }
    // The content view's width (narrower than the cell while a table shows editing controls).
    void setContentWidth(double w) { contentWidth_ = w; }

    void addActionButtons(const QList<NMActionButton *> &buttons, double width, int position);
    void addActionButtons(const QList<NMActionButton *> &buttons, int position);
    void setRightButtons(const QList<NMActionButton *> &buttons);
    double rightButtonsTotalWidth() const { return buttons_.size() * buttonWidth_; }
    void showRightButtons();
    void hideRightButtons();
    void resetContainerView();
    void enableSwipe(bool on);
    void completePinToTopViewAnimation();
    void setTopContentViewLayerProgress(double p);
    void resetTopContentViewToDefault();
    void revealButtonsWithTopViewWithOffset(double x, int direction);
    void pinButtonToTopViewWithOffset(double x, int direction);
    void handlePanningButtons(double x, int direction);

    double innerShadowAlpha() const { return shadowAlpha_; }

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void applyLayout();
    void panHandler();
    void buttonTapped(NMActionButton *button);
    double contentWidth() const { return contentWidth_ > 0 ? contentWidth_ : width(); }
    // Runs changes over duration (ease-out); 0 applies them at once.
    void animate(double duration, const std::function<void()> &changes);
    struct Frame {
        QRectF top;
        QList<double> buttonX;
    };
    Frame capture() const;
    void apply(const Frame &f);

    QWidget *top_ = nullptr;
    PanGestureRecognizer *pan_ = nullptr;
    QList<NMActionButton *> buttons_;
    double buttonWidth_ = 60;
    QList<double> startingX_;
    QPointF startingPoint_;
    bool swipingLeft_ = false;
    bool revealed_ = false;
    bool pinned_ = false;
    bool layoutApplied_ = false;
    double shadowAlpha_ = 0;
    double contentWidth_ = 0;
    NMSwipeCellDelegate *delegate_ = nullptr;
};

} // namespace nm
