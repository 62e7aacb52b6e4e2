/*
 * Shows one album as a grid of NMSingleAlbumCell squares taken from photoModelList_. The grid is
 * built lazily, and its item side comes from layoutWidth. The view's resize events come through
 * eventFilter: it resizes the grid, recentres the empty face and remembers the top item. On a pad,
 * the orientation notification then scrolls that item back to the top. setPhotoModelList swaps the
 * list, shows or hides the empty face, and reloads. A tap starts the download of a photo in the
 * cloud. Otherwise it goes to singlePhotoDidTapHandler if set, or pushes a preview whose handlers
 * update the grid.
 */
#include "NMSingleAlbumController.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "NMEmptyFaceView.h"
#include "NMPhotoCollectionView.h"
#include "NMPhotoImageView.h"
#include "NMPhotoManager.h"
#include "NMPhotoPreviewController.h"
#include "NMSingleAlbumCell.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "PhoneWindow.h"
#include "PickerSetters.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"

#include <QEvent>

using namespace nm;

NMSingleAlbumController::NMSingleAlbumController(QObject *parent) : NMBaseController(parent) {}

NMPhotoCollectionView *NMSingleAlbumController::collectionView()
{
    // Built on first use as a child of view(); its callbacks capture this and index
    // photoModelList_ directly.
    if (!collectionView_) {
        auto *grid = new NMPhotoCollectionView(view());
        grid->setObjectName(QStringLiteral("NMSingleAlbumCollectionView"));
        dk_setBackgroundColorPicker(grid, dk_backgroundColor());
        grid->setAutoFillBackground(true);
        grid->makeCell = [](QWidget *viewport) -> QWidget * { return new NMSingleAlbumCell(viewport); };
        grid->configureCell = [this](QWidget *cell, int index) {
            // The bounds check guards against an index from a layout built for an older list.
            if (index >= 0 && index < photoModelList_.size())
                static_cast<NMSingleAlbumCell *>(cell)->setModel(photoModelList_[index]);
        };
        // A cell about to be reused drops only its thumbnail request; a running download keeps
        // going and is picked up again in setModel.
        grid->cellWillBeReused = [](QWidget *cell) { static_cast<NMSingleAlbumCell *>(cell)->cancelThumbnailRequest(); };
        grid->didSelectItem = [this](int index) { didSelectItem(index); };
        collectionView_ = grid;
        updateLayout();
    }
    return collectionView_;
}

void NMSingleAlbumController::setupSubviews()
{
    QWidget *v = view();
    dk_setBackgroundColorPicker(v, dk_backgroundColor());
    collectionView()->setGeometry(v->rect());
    collectionView()->show();
    // The filter is what routes view resizes into eventFilter.
    v->installEventFilter(this);
    if (DeviceProfile::current().isPad())
        NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(kOrientationDidChangeNotification),
                                                        [this](const Notification &) { orientationDidChange(); });
}

bool NMSingleAlbumController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::Resize) {
        if (collectionView_) {
            // The item at the top before the window turned; a turn reports after the resize.
            const QList<int> visible = collectionView_->indexPathsForVisibleItems();
            // -1 when no item is visible, so orientationDidChange falls back to what is visible
            // after the turn.
            topItemBeforeResize_ = visible.isEmpty() ? -1 : visible.first();
            collectionView_->setGeometry(view()->rect());
        }
        if (emptyFaceView_)
            emptyFaceView_->move((view()->width() - 100) / 2, (view()->height() - 100) / 2);
        updateLayout();
    }
    return NMBaseController::eventFilter(watched, event);
}

double NMSingleAlbumController::layoutWidth() const
{
    // On a pad, the width of the current screen's navigation controller is used once it has been
    // laid out.
    if (DeviceProfile::current().isPad()) {
        if (ViewController *current = currentViewController())
            if (NavigationController *nav = current->navigationController())
                if (nav->isViewLoaded() && nav->view()->width() > 0)
                    return nav->view()->width();
    }
    // The main screen is the app's window.
    QWidget *own = isViewLoaded() ? const_cast<NMSingleAlbumController *>(this)->view() : nullptr;
    QWidget *window = own ? own->window() : nullptr;
    // A window different from the view means the view is embedded, so the window's width is used.
    if (window && window != own && window->width() > 0)
        return window->width();
    // Last fallback, used when no laid-out width is available.
    return DeviceProfile::current().windowSize().width();
}

