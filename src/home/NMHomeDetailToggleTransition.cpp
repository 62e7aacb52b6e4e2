/*
 * Builds the canvas animations between the home screen and the record detail. Each animator's
 * animateTransition gathers its pieces from the live screens (the tapped row through the home
 * proxy, the card through the detail controller), snapshots them into canvas items with their
 * start values, then hands off to NMBaseAnimator to run the blocks set up in its constructor. The
 * push hides the live row's elements and moves the live card to its end position; the pop's
 * completion puts both back. The shared delegate picks the animators and carries a record-update
 * notification into the pop as doesCellWillUpdate.
 */
#include "NMHomeDetailToggleTransition.h"

#include "ColorExtensions.h"
#include "Label.h"
#include "NMFlowDetailContentView.h"
#include "NMFlowDetailController.h"
#include "NMHomeFlowCell.h"
#include "NMHomeViewController.h"
#include "NMHomeViewProxy.h"
#include "NMScrollView.h"
#include "SoundEffectManager.h"

namespace nm {

namespace {

// The home screen's scale at the end of a push and at the start of a pop.
constexpr qreal kHomeZoom = 1.5;

// Null unless the controller is the home screen and has a proxy, so non-home transitions skip the
// row work.
NMHomeFlowCell *tappedCell(ViewController *controller)
{
    auto *home = qobject_cast<NMHomeViewController *>(controller);
    return home && home->proxy() ? home->proxy()->lastedSelectedCell() : nullptr;
}

// Null when the controller is not the detail screen; callers then fade the whole screen instead.
NMFlowDetailContentView *cardOf(ViewController *controller)
{
    auto *detail = qobject_cast<NMFlowDetailController *>(controller);
    return detail ? detail->contentView() : nullptr;
}

// The card as canvas items: its background, scroll view (with the remark apart on the way in),
// top bar (on the way out), head views and the large buttons that show.
NMDetailCardItems snapshotCard(TransitionContext &context, NMFlowDetailContentView *card, const QRectF &screen,
                               bool pushing)
{
    NMDetailCardItems items;
    TransitionCanvas *canvas = context.containerView();
    // Created before the null-card check, so background is never null when this returns.
    items.background = canvas->createColorItem(dk_backgroundColor().current(), screen, QStringLiteral("detailBackground"));
    if (!card)
        return items;
    QWidget *remark = card->remarkLabel();
    // Only on the push is a visible remark cut out of the scroll picture, so it can rise
    // separately; on the pop it stays inside the scroll snapshot.
    const bool remarkApart = pushing && remark->isVisibleTo(card);
    items.scroll = context.snapshotItem(card->scrollView(), remarkApart ? QList<QWidget *>{remark} : QList<QWidget *>{});
    if (remarkApart)
        items.remark = context.snapshotItem(remark);
    if (!pushing && card->topMenuIsShowed())
        items.topMenu = context.snapshotItem(card->topMenu());
    for (QWidget *w : card->headViews())
        items.head.push_back(context.snapshotItem(w));
    // largeButtonFrame is relative to the card, so this origin moves it into canvas coordinates.
    const QPointF origin = context.frameOf(card).topLeft();
    const QList<QAbstractButton *> buttons{card->deleteButton(), card->editButton(), card->cancelButton()};
    for (int i = 0; i < 3; ++i) {
        QAbstractButton *button = buttons[i];
        if (!button->isVisibleTo(card))
            continue;
        CanvasItem *item = context.snapshotItem(button);
        // The drop is measured from the item's frame, which on a push is first moved to the shown
        // place; e.g. shown y 500 and dismissed y 620 give a drop of 120, a push starts the button
        // 120 lower and a pop sinks it by 120.
        const QRectF dismissed = card->largeButtonFrame(i, false).translated(origin);
        if (pushing)
            item->frame = card->largeButtonFrame(i, true).translated(origin);
        items.buttons[size_t(i)] = item;
        items.buttonDrop[size_t(i)] = dismissed.y() - item->frame.y();
    }
    return items;
}

// Adds only the pieces that exist; snapshotCard leaves absent ones null.
void addCard(TransitionCanvas *canvas, const NMDetailCardItems &items)
{
    for (CanvasItem *item : {items.background, items.scroll, items.remark, items.topMenu})
        if (item)
            canvas->addItem(item);
    for (CanvasItem *item : items.head)
        canvas->addItem(item);
    for (CanvasItem *item : items.buttons)
        if (item)
            canvas->addItem(item);
}

} // namespace

// ---- Push: home -> detail

NMHDPushAnimator::NMHDPushAnimator()
{
    // Runs with the card's start values already set by animateTransition.
    beforeAnimationSet([this](TransitionCanvas *c, CanvasItem *from, CanvasItem *) {
        c->addItem(from);
        for (CanvasItem *item : rowItems_)
            c->addItem(item);
        addCard(c, card_);
        // The row's elements fade up and away in 0.25 s.
        std::vector<CanvasItem *> rows = rowItems_;
        // Takes a copy of the row items so the block does not read rowItems_, which the next push
        // clears.
        c->animate(0.25, TransitionCanvas::Curve::easeInOut(), [rows] {
            for (CanvasItem *item : rows)
                item->opacity = 0;
        });
        // The large buttons spring in one after another.
        for (int i = 0; i < 3; ++i) {
            CanvasItem *button = card_.buttons[size_t(i)];
            if (!button)
                continue;
            // Delays of 0.3, 0.5 and 0.7 s for the delete, edit and cancel buttons, each springing
            // for 0.55 s from translateY = drop to 0.
            c->animate(double(0.55f), TransitionCanvas::Curve::spring(3.3, 10.3), [button] { button->translateY = 0; },
                       {}, 0.3 + 0.2 * i);
        }
    })
        .animationSet([this](TransitionCanvas *, CanvasItem *from, CanvasItem *) {
            from->setScale(kHomeZoom);
            for (CanvasItem *item : rowItems_) {
                // Each element stays on its spot of the growing home screen, 5 points higher.
                const QPointF d = (item->frame.center() - homeCentre_) * (kHomeZoom - 1);
                item->setScale(kHomeZoom);
                item->translateX = d.x();
                item->translateY = d.y() - 5 * kHomeZoom;
            }
            if (card_.background)
                card_.background->opacity = 1;
            if (card_.scroll)
                card_.scroll->opacity = 1;
            if (card_.remark) {
                card_.remark->translateY = 0;
                card_.remark->opacity = 1;
            }
            for (CanvasItem *item : card_.head) {
                item->translateY = 0;
                item->opacity = 1;
            }
        })
        .completionSet([](TransitionCanvas *, CanvasItem *from, CanvasItem *, bool finished) {
            // An interrupted push leaves the home item as it is.
            if (finished)
                from->setIdentity();
        });
}

void NMHDPushAnimator::animateTransition(std::shared_ptr<TransitionContext> context)
{
    // The animator is shared by every visit, so last time's items must not carry over.
    rowItems_.clear();
    card_ = {};
    cell_ = tappedCell(context->viewControllerForKey(TransitionContext::From));
    NMFlowDetailContentView *card = cardOf(context->viewControllerForKey(TransitionContext::To));
    CanvasItem *from = context->viewForKey(TransitionContext::From);
    CanvasItem *to = context->viewForKey(TransitionContext::To);
    homeCentre_ = from ? from->frame.center() : QPointF();

    if (cell_ && from) {
        // The home picture without the row's elements, which move on their own.
        QList<QWidget *> elements;
        for (QWidget *w : QList<QWidget *>{cell_->iconImageView(), cell_->thumbImageView(), cell_->dateLabel(),
                                           cell_->tagLabel(), cell_->remarkLabel(), cell_->numberLabel()})
            if (w->isVisibleTo(cell_))
                elements.append(w);
        if (ViewController *home = context->viewControllerForKey(TransitionContext::From))
            from->pixmap = TransitionContext::grabWidget(home->view(), elements);
        for (QWidget *w : elements)
            rowItems_.push_back(context->snapshotItem(w));
        // The live row fades its own elements too, so the home screen shown after the pop starts
        // without them until showElements.
        cell_->hideElements();
    }
    if (card) {
        // The live card goes to its end position now; the canvas shows the way there.
        card->setSubviewsToEndPosition();
        card_ = snapshotCard(*context, card, to ? to->frame : QRectF(), true);
        card->showMenu();
        card_.background->opacity = 0;
        if (card_.scroll)
            card_.scroll->opacity = 0;
        if (card_.remark) {
            card_.remark->translateY = NMFlowDetailContentView::kRemarkShift;
            card_.remark->opacity = 0;
        }
        for (CanvasItem *item : card_.head) {
            item->translateY = NMFlowDetailContentView::kHeadShift;
            item->opacity = 0;
        }
        for (int i = 0; i < 3; ++i)
            if (CanvasItem *button = card_.buttons[size_t(i)])
                button->translateY = card_.buttonDrop[size_t(i)];
    } else if (to) {
        // With no card, the To screen stands in as the background so the animation block's fade to
        // 1 applies to it.
        card_.background = to; // not a card: the screen itself fades in
        to->opacity = 0;
    }
    NMBaseAnimator::animateTransition(context);
}

// ---- Pop: detail -> home

NMHDPopAnimator::NMHDPopAnimator()
{
    // The home item starts at the push's end zoom and returns to identity in the animation block.
    beforeAnimationSet([this](TransitionCanvas *c, CanvasItem *, CanvasItem *to) {
        SoundEffectManager::shared().playSweapback();
        c->addItem(to);
        to->setScale(kHomeZoom);
        addCard(c, card_);
        for (int i = 0; i < 3; ++i) {
            CanvasItem *button = card_.buttons[size_t(i)];
            if (!button)
                continue;
            const qreal drop = card_.buttonDrop[size_t(i)];
            // The buttons sink after 0.1 s, over 0.25 s, back down by their drop.
            c->animate(0.25, TransitionCanvas::Curve::spring(3.3, 10.3), [button, drop] { button->translateY = drop; },
                       {}, 0.1);
        }
    })
        .animationSet([this](TransitionCanvas *, CanvasItem *, CanvasItem *to) {
            to->setIdentity();
            if (card_.background)
                card_.background->opacity = 0;
            // The remark is not handled here because on the pop it is part of the scroll snapshot.
            for (CanvasItem *item : {card_.scroll, card_.topMenu})
                if (item)
                    item->opacity = 0;
            for (CanvasItem *item : card_.head) {
                item->translateY = NMFlowDetailContentView::kHeadShift;
                item->opacity = 0;
            }
        })
        .completionSet([this](TransitionCanvas *, CanvasItem *, CanvasItem *, bool finished) {
            // An interrupted pop leaves the card and row as they are.
            if (!finished)
                return;
            if (cardView_)
                cardView_->setSubviewsStartPosition();
            if (cell_) {
                cell_->showElements();
                // A deleted record skips the fade-in of the thumbnail and remark.
                if (!doesCellWillUpdate)
                    cell_->fadeInThumbAndRemark();
            }
        });
}

void NMHDPopAnimator::animateTransition(std::shared_ptr<TransitionContext> context)
{
    card_ = {};
    cell_ = tappedCell(context->viewControllerForKey(TransitionContext::To));
    cardView_ = cardOf(context->viewControllerForKey(TransitionContext::From));
    CanvasItem *from = context->viewForKey(TransitionContext::From);
    if (cardView_) {
        card_ = snapshotCard(*context, cardView_, from ? from->frame : QRectF(), false);
        // Called after the snapshot so the canvas items keep the card as it looked.
        cardView_->didmissMenu();
    } else if (from) {
        // With no card, the From screen is faded as the scroll item.
        card_.scroll = from; // not a card: the screen itself fades out
    }
    NMBaseAnimator::animateTransition(context);
}

// ---- The delegate

NMHomeDetailToggleTransition &NMHomeDetailToggleTransition::shared()
{
    // Created once and never destroyed, so the observer stays registered for the program's life.
    static auto *instance = new NMHomeDetailToggleTransition;
    return *instance;
}

NMHomeDetailToggleTransition::NMHomeDetailToggleTransition()
{
    // Any sender's "kDidUpdateARecordNotificaiontion" marks the next pop to skip the row's
    // fade-in.
    observer_ = NotificationCenter::defaultCenter().addObserver(
        nullptr, QStringLiteral("kDidUpdateARecordNotificaiontion"), [this](const Notification &) { needUpdateCell(); });
}

NMHomeDetailToggleTransition::~NMHomeDetailToggleTransition()
{
    NotificationCenter::defaultCenter().removeObserver(observer_);
}

std::shared_ptr<AnimatedTransitioning> NMHomeDetailToggleTransition::animationControllerForOperation(
    NavigationController *, NavigationOperation operation, ViewController *from, ViewController *to)
{
    // The delegate stays with the stack after a visit: other screens get the standard slide.
    if (operation == NavigationOperation::Push && qobject_cast<NMFlowDetailController *>(to)) {
        // Each new visit starts with the flag cleared, so only a deletion during this visit
        // counts.
        pop_->doesCellWillUpdate = false;
        return push_;
    }
    if (operation == NavigationOperation::Pop && qobject_cast<NMFlowDetailController *>(from))
        return pop_;
    return nullptr;
}

std::shared_ptr<AnimatedTransitioning> NMHomeDetailToggleTransition::animationControllerForPresented(ViewController *,
                                                                                                    ViewController *,
                                                                                                    ViewController *)
{
    // A presentation starts a visit too, so it also clears the flag.
    pop_->doesCellWillUpdate = false;
    return push_;
}

std::shared_ptr<AnimatedTransitioning> NMHomeDetailToggleTransition::animationControllerForDismissed(ViewController *)
{
    return pop_;
}

} // namespace nm
