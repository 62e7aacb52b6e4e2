/*
 * Paints a progress value either as a straight line (style 0) or as a ring with a centred
 * percentage (any other style). setProgress stores the clamped target and starts an ease-out
 * animation under the key "strokeAni" from the fill painted at that moment. displayedProgress
 * reads that animation's value back, and paintEvent draws from it, so each frame's update() shows
 * the in-between fill. The ring's percentage text uses the target rather than the animated value.
 * The track colour can follow theme changes through a bound colour picker.
 */
#include "NMProgressBar.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "ThemeManager.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>
#include <algorithm>

namespace nm {

namespace {
const QString kStrokeKey = QStringLiteral("strokeAni");
}

NMProgressBar::NMProgressBar(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void NMProgressBar::setTrackColorPicker(const ColorPicker &picker)
{
    trackPicker_ = picker;
    // The closure reads trackPicker_ each time the theme changes, so a later call that stores
    // another picker takes effect from then on.
    ThemeManager::sharedInstance().bind(this, QStringLiteral("progressTrack"),
                                        [this](ThemeVersion v) {
                                            if (trackPicker_)
                                                setTrackColor(trackPicker_->color(v));
                                        });
}

double NMProgressBar::displayedProgress() const
{
    // progress_ is handed over as the fallback when no stroke animation is found.
    return AnimationManager::shared().value(this, kStrokeKey, progress_);
}

void NMProgressBar::setProgress(double progress, double duration)
{
    // The starting value is read before progress_ changes. A call made mid-animation therefore
    // starts from the painted fill instead of jumping. For example, at 0.4 on the way to 0.8,
    // setProgress(0.2) animates 0.4 to 0.2.
    const double from = displayedProgress();
    // NaN is tested first because std::clamp passes NaN through. For example, 1.7 becomes 1 and
    // -0.2 becomes 0.
    progress_ = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    // Zero or a negative duration, which the one-argument overload passes, means kDefaultDuration
    // (0.25 s).
    auto anim = BasicAnimation::make(from, progress_, duration > 0 ? duration : kDefaultDuration,
                                     TimingCurve::EaseOut);
    QPointer<NMProgressBar> self(this);
    anim->setUpdateHandler([self](double) { if (self) self->update(); });
    AnimationManager::shared().add(this, kStrokeKey, anim);
    update();
}

void NMProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double fill = std::clamp(displayedProgress(), 0.0, 1.0);
    // The fill is thinner than the track by padding. For example, width 10 with padding 2 gives an
    // 8-wide fill. A padding of 10 or more draws no fill.
    const double inner = std::max(0.0, lineWidth_ - padding_);
    if (barStyle_ == 0) {
        // A line through the vertical middle; the caps reach half a width past each end.
        const double y = height() / 2.0;
        // The ends are inset so round or square caps stay inside the widget. For example, width 10
        // on a 100-wide bar gives x0 = 5 and x1 = 95, and half progress ends at 50.
        const double cap = lineCap_ == Qt::FlatCap ? 0 : lineWidth_ / 2;
        const double x0 = cap, x1 = std::max(x0, width() - cap);
        p.setPen(QPen(trackColor_, lineWidth_, Qt::SolidLine, lineCap_));
        p.drawLine(QPointF(x0, y), QPointF(x1, y));
        if (fill > 0 && inner > 0) {
            p.setPen(QPen(progressColor_, inner, Qt::SolidLine, lineCap_));
            p.drawLine(QPointF(x0, y), QPointF(x0 + (x1 - x0) * fill, y));
        }
        return;
    }
    // Ring with a centred percentage.
    const double m = std::min(width(), height()) / 2.0;
    // For example, 100x80 gives m = 40 and r = 30 with width 10, so the box is 60x60 at (10,10),
    // anchored to the top-left square.
    const double r = std::max(1.0, m - lineWidth_);
    const QRectF box(m - r, m - r, 2 * r, 2 * r);
    p.setPen(QPen(trackColor_, lineWidth_, Qt::SolidLine, lineCap_));
    p.drawEllipse(box);
    if (fill > 0 && inner > 0) {
        p.setPen(QPen(progressColor_, inner, Qt::SolidLine, lineCap_));
        // Qt angles are in 1/16 degree. The start at 90*16 is twelve o'clock, and a negative span
        // runs clockwise. A fill of 0.25 spans -1440, a quarter turn.
        p.drawArc(box, 90 * 16, -int(fill * 360 * 16));
    }
    p.setPen(dk_commonTextColor().current());
    p.setFont(nm_normalFontWithSize(14));
    // The text shows the target, rounded: 0.456 is drawn as "46%" while the ring is still moving.
    p.drawText(QRectF(0, 0, 2 * m, 2 * m), Qt::AlignCenter,
               QString::asprintf("%.0f%%", progress_ * 100));
}

} // namespace nm
