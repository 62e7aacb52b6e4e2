/*
 * Presents the album list as a child of a host controller's view. tableView() creates the grid
 * lazily as one column of full-width rows whose handlers map rows onto albumList_ and send clicks
 * to didSelectRow. showInController reparents and sizes the view to the target frame, registers it
 * as a window overlay whose close callback calls dismiss, and springs it in; dismiss removes the
 * overlay, calls willDismissHandler and springs it out, and placeAt applies each animation frame.
 * Both animations are added under the same key for this controller, and a show that starts while
 * one is running begins from the view's current position and opacity.
 */
#include "NMPhotoAlbumListController.h"

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "NMPhotoAlbumCell.h"
#include "NMPhotoCollectionView.h"
#include "PickerSetters.h"
#include "SpringAnimation.h"
#include "WidgetOpacity.h"
#include "WindowHost.h"

#include <QEvent>

using namespace nm;

namespace {
const QString kSlideKey = QStringLiteral("albumListSlide");
}

NMPhotoAlbumListController::NMPhotoAlbumListController(QObject *parent) : NMBaseController(parent) {}

NMPhotoAlbumListController::~NMPhotoAlbumListController()
{
    // Guarded by isViewLoaded so the overlay is removed only when a view exists.
    if (isViewLoaded())
        WindowHost::removeOverlay(view());
}

void NMPhotoAlbumListController::setupSubviews()
{
    QWidget *v = view();
    v->setObjectName(QStringLiteral("NMPhotoAlbumListView"));
    dk_setBackgroundColorPicker(v, dk_backgroundColor());
    // Called only for its side effect of creating the grid if it does not exist yet.
    tableView();
}

NMPhotoCollectionView *NMPhotoAlbumListController::tableView()
{
    if (!tableView_) {
        auto *table = new NMPhotoCollectionView(view());
        table->setObjectName(QStringLiteral("NMPhotoAlbumTableView"));
        dk_setBackgroundColorPicker(table, dk_backgroundColor());
        table->setAutoFillBackground(true);
        table->setColumns(1);
        table->setSpacing(0, 0);
        // The row width here is the view's width at creation; showInController sets it again to
        // the target width.
        table->setItemSize(QSizeF(view()->width(), NMPhotoAlbumCell::kRowHeight));
        table->makeCell = [](QWidget *viewport) -> QWidget * { return new NMPhotoAlbumCell(viewport); };
        table->configureCell = [this](QWidget *cell, int row) {
            // A row outside albumList_ leaves the cell with whatever model it already had.
            if (row >= 0 && row < albumList_.size())
                static_cast<NMPhotoAlbumCell *>(cell)->setModel(albumList_[row]);
        };
        table->didSelectItem = [this](int row) { didSelectRow(row); };
        table->setGeometry(view()->rect());
        table->show();
        tableView_ = table;
    }
    return tableView_;
}

void NMPhotoAlbumListController::setAlbumList(const QList<NMPhotoAlbumModel::Ptr> &list)
{
    albumList_ = list;
    // The item count is set before the reload so the layout covers exactly the new list.
    tableView()->setItemCount(int(list.size()));
    tableView()->reloadData();
}

NMPhotoAlbumCell *NMPhotoAlbumListController::cellForRow(int row) const
{
    return tableView_ ? static_cast<NMPhotoAlbumCell *>(tableView_->cellForItem(row)) : nullptr;
}

void NMPhotoAlbumListController::didSelectRow(int row)
{
    if (row < 0 || row >= albumList_.size())
        return;
    if (didSelectItemAtAlbumHandler)
        didSelectItemAtAlbumHandler(albumList_[row]);
}

void NMPhotoAlbumListController::placeAt(double y, double alpha)
{
    QWidget *v = view();
    // Only the y coordinate animates; x and size come from the target frame, and y is rounded to
    // the nearest pixel.
    v->setGeometry(target_.x(), int(std::lround(y)), target_.width(), target_.height());
    // Clamped to 0..1: if the progress passes 1, the dismissal's fromAlpha * (1 - t) would go
    // negative.
    nm_setWidgetOpacity(v, std::clamp(alpha, 0.0, 1.0));
}

void NMPhotoAlbumListController::showInController(ViewController *host, const QRect &targetFrame)
{
    if (!host)
        return;
    host_ = host;
    QWidget *hostView = host->view();
    // A default, invalid frame falls back to the host view's whole bounds.
    target_ = targetFrame.isValid() ? targetFrame : hostView->rect();
    QWidget *v = view();
    if (v->parentWidget() != hostView)
        v->setParent(hostView);
    if (tableView_) {
        // The grid is sized in the list view's own coordinates, so it starts at 0, 0 whatever the
        // target origin.
        tableView_->setGeometry(0, 0, target_.width(), target_.height());
        tableView_->setItemSize(QSizeF(target_.width(), NMPhotoAlbumCell::kRowHeight));
    }
    // Set before the animation starts, so the completion of a dismissal still running sees it and
    // leaves the view shown.
    isPresented_ = true;
    // Raised so the list sits above the host's other children.
    v->raise();
    v->show();
    QPointer<NMPhotoAlbumListController> self(this);
    WindowHost::addOverlay(v, [self] {
        if (self)
            self->dismiss();
    });
    auto &am = AnimationManager::shared();
    // From the bottom of the host's view, or from where a running dismissal has it now.
    const double fromY = am.isAnimating(this, kSlideKey) ? v->y() : hostView->height();
    const double fromAlpha = am.isAnimating(this, kSlideKey) ? nm_widgetOpacity(v) : 0.35;
    const double toY = target_.y();
    auto spring = SpringAnimation::make(0, 1, kDuration, 0.95, 3);
    spring->setUpdateHandler([self, fromY, toY, fromAlpha](double t) {
        if (self)
            self->placeAt(fromY + (toY - fromY) * t, fromAlpha + (1 - fromAlpha) * t);
    });
    spring->setCompletion([self](bool finished) {
        // On a finished spring the view is snapped exactly to the target and full opacity.
        if (self && finished)
            self->placeAt(self->target_.y(), 1);
    });
    am.add(this, kSlideKey, spring);
}

void NMPhotoAlbumListController::dismiss()
{
    // With no view there is nothing shown to dismiss.
    if (!isViewLoaded())
        return;
    isPresented_ = false;
    QWidget *v = view();
    WindowHost::removeOverlay(v);
    if (willDismissHandler)
        willDismissHandler();
    QPointer<NMPhotoAlbumListController> self(this);
    const double fromY = v->y();
    // The end y is the list's own height, e.g. at target y 0 and height 500 it slides from 0 to
    // 500 while alpha falls to 0.
    const double toY = v->height();
    const double fromAlpha = nm_widgetOpacity(v);
    auto spring = SpringAnimation::make(0, 1, kDuration, 0.8, 5);
    spring->setUpdateHandler([self, fromY, toY, fromAlpha](double t) {
        if (self)
            self->placeAt(fromY + (toY - fromY) * t, fromAlpha * (1 - t));
    });
    spring->setCompletion([self](bool finished) {
        // Shown again meanwhile: it stays.
        if (!self || !finished || self->isPresented_)
            return;
        // The view is only hidden; it stays parented to the host for the next show.
        self->view()->hide();
    });
    AnimationManager::shared().add(this, kSlideKey, spring);
}
