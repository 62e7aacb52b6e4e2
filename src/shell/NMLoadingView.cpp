/*
 * Draws a spinner ring that turns into a success circle and tick, each step an AnimationManager
 * animation keyed on this view. animationAgainStart enables drawing, fills in default colours and
 * starts the turn, which repeats in four-turn runs until endLoading. The end of the next run
 * starts the sweep that erases the arc, after which drawSuccess strokes the circle and the tick in
 * parallel. stage_ guards every callback, so a stale completion after clearAllLayer or a restart
 * does nothing. paintEvent reads the live animated values through the accessors, which fall back
 * to the stored final values.
 */
#include "NMLoadingView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "Easing.h"
#include "KeyframeAnimation.h"

#include <QPainter>
#include <QPointer>
#include <QtMath>
#include <cmath>
#include <vector>

namespace nm {

namespace {
const QString kTurnKey = QStringLiteral("aniKey");
const QString kSweepKey = QStringLiteral("CircleAngleStart");
const QString kSuccessKey = QStringLiteral("SuccessCircleAnimation");
const QString kTickKey = QStringLiteral("SuccessLineAnimation");
constexpr int kValuesPerSecond = 30;

std::vector<double> frames(double from, double to, const Easing::Function &f, double seconds)
{
    // Samples the easing at 30 values per second to use as keyframes; 0.4 s gives 12 values.
    const QList<double> list = Easing::calculateFrameFromValue(from, to, f, int(std::lround(seconds * kValuesPerSecond)));
    return std::vector<double>(list.begin(), list.end());
}

// The part [s, e] (fractions of its length) of a polyline.
QPolygonF partOf(const QPolygonF &line, double s, double e)
{
    // The first pass finds the total length, so the fractions s and e map to distances a and b
    // along the line.
    double total = 0;
    for (int i = 1; i < line.size(); ++i)
        total += QLineF(line[i - 1], line[i]).length();
    const double a = s * total, b = e * total;
    QPolygonF out;
    double at = 0;
    for (int i = 1; i < line.size(); ++i) {
        const QLineF seg(line[i - 1], line[i]);
        const double len = seg.length();
        // Each segment is clipped to [a, b]; with two 10-long segments, s = 0.25 and e = 0.75 give
        // a = 5 and b = 15: the second half of the first segment and the first half of the second.
        const double lo = std::max(a, at), hi = std::min(b, at + len);
        if (hi > lo && len > 0) {
            const QPointF p0 = seg.pointAt((lo - at) / len), p1 = seg.pointAt((hi - at) / len);
            // A piece that starts where the previous one ended is joined without repeating the
            // point; zero-length segments add nothing.
            if (out.isEmpty() || out.last() != p0)
                out << p0;
            out << p1;
        }
        at += len;
    }
    return out;
}

QPolygonF arcLine(QPointF c, double r, double a0, double a1)
{
    QPolygonF line;
    // About 120 steps per full turn and never fewer than 8; a half turn gives 60 steps and 61
    // points.
    const int steps = std::max(8, int(std::abs(a1 - a0) / (2 * M_PI) * 120));
    for (int i = 0; i <= steps; ++i) {
        const double a = a0 + (a1 - a0) * i / steps;
        line << c + QPointF(r * std::cos(a), r * std::sin(a));
    }
    return line;
}
} // namespace

NMLoadingView::NMLoadingView(const QRectF &frame, QWidget *parent) : QWidget(parent)
{
    setGeometry(frame.toRect());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    radius_ = frame.width() / 2 - 3.25;
    // Qt's y axis points down, so the arc runs clockwise on screen from 100° to 190°, a quarter
    // circle.
    startAngle_ = qDegreesToRadians(100.0);
    endAngle_ = qDegreesToRadians(190.0);
}

NMLoadingView *NMLoadingView::createCircleSuccessView(const QRectF &frame, QWidget *parent)
{
    auto *v = new NMLoadingView(frame, parent);
    v->setCircleLineWidth(3.5);
    v->setCircleBackGroundColor(Qt::transparent);
    v->setCircleLineColor(QColor::fromRgbF(1.0, 80 / 255.0, 80 / 255.0));
    v->setLineSuccessColor(QColor(29, 204, 140));
    return v;
}

void NMLoadingView::buildPath()
{
    // If any colour is unset, all three are replaced together, which also overrides the ones that
    // were set.
    if (!lineColor_.isValid() || !backgroundColor_.isValid() || !successColor_.isValid()) {
        backgroundColor_ = QColor(0x55, 0x55, 0x55); // the platform's dark grey
        lineColor_ = QColor(42, 167, 220);
        successColor_ = QColor(29, 204, 140);
    }
    // paintEvent draws nothing until this has run.
    built_ = true;
    arcEnd_ = 0;
    update();
}

double NMLoadingView::rotation() const
{
    return AnimationManager::shared().value(this, kTurnKey, 0);
}

double NMLoadingView::arcStrokeStart() const
{
    // These accessors fall back to the stored fields, which each stage sets to its final value
    // before adding the animation, so the last frame persists once the animation is removed.
    return AnimationManager::shared().value(this, kSweepKey, arcStart_);
}

double NMLoadingView::successStrokeEnd() const
{
    return AnimationManager::shared().value(this, kSuccessKey, successEnd_);
}

double NMLoadingView::tickStrokeEnd() const
{
    return AnimationManager::shared().value(this, kTickKey, tickEnd_);
}

void NMLoadingView::animationStart()
{
    end_ = false;
    arcShown_ = true;
    arcStart_ = 0;
    arcEnd_ = 1;
    successEnd_ = tickEnd_ = 0;
    auto &am = AnimationManager::shared();
    am.remove(this, kSweepKey);
    am.remove(this, kSuccessKey);
    am.remove(this, kTickKey);
    stage_ = Stage::Spinning;
    startTurn();
}

void NMLoadingView::startTurn()
{
    // Each run is four full turns (8π), eased in and out.
    auto turn = BasicAnimation::make(0, 2 * 2.0 * 2 * M_PI, kTurnDuration, TimingCurve::EaseInEaseOut);
    QPointer<NMLoadingView> self(this);
    turn->setUpdateHandler([self](double) { if (self) self->update(); });
    turn->setCompletion([self](bool finished) { if (self) self->turnDidStop(finished); });
    AnimationManager::shared().add(this, kTurnKey, turn);
}

void NMLoadingView::turnDidStop(bool finished)
{
    // A turn that was removed (finished false), or one that ends after the stage has moved on,
    // starts nothing.
    if (!finished || stage_ != Stage::Spinning)
        return; // removed or replaced: nothing follows
    if (!end_)
        startTurn();
    else
        sweepAway();
}

void NMLoadingView::endLoading()
{
    // Takes effect only when the current four-turn run ends.
    end_ = true;
}

void NMLoadingView::sweepAway()
{
    stage_ = Stage::Sweeping;
    AnimationManager::shared().remove(this, kTurnKey);
    // Keyframes carry the arc's start from its current value to 1, so the arc shrinks toward its
    // far end, slowly at first under the exponential ease-in.
    auto sweep = KeyframeAnimation::make(frames(arcStrokeStart(), 1, Easing::exponentialEaseIn, kSweepDuration),
                                         kSweepDuration);
    QPointer<NMLoadingView> self(this);
    sweep->setUpdateHandler([self](double) { if (self) self->update(); });
    arcStart_ = 1;
    AnimationManager::shared().add(this, kSweepKey, sweep);
    // drawSuccess is timed by a separate delay of the sweep's length rather than by the sweep's
    // completion; its stage check drops the call if the view was cleared in between.
    AnimationManager::shared().after(this, kSweepDuration, [self] { if (self) self->drawSuccess(); });
}

void NMLoadingView::drawSuccess()
{
    if (stage_ != Stage::Sweeping)
        return;
    stage_ = Stage::Success;
    auto &am = AnimationManager::shared();
    arcShown_ = false;
    am.remove(this, kSweepKey);
    QPointer<NMLoadingView> self(this);
    auto circle = KeyframeAnimation::make(frames(successStrokeEnd(), 1, Easing::quinticEaseOut, kSuccessDuration),
                                          kSuccessDuration);
    circle->setUpdateHandler([self](double) { if (self) self->update(); });
    auto tick = KeyframeAnimation::make(frames(tickStrokeEnd(), 1, Easing::quinticEaseOut, kSuccessDuration),
                                        kSuccessDuration);
    tick->setUpdateHandler([self](double) { if (self) self->update(); });
    tick->setCompletion([self](bool finished) {
        if (self && finished && self->stage_ == Stage::Success) {
            self->stage_ = Stage::Finished;
            self->update();
        }
    });
    // Final values are set so the full circle and tick remain once the animations are removed.
    successEnd_ = tickEnd_ = 1;
    am.add(this, kSuccessKey, circle);
    am.add(this, kTickKey, tick);
}

void NMLoadingView::clearAllLayer()
{
    auto &am = AnimationManager::shared();
    // The stage goes Idle first, so a turn completion fired during removal returns early in
    // turnDidStop.
    stage_ = Stage::Idle;
    am.removeAll(this);
    am.cancelAll(this);
    layers_ = false;
    update();
}

void NMLoadingView::animationAgainStart()
{
    // Drawing is re-enabled and the colours ensured before animationStart sets the arc state.
    layers_ = true;
    buildPath();
    animationStart();
}

void NMLoadingView::paintEvent(QPaintEvent *)
{
    if (!layers_ || !built_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r = radius_, w = lineWidth_;
    auto stroke = [&](const QPolygonF &line, const QColor &color, Qt::PenCapStyle cap) {
        if (line.size() < 2 || !color.isValid())
            return;
        p.setPen(QPen(color, w, Qt::SolidLine, cap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(line);
    };
    // The background ring is always drawn under the others.
    stroke(arcLine(c, r, 0, 2 * M_PI), backgroundColor_, Qt::FlatCap);
    if (arcShown_) {
        p.save();
        p.translate(c);
        // The arc is rotated about the centre by the turn's current angle.
        p.rotate(qRadiansToDegrees(rotation()));
        p.translate(-c);
        stroke(partOf(arcLine(c, r, startAngle_, endAngle_), arcStrokeStart(), arcEnd_), lineColor_,
               Qt::FlatCap);
        p.restore();
    }
    // The success circle starts where the arc ended (190°) and strokes one full turn up to the
    // success fraction.
    const double success = successStrokeEnd();
    if (success > 0)
        stroke(partOf(arcLine(c, r, endAngle_, endAngle_ + 2 * M_PI), 0, success), successColor_,
               Qt::RoundCap);
    const double tick = tickStrokeEnd();
    if (tick > 0) {
        // The tick's points scale with r; for r = 20 they are (14.36, 23), (20, 28.64) and about
        // (30.52, 17.36).
        const double e = 0.282 * r;
        const double d = e / 0.7313537016191706;
        const QPolygonF line{QPointF(0.718 * r, r + 3), QPointF(r, 1.282 * r + 3),
                             QPointF(r + 2 * std::sqrt(d * d - e * e), 0.718 * r + 3)};
        stroke(partOf(line, 0, tick), successColor_, Qt::RoundCap);
    }
}

} // namespace nm
