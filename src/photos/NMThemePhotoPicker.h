#pragma once
// The theme screen's background photo panel: a dark, blurred child panel over the lower half of
// the host's view with the album title (its chevron drops the album list), a close button and
// the grid of the album shown. Each showing asks for access again and starts at the first
// album; without access a label says so (a click opens the pictures folder).
//
// A click on a photo reports its thumbnail at once, then fetches it read scaled to the size a
// stored background has (cancelling the fetch of an earlier click, whose late answer is
// dropped too) and reports it upright, as an image of its own, on the GUI thread. A failed
// fetch goes to didFailLargeImageHandler with its error text; the host shows it. Closing runs
// willDismissHandler first and lets a running fetch finish; when the panel itself goes (with
// its screen), the last click's answer still reaches the handlers it was asked with. The panel
// joins the window's overlay stack while it shows, so Escape closes it (the album list first
// when it is open), never the screen under it. Sizes come from the host's view.

#include "Label.h"
#include "NMPhotoAlbumModel.h"
#include "NMThemePhotoSheet.h"
#include "PhotoModel.h"
#include "PhotoTypes.h"

#include <QPointer>
#include <memory>

namespace nm {
class FlatGlyphButton;
class NMAmazingLoadingView;
}
class NMPhotoAlbumListController;
class NMPhotoPickerAlbumSelectionView;
class NMSingleAlbumController;

class NMThemePhotoPicker : public nm::NMThemePhotoSheet {
    Q_OBJECT
public:
    static constexpr int kBandHeight = 54;
    static constexpr double kShowDuration = 0.25;
    static constexpr double kDismissDuration = 0.55;

    // Makes the panel for the theme screen's custom-photo tile.
    static void registerScreen();

    explicit NMThemePhotoPicker(QObject *parent = nullptr);
    ~NMThemePhotoPicker() override;

    void showInViewController(nm::ViewController *host) override;
    void dismiss() override;
    bool isShown() const override { return shown_; }

    NMSingleAlbumController *singleAlbumController();
    NMPhotoPickerAlbumSelectionView *albumSelectionView();
    NMPhotoAlbumListController *albumListController();
    nm::Label *authorizationLb();
    nm::FlatGlyphButton *closeButton() const { return closeButton_; }
    QWidget *blurView() const { return blurView_; }
    // The area under the title band: the grid and the album list.
    QRect contentFrame();
    // The loading indicators over the panel now.
    QList<nm::NMAmazingLoadingView *> loadingViews() const;
    nm::NMPhotoAlbumModel::Ptr currentAlbum() const { return currentAlbum_; }
    // The grid index of the photo clicked last.
    int selectedIndex() const { return selectedIndex_; }
    // The full-size fetch running now, kPhotoInvalidImageRequestID when none.
    nm::PhotoImageRequestID requestID() const { return requestID_; }

    void requestData();
    void requestPhotosOfAlbum(const nm::NMPhotoAlbumModel::Ptr &album);
    void fetchLargeImage(const nm::PhotoModel::Ptr &model);

    void setupSubviews() override;
    void userInterfaceStyleDidChange(bool light) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void getAlbumModelList();
    void didTapPhoto(const nm::PhotoModel::Ptr &model, int index);
    void largeImageArrived(const QImage &image, const nm::PhotoModel::Ptr &model);
    void largeImageFailed(const QVariantMap &info, const nm::PhotoModel::Ptr &model);
    bool isCurrentTap(const nm::PhotoModel::Ptr &model) const;
    void clearBackgrounds();
    void layoutViews();
    QRect frameInHost() const;
    void placeAt(double y, double alpha);

    QPointer<nm::ViewController> host_;
    QPointer<NMSingleAlbumController> singleAlbumController_;
    QPointer<NMPhotoPickerAlbumSelectionView> albumSelectionView_;
    QPointer<NMPhotoAlbumListController> albumListController_;
    QPointer<nm::Label> authorizationLb_;
    nm::FlatGlyphButton *closeButton_ = nullptr;
    QWidget *blurView_ = nullptr;
    nm::NMPhotoAlbumModel::Ptr currentAlbum_;
    std::weak_ptr<nm::PhotoModel> selectedModel_;
    int selectedIndex_ = 0;
    nm::PhotoImageRequestID requestID_ = nm::kPhotoInvalidImageRequestID;
    // Counts the full-size fetches; shared with their answers, which outlive the panel.
    std::shared_ptr<quint64> fetches_ = std::make_shared<quint64>(0);
    // Each showing counts up, so the answers of an earlier showing's loading are dropped.
    int showing_ = 0;
    bool shown_ = false;
};
