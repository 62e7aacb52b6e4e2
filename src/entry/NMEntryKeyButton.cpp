/*
 * Paints a number-pad key and animates its press. Each animated value lives in AnimationManager
 * under a key for this button. "ripple" and "titleDim" are started here on press, while "scaleAni"
 * and "opacityAni" are only read here and default to 1 when nothing runs. paintEvent reads all of
 * them on each repaint. The paint order is background, ripple, then title or image, and only the
 * last is dimmed by the title alpha.
 */
#include "NMEntryKeyButton.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "NMIconImages.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPainterPath>
#include <cmath>

using namespace nm;

namespace {
const QString kRippleKey = QStringLiteral("ripple");
const QString kTitleDimKey = QStringLiteral("titleDim");
}

NMEntryKeyButton::NMEntryKeyButton(const QString &title, const QRect &frame, QWidget *parent) : QAbstractButton(parent)
{
    setGeometry(frame);
    // Pad keys never take keyboard focus.
    setFocusPolicy(Qt::NoFocus);
    // E.g. "icon_cal_del" becomes an image key with no text, while "7" becomes a text key.
    if (title.contains(QLatin1String("icon")))
        imageName_ = title;
    else
        setText(title);
}

void NMEntryKeyButton::setTitleColor(const QColor &c)
{
    titleColor_ = c;
    update();
}

void NMEntryKeyButton::setBackgroundColor(const QColor &c)
{
    background_ = c;
    update();
}

void NMEntryKeyButton::setCornerRadius(qreal r)
{
    radius_ = r;
    update();
}

double NMEntryKeyButton::contentScale() const
{
    return AnimationManager::shared().value(this, QStringLiteral("scaleAni"), 1.0);
}

double NMEntryKeyButton::contentOpacity() const
{
    return AnimationManager::shared().value(this, QStringLiteral("opacityAni"), 1.0);
}

double NMEntryKeyButton::titleAlpha() const
{
    return AnimationManager::shared().value(this, kTitleDimKey, 1.0);
}

void NMEntryKeyButton::mousePressEvent(QMouseEvent *e)
{
    // A disabled key gets no animation, but the press still reaches the base class.
    if (isEnabled()) {
        if (ripple_) {
            // A small circle at the key's centre grows 2.5 times while it fades.
            auto anim = BasicAnimation::make(0, 1, 0.25, TimingCurve::EaseOut);
            anim->setUpdateHandler([this](double) { update(); });
            // Repaints once more when the ripple ends.
            anim->setCompletion([this](bool) { update(); });
            AnimationManager::shared().add(this, kRippleKey, anim);
        }
        // The title dims to 0.4 in 0.1 s and comes back in 0.2 s.
        auto dim = BasicAnimation::make(1, 0.4, 0.1);
        dim->setUpdateHandler([this](double) { update(); });
        // The completion may run after the button is gone; the weak pointer guards it.
        QPointer<NMEntryKeyButton> self(this);
        dim->setCompletion([self](bool finished) {
            // The return leg starts only when the dimming ran to its end.
            if (!self || !finished)
                return;
            auto back = BasicAnimation::make(0.4, 1, 0.2);
            back->setUpdateHandler([self](double) {
                if (self)
                    self->update();
            });
            // Uses the same key as the dimming, so titleAlpha() reads the return leg next.
            AnimationManager::shared().add(self, kTitleDimKey, back);
        });
        AnimationManager::shared().add(this, kTitleDimKey, dim);
    }
    QAbstractButton::mousePressEvent(e);
}

void NMEntryKeyButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = contentScale();
    const QPointF c = QRectF(rect()).center();
    // Scales about the centre, not the top-left corner.
    p.translate(c);
    p.scale(s, s);
    p.translate(-c);
    p.setOpacity(contentOpacity());

    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    // An unset or fully clear background draws nothing.
    if (background_.isValid() && background_.alpha() > 0)
        p.fillPath(shape, background_);

    // Yields -1 when no ripple is running, which skips it.
    const double t = AnimationManager::shared().value(this, kRippleKey, -1);
    if (t >= 0 && t < 1) {
        // Radius 10 at t 0, 17.5 at t 0.5 and 25 at t 1, while opacity falls as 1 - t.
        const qreal r = 10 * (1 + 1.5 * t);
        QColor ink = titleColor_;
        ink.setAlphaF(0.38);
        p.save();
        p.setOpacity(p.opacity() * (1 - t));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(c, r, r);
        p.restore();
    }
    // Applied after background and ripple, so only the title dims.
    p.setOpacity(p.opacity() * titleAlpha());

    if (isImageKey()) {
        // At most 24 points and 8 less than the short side: a 28×28 key gets 20.
        const qreal side = std::min<qreal>(24, std::min(width(), height()) - 8);
        const QPixmap pm = NMIconImages::image(imageName_, QSizeF(side, side), titleColor_, NMIconImages::Unknown::TablerOutline);
        if (!pm.isNull())
            p.drawPixmap(QPointF(c.x() - side / 2, c.y() - side / 2), pm);
        return;
    }
    p.setFont(font());
    p.setPen(titleColor_);
    p.drawText(rect(), Qt::AlignCenter, text());
}
