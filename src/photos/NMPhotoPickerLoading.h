#pragma once
// What both album pickers (the record photo picker and the theme background panel) share to
// load the library: the loading indicator over a part of their view, the album and photo lists
// built on the loader's queue and handed back on the GUI thread while the owner lives, and the
// album list their title drops.

#include "NMPhotoAlbumModel.h"
#include "PhotoModel.h"

#include <QList>
#include <QRect>
#include <functional>

class NMPhotoAlbumListController;
class NMPhotoPickerAlbumSelectionView;
class QObject;
class QWidget;
namespace nm {
class NMAmazingLoadingView;
}

class NMPhotoPickerLoading {
public:
    // A running indicator over frame of parent (clear background, transparent for the mouse).
    static nm::NMAmazingLoadingView *showLoading(QWidget *parent, const QRect &frame);
    // Fades the indicator out and deletes it; null is ignored.
    static void stopLoading(nm::NMAmazingLoadingView *loading);
    // The indicators shown now directly under parent.
    static QList<nm::NMAmazingLoadingView *> loadingViews(QWidget *parent);

    // The albums: first gets the first album, then albums the whole list.
    static void loadAlbums(QObject *owner, std::function<void(const nm::NMPhotoAlbumModel::Ptr &first)> first,
                           std::function<void(const QList<nm::NMPhotoAlbumModel::Ptr> &albums)> albums);
    // The photos of an album, newest first.
    static void loadPhotos(QObject *owner, const nm::NMPhotoAlbumModel::Ptr &album,
                           std::function<void(const QList<nm::PhotoModel::Ptr> &photos)> done);

    // The album list owned by owner: choosing an album hands it to choose and closes the list;
    // the list closing (Escape too) turns the chevron of the title, when there is one, back.
    static NMPhotoAlbumListController *makeAlbumList(QObject *owner,
                                                     std::function<void(const nm::NMPhotoAlbumModel::Ptr &album)> choose,
                                                     std::function<NMPhotoPickerAlbumSelectionView *()> title);
};
