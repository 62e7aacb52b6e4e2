#pragma once
// The album list that drops over the picker: 94-point rows of albums; a click on a row calls
// didSelectItemAtAlbumHandler. showInController slides it up from the bottom of the host's
// content (spring 0.25 s, damping 0.95, alpha 0.35 -> 1) and joins the window's overlay
// stack, so Escape closes it before anything under it; dismiss slides it down and fades it
// (damping 0.8) and removes it, unless it was shown again meanwhile.

#include "NMBaseController.h"
#include "NMPhotoAlbumModel.h"

#include <QList>
#include <QPointer>
#include <functional>

class NMPhotoCollectionView;
class NMPhotoAlbumCell;

class NMPhotoAlbumListController : public nm::NMBaseController {
    Q_OBJECT
public:
    static constexpr double kDuration = 0.25;

    explicit NMPhotoAlbumListController(QObject *parent = nullptr);
    ~NMPhotoAlbumListController() override;

    const QList<nm::NMPhotoAlbumModel::Ptr> &albumList() const { return albumList_; }
    void setAlbumList(const QList<nm::NMPhotoAlbumModel::Ptr> &list);
    std::function<void(const nm::NMPhotoAlbumModel::Ptr &album)> didSelectItemAtAlbumHandler;
    // Runs at the start of every dismissal (a click on the title, a chosen album, Escape).
    std::function<void()> willDismissHandler;

    // Lays the list over host's content area (host->contentFrame(), else its view's bounds).
    void showInController(nm::ViewController *host, const QRect &targetFrame = {});
    void dismiss();
    bool isPresented() const { return isPresented_; }

    NMPhotoCollectionView *tableView();
    NMPhotoAlbumCell *cellForRow(int row) const;
    void didSelectRow(int row);

    void setupSubviews() override;

private:
    void placeAt(double y, double alpha);

    QList<nm::NMPhotoAlbumModel::Ptr> albumList_;
    QPointer<NMPhotoCollectionView> tableView_;
    QPointer<nm::ViewController> host_;
    QRect target_;
    bool isPresented_ = false;
};
