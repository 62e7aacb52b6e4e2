#pragma once
// The full-screen photo browser as the features see it: photos laid over a container, opened
// out of the view (or a rectangle of a painted view) the user clicked and closed back into it.
// The photo feature provides the browser and registers its maker at start-up; without one,
// make() gives null and nothing opens.
//
//   NMPhotoBrowserItem item;
//   item.thumbView = photoView;  item.thumbImage = photoView->image();
//   item.largeImageSize = pixels;  item.largeImageLoader = [bytes](QSize most) { ... };
//   if (NMPhotoBrowser *browser = NMPhotoBrowser::make({item}))
//       browser->presentFromView(photoView, screenView, true, {});

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>

namespace nm {

struct NMPhotoBrowserItem {
    // The on-screen view the photo opens from and closes into.
    QPointer<QWidget> thumbView;
    // The photo's place inside thumbView when the view paints several things; empty: the
    // whole view.
    QRectF thumbRect;
    // Shown at once while the full image loads; empty: a picture of the thumb's place.
    QImage thumbImage;
    // The thumb shows only the top of the photo (full width, cut at the bottom).
    bool thumbClippedToTop = false;
    // The full photo when it is already in memory.
    QImage largeImage;
    // The full photo's size in pixels (layout works before it is loaded).
    QSize largeImageSize;
    // Decodes the full photo at no more than the given pixels; runs off the GUI thread.
    std::function<QImage(const QSize &mostPixels)> largeImageLoader;
};

class NMPhotoBrowser : public QWidget {
    Q_OBJECT
public:
    using Maker = std::function<NMPhotoBrowser *(const QList<NMPhotoBrowserItem> &items)>;
    static void registerMaker(Maker maker);
    static bool isAvailable();
    // A new browser of the items (not shown yet); null without items or without a maker.
    static NMPhotoBrowser *make(const QList<NMPhotoBrowserItem> &items);

    using QWidget::QWidget;

    // Lays the browser over container and opens it at the first item whose thumb view is
    // from (else the first item). Nothing happens without a container. completion runs when
    // the opening has ended.
    virtual void presentFromView(QWidget *from, QWidget *container, bool animated,
                                 std::function<void()> completion) = 0;
    // Closes into the shown item's thumb; the browser removes and deletes itself, then calls
    // completion and the dismiss completion.
    virtual void dismissAnimated(bool animated, std::function<void()> completion) = 0;
    void dismiss() { dismissAnimated(true, {}); }
    // Runs after every close, also a close by dragging.
    void setDismissCompletion(std::function<void()> completion) { dismissCompletion_ = std::move(completion); }

protected:
    std::function<void()> dismissCompletion_;
};

} // namespace nm
