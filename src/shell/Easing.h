#pragma once
// Turns an easing curve into the value list of a keyframe animation.

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <functional>

namespace nm {

class Easing {
public:
    using Function = std::function<float(float)>;

    // n values: value i = from + f(t_i) * (to - from), t_0 = 0, t advancing by 1 / (n - 1).
    static QList<double> calculateFrameFromValue(double from, double to, const Function &func,
                                                 int frameCount);
    static QList<QPointF> calculateFrameFromPoint(QPointF from, QPointF to, const Function &func,
                                                  int frameCount);
    static QList<QSizeF> calculateFrameFromSize(QSizeF from, QSizeF to, const Function &func,
                                                int frameCount);

    // Curves used by the loading ring.
    static float exponentialEaseIn(float t);
    static float quinticEaseOut(float t);
};

} // namespace nm
