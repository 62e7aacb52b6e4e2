/*
 * Routes each press-move-release (or touch) sequence from one application-wide event filter to the
 * recognisers whose views contain the pressed widget, and rules on their state changes. begin()
 * gathers the participants deepest first, move(), end() and cancelSequence() forward the events,
 * and finishSequence() returns finished recognisers to Possible. Recognisers ask for states
 * through transition(), which lands in request(). request() and fail() apply the simultaneity and
 * requireToFail rules, and may fail other participants or release waiting ones. Once a recogniser
 * that cancels touches begins, cancelTouches() sends the pressed widget a far-away release and the
 * filter swallows the rest of the sequence.
 */
#include "GestureArena.h"

#include "AnimationManager.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QWidget>
#include <algorithm>

namespace nm {

GestureArena &GestureArena::instance()
{
    // Created once and never deleted, so recognisers destroyed late in shutdown can still call
    // remove() on it.
    static GestureArena *arena = new GestureArena; // lives for the process
    return *arena;
}

void GestureArena::add(GestureRecognizer *r)
{
    all_.push_back(r);
    // The filter is installed by the first add made while a QApplication exists; adds made before
    // that leave it uninstalled and the next add tries again.
    if (!installed_ && qApp) {
        qApp->installEventFilter(this);
        installed_ = true;
    }
}

void GestureArena::remove(GestureRecognizer *r)
{
    // Only the registry changes here; participants_ holds QPointers that go null when a recogniser
    // is destroyed, hence the null checks elsewhere.
    all_.erase(std::remove(all_.begin(), all_.end(), r), all_.end());
}

bool GestureArena::live(GestureRecognizer *r) const
{
    return r && r->enabled_ && r->state_ != GestureRecognizer::State::Failed &&
           r->state_ != GestureRecognizer::State::Ended && r->state_ != GestureRecognizer::State::Cancelled;
}

bool GestureArena::simultaneous(GestureRecognizer *a, GestureRecognizer *b) const
{
    // Either side may allow the pair, so asking with (a, b) or with (b, a) gives the same answer.
    return (a->shouldRecognizeSimultaneously && a->shouldRecognizeSimultaneously(a, b)) ||
           (b->shouldRecognizeSimultaneously && b->shouldRecognizeSimultaneously(b, a));
}

bool GestureArena::isDuplicate(QObject *receiver, QEvent *event, ulong timestamp, const QPointF &global)
{
    // A mouse event propagating to parents reaches the filter once per widget, as a copy with
    // the same type, time and global position, delivered to an ancestor of the last receiver.
    auto *w = static_cast<QWidget *>(receiver);
    // Example: a press on a button that ignores it is resent to its parent panel with the same
    // type, time and position. The panel is an ancestor of the button, so the copy is dropped, and
    // lastReceiver_ moves to the panel so the next copy, to the panel's parent, is dropped too.
    if (event->type() == lastType_ && timestamp == lastTimestamp_ && global == lastGlobal_ && lastReceiver_ &&
        w->isAncestorOf(lastReceiver_)) {
        lastReceiver_ = w;
        return true;
    }
    lastReceiver_ = w;
    lastType_ = event->type();
    lastTimestamp_ = timestamp;
    lastGlobal_ = global;
    return false;
}

bool GestureArena::eventFilter(QObject *watched, QEvent *event)
{
    // The synthetic release from cancelTouches() passes straight through so it does not end the
    // sequence; non-widget receivers never take part.
    if (synthesizing_ || !watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton || isDuplicate(watched, event, me->timestamp(), me->globalPosition()))
            return false;
        // A press while a sequence is still open, such as one whose release never arrived, cancels
        // that sequence first.
        if (inSequence_)
            cancelSequence();
        begin(static_cast<QWidget *>(watched), me->globalPosition());
        return false;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (!inSequence_)
            return false;
        if (!isDuplicate(watched, event, me->timestamp(), me->globalPosition()))
            move(me->globalPosition());
        // Copies of the move are eaten as well while swallowing, so no ancestor sees it.
        return swallowing_;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (!inSequence_ || me->button() != Qt::LeftButton)
            return false;
        // Read before end(), because finishSequence() clears swallowing_; otherwise the release of
        // a swallowed sequence would reach the widget.
        const bool swallow = swallowing_;
        if (!isDuplicate(watched, event, me->timestamp(), me->globalPosition()))
            end(me->globalPosition());
        return swallow;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *te = static_cast<QTouchEvent *>(event);
        if (te->points().isEmpty())
            return false;
        const QPointF g = te->points().first().globalPosition();
        if (isDuplicate(watched, event, te->timestamp(), g))
            return event->type() != QEvent::TouchBegin && swallowing_;
        if (event->type() == QEvent::TouchBegin) {
            if (inSequence_)
                cancelSequence();
            begin(static_cast<QWidget *>(watched), g);
            return false;
        }
        if (!inSequence_)
            return false;
        const bool swallow = swallowing_;
        if (event->type() == QEvent::TouchUpdate)
            move(g);
        else
            end(g);
        return swallow;
    }
    case QEvent::TouchCancel:
        if (inSequence_)
            cancelSequence();
        return false;
    default:
        return false;
    }
}

