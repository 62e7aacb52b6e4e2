#pragma once
// The budget main screen's list. A drag scrolls it only when it is mostly vertical; a downward
// drag at the top, and any mostly horizontal drag, is left to the dismissal of the presented
// screens (or to a row's own handling).

#include <QScrollArea>

namespace nm {

class PanGestureRecognizer;

class DisableConflictTableView : public QScrollArea {
    Q_OBJECT
public:
    explicit DisableConflictTableView(QWidget *parent = nullptr);

    // The last pan that was allowed to decide: mostly vertical, and downward.
    bool isVerticalGesture() const { return isVerticalGesture_; }
    bool isDown() const { return isDown_; }
    PanGestureRecognizer *panGestureRecognizer() const { return pan_; }

private:
    bool gestureRecognizerShouldBegin();

    PanGestureRecognizer *pan_;
    int startValue_ = 0;
    bool isVerticalGesture_ = false;
    bool isDown_ = false;
};

} // namespace nm
