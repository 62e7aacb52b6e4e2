/*
 * Sets and reads a widget's overall opacity through a QGraphicsOpacityEffect. The effect is made
 * when the opacity first drops below 1 and removed at 1. Reading gives 1 when no such effect is
 * installed.
 */
#include "WidgetOpacity.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>
#include <algorithm>

namespace nm {

void nm_setWidgetOpacity(QWidget *widget, double opacity)
{
    if (!widget)
        return;
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (opacity >= 1) {
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    // Negative values are held at 0.
    effect->setOpacity(std::max(0.0, opacity));
}

double nm_widgetOpacity(const QWidget *widget)
{
    auto *effect = widget ? qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect()) : nullptr;
    return effect ? effect->opacity() : 1.0;
}

} // namespace nm
