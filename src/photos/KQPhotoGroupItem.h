#pragma once
// One photo of the photo browser: the view it opens from and closes into, the image shown at
// once and the full image (or the loader that decodes it scaled, off the GUI thread).

#include "NMPhotoBrowser.h"

#include <QImage>
#include <QRectF>
#include <memory>

namespace nm {

class KQPhotoGroupItem {
public:
    using Ptr = std::shared_ptr<KQPhotoGroupItem>;
    static Ptr make(const NMPhotoBrowserItem &item) { return std::make_shared<KQPhotoGroupItem>(item); }
    explicit KQPhotoGroupItem(const NMPhotoBrowserItem &item) : item_(item) {}

    QWidget *thumbView() const { return item_.thumbView; }
    QImage largeImage() const { return item_.largeImage; }
    // The full photo's size in pixels: as given, else the full image's, else the thumb's.
    QSize largeImageSize() const;
    // The image shown before the full one: as given, else a picture of the thumb's place.
    QImage thumbImage() const;
    // The thumb shows only the top of the photo; false without a thumb view.
    bool thumbClippedToTop() const { return item_.thumbView && item_.thumbClippedToTop; }
    // The photo is the whole thumb view (not a rectangle of a painted view).
    bool thumbIsWholeView() const { return item_.thumbRect.isEmpty(); }
    bool canLoadLargeImage() const { return bool(item_.largeImageLoader); }
    QImage loadLargeImage(const QSize &mostPixels) const;
    // The thumb's place in w's coordinates (w and the thumb view share an ancestor); empty
    // without a thumb view.
    QRectF thumbRectIn(const QWidget *w) const;

private:
    NMPhotoBrowserItem item_;
    mutable QImage grabbedThumb_;
};

} // namespace nm
