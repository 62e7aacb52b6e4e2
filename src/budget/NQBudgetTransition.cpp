#include "NQBudgetTransition.h"

#include "NQBudgetCategoryCell.h"
#include "NQBudgetMainViewController.h"
#include "NQBudgetViewController.h"
#include "NotificationCenter.h"
#include "TransitionContext.h"
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
NQBudgetCategoryCell *openedCell(ViewController *mainSide)
{
    if (auto *container = qobject_cast<NQBudgetViewController *>(mainSide))
        return container->lastestSelectedCell();
    if (auto *main = qobject_cast<NQBudgetMainViewController *>(mainSide))
        return main->lastestSelectedCell();
    return nullptr;
}

void finish(const std::shared_ptr<TransitionContext> &context)
{
    context->completeTransition(!context->transitionWasCancelled());
}
} // namespace

NQBudgetTransition &NQBudgetTransition::shared()
{
    static auto *t = new NQBudgetTransition;
    return *t;
}

std::shared_ptr<NQBudgetPushAnimator> NQBudgetTransition::push()
{
    if (!push_)
        push_ = std::make_shared<NQBudgetPushAnimator>();
    return push_;
}

std::shared_ptr<NQBudgetPopAnimator> NQBudgetTransition::pop()
{
    if (!pop_)
        pop_ = std::make_shared<NQBudgetPopAnimator>();
    return pop_;
}

std::shared_ptr<AnimatedTransitioning> NQBudgetTransition::animationControllerForOperation(NavigationController *,
                                                                                           NavigationOperation operation,
                                                                                           ViewController *,
                                                                                           ViewController *)
{
    switch (operation) {
    case NavigationOperation::Push: return push();
    case NavigationOperation::Pop: return pop();
    default: return nullptr;
    }
}

std::shared_ptr<AnimatedTransitioning> NQBudgetTransition::animationControllerForPresented(ViewController *,
                                                                                           ViewController *,
                                                                                           ViewController *)
{
    return push();
}

std::shared_ptr<AnimatedTransitioning> NQBudgetTransition::animationControllerForDismissed(ViewController *)
{
    return pop();
}

QRectF NQBudgetTransition::cardFrame(TransitionContext *context, ViewController *mainSide)
{
    NQBudgetCategoryCell *cell = openedCell(mainSide);
    if (!cell || !cell->isVisible())
        return {};
    const QRectF cellFrame = context->frameOf(cell);
    return {cellFrame.x() + 16, cellFrame.y(), cellFrame.width() - 32, 95};
}

void NQBudgetPushAnimator::animateTransition(std::shared_ptr<TransitionContext> context)
{
    TransitionCanvas *canvas = context->containerView();
    CanvasItem *from = context->viewForKey(TransitionContext::From);
    CanvasItem *to = context->viewForKey(TransitionContext::To);
    canvas->addItem(from);
    canvas->addItem(to);
    const QRectF full = to->frame;
    QRectF card = NQBudgetTransition::cardFrame(context.get(), context->viewControllerForKey(TransitionContext::From));
    if (card.isEmpty())
        card = QRectF(full.center(), QSizeF(1, 1));
    to->frame = card;
    to->cornerRadius = 16;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kNMBudgetCategoryCellStartAnimationNotification));
    canvas->animate(
        transitionDuration(context.get()), TransitionCanvas::Curve::spring(1.0, 0.2),
        [to, full] {
            to->frame = full;
            to->cornerRadius = 0;
        },
        [context](bool) { finish(context); });
}

void NQBudgetPopAnimator::animateTransition(std::shared_ptr<TransitionContext> context)
{
    TransitionCanvas *canvas = context->containerView();
    CanvasItem *from = context->viewForKey(TransitionContext::From);
    CanvasItem *to = context->viewForKey(TransitionContext::To);
    canvas->addItem(to);
    canvas->addItem(from);
    const QRectF card = NQBudgetTransition::cardFrame(context.get(), context->viewControllerForKey(TransitionContext::To));
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kNMBudgetCategoryDetailStartToCellAnimationNotification));
    if (card.isEmpty()) {
        canvas->animate(0.25, TransitionCanvas::Curve::easeOut(), [from] { from->opacity = 0; },
                        [context](bool) { finish(context); });
        return;
    }
    to->opacity = 0;
    canvas->animate(0.15, TransitionCanvas::Curve::linear(), [to] { to->opacity = 1; });
    canvas->animate(
        transitionDuration(context.get()), TransitionCanvas::Curve::spring(1.0, 0.2),
        [from, card] {
            from->frame = card;
            from->cornerRadius = 16;
        },
        [canvas, from, context](bool) {
            canvas->animate(0.15, TransitionCanvas::Curve::linear(), [from] { from->opacity = 0; },
                            [context](bool) { finish(context); });
        });
}

} // namespace nm
