/*
 * Shows the picker's full-screen preview, paging through photoModelList_ with an
 * NMPhotoPreviewCollectionView under a top bar with back, confirm and edit buttons. The pager
 * reports scrolling, which updates currentModelIndex_ and the button state, and resting, which
 * asks the shown page for its high-definition picture. An event filter redoes the layout whenever
 * the view is resized. Confirming, or finishing the editor, hands a model to the shared loader's
 * completion block and then dismisses the whole picker through its presenter. Back and any other
 * pop each report the current index to willPopControllerHandler once per appearance, guarded by
 * popReported_.
 */
#include "NMPhotoPreviewController.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FlatGlyphButton.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "ImageButton.h"
#include "NMPhotoEditorNavController.h"
#include "NMPhotoManager.h"
#include "NMPhotoPreviewCollectionView.h"
#include "NMPhotoTools.h"
#include "NMToast.h"
#include "NavigationController.h"
#include "PhotoCropEditor.h"
#include "PhotoPickerImages.h"
#include "PickerSetters.h"
#include "ThemeManager.h"
#include "ViewExtensions.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

using namespace nm;

namespace {
constexpr int kPreviewBarMargin = 15;
constexpr int kBackSide = 28;
constexpr int kOkSide = 24;
constexpr int kEditSide = 24;
constexpr int kButtonGap = 16;
const QColor kHighlightedTint = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1);
} // namespace

NMPhotoPreviewController::NMPhotoPreviewController(QObject *parent) : NMBaseController(parent)
{
    setObjectName(QStringLiteral("NMPhotoPreviewController"));
    // A change of day/night version closes the whole picker at once, without a result.
    connect(&ThemeManager::sharedInstance(), &ThemeManager::themeVersionChanged, this, [this] {
        // Only a loaded screen inside a stack closes; without animation, and with no model handed
        // on.
        if (isViewLoaded() && navigationController())
            closePicker(false);
    });
}

NMPhotoPreviewController::~NMPhotoPreviewController()
{
    // Checks the member instead of calling collectionView(), which would build a pager only to
    // destroy it.
    if (collectionView_)
        cancelCurrentRequest();
}

int NMPhotoPreviewController::pageIndexForOffset(qreal offsetX, qreal pageWidth, int count)
{
    if (pageWidth <= 0 || count <= 0)
        return 0;
    // Adding half a page rounds to the nearer page: offset 200 with page 395 gives 1.006, so page
    // 1, and offset 190 gives 0.98, so page 0.
    const int index = int(std::trunc((offsetX + pageWidth * 0.5) / pageWidth));
    // Negative offsets truncate towards 0 and large ones clamp to the last photo.
    return std::clamp(index, 0, count - 1);
}

PhotoModel::Ptr NMPhotoPreviewController::modelAt(int index) const
{
    // An index outside the list gives a null model.
    return index >= 0 && index < photoModelList_.size() ? photoModelList_[index] : nullptr;
}

NMPhotoPreviewCollectionView *NMPhotoPreviewController::collectionView()
{
    // Built once on first use and reused afterwards.
    if (!collectionView_) {
        auto *pager = new NMPhotoPreviewCollectionView(view());
        pager->setObjectName(QStringLiteral("NMPhotoPreviewCollectionView"));
        dk_setBackgroundColorPicker(pager, dk_backgroundColor());
        pager->setAutoFillBackground(true);
        pager->setLineSpacing(kPageSpacing);
        QPointer<NMPhotoPreviewController> weak(this);
        // Runs once for each new cell; the controller is held weakly, so these handlers do nothing
        // once it is gone.
        pager->prepareCell = [weak](PhotoPagingCell *cell) {
            // Of the page's callbacks only a finished download matters here.
            cell->setICloudSyncCompletedHandler([weak](PhotoPagingCell *page) {
                if (!weak || !page->model())
                    return;
                // The photo is on the machine now: the grid drops its badge.
                page->model()->setIsICloud(false);
                if (weak->didDownloadICloudAssetCompleteHandler)
                    weak->didDownloadICloudAssetCompleteHandler(page->model());
            });
            // The page's other callbacks are switched off.
            cell->setScrollHandler({});
            cell->setImageDownloadCompletedHandler({});
            cell->setSingleTapHandler({});
            // A picture that cannot be read says so, and cannot be confirmed or edited.
            cell->setFont(nm_normalFontWithSize(15));
            cell->setUnreadableMessage(NMLocalizedString(QStringLiteral("pp_photo_unreadable")),
                                       dk_commonTextColor().current());
            cell->setUnreadableHandler([weak] {
                if (weak)
                    weak->refreshBarButtons();
            });
        };
        pager->configureCell = [this](PhotoPagingCell *cell, int index) {
            // setModel is skipped when the cell already shows this model, so reconfiguring an
            // on-screen page leaves it untouched.
            if (PhotoModel::Ptr model = modelAt(index); model && cell->model() != model)
                cell->setModel(model);
        };
        // Pages entering the view start unzoomed, and pages leaving it stop their image request.
        pager->willDisplayCell = [](PhotoPagingCell *cell, int) { cell->resetZoomScale(); };
        pager->didEndDisplayingCell = [](PhotoPagingCell *cell, int) { cell->cancelRequest(); };
        pager->didScroll = [this] { scrollViewDidScroll(); };
        pager->didEndDecelerating = [this] { scrollViewDidEndDecelerating(); };
        collectionView_ = pager;
    }
    return collectionView_;
}

