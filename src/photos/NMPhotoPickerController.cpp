/*
 * Builds the picker screen: a navigation bar holding the close button and the album title, the
 * grid of the current album, and an album list that drops over the content area. setupSubviews
 * creates the subviews lazily, lays them out again on every resize of the view through an event
 * filter, and then starts requestData. requestData shows a loading indicator and asks for access;
 * on status 3 it loads the albums through NMPhotoPickerLoading, and the first album fills the
 * grid. Otherwise the label offering the pictures folder is shown. Choosing an album or clicking
 * the title routes through requestPhotosOfAlbum and the album list controller.
 */
#include "NMPhotoPickerController.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FlatGlyphButton.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMAmazingLoadingView.h"
#include "NMPhotoAlbumListController.h"
#include "NMPhotoManager.h"
#include "NMPhotoPickerLoading.h"
#include "NMPhotoPickerAlbumSelectionView.h"
#include "NMPhotoTools.h"
#include "NMSingleAlbumController.h"
#include "NavigationController.h"
#include "PickerSetters.h"
#include "ThemeManager.h"
#include "ViewExtensions.h"
#include "WindowHost.h"
#include "PhotoModel.h"

#include <QEvent>

#include <algorithm>

using namespace nm;

namespace {
constexpr int kCloseWidth = 24;
constexpr int kBarSideMargin = 16;
constexpr int kTitleInset = 200;

// Centred text with room at the sides, so it never touches the screen's edges.
QRect authorizationFrame(int width) { return QRect(24, 200, std::max(0, width - 48), 100); }
} // namespace

NMPhotoPickerController::NMPhotoPickerController(QObject *parent) : NMBaseController(parent)
{
    // A change of day/night version closes the picker (the iPad layout keeps it). A screen
    // pushed over this one (the preview) closes the picker itself.
    connect(&ThemeManager::sharedInstance(), &ThemeManager::themeVersionChanged, this, [this] {
        NavigationController *nav = navigationController();
        // Does nothing while another screen is on top of this one's navigation stack.
        if (nav && nav->topViewController() != this)
            return;
        // On the iPad layout, or before the view exists, the picker stays open.
        if (!DeviceProfile::current().isPad() && isViewLoaded())
            dismiss();
    });
}

NMPhotoPickerController::~NMPhotoPickerController() = default;

void NMPhotoPickerController::setupSubviews()
{
    QWidget *v = view();
    v->setObjectName(QStringLiteral("NMPhotoPickerView"));
    dk_setBackgroundColorPicker(v, dk_backgroundColor());

    // The grid is added before the bar, so the bar, as the later sibling, stacks above it.
    singleAlbumController()->view()->setParent(v);
    singleAlbumController()->view()->show();

    navigationBar_ = new QWidget(v);
    navigationBar_->setObjectName(QStringLiteral("NMPhotoPickerBar"));
    navigationBar_->setAutoFillBackground(true);
    dk_setBackgroundColorPicker(navigationBar_, dk_navBackgroundColor());
    albumSelectionView()->setParent(navigationBar_);
    albumSelectionView()->show();

    // The close button's tint is the back button's colour of the version shown now.
    closeButton_ = nm_flatButtonWithTarget([this] { dismiss(); }, QRect(0, 0, kCloseWidth, kBarHeight),
                                           FlatGlyphButton::Close, dk_normalBackButtonColor().current(),
                                           QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1), navigationBar_);
    closeButton_->setObjectName(QStringLiteral("NMPhotoPickerCloseButton"));
    closeButton_->setCursor(Qt::PointingHandCursor);
    // An empty view sized like the close button, on the right side of the bar.
    rightBarView_ = new QWidget(navigationBar_);
    // Watching the view's own resize events keeps the bar, the grid, the indicators and the label
    // in step with its size.
    v->installEventFilter(this);
    layoutViews();
    // Called after the layout, so the loading indicator gets the current content frame.
    requestData();
}

bool NMPhotoPickerController::eventFilter(QObject *watched, QEvent *event)
{
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        layoutViews();
    // The filter never consumes an event.
    return NMBaseController::eventFilter(watched, event);
}

QRect NMPhotoPickerController::contentFrame() const
{
    auto *self = const_cast<NMPhotoPickerController *>(this);
    // For example, a top inset of 20 gives top 64, and a view height of 600 then gives a content
    // height of 536.
    const int top = DeviceProfile::current().safeAreaInsets().top() + kBarHeight;
    QWidget *v = self->view();
    return QRect(0, top, v->width(), std::max(0, v->height() - top));
}

void NMPhotoPickerController::layoutViews()
{
    QWidget *v = view();
    const int inset = DeviceProfile::current().safeAreaInsets().top();
    navigationBar_->setGeometry(0, 0, v->width(), inset + kBarHeight);
    closeButton_->move(kBarSideMargin, inset);
    rightBarView_->setGeometry(v->width() - kBarSideMargin - kCloseWidth, inset, kCloseWidth, kBarHeight);
    // The title is 200 px narrower than the view and centred: a width of 375 gives titleW 175 at x
    // 100.
    const int titleW = std::max(0, v->width() - kTitleInset);
    albumSelectionView()->setGeometry((v->width() - titleW) / 2, inset, titleW, kBarHeight);
    const QRect content = contentFrame();
    singleAlbumController()->view()->setGeometry(content);
    // Every visible indicator follows the content frame, including several from loads that
    // overlap.
    for (NMAmazingLoadingView *loading : loadingViews())
        loading->setGeometry(content);
    // The album list is resized only while it is presented.
    if (albumListController_ && albumListController_->isPresented())
        albumListController_->view()->setGeometry(content);
    if (authorizationLb_)
        authorizationLb_->setGeometry(authorizationFrame(v->width()));
}

