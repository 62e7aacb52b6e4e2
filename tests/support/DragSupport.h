#pragma once
// Mouse drags for tests of views that follow the pointer.

#include <QPoint>
#include <QTest>
#include <QWidget>
#include <functional>

namespace nmtest {

// Presses pressOn at local, then moves and releases in fixed (a widget that stays put while
// pressOn follows the drag): 12 points in the drag's direction, then the whole dy. between
// runs after the press and after each move (to step the animation clock).
inline void dragVertically(QWidget *pressOn, const QPoint &local, QWidget *fixed, int dy,
                           const std::function<void()> &between)
{
    const QPoint p = pressOn->mapTo(fixed, local);
    QTest::mousePress(pressOn, Qt::LeftButton, {}, local);
    between();
    QTest::mouseMove(fixed, p + QPoint(0, dy > 0 ? 12 : -12));
    between();
    QTest::mouseMove(fixed, p + QPoint(0, dy));
    between();
    QTest::mouseRelease(fixed, Qt::LeftButton, {}, p + QPoint(0, dy));
}

} // namespace nmtest
