#pragma once
// The album picker's full-screen preview: the album's photos side by side in a horizontal pager
// with 20-point gaps, under a bar of back, edit and OK. Only the page at rest asks for its
// high-definition image. OK hands the photo on screen, with the screen-sized picture its page
// loaded as the model's preview image, to the loader's getPhotoCompletedBlock and closes the
// picker; edit opens the crop-and-rotate editor, whose confirmed photo goes the same way (a
// photo the editor cannot read shows the error toast); back (or Escape) reports the page shown
// and returns to the grid. A change of day/night version closes the picker at once, without a
// result. A page whose picture cannot be read says so, and OK and edit are off while it is
// shown (back still works).

#include "NMBaseController.h"
#include "PhotoModel.h"

#include <QList>
#include <QPointer>
#include <functional>

namespace nm {
class FlatGlyphButton;
class ImageButton;
}
class NMPhotoPreviewCollectionView;

class NMPhotoPreviewController : public nm::NMBaseController {
    Q_OBJECT
public:
    using PhotoList = QList<nm::PhotoModel::Ptr>;
    static constexpr int kBarHeight = 44;
    static constexpr int kPageSpacing = 20;

    explicit NMPhotoPreviewController(QObject *parent = nullptr);
    ~NMPhotoPreviewController() override;

    const PhotoList &photoModelList() const { return photoModelList_; }
    void setPhotoModelList(const PhotoList &list) { photoModelList_ = list; }
    int currentModelIndex() const { return currentModelIndex_; }
    void setCurrentModelIndex(int index) { currentModelIndex_ = index; }
    // The photo of the page where paging last came to rest.
    nm::PhotoModel::Ptr currentModel() const { return currentModel_; }
    bool isPhotoEditorPresented() const { return isPhotoEditorPresented_; }

    // Called by back with the index of the page shown, before the pop.
    std::function<void(int index)> willPopControllerHandler;
    // Called when a page has downloaded its photo.
    std::function<void(const nm::PhotoModel::Ptr &model)> didDownloadICloudAssetCompleteHandler;

    // The page index for a content offset: the nearest page of pageWidth (the pager's own
    // width), limited to the list.
    static int pageIndexForOffset(qreal offsetX, qreal pageWidth, int count);

    NMPhotoPreviewCollectionView *collectionView();
    QWidget *navigationBar() const { return navigationBar_; }
    nm::FlatGlyphButton *backButton() const { return backButton_; }
    nm::FlatGlyphButton *okButton() const { return okButton_; }
    nm::ImageButton *editButton() const { return editButton_; }

    // OK: the photo on screen is confirmed and the picker closes.
    void dismiss();
    void back();
    void gotoPhotoEditor();

    void setupSubviews() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool escapePressed() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupBar();
    void changeSubviewFrame();
    void scrollViewDidScroll();
    void scrollViewDidEndDecelerating();
    void requestCurrentHighDefinitionImage();
    bool isCurrentPhotoUnreadable() const;
    // OK and edit take clicks unless the page shown cannot be read.
    void refreshBarButtons();
    void cancelCurrentRequest();
    nm::PhotoModel::Ptr modelAt(int index) const;
    // Closes the whole picker; the result, when wanted, was handed over already.
    void closePicker(bool animated);

    PhotoList photoModelList_;
    int currentModelIndex_ = 0;
    nm::PhotoModel::Ptr currentModel_;
    bool isPhotoEditorPresented_ = false;
    bool popReported_ = false;
    QPointer<NMPhotoPreviewCollectionView> collectionView_;
    QWidget *navigationBar_ = nullptr;
    nm::FlatGlyphButton *backButton_ = nullptr;
    nm::FlatGlyphButton *okButton_ = nullptr;
    nm::ImageButton *editButton_ = nullptr;
};
