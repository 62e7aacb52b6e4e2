/*
 * Number-pad keys, built by static factories because the constructor is private. Each factory
 * makes either a centred text label or a tinted image, then attaches a tap recogniser. On each
 * ended tap, handleTap adds a self-deleting RippleLayer when ripples are on and dims the title in
 * two chained animations. It then calls the block with true and, when a target and method name are
 * set, finds that method by name and invokes it from a zero-delay timer. setEnabled switches the
 * recogniser and dims the whole key. Titles and ripples are kept at the key's size on every
 * resize.
 */
#include "NMRippleButton.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "NMIconImages.h"
#include "TapGestureRecognizer.h"
#include "ThemeManager.h"

#include <QGraphicsOpacityEffect>
#include <QMetaMethod>
#include <QPainter>
#include <QTimer>

namespace nm {

namespace {

// The circle starts at radius 10 and grows to 25 (10 × 2.5).
constexpr double kRippleRadius = 10;
constexpr double kRippleScale = 2.5;
constexpr double kRippleDuration = 0.25;
constexpr double kRippleFillAlpha = 0.38;
constexpr double kDisabledAlpha = 0.35;
// The image area is the key minus 24 on every side.
constexpr int kImageInset = 24;
constexpr double kImageSide = 24;

// One ripple: a circle at the key's centre, scaled and faded by its own animation; it
// deletes itself when the animation ends.
class RippleLayer : public QWidget {
public:
    // The ripple covers the whole key, stays above its siblings and lets mouse events through to
    // the key.
    RippleLayer(QWidget *key, const QColor &color) : QWidget(key), color_(color)
    {
        setObjectName(QStringLiteral("nm_ripple"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(key->rect());
        raise();
        show();
        auto anim = BasicAnimation::make(0, 1, kRippleDuration, TimingCurve::EaseOut);
        QPointer<RippleLayer> self(this);
        anim->setUpdateHandler([self](double) { if (self) self->update(); });
        // The layer is deleted whatever flag the completion receives.
        anim->setCompletion([self](bool) { if (self) self->deleteLater(); });
        AnimationManager::shared().add(this, QStringLiteral("rippleAni"), anim);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // With 1.0 as the fallback, a layer whose animation is no longer found paints nothing.
        const double t = AnimationManager::shared().value(this, QStringLiteral("rippleAni"), 1.0);
        // For example, t = 0.5 gives scale 1.75, radius 17.5 and opacity 0.5.
        const double scale = 1 + (kRippleScale - 1) * t;
        const double opacity = 1 - t;
        if (opacity <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(opacity);
        QColor fill = color_;
        // An opaque white ripple is filled at alpha 0.38, further multiplied by the layer opacity.
        fill.setAlphaF(kRippleFillAlpha * color_.alphaF());
        p.setBrush(fill);
        p.setPen(Qt::NoPen); // the stroke is drawn at opacity 0
        const double r = kRippleRadius * scale;
        p.drawEllipse(QRectF(rect()).center(), r, r);
    }

private:
    QColor color_;
};

QColor keyNormalColor()
{
    // Read at call time, so an image key's pixmap keeps the tint of the theme in force when it was
    // made.
    return dk_numberKeyboardKeyNormalColor().color(ThemeManager::sharedInstance().themeVersion());
}

} // namespace

NMRippleButton::NMRippleButton(QWidget *parent) : QWidget(parent) {}

NMRippleButton *NMRippleButton::initWithText(const QString &text, const QRectF &frame,
                                             QObject *target, const char *method, QWidget *parent)
{
    auto *b = new NMRippleButton(parent);
    b->target_ = target;
    // A null method becomes an empty name, which handleTap treats as no method.
    b->method_ = method ? QByteArray(method) : QByteArray();
    b->commonInitWithText(text, frame);
    return b;
}

NMRippleButton *NMRippleButton::initWithImageName(const QString &imageName, const QRectF &frame,
                                                  QObject *target, const char *method,
                                                  QWidget *parent)
{
    auto *b = new NMRippleButton(parent);
    b->target_ = target;
    b->method_ = method ? QByteArray(method) : QByteArray();
    b->commonInitWithImageName(imageName, frame);
    return b;
}

NMRippleButton *NMRippleButton::initWithText(const QString &text, const QRectF &frame,
                                             Handler onCompletion, QWidget *parent)
{
    auto *b = new NMRippleButton(parent);
    b->handler_ = std::move(onCompletion);
    b->commonInitWithText(text, frame);
    return b;
}

void NMRippleButton::commonInitWithText(const QString &text, const QRectF &frame)
{
    setGeometry(frame.toRect());
    textLabel_ = new Label(text, this);
    textLabel_->setTextAlignment(Qt::AlignCenter);
    textLabel_->setGeometry(rect());
    // The effect is installed switched off; handleTap enables it only while the title is dimmed.
    auto *fade = new QGraphicsOpacityEffect(textLabel_);
    fade->setEnabled(false);
    textLabel_->setGraphicsEffect(fade);
    addTap();
}

void NMRippleButton::commonInitWithImageName(const QString &imageName, const QRectF &frame)
{
    setGeometry(frame.toRect());
    imageView_ = new QLabel(this);
    imageView_->setObjectName(imageName);
    imageView_->setAlignment(Qt::AlignCenter);
    imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    imageView_->setPixmap(NMIconImages::image(imageName, {kImageSide, kImageSide}, keyNormalColor()));
    imageView_->setGeometry(rect().adjusted(kImageInset, kImageInset, -kImageInset, -kImageInset));
    // Centred without scaling: a key smaller than the insets still shows the whole image.
    if (imageView_->width() < kImageSide || imageView_->height() < kImageSide) {
        imageView_->resize(std::max<int>(imageView_->width(), kImageSide),
                           std::max<int>(imageView_->height(), kImageSide));
        imageView_->move(rect().center() - imageView_->rect().center());
    }
    addTap();
}

void NMRippleButton::addTap()
{
    tap_ = new TapGestureRecognizer(this);
    tap_->setCancelsTouchesInView(false);
    tap_->setHandler([this](GestureRecognizer *g) {
        // Only the Ended state counts as a tap.
        if (g->state() == GestureRecognizer::State::Ended)
            handleTap();
    });
}

void NMRippleButton::setEnabled(bool on)
{
    enabled_ = on;
    // tap_ is set before any caller can reach this, because every factory runs a common init that
    // calls addTap.
    tap_->setEnabled(on);
    if (on) {
        // setGraphicsEffect deletes the widget's previous effect, so repeated calls leave at most
        // one dimming effect.
        setGraphicsEffect(nullptr);
    } else {
        auto *effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(kDisabledAlpha);
        setGraphicsEffect(effect);
    }
}

double NMRippleButton::titleAlpha() const
{
    if (!textLabel_)
        return 1;
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(textLabel_->graphicsEffect());
    // The effect keeps its last opacity while disabled; it starts at 1 and is left there by the
    // return animation.
    return effect ? effect->opacity() : 1;
}

int NMRippleButton::rippleCount() const
{
    // A ripple stays counted until its deleteLater runs.
    return int(findChildren<QWidget *>(QStringLiteral("nm_ripple"), Qt::FindDirectChildrenOnly).size());
}

void NMRippleButton::handleTap()
{
    if (!enabled_)
        return;
    if (rippleOn_) {
        // Every tap overwrites the stored colour: the title's text colour, or the themed key
        // colour for image keys.
        rippleColor_ = textLabel_ ? textLabel_->textColor() : keyNormalColor();
        new RippleLayer(this, rippleColor_);
    }
    if (textLabel_) {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(textLabel_->graphicsEffect());
        // Dims from 1 to 0.4 over 0.1 s; the completion then brings it back to 1 over 0.2 s.
        auto dim = BasicAnimation::make(1, 0.4, 0.1, TimingCurve::Default);
        QPointer<QGraphicsOpacityEffect> e(effect);
        // The effect only works while the title is dimmed; at rest the label paints itself.
        if (e)
            e->setEnabled(true);
        dim->setUpdateHandler([e](double v) { if (e) e->setOpacity(v); });
        QPointer<Label> label(textLabel_);
        dim->setCompletion([label, e](bool finished) {
            // If the dim does not finish or the label is gone, no return animation is started
            // here.
            if (!finished || !label)
                return;
            auto back = BasicAnimation::make(0.4, 1, 0.2, TimingCurve::Default);
            back->setUpdateHandler([e](double v) { if (e) e->setOpacity(v); });
            back->setCompletion([e](bool done) {
                if (done && e)
                    e->setEnabled(false);
            });
            AnimationManager::shared().add(label, QStringLiteral("titleAlpha"), back);
        });
        AnimationManager::shared().add(textLabel_, QStringLiteral("titleAlpha"), dim);
    }
    // The block runs synchronously, before the target method is invoked.
    if (handler_)
        handler_(true);
    if (!target_ || method_.isEmpty())
        return;
    const QMetaObject *mo = target_->metaObject();
    // The form taking the key is preferred. The bare form is looked up only when that is missing.
    // For example, "keyTapped" tries "keyTapped(nm::NMRippleButton*)", then "keyTapped()".
    const QByteArray withKey = QMetaObject::normalizedSignature(method_ + "(nm::NMRippleButton*)");
    const QByteArray bare = QMetaObject::normalizedSignature(method_ + "()");
    const int withIndex = mo->indexOfMethod(withKey);
    const int bareIndex = withIndex < 0 ? mo->indexOfMethod(bare) : -1;
    if (withIndex < 0 && bareIndex < 0)
        return; // the target does not answer the method
    QPointer<QObject> target = target_;
    QPointer<NMRippleButton> self(this);
    // Using the target as the timer's context drops the call if the target is destroyed first. A
    // key destroyed before the call suppresses only the form that passes the key.
    QTimer::singleShot(0, target, [target, self, withIndex, bareIndex] {
        if (!target)
            return;
        if (withIndex >= 0) {
            if (self)
                target->metaObject()->method(withIndex).invoke(target, Qt::DirectConnection,
                                                               Q_ARG(nm::NMRippleButton *, self.data()));
        } else {
            target->metaObject()->method(bareIndex).invoke(target, Qt::DirectConnection);
        }
    });
}

void NMRippleButton::resizeEvent(QResizeEvent *)
{
    if (textLabel_)
        textLabel_->setGeometry(rect());
    // Ripples are resized with the key so their circles stay centred.
    for (auto *r : findChildren<QWidget *>(QStringLiteral("nm_ripple"), Qt::FindDirectChildrenOnly))
        r->setGeometry(rect());
}

// The key paints nothing itself; its children draw the title, image and ripples.
void NMRippleButton::paintEvent(QPaintEvent *) {}

} // namespace nm
