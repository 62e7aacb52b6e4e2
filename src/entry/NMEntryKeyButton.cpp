#include "NMEntryKeyButton.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "NMIconImages.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

using namespace nm;

namespace {
const QString kRippleKey = QStringLiteral("ripple");
}

NMEntryKeyButton::NMEntryKeyButton(const QString &title, const QRect &frame, QWidget *parent) : QAbstractButton(parent)
{
    setGeometry(frame);
    setFocusPolicy(Qt::NoFocus);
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

void NMEntryKeyButton::mousePressEvent(QMouseEvent *e)
{
    if (ripple_ && isEnabled()) {
        rippleCentre_ = e->position();
        auto anim = BasicAnimation::make(0, 1, 0.45, TimingCurve::EaseOut);
        anim->setUpdateHandler([this](double) { update(); });
        anim->setCompletion([this](bool) { update(); });
        AnimationManager::shared().add(this, kRippleKey, anim);
    }
    QAbstractButton::mousePressEvent(e);
}

void NMEntryKeyButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = contentScale();
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(s, s);
    p.translate(-c);
    p.setOpacity(contentOpacity());

    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    if (background_.isValid() && background_.alpha() > 0)
        p.fillPath(shape, background_);

    const double t = AnimationManager::shared().value(this, kRippleKey, -1);
    if (t >= 0) {
        p.save();
        p.setClipPath(shape);
        const qreal maxR = std::hypot(width(), height());
        QColor ink = background_.isValid() && background_.alpha() > 0 ? QColor(255, 255, 255) : titleColor_;
        ink.setAlphaF(0.18 * (1 - t));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(rippleCentre_, maxR * t, maxR * t);
        p.restore();
    }

    if (isImageKey()) {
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
