#pragma once
// One page of a photo pager: shows a photo model's thumbnail at once and, when asked, its
// high-definition image; zooms up to 3× (double click toggles, wheel and pinch zoom about the
// pointer) and pans by drag while zoomed (or along a photo taller than the page).
//
// Memory: the high-definition image is asked of the library at no more than the resolution
// the deepest zoom shows, and never beyond 3 × the page in device pixels, so the library
// decodes it scaled on its workers and a large photo never sits whole in memory.
//
// A photo on this machine whose picture cannot be read leaves the page empty but for the
// owner's message (setUnreadableMessage), drawn in the page's font; a page with nothing to show
// while its picture is read shows a turning ring in the message's colour.
//
// GUI thread only. Callbacks: scrolling or zooming inside the page, a cloud download that
// finished (with the cell), the high-definition image arriving, its picture found unreadable,
// a single tap.

#include "PhotoModel.h"
#include "PhotoZoomState.h"

#include <QWidget>
#include <functional>

namespace nm {

class PanGestureRecognizer;
class TapGestureRecognizer;

class PhotoPagingCell : public QWidget {
    Q_OBJECT
public:
    explicit PhotoPagingCell(QWidget *parent = nullptr);
    ~PhotoPagingCell() override;

    PhotoModel::Ptr model() const { return model_; }
    // Shows the model's thumbnail (requesting one when it has none); cancels the running
    // request of the previous model and resets the zoom.
    void setModel(const PhotoModel::Ptr &model);

    // Requests the high-definition image (downloading it when it is not on this machine);
    // nothing when it is already held or being requested.
    void requestHighDefinitionImage();
    // Cancels the running image request; a late answer of it is dropped.
    void cancelRequest();
    // Zoom back to 1 without animation.
    void resetZoomScale();
    // Lays the photo out again for the current size (also done on every resize).
    void refreshImageSize();

    void setScrollHandler(std::function<void()> handler) { scrollHandler_ = std::move(handler); }
    void setICloudSyncCompletedHandler(std::function<void(PhotoPagingCell *cell)> handler)
    {
        iCloudCompletedHandler_ = std::move(handler);
    }
    void setImageDownloadCompletedHandler(std::function<void()> handler) { imageCompletedHandler_ = std::move(handler); }
    void setSingleTapHandler(std::function<void()> handler) { tapHandler_ = std::move(handler); }
    void setUnreadableHandler(std::function<void()> handler) { unreadableHandler_ = std::move(handler); }
    void setUnreadableMessage(const QString &text, const QColor &color);
    // The high-definition request found the picture unreadable (not a download that failed,
    // which may work another time).
    bool isUnreadable() const { return unreadable_; }
    // Nothing to show while the high-definition image is being read: a turning ring shows
    // that it is coming.
    bool showsLoading() const
    {
        return displayedImage().isNull() && isRequesting() && !downloading_ && !unreadable_;
    }

    // State, for the owner and tests.
    qreal zoomScale() const { return zoom_.scale(); }
    // Zooms about a point of the page (limited to 1 ... 3).
    void setZoomScale(qreal scale, QPointF anchor, bool animated);
    QPointF contentOffset() const { return zoom_.offset(); }
    const PhotoZoomState &zoomState() const { return zoom_; }
    // Where the photo is drawn in the page.
    QRectF imageRect() const { return zoom_.imageRect(); }
    // The image drawn now: the high-definition one once it arrived, else the thumbnail.
    QImage displayedImage() const { return hdImage_.isNull() ? thumbImage_ : hdImage_; }
    bool hasHighDefinitionImage() const { return !hdImage_.isNull(); }
    QImage highDefinitionImage() const { return hdImage_; }
    bool isRequesting() const { return requestID_ != kPhotoInvalidImageRequestID; }
    bool isDownloading() const { return downloading_; }
    double downloadProgress() const { return progress_; }
    // The size in device pixels the high-definition image is asked at.
    QSize highDefinitionTargetSize() const;
    // Bytes of the images the page holds.
    qint64 heldImageBytes() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    QSizeF imageAspectSize() const;
    void layoutImage();
    void showThumbnail();
    void animateTo(const PhotoZoomState &target);
    void zoomChanged();
    void setLoading(bool loading);

    PhotoModel::Ptr model_;
    QImage thumbImage_;
    QImage hdImage_;
    PhotoZoomState zoom_;
    PhotoImageRequestID requestID_ = kPhotoInvalidImageRequestID;
    PhotoImageRequestID thumbRequestID_ = kPhotoInvalidImageRequestID;
    quint64 generation_ = 0; // a cancel drops every late answer of the high-definition request
    bool downloading_ = false;
    bool unreadable_ = false;
    double progress_ = 0;
    QString unreadableText_;
    QColor unreadableColor_;
    QPointF lastPan_;
    PanGestureRecognizer *pan_ = nullptr;
    TapGestureRecognizer *tap_ = nullptr;
    std::function<void()> scrollHandler_;
    std::function<void(PhotoPagingCell *)> iCloudCompletedHandler_;
    std::function<void()> imageCompletedHandler_;
    std::function<void()> tapHandler_;
    std::function<void()> unreadableHandler_;
};

} // namespace nm
