/*
 * Drives the face switch through a toggle as a chain of animations on the shared
 * AnimationManager's clock. handleTapSwitch starts the face slide, the track recolour and the
 * eyes' exit together, and each eye step's completion starts the next (eyesOutEnded, eyesInEnded,
 * eyesBackEnded). The model fields hold the resting state while running_ keeps each started
 * animation by key. The current* getters let the latest started animation on a key path override a
 * model value for painting. generation_ is bumped whenever animations are dropped, so a completion
 * from an earlier chain never advances a later one.
 */
#include "NMSwitch.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "KeyframeAnimation.h"
#include "NMSwitchDelegate.h"
#include "TapGestureRecognizer.h"
#include "ThemeManager.h"

#include <QPainter>
#include <QPainterPath>

namespace nm {

namespace {
const QString kFaceMove = QStringLiteral("FaceMoveAnimationKey");
const QString kBackgroundColor = QStringLiteral("BackgroundColorAnimationKey");
const QString kEyesMoveStart = QStringLiteral("EyesMoveStartAnimationKey");
const QString kEyesMoveEnd = QStringLiteral("EyesMoveEndAnimationKey");
const QString kEyesMoveBack = QStringLiteral("EyesMoveBackAnimationKey");
const QString kMouth = QStringLiteral("MouthFrameAnimationKey");
const QString kBlink = QStringLiteral("EyesCloseAndOpenAnimationKey");
constexpr float kDefaultDuration = 1.2f;
} // namespace

// Geometry is derived once from frame. For a 60×30 frame the padding is 3, the face radius 12 and
// moveDistance 60 − 6 − 24 = 30, so the face centre starts at (15, 15) and a toggle moves it to
// (45, 15).
NMSwitch::NMSwitch(const QRectF &frame, QWidget *parent)
    : QWidget(parent), duration_(double(kDefaultDuration))
{
    setGeometry(frame.toRect());
    const double h = frame.height();
    padding_ = h * 0.1;
    radius_ = (h - 2 * padding_) * 0.5;
    moveDistance_ = frame.width() - 2 * padding_ - 2 * radius_;
    manager_ = std::make_unique<NMAnimationManager>(duration_);
    on_ = false;
    isAnimating_ = false;

    trackColor_ = offPicker_.current();
    faceCenter_ = QPointF(padding_ + radius_, padding_ + radius_);
    faceWidth_ = 2 * radius_;
    const double w = faceWidth_;
    const double fh = 2 * radius_;
    eyes_.eyeRect = QRectF(0, 0, w / 6, fh * 0.22);
    eyes_.eyeDistance = w / 3;
    eyes_.eyeColor = offPicker_.current();
    eyes_.isLiking = false;
    eyes_.mouthY = eyes_.eyeRect.height() * 7 * 0.25;
    eyes_.frame = QRectF(w * 0.25, fh * 0.28, w * 0.5, fh * 0.72);

    ThemeManager::sharedInstance().bind(this, QStringLiteral("NMSwitch"),
                                        [this](ThemeVersion) { themeDidChange(); });
    tap_ = new TapGestureRecognizer(this);
    tap_->setHandler([this](GestureRecognizer *g) {
        if (g->state() == GestureRecognizer::State::Ended)
            handleTapSwitch();
    });
    setCursor(Qt::PointingHandCursor);
}

// Bumping generation_ first makes any completion that still runs for this switch skip its next
// step; then every animation keyed to the switch is removed from the shared manager.
NMSwitch::~NMSwitch()
{
    delegate_ = nullptr;
    ++generation_;
    AnimationManager::shared().removeAll(this);
}

QColor NMSwitch::colorFor(bool on) const
{
    return (on ? onPicker_ : offPicker_).current();
}

// Snaps the track and eye colours to the current state's picker. During a toggle a started colour
// animation still wins in currentTrackColor until the chain ends.
void NMSwitch::themeDidChange()
{
    const QColor c = colorFor(on_);
    trackColor_ = c;
    eyes_.eyeColor = c;
    update();
}

void NMSwitch::setOnColorPicker(const ColorPicker &picker)
{
    onPicker_ = picker;
    if (on_)
        themeDidChange();
}

void NMSwitch::setOffColorPicker(const ColorPicker &picker)
{
    offPicker_ = picker;
    if (!on_)
        themeDidChange();
}

void NMSwitch::setFaceColor(const QColor &color)
{
    faceColor_ = color;
    update();
}

void NMSwitch::setAnimationDuration(double seconds)
{
    duration_ = seconds;
    manager_ = std::make_unique<NMAnimationManager>(seconds);
}

// The generation bump comes first, so completions of the removed animations, whenever they arrive,
// fail the check in run and start no further step.
void NMSwitch::removeAllAnimations()
{
    ++generation_;
    auto &am = AnimationManager::shared();
    for (auto &[key, r] : running_)
        am.remove(this, key);
    running_.clear();
}

// Changes the state at once, cancelling a toggle in progress. The face moves relative to
// faceCenter_, which a toggle only updates at its end, so here it still sits on the side matching
// on_.
void NMSwitch::setOn(bool on)
{
    if (on == on_)
        return;
    removeAllAnimations();
    isAnimating_ = false;
    trackColor_ = colorFor(on);
    faceCenter_.rx() += on ? moveDistance_ : -moveDistance_;
    eyes_.eyeColor = colorFor(on);
    eyes_.isLiking = on;
    eyes_.mouthOffSet = on ? eyes_.frame.width() : 0;
    on_ = on;
    update();
}

// An animated change goes through the tap action. That action toggles to !on_, which equals on
// here, and is ignored while a toggle is already running.
void NMSwitch::setOn(bool on, bool animated)
{
    if (on == on_)
        return;
    if (animated)
        handleTapSwitch();
    else
        setOn(on);
}

// Keyframe descriptions animate their listed values directly, with a QRectF value contributing its
// height (the blink's eye height). Other descriptions run from 0 to 1, and the current* getters
// interpolate desc.from→desc.to by that progress.
void NMSwitch::run(const QString &key, NMAnimationManager::Animation desc,
                   std::function<void()> onFinished)
{
    std::shared_ptr<Animation> anim;
    if (desc.isKeyframe()) {
        std::vector<double> values;
        values.reserve(desc.values.size());
        for (const QVariant &v : desc.values)
            values.push_back(v.canConvert<QRectF>() && v.typeId() == QMetaType::QRectF
                                 ? v.toRectF().height()
                                 : v.toDouble());
        anim = KeyframeAnimation::make(std::move(values), desc.duration);
    } else {
        TimingCurve curve = desc.curve == NMAnimationManager::Curve::EaseInEaseOut
                                ? TimingCurve::EaseInEaseOut
                                : TimingCurve::Linear;
        anim = BasicAnimation::make(0, 1, desc.duration, curve);
    }
    anim->setDelay(desc.beginDelay);
    anim->setUpdateHandler([this](double) { update(); });
    const quint64 gen = generation_;
    anim->setCompletion([this, gen, onFinished](bool finished) {
        // The chain advances only when an animation finished and nothing reset the switch.
        if (finished && gen == generation_ && onFinished)
            onFinished();
    });
    desc.key = key;
    // order_ records the start order, so latest() can tell which of several animations on one key
    // path began last. Reusing a key replaces its entry.
    running_[key] = Running{desc, anim, ++order_};
    AnimationManager::shared().add(this, key, anim);
}

// Finished animations still count, so a step's end value stays painted until a later step on the
// same path starts or removeAllAnimations drops it. Animations still inside their begin delay are
// skipped, which leaves the earlier value showing.
const NMSwitch::Running *NMSwitch::latest(const QString &keyPath) const
{
    const Running *best = nullptr;
    for (const auto &[key, r] : running_) {
        if (r.desc.keyPath != keyPath)
            continue;
        if (!r.anim->isRunning() && !r.anim->isFinished())
            continue; // still waiting for its begin time
        if (!best || r.order > best->order)
            best = &r;
    }
    return best;
}

QColor NMSwitch::currentTrackColor() const
{
    if (const Running *r = latest(QStringLiteral("backgroundColor")))
        return lerp(r->desc.from.value<QColor>(), r->desc.to.value<QColor>(), r->anim->value());
    return trackColor_;
}

QPointF NMSwitch::currentFaceCenter() const
{
    if (const Running *r = latest(QStringLiteral("position")))
        return lerp(r->desc.from.toPointF(), r->desc.to.toPointF(), r->anim->value());
    return faceCenter_;
}

double NMSwitch::currentEyesTranslation() const
{
    if (const Running *r = latest(QStringLiteral("transform.translation.x")))
        return lerp(r->desc.from.toDouble(), r->desc.to.toDouble(), r->anim->value());
    return 0;
}

double NMSwitch::currentMouthOffSet() const
{
    if (const Running *r = latest(QStringLiteral("mouthOffSet")))
        return r->anim->value();
    return eyes_.mouthOffSet;
}

// The blink sets the eye's height to c and keeps it vertically centred. With height 5.28 and c = 0
// the eye collapses to a line at y = 2.64.
QRectF NMSwitch::currentEyeRect() const
{
    if (const Running *r = latest(QStringLiteral("eyeRect"))) {
        const QRectF e = eyes_.eyeRect;
        const double c = r->anim->value();
        return QRectF(e.x(), (e.height() - c) / 2, e.width(), c);
    }
    return eyes_.eyeRect;
}

QStringList NMSwitch::animationKeys() const
{
    QStringList keys;
    for (const auto &[key, r] : running_)
        keys << key;
    return keys;
}

// The face slide, the track colour and the eyes' exit start together; the eyes leave toward the
// direction of travel (+w when turning on) and are clipped to the face from here on. When turning
// off, the mouth starts at once; when turning on, it waits for eyesOutEnded. on_ only changes when
// the chain ends.
void NMSwitch::handleTapSwitch()
{
    if (isAnimating_)
        return;
    isAnimating_ = true;
    const bool turningOn = !on_;
    const double w = faceWidth_;
    const QPointF from = faceCenter_;
    const QPointF to = from + QPointF(on_ ? -moveDistance_ : moveDistance_, 0);
    run(kFaceMove, manager_->moveAnimationWithFromPosition(from, to));
    run(kBackgroundColor, manager_->backgroundColorAnimationFromValue(colorFor(on_), colorFor(!on_)));
    faceClips_ = true;
    run(kEyesMoveStart, manager_->eyeMoveAnimationFromValue(0, on_ ? -w : w),
        [this, turningOn] { eyesOutEnded(turningOn); });
    if (on_)
        startMouth(true);
    if (delegate_)
        delegate_->didTapNMSwitch(this);
    emit tapped();
    update();
}

void NMSwitch::startMouth(bool onBefore)
{
    run(kMouth, manager_->mouthKeyFrameAnimationWidthOffSet(eyes_.frame.width(), onBefore));
}

// Runs once the eyes are outside the face. The colours switch to the new state while the eyes are
// hidden, and the eyes re-enter from the opposite side with an overshoot of w/6 (from −w to w/6
// when turning on).
void NMSwitch::eyesOutEnded(bool turningOn)
{
    const QColor c = colorFor(turningOn);
    eyes_.eyeColor = c;
    eyes_.isLiking = turningOn;
    trackColor_ = c;
    const double w = faceWidth_;
    if (turningOn)
        run(kEyesMoveEnd, manager_->eyeMoveAnimationFromValue(-w, w / 6),
            [this] { eyesInEnded(true); });
    else
        run(kEyesMoveEnd, manager_->eyeMoveAnimationFromValue(w, -w / 6),
            [this] { eyesInEnded(false); });
    if (turningOn)
        startMouth(false);
    update();
}

// Brings the eyes back from the overshoot to the centre; only turning on adds a blink.
void NMSwitch::eyesInEnded(bool turningOn)
{
    const double w = faceWidth_;
    run(kEyesMoveBack, manager_->eyeMoveAnimationFromValue(turningOn ? w / 6 : -w / 6, 0),
        [this, turningOn] { eyesBackEnded(turningOn); });
    if (turningOn)
        run(kBlink, manager_->eyesCloseAndOpenAnimationWithRect(eyes_.eyeRect));
}

// The model is committed before removeAllAnimations, so once the overrides are gone the painted
// values already equal the end state and nothing jumps back.
void NMSwitch::eyesBackEnded(bool turningOn)
{
    eyes_.mouthOffSet = turningOn ? eyes_.frame.width() : 0;
    faceCenter_.rx() += turningOn ? moveDistance_ : -moveDistance_;
    on_ = turningOn;
    isAnimating_ = false;
    if (delegate_)
        delegate_->animationDidStopForNMSwitch(this);
    emit animationStopped();
    if (delegate_)
        delegate_->valueDidChanged(this, on_);
    emit valueChanged(on_);
    removeAllAnimations();
    update();
}

// The track is a pill (corner radius of half the height) and also the clip, so the face and eyes
// never draw past it.
void NMSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = rect();
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, track.height() / 2, track.height() / 2);
    p.fillPath(trackPath, currentTrackColor());
    p.setClipPath(trackPath);

    const QPointF c = currentFaceCenter();
    const QRectF face(c.x() - radius_, c.y() - radius_, 2 * radius_, 2 * radius_);
    p.setPen(Qt::NoPen);
    p.setBrush(faceColor_);
    p.drawEllipse(face);

    p.save();
    p.translate(face.topLeft());
    if (faceClips_) {
        QPainterPath clip;
        clip.addEllipse(QRectF(0, 0, face.width(), face.height()));
        p.setClipPath(clip, Qt::IntersectClip);
    }
    NMEyesLayer eyes = eyes_;
    eyes.translationX = currentEyesTranslation();
    eyes.mouthOffSet = currentMouthOffSet();
    eyes.eyeRect = currentEyeRect();
    eyes.paint(p);
    p.restore();
}

} // namespace nm
