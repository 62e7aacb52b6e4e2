#pragma once
// One zoomable page of the photo browser: its item's photo at full page width (a photo taller
// than the page top-aligned and scrolling, a shorter one centred), zoomed up to 3× by the
// wheel, a pinch or the browser's double click, dragged to pan while it can move. It shows the
// thumb image at once and the full image once decoded off the GUI thread, at no more than the
// deepest zoom shows; a page given no item drops its images.
//
// During the browser's opening and closing the photo is drawn in a frame the browser moves
// (setTransitionFrame) instead of its own layout.

#include "KQPhotoGroupItem.h"
#include "PhotoZoomState.h"

#include <QWidget>
#include <atomic>
#include <memory>

namespace nm {

class PanGestureRecognizer;

class KQPhotoGroupCell : public QWidget {
    Q_OBJECT
public:
    explicit KQPhotoGroupCell(QWidget *parent = nullptr);
    ~KQPhotoGroupCell() override;

    // The index shown, −1 while the page is free.
    int page() const { return page_; }
    void setPage(int page) { page_ = page; }

    const KQPhotoGroupItem::Ptr &item() const { return item_; }
    // Only when it differs: zoom back to 1, show the item's full image (or its thumb image and
    // start loading the full one), lay out. Null clears the page.
    void setItem(const KQPhotoGroupItem::Ptr &item);
    // Shows the item's thumb image without taking the item (the page opened first).
    void showThumbImage(const KQPhotoGroupItem::Ptr &item);

    QImage displayedImage() const { return image_; }
    bool hasLargeImage() const { return large_; }
    bool isLoading() const { return bool(loading_); }
    // The pixels the full image is decoded at, at most.
    QSize largeImageTargetSize() const;
    qint64 heldImageBytes() const { return image_.sizeInBytes() + fadeFrom_.sizeInBytes(); }

    // Zoom.
    const PhotoZoomState &zoomState() const { return zoom_; }
    qreal zoomScale() const { return zoom_.scale(); }
    // Zoomed: back to 1; else to 3× centred on point (page coordinates). Animated.
    void toggleZoom(QPointF point);
    void resetZoom();
    // Scroll back to the top-left without changing the scale.
    void scrollToTop(bool animated);
    // Where the photo lies in the page at rest.
    QRectF imageFrame() const { return zoom_.imageRect(); }
    // Can a drag by delta (page points) move the photo?
    bool canPan(QPointF delta) const;

    // The transition: the photo drawn at image, cut to clip (page coordinates).
    void setTransitionFrame(const QRectF &clip, const QRectF &image);
    void clearTransitionFrame();
    bool inTransition() const { return transition_; }
    QRectF transitionImageFrame() const { return transitionImage_; }
    // What is drawn now: the transition's image frame, else the layout's.
    QRectF shownImageFrame() const { return transition_ ? transitionImage_ : zoom_.imageRect(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    void layoutImage();
    void loadLargeImage();
    void cancelLoad();
    void showImage(const QImage &image, bool fade);
    void animateZoom(const PhotoZoomState &target);

    int page_ = -1;
    KQPhotoGroupItem::Ptr item_;
    QImage image_;
    QImage fadeFrom_;
    bool large_ = false;
    std::shared_ptr<std::atomic_bool> loading_; // set while a decode runs; cleared to drop it
    PhotoZoomState zoom_;
    PanGestureRecognizer *pan_ = nullptr;
    QPointF lastPan_;
    bool transition_ = false;
    QRectF transitionClip_;
    QRectF transitionImage_;
};

} // namespace nm