void NMPhotoPreviewController::setupSubviews()
{
    QWidget *v = view();
    v->setObjectName(QStringLiteral("NMPhotoPreviewView"));
    dk_setBackgroundColorPicker(v, dk_backgroundColor());
    collectionView()->show();
    setupBar();
    // The pager, the bar and the index all exist before the first layout below.
    currentModel_ = modelAt(currentModelIndex_);
    // The filter catches resizes of this view, and changeSubviewFrame redoes the layout for each
    // one.
    v->installEventFilter(this);
    changeSubviewFrame();
}

void NMPhotoPreviewController::setupBar()
{
    QWidget *v = view();
    navigationBar_ = new QWidget(v);
    navigationBar_->setObjectName(QStringLiteral("NMPhotoPreviewBar"));
    navigationBar_->setAutoFillBackground(true);
    dk_setBackgroundColorPicker(navigationBar_, dk_navBackgroundColor());

    // The tints are those of the version shown when the screen is built.
    const QColor tint = dk_normalBackButtonColor().current();
    backButton_ = new FlatGlyphButton(FlatGlyphButton::Back, FlatGlyphButton::Plain, navigationBar_);
    backButton_->setObjectName(QStringLiteral("NMPhotoPreviewBackButton"));
    backButton_->resize(kBackSide, kBackSide);
    backButton_->setLineRadius(1);
    backButton_->setLineThickness(2);
    backButton_->setTintColor(tint);
    backButton_->setHighlightedTintColor(kHighlightedTint);
    backButton_->setCursor(Qt::PointingHandCursor);
    connect(backButton_, &QAbstractButton::clicked, this, [this] { back(); });

    okButton_ = nm_flatButtonWithTarget([this] { dismiss(); }, QRect(0, 0, kOkSide, kOkSide), FlatGlyphButton::Check,
                                        tint, kHighlightedTint, navigationBar_);
    okButton_->setObjectName(QStringLiteral("NMPhotoPreviewOkButton"));
    okButton_->setCursor(Qt::PointingHandCursor);

    editButton_ = new ImageButton(navigationBar_);
    editButton_->setObjectName(QStringLiteral("NMPhotoPreviewEditButton"));
    editButton_->resize(kEditSide, kEditSide);
    editButton_->setImageSize(QSizeF(kEditSide, kEditSide));
    editButton_->setImage(PhotoPickerImages::imageNamed(QStringLiteral("nm_photopicker_edit"), QSizeF(kEditSide, kEditSide)),
                          true);
    editButton_->setTintColor(tint);
    editButton_->setCursor(Qt::PointingHandCursor);
    connect(editButton_, &QAbstractButton::clicked, this, [this] { gotoPhotoEditor(); });
}

bool NMPhotoPreviewController::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of this controller's own view trigger a relayout.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        changeSubviewFrame();
    return NMBaseController::eventFilter(watched, event);
}

