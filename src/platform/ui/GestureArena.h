/*
 * One application-wide event filter that turns mouse and touch events into recogniser callbacks
 * and applies the rules between recognisers. all_ holds every recogniser by raw pointer until its
 * destructor removes it. participants_ holds those of the current sequence as QPointers that go
 * null on destruction. The last* fields spot copies of one event propagating to ancestors.
 */
#pragma once
// Internal: feeds mouse and touch events to the gesture recognisers whose views contain the
// press and applies the rules between them (see GestureRecognizer.h).

#include "GestureRecognizer.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <vector>

namespace nm {

class GestureArena : public QObject {
public:
    static GestureArena &instance();

    void add(GestureRecognizer *r);
    void remove(GestureRecognizer *r);
    bool request(GestureRecognizer *r, GestureRecognizer::State next);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GestureArena() = default;
    void begin(QWidget *pressed, const QPointF &global);
    void move(const QPointF &global);
    void end(const QPointF &global);
    void cancelSequence();
    void finishSequence();
    void fail(GestureRecognizer *r);
    void cancelTouches();
    bool live(GestureRecognizer *r) const;
    bool simultaneous(GestureRecognizer *a, GestureRecognizer *b) const;
    bool isDuplicate(QObject *receiver, QEvent *event, ulong timestamp, const QPointF &global);

    std::vector<GestureRecognizer *> all_;
    std::vector<QPointer<GestureRecognizer>> participants_;
    QPointer<QWidget> pressed_;
    bool inSequence_ = false;
    // Set once a touch-cancelling recogniser begins; the filter then eats the sequence's remaining
    // mouse and touch events.
    bool swallowing_ = false;
    bool synthesizing_ = false;
    bool installed_ = false;
    QPointer<QWidget> lastReceiver_;
    QEvent::Type lastType_ = QEvent::None;
    ulong lastTimestamp_ = 0;
    QPointF lastGlobal_;
};

} // namespace nm
