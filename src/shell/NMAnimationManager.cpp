/*
 * Turns one base duration into Animation descriptions for the face switch. Position,
 * background-colour and eye-translation animations are from/to pairs with a curve. The mouth and
 * blink animations are keyframe lists computed up front. Nothing is run here; every timing is a
 * fraction of animationDuration_.
 */
#include "NMAnimationManager.h"

#include <QColor>
#include <QPointF>

namespace nm {

NMAnimationManager::NMAnimationManager(double animationDuration)
    : animationDuration_(animationDuration)
{
}

NMAnimationManager::Animation NMAnimationManager::moveAnimationWithFromPosition(QPointF from,
                                                                              QPointF to) const
{
    Animation a;
    a.keyPath = QStringLiteral("position");
    a.from = from;
    a.to = to;
    // Two thirds of the base duration, e.g. 0.6 s gives 0.4 s.
    a.duration = animationDuration_ * 2 / 3;
    a.curve = Curve::EaseInEaseOut;
    return a;
}

NMAnimationManager::Animation
NMAnimationManager::backgroundColorAnimationFromValue(const QColor &from, const QColor &to) const
{
    Animation a;
    a.keyPath = QStringLiteral("backgroundColor");
    a.from = from;
    a.to = to;
    a.duration = animationDuration_ * 2 / 3;
    a.curve = Curve::Linear;
    return a;
}

NMAnimationManager::Animation NMAnimationManager::eyeMoveAnimationFromValue(double from,
                                                                          double to) const
{
    Animation a;
    a.keyPath = QStringLiteral("transform.translation.x");
    a.from = from;
    a.to = to;
    a.duration = animationDuration_ / 3;
    a.curve = Curve::EaseInEaseOut;
    return a;
}

NMAnimationManager::Animation NMAnimationManager::mouthKeyFrameAnimationWidthOffSet(double offset,
                                                                                  bool on) const
{
    Animation a;
    a.keyPath = QStringLiteral("mouthOffSet");
    // n = duration x 20 frames, e.g. 0.6 s gives 12. When on, values step from 11/12 of the offset
    // down to 0; when off, from 1/12 of the offset up to the full offset. A zero duration gives no
    // values.
    const double n = animationDuration_ * 60 / 3;
    const double start = on ? offset : 0;
    const double step = n > 0 ? (on ? -offset / n : offset / n) : 0;
    for (int k = 1; n > 0 && k - 1 < n; ++k)
        a.values.append(start + k * step);
    a.duration = animationDuration_ * 0.25;
    // Only durations of at least 1 s delay the closing mouth, by a twelfth of the duration.
    if (!on && animationDuration_ >= 1)
        a.beginDelay = animationDuration_ / 12;
    return a;
}

NMAnimationManager::Animation
NMAnimationManager::eyesCloseAndOpenAnimationWithRect(const QRectF &rect) const
{
    Animation a;
    a.keyPath = QStringLiteral("eyeRect");
    const double h = rect.height();
    // With 0.6 s, n = 12 and t = 4. Frames 0 to 3 shrink the height by h/4 each down to 0, frames
    // 4 to 7 stay shut, and frames 8 to 11 grow back to h. Each frame keeps the eye centred within
    // height h.
    const double n = animationDuration_ * 180 / 9;
    const double t = n / 3;
    double c = h;
    for (int k = 0; k < n; ++k) {
        if (k < t)
            c -= h / t;
        else if (k < 2 * n / 3)
            c = 0;
        else
            c += h / t;
        a.values.append(QRectF(rect.x(), (h - c) / 2, rect.width(), c));
    }
    a.duration = animationDuration_ / 3;
    return a;
}

} // namespace nm