void NMPhotoPreviewController::changeSubviewFrame()
{
    QWidget *v = view();
    const int inset = DeviceProfile::current().safeAreaInsets().top();
    // The bar's height includes the top safe-area inset, and its buttons are centred in the part
    // below the inset.
    navigationBar_->setGeometry(0, 0, v->width(), inset + kBarHeight);
    backButton_->move(kPreviewBarMargin, inset + (kBarHeight - kBackSide) / 2);
    okButton_->move(v->width() - kPreviewBarMargin - kOkSide, inset + (kBarHeight - kOkSide) / 2);
    // The edit button sits one gap to the left of the confirm button.
    editButton_->move(okButton_->x() - kButtonGap - kEditSide, inset + (kBarHeight - kEditSide) / 2);
    navigationBar_->raise();

    // The pager is a gap wider than the screen, so each of its pages is a photo and a gap.
    NMPhotoPreviewCollectionView *pager = collectionView();
    const int count = int(photoModelList_.size());
    // Keeps the index inside the list; an empty list gives 0.
    currentModelIndex_ = count > 0 ? std::clamp(currentModelIndex_, 0, count - 1) : 0;
    pager->setItemCount(count);
    pager->setItemSize(v->size());
    // Shifted left by half a gap and widened by a full gap, so each page of width plus gap shows
    // its photo centred and edge to edge.
    pager->setGeometry(-kPageSpacing / 2, 0, v->width() + kPageSpacing, v->height());
    // Jumps without animation to the current photo, also stopping any turn in progress.
    pager->setContentOffsetX(pager->pageWidth() * currentModelIndex_);
    pager->reloadItem(currentModelIndex_);
    // A new size invalidates zoom and image size on every visible page, not only the current one.
    for (PhotoPagingCell *cell : pager->visibleCells()) {
        cell->resetZoomScale();
        cell->refreshImageSize();
    }
}

void NMPhotoPreviewController::scrollViewDidScroll()
{
    if (!collectionView_)
        return;
    // The pager's width equals its page width, so it serves as the page width here.
    currentModelIndex_ = pageIndexForOffset(collectionView_->contentOffsetX(), collectionView_->width(),
                                            int(photoModelList_.size()));
    refreshBarButtons();
}

bool NMPhotoPreviewController::isCurrentPhotoUnreadable() const
{
    PhotoPagingCell *cell = collectionView_ ? collectionView_->cellForItem(currentModelIndex_) : nullptr;
    // A page counts only when its cell shows the model at the current index, since the cell may
    // still carry a reused model.
    return cell && cell->model() && cell->model() == modelAt(currentModelIndex_) && cell->isUnreadable();
}

void NMPhotoPreviewController::refreshBarButtons()
{
    if (!okButton_)
        return;
    // Confirm and edit are both disabled for an unreadable photo, but only the edit button is
    // dimmed by halving its alpha.
    const bool usable = !isCurrentPhotoUnreadable();
    okButton_->setEnabled(usable);
    editButton_->setEnabled(usable);
    QColor tint = dk_normalBackButtonColor().current();
    if (!usable)
        tint.setAlphaF(tint.alphaF() * 0.5f);
    editButton_->setTintColor(tint);
}

void NMPhotoPreviewController::scrollViewDidEndDecelerating()
{
    // An empty list leaves the current model and requests alone.
    if (photoModelList_.isEmpty())
        return;
    currentModel_ = modelAt(currentModelIndex_);
    requestCurrentHighDefinitionImage();
}

void NMPhotoPreviewController::requestCurrentHighDefinitionImage()
{
    if (!collectionView_)
        return;
    if (PhotoPagingCell *cell = collectionView_->cellForItem(currentModelIndex_))
        cell->requestHighDefinitionImage();
    refreshBarButtons();
}

void NMPhotoPreviewController::cancelCurrentRequest()
{
    if (PhotoPagingCell *cell = collectionView_ ? collectionView_->cellForItem(currentModelIndex_) : nullptr)
        cell->cancelRequest();
}

void NMPhotoPreviewController::viewDidAppear(bool animated)
{
    NMBaseController::viewDidAppear(animated);
    // Reset on each appearance, so a later pop is reported again.
    popReported_ = false;
    currentModel_ = modelAt(currentModelIndex_);
    requestCurrentHighDefinitionImage();
    // Gives the pager focus so the arrow keys page at once.
    collectionView()->setFocus();
}

void NMPhotoPreviewController::viewWillDisappear(bool animated)
{
    NMBaseController::viewWillDisappear(animated);
    cancelCurrentRequest();
}

