#pragma once
// Shakes views sideways (a failed entry, a warning): each view is covered by a snapshot that
// swings left and right with a shrinking amplitude while the view itself stays in place
// (hidden under the snapshot until the shake ends).
//
//   ViewShaker(label).shake();                       // 0.5 s, 10 points
//   ViewShaker({a, b}).shake(0.4, [] { ... });       // completion after the shake

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace nm {

class ViewShaker {
public:
    explicit ViewShaker(QWidget *view);
    explicit ViewShaker(const QList<QWidget *> &views);

    void shake();
    void shake(double duration, std::function<void()> completion = {});
    qreal amplitude() const { return amplitude_; }
    void setAmplitude(qreal points) { amplitude_ = points; }

    // Horizontal offset of the shake at progress t (0..1) for an amplitude.
    static qreal offsetAt(double t, qreal amplitude);

private:
    QList<QPointer<QWidget>> views_;
    qreal amplitude_ = 10;
};

} // namespace nm