void GestureArena::begin(QWidget *pressed, const QPointF &global)
{
    participants_.clear();
    pressed_ = pressed;
    swallowing_ = false;
    inSequence_ = true;
    std::vector<std::pair<int, GestureRecognizer *>> found;
    // A recogniser takes part when its enabled, visible view is the pressed widget or one of its
    // ancestors and shouldReceiveTouch, if set, accepts the widget.
    for (GestureRecognizer *r : all_) {
        QWidget *v = r->view_;
        if (!v || !r->enabled_ || !v->isVisible())
            continue;
        if (v != pressed && !v->isAncestorOf(pressed))
            continue;
        if (r->shouldReceiveTouch && !r->shouldReceiveTouch(r, pressed))
            continue;
        // Depth counts the view and its ancestors, so a top-level view gets 1 and its child gets
        // 2.
        int depth = 0;
        for (QWidget *w = v; w; w = w->parentWidget())
            ++depth;
        found.emplace_back(depth, r);
    }
    // Deepest first, so inner views are asked first; stable_sort keeps registration order among
    // views of equal depth.
    std::stable_sort(found.begin(), found.end(), [](auto &a, auto &b) { return a.first > b.first; });
    const double now = AnimationManager::shared().now();
    for (auto &[depth, r] : found) {
        participants_.emplace_back(r);
        if (r->state_ != GestureRecognizer::State::Possible)
            r->state_ = GestureRecognizer::State::Possible;
        r->touching_ = true;
        r->global_ = global;
        r->touchBegan(global, now);
    }
}

void GestureArena::move(const QPointF &global)
{
    const double now = AnimationManager::shared().now();
    // Walks a copy, so the loop is unaffected if a callback changes participants_.
    const auto parts = participants_;
    for (const auto &r : parts) {
        if (!live(r))
            continue;
        r->global_ = global;
        r->touchMoved(global, now);
    }
}

void GestureArena::end(const QPointF &global)
{
    const double now = AnimationManager::shared().now();
    const auto parts = participants_;
    for (const auto &r : parts) {
        // touching_ is cleared for every participant before any touchEnded runs, so
        // numberOfTouches() is 0 during all of those calls.
        if (r) {
            r->global_ = global;
            r->touching_ = false;
        }
    }
    for (const auto &r : parts) {
        if (live(r))
            r->touchEnded(global, now);
    }
    finishSequence();
}

void GestureArena::cancelSequence()
{
    const auto parts = participants_;
    for (const auto &r : parts) {
        if (!r)
            continue;
        r->touching_ = false;
        // Active ones end as Cancelled; the rest fail through touchCancelled(), which also frees
        // recognisers waiting on them.
        if (live(r))
            r->touchCancelled();
    }
    finishSequence();
}

void GestureArena::finishSequence()
{
    for (const auto &r : participants_) {
        if (!r)
            continue;
        r->touching_ = false;
        using S = GestureRecognizer::State;
        // Only finished recognisers are reset; one still Possible, Began or Changed keeps its
        // state.
        if (r->state_ == S::Ended || r->state_ == S::Cancelled || r->state_ == S::Failed) {
            r->state_ = S::Possible;
            r->waiting_ = false;
            r->reset();
        }
    }
    inSequence_ = false;
    swallowing_ = false;
    pressed_ = nullptr;
}

void GestureArena::fail(GestureRecognizer *r)
{
    if (!r || r->state_ == GestureRecognizer::State::Failed)
        return;
    r->state_ = GestureRecognizer::State::Failed;
    r->waiting_ = false;
    // Recognisers held back by this one may go now.
    const auto parts = participants_;
    for (const auto &w : parts) {
        if (!w || !w->waiting_)
            continue;
        // w stays blocked while any enabled entry of its mustFail list has not failed; null
        // entries for destroyed recognisers do not block.
        const bool blocked = std::any_of(w->mustFail_.begin(), w->mustFail_.end(), [](const auto &f) {
            return f && f->state_ != GestureRecognizer::State::Failed && f->enabled_;
        });
        if (!blocked) {
            w->waiting_ = false;
            // The held state goes through the full rules again, since w is still Possible.
            request(w, w->waitingState_);
        }
    }
    // Outside a sequence, finishSequence() will not run for r, so r returns to Possible here
    // unless a touch is still down.
    if (!inSequence_ && r->waiting_ == false && r->state_ == GestureRecognizer::State::Failed && !r->touching_) {
        r->state_ = GestureRecognizer::State::Possible;
        r->reset();
    }
}

