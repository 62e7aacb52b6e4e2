/*
 * Lays widgets out in a row or column of their common parent, with equal sizes between the
 * margins.
 */
#include "ArrayExtensions.h"

void nm_distributeViewsAlongAxis(const QList<QWidget *> &views, int axis, int spacing, int lead, int tail)
{
    if (views.size() < 2 || !views.first() || !views.first()->parentWidget())
        return;
    QWidget *parent = views.first()->parentWidget();
    const int n = int(views.size());
    const int total = axis == 0 ? parent->width() : parent->height();
    const int available = total - lead - tail - spacing * (n - 1);
    const double size = std::max(0.0, double(available) / n);
    for (int i = 0; i < n; ++i) {
        QWidget *view = views.at(i);
        if (!view)
            continue;
        // Both edges come from the unrounded position, so rounding never accumulates: width 100,
        // lead and tail 10, spacing 5 and three views give size 23.33 and spans 10–33, 38–62 and
        // 67–90, the last ending exactly at 100 − 10.
        const int from = lead + int(std::lround(i * (size + spacing)));
        const int to = lead + int(std::lround(i * (size + spacing) + size));
        if (axis == 0)
            view->setGeometry(from, view->y(), to - from, view->height());
        else
            view->setGeometry(view->x(), from, view->width(), to - from);
    }
}
