/*
 * Animates the move from an opened budget row to that category's detail and back, through one
 * process-wide delegate that hands out a shared push or pop animator for both navigation and
 * presentation. Both animators find the opened row's cell through the main-side controller and
 * take its card rect in canvas coordinates. When there is no detail controller or the card rect is
 * empty, they fall back to a 0.25 s fade. The push opens a snapshot of the detail, clipped to the
 * row, to full size while four header parts fly from their row places; the pop reverses this over
 * a snapshot of the main screen without the row, then fades the detail items. Every path posts its
 * notification before animating and ends by completing the context unless it was cancelled.
 */
#include "NQBudgetTransition.h"

#include "ColorExtensions.h"
#include "Label.h"
#include "NQBudgetCategoryCell.h"
#include "NQBudgetDetailOfCategory.h"
#include "NQBudgetDetailOfCategoryInfoView.h"
#include "NQBudgetIconButton.h"
#include "NQBudgetMainViewController.h"
#include "NQBudgetViewController.h"
#include "NQCategoryIconView.h"
#include "NQSingleCategoryBudgetDetailController.h"
#include "NotificationCenter.h"
#include "SoundEffectManager.h"
#include "TransitionContext.h"
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
// Only the container and the main screen can report the last selected cell; any other controller,
// or null (qobject_cast of null yields null), gives null, which cardFrame and rowFrame turn into
// an empty rect and so into the fade path.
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
    // A cancelled transition is reported as not completed; otherwise it is reported as completed.
    context->completeTransition(!context->transitionWasCancelled());
}
} // namespace

NQBudgetTransition &NQBudgetTransition::shared()
{
    // Built on the first call and never deleted, so the returned reference stays valid for the
    // whole process; function-local static initialisation runs once even under concurrent first
    // calls.
    static auto *t = new NQBudgetTransition;
    return *t;
}

std::shared_ptr<NQBudgetPushAnimator> NQBudgetTransition::push()
{
    // Created lazily and then reused, so every push shares one animator object; pop below does the
    // same.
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
    // Only Push and Pop get an animator; any other operation gets null.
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
    // Presenting reuses the push animator and dismissing reuses the pop one, so a presented detail
    // moves exactly like a pushed one.
    return push();
}

std::shared_ptr<AnimatedTransitioning> NQBudgetTransition::animationControllerForDismissed(ViewController *)
{
    return pop();
}

QRectF NQBudgetTransition::cardFrame(TransitionContext *context, ViewController *mainSide)
{
    NQBudgetCategoryCell *cell = openedCell(mainSide);
    if (!cell || cell->isHidden())
        return {};
    // The card rect is local to the cell, so it is offset by the cell's canvas frame; e.g. a cell
    // at (0,200) with card (16,0,343,95) gives (16,200,343,95).
    const QRectF cellFrame = context->frameOf(cell);
    const QRect card = cell->cardRect();
    return {cellFrame.x() + card.x(), cellFrame.y() + card.y(), qreal(card.width()), qreal(card.height())};
}

QRectF NQBudgetTransition::rowFrame(TransitionContext *context, ViewController *mainSide)
{
    NQBudgetCategoryCell *cell = openedCell(mainSide);
    if (!cell || cell->isHidden())
        return {};
    const QRectF cellFrame = context->frameOf(cell);
    const QRect card = cell->cardRect();
    // Same x and width as the card, but the cell's own y and full height; e.g. cell
    // (0,200,375,105) with card (16,0,343,95) gives (16,200,343,105).
    return {cellFrame.x() + card.x(), cellFrame.y(), qreal(card.width()), cellFrame.height()};
}

namespace {
// The header parts that travel between their row places and the detail's header layout, in
// the order icon, name, amount, back button.
QList<QWidget *> travellingParts(NQBudgetDetailOfCategory *view)
{
    NQBudgetDetailOfCategoryInfoView *info = view->infoView();
    // This order is relied on elsewhere: rowPlaces takes index 3 as the back button, and the pop
    // scales only indices below 3.
    const QList<QWidget *> parts{info->iconView(), info->categoryNameLabel(), info->moneyLabel(), view->backButton()};
    // Their pictures hold only what they draw, not a square of the window colour around it.
    for (QWidget *w : parts)
        w->setAttribute(Qt::WA_NoSystemBackground);
    return parts;
}

// Where each travelling part sits on the row's card (canvas coordinates), at its own size.
QList<QRectF> rowPlaces(const QRectF &card, const NQBudgetCategoryCellsPositionInfo &p, const QList<QWidget *> &parts)
{
    // Icon, title and amount sit at the cell's layout frames offset by the card's top-left corner.
    // Each keeps its widget's current size, so the parts move without being rescaled.
    const QPointF o = card.topLeft();
    // Needs at least four parts; travellingParts always returns exactly four.
    QWidget *back = parts[3];
    // The back button is pinned to the card's right edge at the expand button's height, not at a
    // layout frame's x.
    return {QRectF(o + p.iconFrame.topLeft(), QSizeF(parts[0]->size())),
            QRectF(o + p.titleFrame.topLeft(), QSizeF(parts[1]->size())),
            QRectF(o + p.numberFrame.topLeft(), QSizeF(parts[2]->size())),
            QRectF(QPointF(card.right() - back->width(), card.top() + p.expandBtnFrame.y()), QSizeF(back->size()))};
}
} // namespace

