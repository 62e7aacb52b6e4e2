/*
 * Helpers that the pickers share. showLoading puts a running indicator over a frame; stopLoading
 * fades it out and deletes it; loadingViews finds the ones still visible. loadAlbums and
 * loadPhotos run the manager's builds on its serial queue. They hand each result back through
 * runOnMainThread, and only while the owner QObject still exists. makeAlbumList wires a new album
 * list to a choose callback and to a way of finding the title view.
 */
#include "NMPhotoPickerLoading.h"

#include "NMAmazingLoadingView.h"
#include "NMPhotoAlbumListController.h"
#include "NMPhotoManager.h"
#include "NMPhotoPickerAlbumSelectionView.h"
#include "SerialQueue.h"

#include <QPointer>
#include <QWidget>

using namespace nm;

NMAmazingLoadingView *NMPhotoPickerLoading::showLoading(QWidget *parent, const QRect &frame)
{
    auto *loading = new NMAmazingLoadingView(parent);
    loading->setBackgroundTintColor(Qt::transparent);
    loading->setGeometry(frame);
    // Clicks reach the grid beneath the indicator.
    loading->setAttribute(Qt::WA_TransparentForMouseEvents);
    loading->show();
    loading->raise();
    loading->startAnimating();
    return loading;
}

void NMPhotoPickerLoading::stopLoading(NMAmazingLoadingView *loading)
{
    if (!loading)
        return;
    // The indicator is hidden and deleted only once its stop animation completes; until then
    // loadingViews still counts it.
    loading->stopAnimatingWithCompletion([](bool, NMAmazingLoadingView *v) {
        v->hide();
        v->deleteLater();
    });
}

QList<NMAmazingLoadingView *> NMPhotoPickerLoading::loadingViews(QWidget *parent)
{
    QList<NMAmazingLoadingView *> shown;
    if (!parent)
        return shown;
    // Only direct children that are not hidden, so indicators nested deeper are not counted.
    for (NMAmazingLoadingView *v : parent->findChildren<NMAmazingLoadingView *>(Qt::FindDirectChildrenOnly))
        if (!v->isHidden())
            shown << v;
    return shown;
}

void NMPhotoPickerLoading::loadAlbums(QObject *owner, std::function<void(const NMPhotoAlbumModel::Ptr &)> first,
                                      std::function<void(const QList<NMPhotoAlbumModel::Ptr> &)> albums)
{
    // Checked on the GUI thread inside each posted call: if the owner has been destroyed the
    // callbacks do nothing, while the build itself still runs.
    QPointer<QObject> self(owner);
    // The build runs on the load queue, the thread NMPhotoManager expects for its builds and
    // caches.
    NMPhotoManager::sharedManager().loadAssetsQueue().async([self, first, albums] {
        NMPhotoManager::sharedManager().getAllAlbumModel(
            false, false,
            [self, first](const NMPhotoAlbumModel::Ptr &album) {
                runOnMainThread([self, first, album] {
                    if (self && first)
                        first(album);
                });
            },
            [self, albums](const QList<NMPhotoAlbumModel::Ptr> &list) {
                runOnMainThread([self, albums, list] {
                    if (self && albums)
                        albums(list);
                });
            });
    });
}

void NMPhotoPickerLoading::loadPhotos(QObject *owner, const NMPhotoAlbumModel::Ptr &album,
                                      std::function<void(const QList<PhotoModel::Ptr> &)> done)
{
    QPointer<QObject> self(owner);
    NMPhotoManager::sharedManager().loadAssetsQueue().async([self, album, done] {
        NMPhotoManager::sharedManager().getPhotoListWithAlbumModel(
            album, [self, done](const QList<PhotoModel::Ptr> &photos, const QList<PhotoModel::Ptr> &,
                                const NMPhotoAlbumModel::Ptr &) {
                // The always-empty selected list and the album are dropped; only the photos reach
                // done.
                runOnMainThread([self, done, photos] {
                    if (self && done)
                        done(photos);
                });
            });
    });
}

NMPhotoAlbumListController *NMPhotoPickerLoading::makeAlbumList(QObject *owner,
                                                               std::function<void(const NMPhotoAlbumModel::Ptr &album)> choose,
                                                               std::function<NMPhotoPickerAlbumSelectionView *()> title)
{
    auto *list = new NMPhotoAlbumListController(owner);
    // The handler is stored in the list itself, and it calls choose before closing the list.
    list->didSelectItemAtAlbumHandler = [list, choose = std::move(choose)](const NMPhotoAlbumModel::Ptr &album) {
        choose(album);
        list->dismiss();
    };
    // title() is resolved each time the list closes, so a title view that has gone is caught by
    // the null check.
    list->willDismissHandler = [title = std::move(title)] {
        NMPhotoPickerAlbumSelectionView *view = title();
        if (view && view->isOpened())
            view->setIsOpened(false);
    };
    return list;
}
