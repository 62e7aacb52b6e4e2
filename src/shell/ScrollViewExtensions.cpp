#include "ScrollViewExtensions.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QScrollBar>

namespace nm {

void nm_scrollToTop(QAbstractScrollArea *scrollView, bool animated)
{
    if (!scrollView)
        return;
    QScrollBar *bar = scrollView->verticalScrollBar();
    if (!animated) {
        AnimationManager::shared().remove(scrollView, QStringLiteral("nm_scrollToTop"));
        bar->setValue(bar->minimum());
        return;
    }
    QPointer<QScrollBar> b(bar);
    auto a = BasicAnimation::make(bar->value(), bar->minimum(), 0.3, TimingCurve::EaseInEaseOut);
    a->setUpdateHandler([b](double v) {
        if (b)
            b->setValue(int(v));
    });
    AnimationManager::shared().add(scrollView, QStringLiteral("nm_scrollToTop"), a);
}

void setMultiScrollViewsDisable(QWidget *scrollView, bool disable)
{
    if (scrollView)
        scrollView->setProperty("multiScrollViewsDisable", disable);
}

bool multiScrollViewsDisable(const QWidget *scrollView)
{
    return scrollView && scrollView->property("multiScrollViewsDisable").toBool();
}

} // namespace nm
