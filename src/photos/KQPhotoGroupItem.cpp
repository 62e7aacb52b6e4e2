/*
 * Wraps an item description and answers size, thumb and loading queries from it. When no thumb
 * image was given, the thumb view is grabbed once.
 */
#include "KQPhotoGroupItem.h"

#include "WidgetRendering.h"

namespace nm {

QSize KQPhotoGroupItem::largeImageSize() const
{
    // The size falls back from the declared size to the large image, then to the thumb.
    if (item_.largeImageSize.isValid() && !item_.largeImageSize.isEmpty())
        return item_.largeImageSize;
    if (!item_.largeImage.isNull())
        return item_.largeImage.size();
    return thumbImage().size();
}

QImage KQPhotoGroupItem::thumbImage() const
{
    if (!item_.thumbImage.isNull())
        return item_.thumbImage;
    // The grab is cached, so later changes to the thumb view are not seen.
    if (grabbedThumb_.isNull() && item_.thumbView) {
        const QImage whole = nm_grab(item_.thumbView).toImage();
        if (item_.thumbRect.isEmpty()) {
            grabbedThumb_ = whole;
        } else {
            // thumbRect is in view points. A rect at (10,10) sized 50×50 at ratio 2 cuts pixels
            // (20,20) sized 100×100.
            const qreal dpr = whole.devicePixelRatio();
            const QRectF r(item_.thumbRect.topLeft() * dpr, item_.thumbRect.size() * dpr);
            grabbedThumb_ = whole.copy(r.toAlignedRect());
        }
    }
    return grabbedThumb_;
}

QImage KQPhotoGroupItem::loadLargeImage(const QSize &mostPixels) const
{
    return item_.largeImageLoader ? item_.largeImageLoader(mostPixels) : QImage();
}

QRectF KQPhotoGroupItem::thumbRectIn(const QWidget *w) const
{
    QWidget *thumb = item_.thumbView;
    if (!thumb || !w)
        return {};
    const QRectF local = item_.thumbRect.isEmpty() ? QRectF(thumb->rect()) : item_.thumbRect;
    // Mapping through global coordinates lets w and the thumb view sit in different parents.
    const QPoint origin = w->mapFromGlobal(thumb->mapToGlobal(QPoint(0, 0)));
    return local.translated(origin);
}

} // namespace nm
