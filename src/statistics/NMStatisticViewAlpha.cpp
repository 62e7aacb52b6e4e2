/*
 * Sets and reads a widget's overall opacity through a QGraphicsOpacityEffect. Opacity 1 or more
 * removes the effect, lower values are clamped at 0, a widget without the effect reads as 1 and a
 * null widget as 0.
 */
#include "NMStatisticViewAlpha.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>
#include <algorithm>

void nm_statisticSetAlpha(QWidget *view, double alpha)
{
    if (!view)
        return;
    if (alpha >= 1) {
        view->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(effect);
    }
    effect->setOpacity(std::max(0.0, alpha));
}

double nm_statisticAlpha(const QWidget *view)
{
    if (!view)
        return 0;
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(view->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}