void GestureArena::cancelTouches()
{
    if (swallowing_ || !pressed_)
        return;
    swallowing_ = true;
    // The pressed widget sees a release far outside itself, so it ends its press without acting.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-100000, -100000), QPointF(-100000, -100000),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // Set around sendEvent so eventFilter lets the synthetic release through instead of ending the
    // sequence on it.
    synthesizing_ = true;
    QCoreApplication::sendEvent(pressed_, &release);
    synthesizing_ = false;
}

bool GestureArena::request(GestureRecognizer *r, GestureRecognizer::State next)
{
    using S = GestureRecognizer::State;
    if (!r)
        return false;
    if (next == S::Failed) {
        fail(r);
        return true;
    }
    // Recognising means Began, or Ended straight from Possible for a discrete gesture. Any other
    // move needs only an active r: Changed after Began is taken, while Changed from Possible
    // returns false.
    const bool recognising = next == S::Began || (next == S::Ended && r->state_ == S::Possible);
    if (!recognising) {
        if (!r->isActive())
            return false;
        r->state_ = next;
        r->notify();
        return true;
    }
    if (r->state_ != S::Possible)
        return false;
    if (r->shouldBegin && !r->shouldBegin(r)) {
        fail(r);
        return false;
    }
    for (const auto &o : participants_) {
        // An active participant that does not allow r alongside it makes r fail.
        if (o && o != r && o->isActive() && !simultaneous(r, o)) {
            fail(r);
            return false;
        }
    }
    for (const auto &f : r->mustFail_) {
        if (!f || !f->enabled_)
            continue;
        // A required recogniser that is still undecided in this sequence holds r back, and fail()
        // replays the stored state later; one outside the sequence does not block.
        if (f->state_ == S::Possible &&
            std::find(participants_.begin(), participants_.end(), f) != participants_.end()) {
            r->waiting_ = true;
            r->waitingState_ = next;
            return false;
        }
        // If the required recogniser has already succeeded, r can never recognise.
        if (f->state_ == S::Began || f->state_ == S::Changed || f->state_ == S::Ended) {
            fail(r);
            return false;
        }
    }
    r->state_ = next;
    const auto parts = participants_;
    for (const auto &o : parts) {
        // Every undecided participant not allowed alongside r fails, which may in turn release
        // recognisers waiting on it.
        if (o && o != r && o->state_ == S::Possible && !simultaneous(r, o))
            fail(o);
    }
    if (r->cancelsTouches_ && inSequence_)
        cancelTouches();
    r->notify();
    // A recognition that lands after the sequence finished, such as one released from waiting by a
    // later fail, is reset here, because finishSequence() has already run.
    if (next == S::Ended && !inSequence_) {
        r->state_ = S::Possible;
        r->reset();
    }
    return true;
}

// --- GestureRecognizer ---

GestureRecognizer::GestureRecognizer(QWidget *view) : QObject(view), view_(view)
{
    // The view is the QObject parent, so the recogniser dies with it and the destructor
    // unregisters it.
    GestureArena::instance().add(this);
}

GestureRecognizer::~GestureRecognizer() { GestureArena::instance().remove(this); }

void GestureRecognizer::setEnabled(bool on)
{
    if (enabled_ == on)
        return;
    enabled_ = on;
    // Disabling an active recogniser cancels it and runs the handler; a disabled one is skipped by
    // begin() and live() and stops blocking others through requireToFail.
    if (!on && isActive()) {
        state_ = State::Cancelled;
        notify();
    }
}

void GestureRecognizer::requireToFail(GestureRecognizer *other)
{
    if (other && other != this)
        mustFail_.emplace_back(other);
}

QPointF GestureRecognizer::locationInView(const QWidget *w) const
{
    // Falls back to global coordinates when neither w nor the view exists.
    const QWidget *target = w ? w : view_.data();
    return target ? QPointF(target->mapFromGlobal(global_)) : global_;
}

bool GestureRecognizer::canRecognizeWith(GestureRecognizer *other)
{
    return (shouldRecognizeSimultaneously && shouldRecognizeSimultaneously(this, other)) ||
           (other->shouldRecognizeSimultaneously && other->shouldRecognizeSimultaneously(other, this));
}

void GestureRecognizer::touchCancelled()
{
    if (isActive()) {
        state_ = State::Cancelled;
        notify();
    } else {
        // Going through the arena lets recognisers waiting on this one proceed.
        transition(State::Failed);
    }
}

bool GestureRecognizer::transition(State next) { return GestureArena::instance().request(this, next); }

void GestureRecognizer::notify()
{
    if (state_ == State::Possible || state_ == State::Failed)
        return;
    // The handler may delete the recogniser, and the guard then skips the signal.
    QPointer<GestureRecognizer> self(this);
    if (handler_)
        handler_(this);
    if (self)
        emit triggered(this);
}

} // namespace nm
