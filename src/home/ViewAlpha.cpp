#include "ViewAlpha.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>
#include <algorithm>

namespace nm {

void nm_setAlpha(QWidget *view, double alpha)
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

} // namespace nm