void NQBudgetPushAnimator::animateTransition(std::shared_ptr<TransitionContext> context)
{
    TransitionCanvas *canvas = context->containerView();
    CanvasItem *from = context->viewForKey(TransitionContext::From);
    CanvasItem *to = context->viewForKey(TransitionContext::To);
    // From goes in first so it lies beneath everything the push adds on top.
    canvas->addItem(from);
    auto *detail = qobject_cast<NQSingleCategoryBudgetDetailController *>(context->viewControllerForKey(TransitionContext::To));
    ViewController *mainSide = context->viewControllerForKey(TransitionContext::From);
    const QRectF card = NQBudgetTransition::cardFrame(context.get(), mainSide);
    const QRectF row = NQBudgetTransition::rowFrame(context.get(), mainSide);
    // Posted before the branch, so listeners hear it on the fade path too.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kNMBudgetCategoryCellStartAnimationNotification));
    if (!detail || card.isEmpty()) {
        // The row is gone: the detail fades in where it will stay.
        canvas->addItem(to);
        // The detail starts fully transparent and reaches full opacity over 0.25 s.
        to->opacity = 0;
        canvas->animate(0.25, TransitionCanvas::Curve::easeOut(), [to] { to->opacity = 1; },
                        [context](bool) { finish(context); });
        return;
    }
    NQBudgetDetailOfCategory *view = detail->budgetDetailView();
    // The detail's picture, its content starting at the card's corner and cut to the row
    // without its side margins (the card and the gap below it), opens to the full screen while
    // icon, name, amount and back button travel from their row places to the header's.
    const QList<QWidget *> parts = travellingParts(view);
    // The four parts are passed so the body snapshot leaves them out; they get their own items
    // below and are not drawn twice.
    CanvasItem *body = context->snapshotItem(view, parts);
    body->name = QStringLiteral("budgetDetailBody");
    // The snapshot's own frame is the full-screen end place.
    const QRectF full = body->frame;
    // The body starts at the row's corner at full size, but the clip, in item coordinates, shows
    // only a row-sized area until the animation widens it.
    body->frame = QRectF(row.topLeft(), full.size());
    body->clip = QRectF(QPointF(), row.size());
    canvas->addItem(body);
    const QList<QRectF> starts = rowPlaces(card, detail->cellsStartPosition(), parts);
    QList<std::pair<CanvasItem *, QRectF>> travels;
    for (int i = 0; i < parts.size(); ++i) {
        CanvasItem *item = context->snapshotItem(parts[i]);
        item->name = QStringLiteral("budgetDetailPart%1").arg(i);
        // Each part's snapshot frame is kept as its end place before the frame is moved to its row
        // start.
        travels.append({item, item->frame});
        item->frame = starts[i];
        canvas->addItem(item);
    }
    // Runs for the animator's own duration of 0.618 s on the spring curve. Body, full frame and
    // travel list are captured by value, so the block does not rely on this function's locals.
    canvas->animate(
        transitionDuration(context.get()), TransitionCanvas::Curve::spring(1.0, double(0.2f)),
        [body, full, travels] {
            body->frame = full;
            body->clip = QRectF(QPointF(), full.size());
            for (const auto &[item, end] : travels)
                item->frame = end;
        },
        [context](bool) { finish(context); });
}

