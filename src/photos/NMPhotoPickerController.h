#pragma once
// The album picker's screen: a bar with the close button and the album title, the grid of the
// album shown, and the album list that drops from the title. It asks for access first: with
// access the albums load on the loader's queue and the first one shows; without, a label
// (a click opens the pictures folder) and the no-access alert. Closing it without a photo
// clears the loader's isPresented; a change of day/night version closes it except on the
// iPad layout; Escape closes the album list first, then the picker.

#include "Label.h"
#include "NMBaseController.h"
#include "NMPhotoAlbumModel.h"

#include <QPointer>

namespace nm {
class FlatGlyphButton;
class NMAmazingLoadingView;
}
class NMPhotoAlbumListController;
class NMPhotoPickerAlbumSelectionView;
class NMSingleAlbumController;

class NMPhotoPickerController : public nm::NMBaseController {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 44;

    explicit NMPhotoPickerController(QObject *parent = nullptr);
    ~NMPhotoPickerController() override;

    NMSingleAlbumController *singleAlbumController();
    NMPhotoPickerAlbumSelectionView *albumSelectionView();
    NMPhotoAlbumListController *albumListController();
    nm::Label *authorizationLb();
    nm::FlatGlyphButton *closeButton() const { return closeButton_; }
    QWidget *navigationBar() const { return navigationBar_; }
    // The area under the bar: the grid, the loading indicator and the album list.
    QRect contentFrame() const;
    // The loading indicators over the screen now.
    QList<nm::NMAmazingLoadingView *> loadingViews() const;

    void dismiss();
    void requestData();
    void getAlbumModelList();
    void requestPhotosOfAlbum(const nm::NMPhotoAlbumModel::Ptr &album);
    void goSetup();
    nm::NMPhotoAlbumModel::Ptr currentAlbum() const { return currentAlbum_; }

    void setupSubviews() override;
    bool escapePressed() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutViews();

    QPointer<NMSingleAlbumController> singleAlbumController_;
    QPointer<NMPhotoPickerAlbumSelectionView> albumSelectionView_;
    QPointer<NMPhotoAlbumListController> albumListController_;
    QPointer<nm::Label> authorizationLb_;
    QWidget *navigationBar_ = nullptr;
    nm::FlatGlyphButton *closeButton_ = nullptr;
    QWidget *rightBarView_ = nullptr;
    nm::NMPhotoAlbumModel::Ptr currentAlbum_;
    bool dismissing_ = false;
};