void NMPhotoPreviewController::viewDidDisappear(bool animated)
{
    NMBaseController::viewDidDisappear(animated);
    // Popped another way (the swipe back): the grid still learns the page shown.
    NavigationController *nav = navigationController();
    // The screen counts as popped when it has no stack or is no longer in its stack's list.
    const bool popped = !nav || !nav->viewControllers().contains(this);
    if (popped && !popReported_) {
        popReported_ = true;
        if (willPopControllerHandler)
            willPopControllerHandler(currentModelIndex_);
    }
}

void NMPhotoPreviewController::dismiss()
{
    // The photo on screen, even when a page turn has not come to rest yet.
    if (isCurrentPhotoUnreadable())
        return;
    const PhotoModel::Ptr model = modelAt(currentModelIndex_);
    QPointer<NMPhotoPreviewController> self(this);
    if (model) {
        // The index goes with the model so that the receiver knows which photo was picked.
        model->setIndex(currentModelIndex_);
        // The screen-sized picture its page shows is the photo handed on.
        PhotoPagingCell *cell = collectionView_ ? collectionView_->cellForItem(currentModelIndex_) : nullptr;
        // Fills an empty preview only from a cell that shows this same model and already holds its
        // high-definition picture.
        if (model->previewPhoto().isNull() && cell && cell->model() == model && cell->hasHighDefinitionImage())
            model->setPreviewPhoto(cell->highDefinitionImage());
        // This is the block the picker manager installed on the shared loader, so it leads to
        // albumDidPickPhoto.
        if (auto block = NMPhotoManager::sharedManager().getPhotoCompletedBlock())
            block(model);
    }
    // Checked again because the block runs code outside this controller before the picker closes.
    if (self)
        self->closePicker(true);
}

void NMPhotoPreviewController::back()
{
    NavigationController *nav = navigationController();
    // No pop starts while the stack is transitioning.
    if (!nav || nav->isTransitioning())
        return;
    // Marked before popping, so viewDidDisappear does not report a second time.
    popReported_ = true;
    if (willPopControllerHandler)
        willPopControllerHandler(currentModelIndex_);
    nav->popViewController(true);
}

void NMPhotoPreviewController::gotoPhotoEditor()
{
    const PhotoModel::Ptr model = modelAt(currentModelIndex_);
    // What the preview presents hangs on its stack.
    ViewController *presenter = navigationController() ? static_cast<ViewController *>(navigationController()) : this;
    // Refuses when something is already presented on the stack or when the page cannot be read.
    if (!model || presenter->presentedViewController() || isCurrentPhotoUnreadable())
        return;
    isPhotoEditorPresented_ = true;
    auto *editor = new PhotoCropEditor(model);
    QPointer<NMPhotoPreviewController> weak(this);
    editor->setWillDismissHandler([weak] {
        if (weak)
            weak->isPhotoEditorPresented_ = false;
    });
    const bool wasInCloud = model->isICloud();
    // Editor failures toast with the photo's cloud state as it was when the editor opened.
    editor->setFailureHandler([wasInCloud](const QVariantMap &info, const PhotoModel::Ptr &) {
        NMToast::toastErrorInfo(NMPhotoTools::failureText(wasInCloud, info));
    });
    editor->setDidGetPhotoHandler([weak](const PhotoModel::Ptr &edited) {
        if (!weak)
            return;
        edited->setIndex(weak->currentModelIndex_);
        if (auto block = NMPhotoManager::sharedManager().getPhotoCompletedBlock())
            block(edited);
        // Re-checked after the block for the same reason as in dismiss.
        if (weak)
            weak->closePicker(true);
    });
    auto *nav = new NMPhotoEditorNavController(editor);
    presentViewController(nav, true);
}

void NMPhotoPreviewController::closePicker(bool animated)
{
    // The presented flag is cleared even when no presenter is found to dismiss.
    NMPhotoManager::sharedManager().setIsPresented(false);
    NavigationController *nav = navigationController();
    // Dismissing the stack's presenter closes the whole picker, not only this screen.
    if (ViewController *presenter = nav ? nav->presentingViewController() : nullptr)
        presenter->dismissViewController(animated);
}

bool NMPhotoPreviewController::escapePressed()
{
    // Escape behaves as back and is always reported as handled.
    back();
    return true;
}
