/*
 * Cuts the leaving screen's picture into kPieceCount vertical strips, stacks them over the
 * arriving screen, and springs each one up off the top. pieces is refilled on each call and handed
 * to animatingBlock before any strip moves. Each strip waits for its own delay, and only the strip
 * with the last index completes the context.
 */
#include "NMHSPushAnimator.h"

#include <QRandomGenerator>

namespace nm {

void NMHSPushAnimator::animateTransition(std::shared_ptr<TransitionContext> context)
{
    TransitionCanvas *container = context->containerView();
    CanvasItem *from = context->viewForKey(TransitionContext::From);
    CanvasItem *to = context->viewForKey(TransitionContext::To);
    container->addItem(to);
    // Strips from a previous transition are dropped here, so pieces holds only this run's strips.
    pieces.clear();
    const QPixmap picture = from->pixmap;
    const qreal ratio = picture.devicePixelRatio();
    // With a 375-point frame, each strip is 18.75 wide, so strip 3 starts 56.25 in. At ratio 2 its
    // source starts at pixel 112.5, and toAlignedRect widens that to whole pixels.
    const qreal stripWidth = from->frame.width() / kPieceCount;
    for (int i = 0; i < kPieceCount; ++i) {
        const QRectF frame(from->frame.x() + i * stripWidth, from->frame.y(), stripWidth, from->frame.height());
        const QRectF source(i * stripWidth * ratio, 0, stripWidth * ratio, from->frame.height() * ratio);
        QPixmap strip = picture.copy(source.toAlignedRect());
        strip.setDevicePixelRatio(ratio);
        CanvasItem *piece = container->createItem(strip, frame, QStringLiteral("piece%1").arg(i));
        container->addItem(piece);
        pieces.push_back(piece);
    }
    if (animatingBlock)
        animatingBlock(pieces);
    const double height = container->height();
    const double duration = transitionDuration(context.get());
    for (int i = 0; i < kPieceCount; ++i) {
        CanvasItem *piece = pieces[size_t(i)];
        const double delay =
            delayForPiece ? delayForPiece(i) : QRandomGenerator::global()->bounded(21) * 0.02;
        std::function<void(bool)> done;
        if (i == kPieceCount - 1)
            done = [context](bool) { context->completeTransition(!context->transitionWasCancelled()); };
        container->animate(
            duration, TransitionCanvas::Curve::spring(kDamping, kVelocity),
            [piece, height] { piece->translateY = -height; }, std::move(done), delay);
    }
}

} // namespace nm