NMSingleAlbumController *NMPhotoPickerController::singleAlbumController()
{
    if (!singleAlbumController_) {
        singleAlbumController_ = new NMSingleAlbumController(this);
    }
    return singleAlbumController_;
}

NMPhotoPickerAlbumSelectionView *NMPhotoPickerController::albumSelectionView()
{
    if (!albumSelectionView_) {
        // May be created before setupSubviews places it, so the width comes from the view's width
        // at that moment.
        const int w = std::max(0, view()->width() - kTitleInset);
        albumSelectionView_ = new NMPhotoPickerAlbumSelectionView(QRect(0, 0, w, kBarHeight));
        // Gets the state before the toggle: if the list was open it closes, otherwise it shows
        // over the content area.
        albumSelectionView_->didTapHandler = [this](bool wasOpened) {
            if (wasOpened)
                albumListController()->dismiss();
            else
                albumListController()->showInController(this, contentFrame());
        };
    }
    return albumSelectionView_;
}

NMPhotoAlbumListController *NMPhotoPickerController::albumListController()
{
    if (!albumListController_) {
        // Choosing an album loads its photos. The title is looked up through the QPointer and
        // comes back null once the title view is gone.
        albumListController_ = NMPhotoPickerLoading::makeAlbumList(
            this, [this](const NMPhotoAlbumModel::Ptr &album) { requestPhotosOfAlbum(album); },
            [this] { return albumSelectionView_.data(); });
    }
    return albumListController_;
}

Label *NMPhotoPickerController::authorizationLb()
{
    if (!authorizationLb_) {
        // Created on the first call; because the member is a QPointer, a label that was deleted is
        // built again.
        auto *label = new Label(NMLocalizedString(QStringLiteral("pp_unable_access_photos")), view());
        label->setObjectName(QStringLiteral("NMPhotoPickerAuthorizationLabel"));
        label->setGeometry(authorizationFrame(view()->width()));
        label->setTextAlignment(Qt::AlignCenter);
        label->setNumberOfLines(0);
        dk_setTextColorPicker(label, dk_commonTextColor());
        label->setFont(nm_normalFontWithSize(15));
        label->setUserInteractionEnabled(true);
        label->setCursor(Qt::PointingHandCursor);
        connect(label, &Label::clicked, this, [this] { goSetup(); });
        authorizationLb_ = label;
    }
    return authorizationLb_;
}

QList<NMAmazingLoadingView *> NMPhotoPickerController::loadingViews() const
{
    return isViewLoaded() ? NMPhotoPickerLoading::loadingViews(const_cast<NMPhotoPickerController *>(this)->view())
                          : QList<NMAmazingLoadingView *>();
}

void NMPhotoPickerController::requestData()
{
    // The indicator is stopped only in the first callback of requestAuthorization.
    QPointer<NMAmazingLoadingView> loading = NMPhotoPickerLoading::showLoading(view(), contentFrame());
    QPointer<NMPhotoPickerController> self(this);
    // Without access the label comes once the alert has gone: a card over it would leave its
    // ends showing.
    NMPhotoTools::requestAuthorization(
        this,
        [self, loading](int status) {
            NMPhotoPickerLoading::stopLoading(loading);
            // Albums load only for status 3; any other status just stops the indicator.
            if (self && status == 3)
                self->getAlbumModelList();
        },
        [self] {
            if (!self)
                return;
            // Raised above the grid and any indicator.
            Label *label = self->authorizationLb();
            label->show();
            label->raise();
        });
}

void NMPhotoPickerController::getAlbumModelList()
{
    // The first album's photos are requested as soon as it arrives; the album list is filled when
    // the whole list follows.
    NMPhotoPickerLoading::loadAlbums(
        this, [this](const NMPhotoAlbumModel::Ptr &first) { requestPhotosOfAlbum(first); },
        [this](const QList<NMPhotoAlbumModel::Ptr> &albums) { albumListController()->setAlbumList(albums); });
}

void NMPhotoPickerController::requestPhotosOfAlbum(const NMPhotoAlbumModel::Ptr &album)
{
    // A null album is ignored and the current title stays.
    if (!album)
        return;
    currentAlbum_ = album;
    // The chevron is reset and the title updated before the load, so the bar shows the chosen
    // album while it loads.
    albumSelectionView()->setIsOpened(false);
    albumSelectionView()->setTitle(album->albumName());
    // Each call adds its own indicator, which is stopped when that album's photos arrive.
    QPointer<NMAmazingLoadingView> loading = NMPhotoPickerLoading::showLoading(view(), contentFrame());
    NMPhotoPickerLoading::loadPhotos(this, album, [this, loading](const QList<PhotoModel::Ptr> &photos) {
        NMPhotoPickerLoading::stopLoading(loading);
        singleAlbumController()->setPhotoModelList(photos);
    });
}

void NMPhotoPickerController::goSetup()
{
    NMPhotoTools::openPicturesFolder();
}

void NMPhotoPickerController::dismiss()
{
    // Closed without a photo: the loader may clean up again.
    NMPhotoManager::sharedManager().setIsPresented(false);
    // The album list's overlay is removed directly rather than through the list's dismiss.
    if (albumListController_ && albumListController_->isPresented())
        WindowHost::removeOverlay(albumListController_->view());
    // Dismisses the navigation controller when there is one, otherwise this controller, and only
    // when it is presented.
    ViewController *stack = navigationController() ? static_cast<ViewController *>(navigationController()) : this;
    if (stack->isPresented())
        stack->dismissViewController(true);
}

bool NMPhotoPickerController::escapePressed()
{
    // Always reports the key as handled.
    dismiss();
    return true;
}
