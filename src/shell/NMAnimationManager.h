#pragma once
// Builds the animations of the face switch as descriptions: which property, over what values,
// how long, with which curve. The switch runs them on the shared animation clock; every one of
// them stays at its end value until removed.

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

namespace nm {

class NMAnimationManager {
public:
    enum class Curve { Linear, EaseInEaseOut };

    struct Animation {
        QString key;      // the animation key it runs under
        QString keyPath;  // the animated property
        QVariant from;    // basic animations
        QVariant to;
        QList<QVariant> values; // keyframe animations (spread evenly over the duration)
        double duration = 0;
        double beginDelay = 0; // seconds after the start call
        Curve curve = Curve::Linear;
        bool isKeyframe() const { return !values.isEmpty(); }
    };

    explicit NMAnimationManager(double animationDuration);

    double animationDuration() const { return animationDuration_; }

    Animation moveAnimationWithFromPosition(QPointF from, QPointF to) const;
    Animation backgroundColorAnimationFromValue(const QColor &from, const QColor &to) const;
    Animation eyeMoveAnimationFromValue(double from, double to) const;
    // offset: the eyes layer's width; on: the switch's state before the toggle.
    Animation mouthKeyFrameAnimationWidthOffSet(double offset, bool on) const;
    Animation eyesCloseAndOpenAnimationWithRect(const QRectF &rect) const;

private:
    double animationDuration_;
};

} // namespace nm
