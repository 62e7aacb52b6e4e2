/*
 * A scroll area whose vertical scrolling is driven by a pan recognizer rather than the scroll
 * area's own dragging. The recognizer's begin check decides from the pan's velocity whether the
 * drag belongs to this list. The handler then moves the vertical scroll bar by the pan's vertical
 * translation, measured from where the bar stood when the pan began.
 */
#include "DisableConflictTableView.h"

#include "PanGestureRecognizer.h"

#include <QScrollBar>
#include <cmath>

namespace nm {

DisableConflictTableView::DisableConflictTableView(QWidget *parent) : QScrollArea(parent)
{
    pan_ = new PanGestureRecognizer(this);
    pan_->setNm_name(QStringLiteral("DisableConflictTableView"));
    pan_->shouldBegin = [this](GestureRecognizer *) { return gestureRecognizerShouldBegin(); };
    pan_->setHandler([this](GestureRecognizer *g) {
        QScrollBar *bar = verticalScrollBar();
        // The value at the start is kept so that each update sets an absolute position: dragging
        // 30 down from value 100 gives 70.
        if (g->state() == GestureRecognizer::State::Began)
            startValue_ = bar->value();
        if (g->isActive())
            bar->setValue(startValue_ - int(std::lround(pan_->translationInView(this).y())));
    });
}

bool DisableConflictTableView::gestureRecognizerShouldBegin()
{
    const QPointF v = pan_->velocityInView(this);
    // With no velocity yet the pan may begin, and the two direction flags keep their last values.
    if (v.isNull())
        return true;
    isVerticalGesture_ = std::abs(v.y()) > std::abs(v.x());
    isDown_ = v.y() >= 0;
    if (!isVerticalGesture_)
        return false;
    // A downward drag at the top goes to the interactive dismissal.
    const QScrollBar *bar = verticalScrollBar();
    return !(isDown_ && bar->value() <= bar->minimum());
}

} // namespace nm
