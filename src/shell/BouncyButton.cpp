/*
 * Makes the button grow about its centre while it is held, by moving its own frame rather than by
 * painting larger. Press and release start an animation, or a direct jump, to a scale, and every
 * step of it goes through applyScale. That step rebuilds the frame from the rest frame kept at
 * scale 1 and scales the icon, title font and corner radius to match, while resizing_ tells
 * resizeEvent which resizes are the control's own.
 */
#include "BouncyButton.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "FontExtensions.h"

#include <QPainter>
#include <QPointer>

namespace nm {

namespace {
constexpr double kGrownScale = 1.25;
}

BouncyButton::BouncyButton(QWidget *parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // pressed/released also fire when a held touch drags back in / out.
    connect(this, &QAbstractButton::pressed, this, &BouncyButton::touchDown);
    connect(this, &QAbstractButton::released, this, &BouncyButton::touchUp);
}

BouncyButton::BouncyButton(const QRectF &frame, QWidget *parent) : BouncyButton(parent)
{
    setGeometry(frame.toRect());
}

QLabel *BouncyButton::iconImageView()
{
    if (!icon_) {
        icon_ = new QLabel(this);
        icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
        icon_->setAlignment(Qt::AlignCenter);
        icon_->setScaledContents(false);
        icon_->show();
    }
    return icon_;
}

Label *BouncyButton::titleLabel()
{
    if (!title_) {
        title_ = new Label(this);
        title_->setTextColor(Qt::black);
        title_->setFont(nm_normalFontWithSize(14));
        title_->setTextAlignment(Qt::AlignCenter);
        title_->setGeometry(5, 0, std::max(0, width() - 10), height());
        title_->show();
    }
    return title_;
}

void BouncyButton::touchDown() { animateTo(kGrownScale); }
void BouncyButton::touchUp() { animateTo(1); }

void BouncyButton::animateTo(double target)
{
    // Rest frames are captured only at scale 1, so a press during the shrink keeps the true rest
    // frame, not a partly grown one.
    if (scale_ == 1) {
        rest_ = geometry();
        if (icon_) {
            iconBase_ = icon_->geometry();
            iconBaseSet_ = true;
        }
    }
    if (!animated_ || duration_ <= 0) {
        AnimationManager::shared().remove(this, QStringLiteral("bounceAni"));
        applyScale(target);
        return;
    }
    // Runs from the current scale, so a release midway shrinks from wherever the growth had
    // reached.
    auto anim = BasicAnimation::make(scale_, target, duration_, TimingCurve::EaseInEaseOut);
    QPointer<BouncyButton> self(this);
    anim->setUpdateHandler([self](double v) { if (self) self->applyScale(v); });
    AnimationManager::shared().add(this, QStringLiteral("bounceAni"), anim);
}

void BouncyButton::applyScale(double s)
{
    scale_ = s;
    // The whole control grows about its centre, over its neighbours.
    if (rest_.isValid()) {
        // Rest (0, 0, 100, 40) at 1.25 gives a 125 x 50 rect centred on (50, 20), at about (-12,
        // -5); at exactly 1 the stored rest frame is reused, so rounding cannot drift it.
        const QPointF c = QRectF(rest_).center();
        QRectF grown(QPointF(), QSizeF(rest_.size()) * s);
        grown.moveCenter(c);
        // Marks this resize as the control's own, so resizeEvent keeps the rest frame.
        resizing_ = true;
        setGeometry(s == 1 ? rest_ : grown.toRect());
        resizing_ = false;
        if (s != 1)
            raise();
    }
    if (icon_ && iconBaseSet_) {
        const QPointF origin((width() - rest_.width() * s) / 2, (height() - rest_.height() * s) / 2);
        icon_->setGeometry(QRectF(origin + QPointF(iconBase_.topLeft()) * s, QSizeF(iconBase_.size()) * s).toRect());
        const QPixmap pm = icon_->pixmap();
        icon_->setScaledContents(s != 1 && !pm.isNull());
    }
    if (title_) {
        QFont f = nm_normalFontWithSize(14 * s);
        title_->setFont(f);
    }
    update();
}

void BouncyButton::resizeEvent(QResizeEvent *)
{
    // A resize from outside while at rest drops the rest frame, and the next press captures the
    // new one.
    if (!resizing_ && scale_ == 1)
        rest_ = QRect();
    if (title_)
        title_->setGeometry(5, 0, std::max(0, width() - 10), height());
}

void BouncyButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background_);
    p.drawRoundedRect(QRectF(rect()), cornerRadius_ * scale_, cornerRadius_ * scale_);
}

} // namespace nm
