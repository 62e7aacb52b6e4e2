#pragma once
// Gesture recognisers driven by mouse and touch events (one touch point; the mouse stands
// for a finger). A recogniser watches one view; every recogniser whose view contains the
// press (the pressed widget or one of its ancestors) takes part in that touch sequence.
//
// States: Possible -> Began -> Changed* -> Ended | Cancelled (continuous: pan, long press)
//         Possible -> Ended (discrete: tap)  |  Possible -> Failed
// The handler runs on Began, Changed, Ended and Cancelled.
//
// Simultaneity: when one recogniser begins (or a discrete one ends), every other one in the
// sequence that is not allowed to recognise together with it fails (allowed when either's
// shouldRecognizeSimultaneously answers true). A recogniser cannot begin while another one
// that excludes it is active. requireToFail(other) holds a recogniser back until other has
// failed; if other succeeds, it fails. Deeper views are asked first.
//
// cancelsTouchesInView (default true): once it begins, the pressed widget gets no more
// mouse events of the sequence and a release far outside it (buttons do not click).
// Times (long press, velocity) use the AnimationManager's clock, so tests can step them.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace nm {

class GestureRecognizer : public QObject {
    Q_OBJECT
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };

    explicit GestureRecognizer(QWidget *view);
    ~GestureRecognizer() override;

    QWidget *view() const { return view_; }
    State state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    bool cancelsTouchesInView() const { return cancelsTouches_; }
    void setCancelsTouchesInView(bool on) { cancelsTouches_ = on; }

    // Called on Began, Changed, Ended and Cancelled (also emitted as triggered()).
    void setHandler(std::function<void(GestureRecognizer *)> handler) { handler_ = std::move(handler); }
    // Asked before leaving Possible; false fails the recogniser.
    std::function<bool(GestureRecognizer *self)> shouldBegin;
    // Asked about another recogniser of the same sequence.
    std::function<bool(GestureRecognizer *self, GestureRecognizer *other)> shouldRecognizeSimultaneously;
    // Asked whether the recogniser takes part in a sequence that starts on widget (default yes).
    std::function<bool(GestureRecognizer *self, QWidget *pressed)> shouldReceiveTouch;
    void requireToFail(GestureRecognizer *other);

    // The current touch point in w's coordinates (the view's when null).
    QPointF locationInView(const QWidget *w = nullptr) const;
    int numberOfTouches() const { return touching_ ? 1 : 0; }

    // A name kept with the recogniser.
    QString nm_name() const { return name_; }
    void setNm_name(const QString &name) { name_ = name; }

    bool isActive() const { return state_ == State::Began || state_ == State::Changed; }
    bool canRecognizeWith(GestureRecognizer *other);

signals:
    void triggered(nm::GestureRecognizer *recognizer);

protected:
    // Sequence events in global coordinates; time in seconds of the animation clock.
    virtual void touchBegan(const QPointF &global, double time) = 0;
    virtual void touchMoved(const QPointF &global, double time) = 0;
    virtual void touchEnded(const QPointF &global, double time) = 0;
    virtual void touchCancelled();
    // Back to Possible after a sequence.
    virtual void reset() {}

    // Requests a state change; the arena applies the simultaneity rules. Returns whether the
    // state was taken.
    bool transition(State next);
    QPointF globalLocation() const { return global_; }
    bool isDiscrete() const { return discrete_; }
    void setDiscrete(bool on) { discrete_ = on; }

private:
    friend class GestureArena;
    void notify();

    QPointer<QWidget> view_;
    State state_ = State::Possible;
    bool enabled_ = true;
    bool cancelsTouches_ = true;
    bool discrete_ = false;
    bool touching_ = false;
    bool waiting_ = false; // wants to recognise, held back by requireToFail
    State waitingState_ = State::Possible;
    QPointF global_;
    QString name_;
    std::function<void(GestureRecognizer *)> handler_;
    std::vector<QPointer<GestureRecognizer>> mustFail_;
};

} // namespace nm