void NMSingleAlbumController::updateLayout()
{
    if (!collectionView_)
        return;
    const double side = itemSideForWidth(layoutWidth());
    // Spacing and size are set only when the side changes, so repeated resizes at one width do no
    // relayout.
    if (collectionView_->itemSize() != QSizeF(side, side)) {
        collectionView_->setSpacing(1, 1);
        collectionView_->setItemSize(QSizeF(side, side));
    }
}

void NMSingleAlbumController::orientationDidChange()
{
    if (!collectionView_)
        return;
    const QList<int> visible = collectionView_->indexPathsForVisibleItems();
    // The index captured before the resize is preferred, since the visible list now reflects the
    // new layout.
    const int top = topItemBeforeResize_ >= 0 ? topItemBeforeResize_ : visible.value(0, -1);
    updateLayout();
    if (top >= 0)
        collectionView_->scrollToItemAtTop(top);
}

void NMSingleAlbumController::setPhotoModelList(const PhotoList &list)
{
    photoModelList_ = list;
    // Loads the view so its size and the grid exist before the empty face is placed.
    view();
    if (list.isEmpty()) {
        if (!emptyFaceView_) {
            emptyFaceView_ = new NMEmptyFaceView(view());
            emptyFaceView_->setGeometry((view()->width() - 100) / 2, (view()->height() - 100) / 2, 100, 100);
        }
        emptyFaceView_->raise();
        emptyFaceView_->show();
    } else if (emptyFaceView_) {
        // The face strokes itself away (and can come back for a later empty list).
        emptyFaceView_->hide();
    }
    // The item count must be set before reloadData so the grid asks for the right number of cells.
    collectionView()->setItemCount(int(list.size()));
    collectionView()->reloadData();
}

NMSingleAlbumCell *NMSingleAlbumController::cellForItem(int index) const
{
    return collectionView_ ? static_cast<NMSingleAlbumCell *>(collectionView_->cellForItem(index)) : nullptr;
}

void NMSingleAlbumController::didSelectItem(int index)
{
    if (index < 0 || index >= photoModelList_.size())
        return;
    const PhotoModel::Ptr model = photoModelList_[index];
    NMSingleAlbumCell *cell = cellForItem(index);
    // A photo in the cloud is never previewed. A tap starts its download only when none is running
    // and its cell is on screen.
    if (model->isICloud()) {
        if (!model->iCloudDownloading() && cell)
            cell->startRequestICloudAsset();
        return;
    }
    if (singlePhotoDidTapHandler) {
        if (cell)
            model->setPreviewPhoto(cell->thumbImageView()->image());
        singlePhotoDidTapHandler(model, index);
        return;
    }
    openPreview(index);
}

void NMSingleAlbumController::openPreview(int index)
{
    // The grid is a child of the picker screen, whose stack takes the preview.
    ViewController *screen = parentViewController() ? parentViewController() : qobject_cast<ViewController *>(parent());
    NavigationController *nav = screen ? screen->navigationController() : navigationController();
    // No push during a transition, so a quick second tap does not stack two previews.
    if (!nav || nav->isTransitioning())
        return;
    auto *preview = new NMPhotoPreviewController;
    preview->setPhotoModelList(photoModelList_);
    preview->setCurrentModelIndex(index);
    QPointer<NMSingleAlbumController> self(this);
    preview->willPopControllerHandler = [self](int shown) {
        // Back scrolls the grid to the page shown, if that index still fits the current list.
        if (self && self->collectionView_ && shown >= 0 && shown < self->photoModelList_.size())
            self->collectionView_->scrollToItem(shown);
    };
    preview->didDownloadICloudAssetCompleteHandler = [self](const PhotoModel::Ptr &model) {
        if (!self || !self->collectionView_)
            return;
        // Finds the visible cell showing that photo, cancels both its requests, and reloads the
        // item so it configures again. A cell off screen gets configured when it next appears.
        for (int item : self->collectionView_->indexPathsForVisibleItems()) {
            NMSingleAlbumCell *cell = self->cellForItem(item);
            if (cell && cell->model() == model) {
                cell->cancelRequest();
                self->collectionView_->reloadItem(item);
                break;
            }
        }
    };
    nav->pushViewController(preview, true);
}