void NQBudgetPopAnimator::animateTransition(std::shared_ptr<TransitionContext> context)
{
    // Played at the very start, before either the fade or the shrink path.
    SoundEffectManager::shared().playSweapback();
    TransitionCanvas *canvas = context->containerView();
    // Canvas areas left uncovered show the card colour.
    canvas->setBackgroundColor(dk_cardBgColor().current());
    CanvasItem *from = context->viewForKey(TransitionContext::From);
    CanvasItem *to = context->viewForKey(TransitionContext::To);
    // From and To are swapped relative to the push: here the main side is the destination.
    ViewController *mainSide = context->viewControllerForKey(TransitionContext::To);
    auto *detail = qobject_cast<NQSingleCategoryBudgetDetailController *>(context->viewControllerForKey(TransitionContext::From));
    const QRectF card = NQBudgetTransition::cardFrame(context.get(), mainSide);
    // Fallback: the real main view goes under the detail, which fades out over 0.25 s.
    if (!detail || card.isEmpty()) {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kNMBudgetCategoryDetailStartToCellAnimationNotification));
        canvas->addItem(to);
        canvas->addItem(from);
        canvas->animate(0.25, TransitionCanvas::Curve::easeOut(), [from] { from->opacity = 0; },
                        [context](bool) { finish(context); });
        return;
    }
    NQBudgetDetailOfCategory *view = detail->budgetDetailView();
    NQBudgetCategoryCell *cell = openedCell(mainSide);
    const double scale = view->scale();
    // A scale of exactly 1 or 0 counts as no drag; e.g. 0.9 counts as dragged.
    const bool dragged = scale != 1 && scale != 0;
    const QList<QWidget *> parts = travellingParts(view);

    // The parts where they are now (scaled with the list when a drag shrank it), before the
    // header goes back to its row layout.
    view->scrollToTop();
    QList<QRectF> nowPlaces;
    const QPointF centre = context->frameOf(view).center();
    for (int i = 0; i < parts.size(); ++i) {
        QRectF r = context->frameOf(parts[i]);
        if (dragged && i < 3)
            r = QRectF(centre + (r.topLeft() - centre) * scale, r.size() * scale);
        nowPlaces << r;
    }
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kNMBudgetCategoryDetailStartToCellAnimationNotification));

    // Bottom to top: the main screen without the row, the blurred picture, the detail's card
    // surface and its travelling parts.
    CanvasItem *mainWithoutRow = context->snapshotItem(mainSide->view(), {cell});
    mainWithoutRow->name = QStringLiteral("budgetMainWithoutRow");
    mainWithoutRow->opacity = 0;
    canvas->addItem(mainWithoutRow);
    CanvasItem *backdrop = canvas->createItem(view->backdrop(), context->frameOf(view), QStringLiteral("budgetBackdrop"));
    canvas->addItem(backdrop);
    CanvasItem *body = canvas->createColorItem(nq_cardBGColorPicker().current(), context->frameOf(view),
                                               QStringLiteral("budgetDetailBody"));
    canvas->addItem(body);
    if (dragged) {
        // A dragged body starts at the drag's scale with rounded corners, matching how the shrunk
        // list looked.
        body->setScale(scale);
        body->cornerRadius = 16;
    }
    const QList<QRectF> ends = rowPlaces(card, detail->cellsStartPosition(), parts);
    QList<std::pair<CanvasItem *, QRectF>> travels;
    QList<CanvasItem *> detailItems{body};
    for (int i = 0; i < parts.size(); ++i) {
        CanvasItem *item = context->snapshotItem(parts[i]);
        item->name = QStringLiteral("budgetDetailPart%1").arg(i);
        // The part keeps its size; it starts centred where it was.
        QRectF start(QPointF(), item->frame.size());
        // A part's snapshot keeps its unscaled size, so only its centre is taken from the measured
        // place; its end keeps that same size at the row place's corner.
        start.moveCenter(nowPlaces[i].center());
        item->frame = start;
        travels.append({item, QRectF(ends[i].topLeft(), item->frame.size())});
        canvas->addItem(item);
        detailItems << item;
    }
    // This short linear fade runs alongside the spring: the backdrop disappears and any drag scale
    // on the body is undone within 0.15 s.
    canvas->animate(0.15, TransitionCanvas::Curve::linear(), [backdrop, body] {
        backdrop->opacity = 0;
        body->setIdentity();
    });
    canvas->animate(
        transitionDuration(context.get()), TransitionCanvas::Curve::spring(1.0, double(0.2f)),
        [mainWithoutRow, body, card, travels] {
            mainWithoutRow->opacity = 1;
            // The body shrinks to the card rect and takes the card's 16 corner radius.
            body->frame = card;
            body->cornerRadius = 16;
            for (const auto &[item, end] : travels)
                item->frame = end;
        },
        [canvas, to, mainWithoutRow, detailItems, context](bool) {
            // The row shows again under the shrunk detail, which then fades.
            canvas->insertItemBelow(to, mainWithoutRow);
            canvas->removeItem(mainWithoutRow);
            // The detail items fade only after the row is back, and the context completes after
            // this second fade.
            canvas->animate(
                0.15, TransitionCanvas::Curve::linear(),
                [detailItems] {
                    for (CanvasItem *item : detailItems)
                        item->opacity = 0;
                },
                [context](bool) { finish(context); });
        });
    (void)from;
}

} // namespace nm
