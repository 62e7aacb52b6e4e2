/*
 * Stages and runs a present or dismiss transition on the context's TransitionCanvas; isPresent_
 * picks the branch. Presenting animates both screens itself and ends the transition when the old
 * screen's spring settles. Dismissing puts a softened copy of the closing screen beneath it and
 * sets the screen below to 1.5 and transparent. It animates that screen in only when the
 * transition is not interactive; otherwise it only stages the items.
 */
#include "NMPresentAnimator.h"

#include "ColorExtensions.h"
#include "NMBlurEffectView.h"
#include "SoundEffectManager.h"
#include "ThemeManager.h"

namespace nm {

void NMPresentAnimator::transitionAnimation()
{
    const double d = transitionDuration_;
    auto context = transitionContext();
    TransitionCanvas *canvas = containerView;
    canvas->setBackgroundColor(dk_backgroundColor().current());
    const QRectF bounds(QPointF(), canvas->size());
    CanvasItem *from = fromView;
    CanvasItem *to = toView;
    if (isPresent_) {
        canvas->addItem(to);
        canvas->addItem(from);
        from->frame = bounds;
        to->frame = bounds;
        to->opacity = 0;
        to->setScale(0.75);
        to->cornerRadius = 35;
        // At 0.85 s the new screen fades in over the first 0.2125 s. The old one fades and the
        // corners square off over the next 0.6375 s, starting after a delay of 0.2125 s.
        canvas->animate(d * 0.25, TransitionCanvas::Curve::easeInOut(), [to] { to->opacity = 1; });
        // The captured shared pointer keeps the animator alive until the spring's completion calls
        // completeTransition.
        auto self = std::static_pointer_cast<NMPresentAnimator>(shared_from_this());
        canvas->springScale(to, 1.0, 2, 1, d * 0.25);
        canvas->springScale(from, 1.5, 5, 5, d * 0.25, [self](bool) { self->completeTransition(); });
        canvas->animate(
            d * 0.75, TransitionCanvas::Curve::easeOut(),
            [from, to] {
                from->opacity = 0;
                to->cornerRadius = 0;
            },
            {}, d * 0.25);
        return;
    }
    canvas->addItem(from);
    canvas->addItem(to);
    from->frame = bounds;
    to->frame = bounds;
    // The closing screen blurred under a light or dark veil, as a blur view would show it.
    const bool light = ThemeManager::sharedInstance().themeVersion() == ThemeVersion::Normal;
    const QImage soft = NMBlurEffectView::soften(from->pixmap.toImage(), canvas->size(),
                                                 light ? NMBlurEffectView::Light : NMBlurEffectView::Dark);
    blurItem = canvas->createItem(QPixmap::fromImage(soft), bounds, QStringLiteral("blur"));
    // When soften gives a null image, the blur item falls back to a flat veil in the theme's tint.
    if (soft.isNull())
        blurItem->color = NMBlurEffectView::tintColor(light ? NMBlurEffectView::Light : NMBlurEffectView::Dark);
    canvas->insertItemBelow(blurItem, from);
    to->opacity = 0;
    to->setScale(1.5);
    // Interactive dismissals stop after staging; the sound still plays in both cases.
    if (context && !context->isInteractive()) {
        auto self = std::static_pointer_cast<NMPresentAnimator>(shared_from_this());
        CanvasItem *blur = blurItem;
        canvas->animate(
            d, TransitionCanvas::Curve::easeInOut(),
            [to] {
                to->setIdentity();
                to->opacity = 1;
            },
            [self, canvas, blur](bool) {
                canvas->removeItem(blur);
                self->completeTransition();
            });
    }
    SoundEffectManager::shared().playSweapback();
}

} // namespace nm
