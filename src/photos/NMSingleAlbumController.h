#pragma once
// The photo grid of one album: four square columns with 1-point gaps over the app window's
// width (the navigation stack's width on the iPad layout), the empty face while the list is
// empty. A click on a photo still to download starts its download in place; on a local photo
// it calls singlePhotoDidTapHandler when set, else pushes the preview of the album's photos on
// the picker's stack. Back from the preview scrolls the grid to the photo last shown there.

#include "NMBaseController.h"
#include "Label.h"
#include "NMEmptyFaceView.h"
#include "PhotoModel.h"

#include <QList>
#include <QPointer>
#include <functional>

class NMPhotoCollectionView;
class NMSingleAlbumCell;

class NMSingleAlbumController : public nm::NMBaseController {
    Q_OBJECT
public:
    using PhotoList = QList<nm::PhotoModel::Ptr>;

    explicit NMSingleAlbumController(QObject *parent = nullptr);

    const PhotoList &photoModelList() const { return photoModelList_; }
    void setPhotoModelList(const PhotoList &list);
    std::function<void(const nm::PhotoModel::Ptr &model, int index)> singlePhotoDidTapHandler;
    void setSinglePhotoDidTapHandler(std::function<void(const nm::PhotoModel::Ptr &, int)> handler)
    {
        singlePhotoDidTapHandler = std::move(handler);
    }

    NMPhotoCollectionView *collectionView();
    nm::NMEmptyFaceView *emptyFaceView() const { return emptyFaceView_; }
    NMSingleAlbumCell *cellForItem(int index) const;
    // A click on the item, as the grid takes it.
    void didSelectItem(int index);
    // The width the columns share and the side of an item.
    double layoutWidth() const;
    static double itemSideForWidth(double w) { return (w - 3) / 4; }
    // Re-sizes the columns to the current width, keeping the first visible item at the top.
    void orientationDidChange();

    void setupSubviews() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateLayout();
    void openPreview(int index);

    PhotoList photoModelList_;
    QPointer<NMPhotoCollectionView> collectionView_;
    QPointer<nm::NMEmptyFaceView> emptyFaceView_;
    int topItemBeforeResize_ = -1;
};
