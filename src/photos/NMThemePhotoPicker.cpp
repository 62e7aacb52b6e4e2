/*
 * Builds and drives the sliding background-photo panel. The grid, album title, album list and
 * access label are made on first use, parented into the panel's view, and laid out again on every
 * resize of that view. showInViewController parents the view into the host, starts requestData and
 * slides the panel up with a spring. An authorized answer leads to getAlbumModelList, and the
 * first album's photos then fill the grid. The showing_ counter drops answers from earlier
 * showings, and currentAlbum_ drops late photo lists. A click goes from the grid through
 * didTapPhoto to fetchLargeImage, whose answers are checked against the last click. dismiss slides
 * the view down and detaches it unless the panel is shown again meanwhile.
 */
#include "NMThemePhotoPicker.h"

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "FlatGlyphButton.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMAmazingLoadingView.h"
#include "NMGobalModel.h"
#include "NMPhotoAlbumListController.h"
#include "NMPhotoCollectionView.h"
#include "NMPhotoPickerLoading.h"
#include "NMPhotoPickerAlbumSelectionView.h"
#include "NMPhotoTools.h"
#include "NMScreenRegistry.h"
#include "NMSingleAlbumController.h"
#include "PickerSetters.h"
#include "SpringAnimation.h"
#include "ViewExtensions.h"
#include "WidgetOpacity.h"
#include "WindowHost.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

using namespace nm;

namespace {
// Both the show spring and the dismiss spring are added under this key. eventFilter asks
// isAnimating with it, so it leaves the frame alone while either slide runs.
const QString kSlideKey = QStringLiteral("themePhotoPickerSlide");
// The title is a 200×44 rect centred 5 points from the top, and the close button shares its top
// and height. Both therefore end at 5 + 44 = 49, inside the kBandHeight (54) band above
// contentFrame.
constexpr int kTitleWidth = 200;
constexpr int kTitleHeight = 44;
constexpr int kTitleTop = 5;
// The opacity a fresh showing starts its slide from. A showing that catches a dismissal still in
// the host starts from the view's current opacity instead.
constexpr double kStartAlpha = 0.35;

// Gives the widget a transparent background picker and turns off auto-fill so the blur shows
// through. Null is skipped, since the collection view may not exist yet.
void makeClear(QWidget *w)
{
    if (!w)
        return;
    dk_setBackgroundColorPicker(w, ColorPicker::constant(Qt::transparent));
    w->setAutoFillBackground(false);
}
} // namespace

// The factory ignores its parameter map and returns a new, unparented panel on each call.
void NMThemePhotoPicker::registerScreen()
{
    NMScreenRegistry::registerScreen(kScreenName, [](const QVariantMap &) { return new NMThemePhotoPicker; });
}

NMThemePhotoPicker::NMThemePhotoPicker(QObject *parent) : NMThemePhotoSheet(parent) {}

NMThemePhotoPicker::~NMThemePhotoPicker()
{
    // Only a loaded view can have joined the overlay stack, so an unloaded one needs no removal.
    if (isViewLoaded())
        WindowHost::removeOverlay(view());
}

// ---- Views

void NMThemePhotoPicker::setupSubviews()
{
    QWidget *v = view();
    v->setObjectName(QStringLiteral("NMThemePhotoPickerView"));

    // Asking for the controller builds it on first use. The grid is moved into the panel before
    // layoutViews gives it contentFrame.
    QWidget *grid = singleAlbumController()->view();
    grid->setParent(v);
    grid->show();

    albumSelectionView()->setParent(v);
    albumSelectionView()->show();

    // The close button takes the same dismiss path that Escape takes through the overlay stack.
    closeButton_ = nm_flatButtonWithTarget([this] { dismiss(); }, QRect(13, kTitleTop, 24, kTitleHeight),
                                           FlatGlyphButton::Close, QColor(Qt::white),
                                           QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1), v);
    closeButton_->setObjectName(QStringLiteral("NMThemePhotoPickerCloseButton"));
    closeButton_->setCursor(Qt::PointingHandCursor);

    blurView_ = nm_addBlurEffect(v, 2, Qt::transparent);
    // Runs after the blur is added, so the panel, grid and collection view draw no background over
    // it.
    clearBackgrounds();
    // The panel filters its own view's events, so each resize reaches layoutViews through
    // eventFilter.
    v->installEventFilter(this);
    layoutViews();
}

void NMThemePhotoPicker::clearBackgrounds()
{
    makeClear(view());
    // The grid is only touched once it exists, so clearing never builds it.
    if (singleAlbumController_) {
        makeClear(singleAlbumController_->view());
        makeClear(singleAlbumController_->collectionView());
    }
}

void NMThemePhotoPicker::userInterfaceStyleDidChange(bool light)
{
    NMThemePhotoSheet::userInterfaceStyleDidChange(light);
    // Runs after the base class's handling, so the panel stays transparent under either style.
    clearBackgrounds();
}

QRect NMThemePhotoPicker::contentFrame()
{
    QWidget *v = view();
    // The height is clamped at zero. A view 40 points high gives QRect(0, 54, width, 0) rather
    // than a negative height.
    return QRect(0, kBandHeight, v->width(), std::max(0, v->height() - kBandHeight));
}

void NMThemePhotoPicker::layoutViews()
{
    QWidget *v = view();
    const QRect content = contentFrame();
    singleAlbumController()->view()->setGeometry(content);
    // Centred horizontally: in a 390-wide view the title starts at x = (390 - 200) / 2 = 95.
    albumSelectionView()->setGeometry((v->width() - kTitleWidth) / 2, kTitleTop, kTitleWidth, kTitleHeight);
    for (NMAmazingLoadingView *loading : loadingViews())
        loading->setGeometry(v->rect());
    // The album list only gets a frame while it is presented. showInController gives it
    // contentFrame when it opens.
    if (albumListController_ && albumListController_->isPresented())
        albumListController_->view()->setGeometry(content);
    // Keeps the band the label was made with (y 200, 100 high) and only follows the new width.
    if (authorizationLb_)
        authorizationLb_->setGeometry(0, 200, v->width(), 100);
}

bool NMThemePhotoPicker::eventFilter(QObject *watched, QEvent *event)
{
    // The panel's own resize relays out its children. While a slide runs, the host check below
    // leaves the geometry to the spring, whose completion places the final frame.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        layoutViews();
    // The host's view resized while the panel rests on it.
    if (host_ && host_->isViewLoaded() && watched == host_->view() && event->type() == QEvent::Resize && shown_ &&
        !AnimationManager::shared().isAnimating(this, kSlideKey))
        view()->setGeometry(frameInHost());
    // Both checks fall through to the base filter, so no event is consumed here.
    return NMThemePhotoSheet::eventFilter(watched, event);
}

NMSingleAlbumController *NMThemePhotoPicker::singleAlbumController()
{
    if (!singleAlbumController_) {
        // Owned by the panel as its QObject parent. Setting the tap handler makes clicks on local
        // photos come to didTapPhoto instead of opening the preview.
        singleAlbumController_ = new NMSingleAlbumController(this);
        singleAlbumController_->setSinglePhotoDidTapHandler(
            [this](const PhotoModel::Ptr &model, int index) { didTapPhoto(model, index); });
    }
    return singleAlbumController_;
}

NMPhotoPickerAlbumSelectionView *NMThemePhotoPicker::albumSelectionView()
{
    if (!albumSelectionView_) {
        // Made without a parent; setupSubviews moves it into the panel's view.
        albumSelectionView_ = new NMPhotoPickerAlbumSelectionView(QRect(0, 0, kTitleWidth, kTitleHeight));
        albumSelectionView_->setTitle(QString());
        albumSelectionView_->setTextColor(Qt::white);
        albumSelectionView_->didTapHandler = [this](bool wasOpened) {
            // wasOpened is the state before the click. An open list is dismissed, and a closed one
            // is shown over contentFrame with the panel as its presenter.
            if (wasOpened)
                albumListController()->dismiss();
            else
                albumListController()->showInController(this, contentFrame());
        };
    }
    return albumSelectionView_;
}

NMPhotoAlbumListController *NMThemePhotoPicker::albumListController()
{
    if (!albumListController_) {
        // Choosing an album in the list loads its photos. The last callback hands over the title
        // view, which is null once that view has been destroyed.
        albumListController_ = NMPhotoPickerLoading::makeAlbumList(
            this, [this](const NMPhotoAlbumModel::Ptr &album) { requestPhotosOfAlbum(album); },
            [this] { return albumSelectionView_.data(); });
    }
    return albumListController_;
}

Label *NMThemePhotoPicker::authorizationLb()
{
    if (!authorizationLb_) {
        // Made once, over the panel's view, at the same geometry layoutViews keeps for it. A click
        // on it opens the pictures folder.
        auto *label = new Label(NMLocalizedString(QStringLiteral("pp_unable_access_photos")), view());
        label->setObjectName(QStringLiteral("NMThemePhotoPickerAuthorizationLabel"));
        label->setGeometry(0, 200, view()->width(), 100);
        label->setTextAlignment(Qt::AlignCenter);
        label->setNumberOfLines(0);
        label->setTextColor(Qt::white);
        label->setFont(nm_normalFontWithSize(15));
        label->setUserInteractionEnabled(true);
        label->setCursor(Qt::PointingHandCursor);
        connect(label, &Label::clicked, this, [] { NMPhotoTools::openPicturesFolder(); });
        authorizationLb_ = label;
    }
    return authorizationLb_;
}

QList<NMAmazingLoadingView *> NMThemePhotoPicker::loadingViews() const
{
    // Returns an empty list before the view exists, so asking never builds it. The const_cast is
    // only there because view() is not const.
    return isViewLoaded() ? NMPhotoPickerLoading::loadingViews(const_cast<NMThemePhotoPicker *>(this)->view())
                          : QList<NMAmazingLoadingView *>();
}

// ---- Showing and closing

QRect NMThemePhotoPicker::frameInHost() const
{
    // Returns an empty rect without a loaded host view.
    if (!host_ || !host_->isViewLoaded())
        return {};
    const QRect bounds = host_->view()->rect();
    // The panel takes the lower half of the host's view, and for an odd height the upper part
    // keeps the extra point. A height of 801 gives half = 400 and y = 401.
    const int half = bounds.height() / 2;
    return QRect(0, bounds.height() - half, bounds.width(), half);
}

void NMThemePhotoPicker::placeAt(double y, double alpha)
{
    // x, width and height always come from the host's current frame; only y moves. y is rounded to
    // a whole point, and alpha is clamped to 0–1 whatever t the spring reports.
    const QRect frame = frameInHost();
    QWidget *v = view();
    v->setGeometry(frame.x(), int(std::lround(y)), frame.width(), frame.height());
    nm_setWidgetOpacity(v, std::clamp(alpha, 0.0, 1.0));
}

void NMThemePhotoPicker::showInViewController(ViewController *host)
{
    if (!host)
        return;
    // Moving to another host stops filtering the old host's resizes.
    if (host_ && host_ != host && host_->isViewLoaded())
        host_->view()->removeEventFilter(this);
    host_ = host;
    QWidget *hostView = host->view();
    hostView->installEventFilter(this);
    QWidget *v = view();
    // True when the view already sits visible in this host, for example during a dismissal still
    // sliding. Its geometry is then kept, and the slide starts from where it is.
    const bool wasInHost = v->parentWidget() == hostView && v->isVisible();
    if (v->parentWidget() != hostView)
        v->setParent(hostView);
    const QRect frame = frameInHost();
    if (!wasInHost)
        v->setGeometry(frame);
    // Raised above the host's other children.
    v->raise();
    v->show();
    // Set before any spring runs, so a pending dismissal completion sees it and leaves the view in
    // place.
    shown_ = true;
    QPointer<NMThemePhotoPicker> self(this);
    // The Escape callback holds a QPointer, so it does nothing once the panel is destroyed.
    WindowHost::addOverlay(v, [self] {
        if (self)
            self->dismiss();
    });

    // Loading starts before the slide.
    requestData();

    // Up from the bottom of the host's view, or from where a running dismissal has it now.
    const double fromY = wasInHost ? v->y() : hostView->height();
    const double fromAlpha = wasInHost ? nm_widgetOpacity(v) : kStartAlpha;
    const double toY = frame.y();
    placeAt(fromY, fromAlpha);
    // t runs from 0 to 1 over kShowDuration. With a host 800 high, frame.y is 400; a fresh showing
    // starts at y 800 and alpha 0.35, and at t = 0.5 it sits at y 600 with alpha 0.675.
    auto spring = SpringAnimation::make(0, 1, kShowDuration, 0.95, 3);
    spring->setUpdateHandler([self, fromY, toY, fromAlpha](double t) {
        if (self)
            self->placeAt(fromY + (toY - fromY) * t, fromAlpha + (1 - fromAlpha) * t);
    });
    spring->setCompletion([self](bool finished) {
        // A finished spring snaps to the host's current frame at full opacity. This picks up any
        // host resize that eventFilter skipped during the slide.
        if (self && finished)
            self->placeAt(self->frameInHost().y(), 1);
    });
    AnimationManager::shared().add(this, kSlideKey, spring);
}

void NMThemePhotoPicker::dismiss()
{
    // Does nothing before a showing or on a second dismiss.
    if (!shown_ || !isViewLoaded())
        return;
    shown_ = false;
    QWidget *v = view();
    // The overlay is removed first, so Escape no longer reaches the panel while it slides away.
    WindowHost::removeOverlay(v);
    if (albumListController_ && albumListController_->isPresented())
        albumListController_->dismiss();
    if (willDismissHandler)
        willDismissHandler();
    // A full-size fetch still running goes on: its picture reaches the host after the panel
    // has gone.
    QPointer<NMThemePhotoPicker> self(this);
    const double fromY = v->y();
    // The panel slides to the host's bottom edge. Without a loaded host it moves down by its own
    // height.
    const double toY = host_ && host_->isViewLoaded() ? host_->view()->height() : v->y() + v->height();
    auto spring = SpringAnimation::make(0, 1, kDismissDuration, 0.93, 3);
    spring->setUpdateHandler([self, fromY, toY](double t) {
        if (self)
            self->view()->move(self->view()->x(), int(std::lround(fromY + (toY - fromY) * t)));
    });
    spring->setCompletion([self](bool finished) {
        // Shown again meanwhile: it stays.
        if (!self || !finished || self->shown_)
            return;
        // Hidden, unfiltered and unparented, so the host's view no longer holds the panel's view.
        QWidget *panel = self->view();
        panel->hide();
        if (self->host_ && self->host_->isViewLoaded())
            self->host_->view()->removeEventFilter(self);
        panel->setParent(nullptr);
    });
    // Uses the same key as the show slide, so isAnimating covers both.
    AnimationManager::shared().add(this, kSlideKey, spring);
}

// ---- Loading

void NMThemePhotoPicker::requestData()
{
    // Each showing gets a new number; every answer captured with an older number is then ignored.
    const int showing = ++showing_;
    if (authorizationLb_)
        authorizationLb_->hide();
    // The loading view is held by QPointer, so the callback sees null if it has already gone.
    QPointer<NMAmazingLoadingView> loading = NMPhotoPickerLoading::showLoading(view(), view()->rect());
    QPointer<NMThemePhotoPicker> self(this);
    // Without access the label comes once the alert has gone.
    NMPhotoTools::requestAuthorization(
        this,
        [self, loading, showing](int status) {
            // The loading indicator stops on every status, even for a stale showing or a panel
            // already destroyed.
            NMPhotoPickerLoading::stopLoading(loading);
            // Only the Authorized status loads albums. Any other status leaves the grid as it was
            // and relies on the second callback for the label.
            if (self && self->showing_ == showing && status == int(PhotoAuthorizationStatus::Authorized))
                self->getAlbumModelList();
        },
        [self, showing] {
            if (!self || self->showing_ != showing)
                return;
            // Building the label on demand puts it over the panel; raise keeps it above a grid
            // already filled.
            Label *label = self->authorizationLb();
            label->show();
            label->raise();
        });
}

void NMThemePhotoPicker::getAlbumModelList()
{
    // The answers of an earlier showing are dropped.
    const int showing = showing_;
    // The first callback receives the first album and loads its photos. The second receives all
    // albums for the list.
    NMPhotoPickerLoading::loadAlbums(
        this,
        [this, showing](const NMPhotoAlbumModel::Ptr &first) {
            if (showing_ == showing)
                requestPhotosOfAlbum(first);
        },
        [this, showing](const QList<NMPhotoAlbumModel::Ptr> &albums) {
            if (showing_ == showing)
                albumListController()->setAlbumList(albums);
        });
}

void NMThemePhotoPicker::requestPhotosOfAlbum(const NMPhotoAlbumModel::Ptr &album)
{
    // A null album is ignored, leaving the current album and title as they were.
    if (!album)
        return;
    // Set before loading starts, so any earlier album's load that answers later no longer matches.
    currentAlbum_ = album;
    // Closes the title's open state, in step with the list that just went away on choosing.
    albumSelectionView()->setIsOpened(false);
    albumSelectionView()->setTitle(album->albumName());
    QPointer<NMAmazingLoadingView> loading = NMPhotoPickerLoading::showLoading(view(), view()->rect());
    NMPhotoPickerLoading::loadPhotos(this, album, [this, loading, album](const QList<PhotoModel::Ptr> &photos) {
        // The album's own loading view stops even when its list is dropped.
        NMPhotoPickerLoading::stopLoading(loading);
        // Another album was chosen meanwhile: its list comes on its own.
        if (currentAlbum_ == album)
            singleAlbumController()->setPhotoModelList(photos);
    });
}

// ---- Choosing a photo

void NMThemePhotoPicker::didTapPhoto(const PhotoModel::Ptr &model, int index)
{
    if (!model)
        return;
    // The index and a weak reference to the model together mark this click; setIndex stores the
    // same index on the model for isCurrentTap.
    selectedIndex_ = index;
    selectedModel_ = model;
    model->setIndex(index);
    // The thumbnail is reported at once, before the full-size fetch starts.
    if (didSelectPhotoHandler)
        didSelectPhotoHandler(model->previewPhoto());
    fetchLargeImage(model);
}

void NMThemePhotoPicker::fetchLargeImage(const PhotoModel::Ptr &model)
{
    // Cancelling the previous fetch makes its answer arrive as cancelled, and largeImageFailed
    // skips cancelled answers.
    if (requestID_ != kPhotoInvalidImageRequestID) {
        PhotoModel::cancelRequest(requestID_);
        requestID_ = kPhotoInvalidImageRequestID;
    }
    QPointer<NMThemePhotoPicker> self(this);
    // A panel that goes with its screen leaves the last tap's answer to the handlers it had.
    const quint64 fetch = ++*fetches_;
    // This shared pointer lets the counter outlive the panel. After the panel is gone, an answer
    // is passed on only if no later fetch was counted; fetch 3 answering after fetch 4 started is
    // dropped.
    std::shared_ptr<const quint64> latest = fetches_;
    // The handlers are copied now, so a panel destroyed later still hands the answer to the
    // handlers of this click.
    auto arrived = didFetchLargeImageCompletion;
    auto failed = didFailLargeImageHandler;
    // As large as the stored background can be, so no picture is too large to read.
    const int side = int(std::lround(NMGobalModel::kCustomImageMaxPoints * view()->devicePixelRatioF()));
    // The returned ID is kept so the next click can cancel this fetch.
    requestID_ = model->requestPreviewImage(
        QSize(side, side), {}, {},
        [self, latest, fetch, arrived](const QImage &image, const PhotoModel::Ptr &m, const QVariantMap &) {
            // With the panel alive, answers go through the checks against the last click.
            // Otherwise only the counter decides.
            if (self)
                self->largeImageArrived(image, m);
            else if (*latest == fetch && !image.isNull() && arrived)
                arrived(PhotoModel::normalizedImage(image).copy());
        },
        [self, latest, fetch, failed](const QVariantMap &info, const PhotoModel::Ptr &m) {
            if (self)
                self->largeImageFailed(info, m);
            else if (*latest == fetch && !info.value(QLatin1String(kPhotoImageCancelledKey)).toBool() && failed)
                failed(NMPhotoTools::failureText(m->isICloud(), info));
        });
}

// A model that has been freed makes the weak reference lock to null, which never equals a live
// model.
bool NMThemePhotoPicker::isCurrentTap(const PhotoModel::Ptr &model) const
{
    // The recorded index alone would pass a photo at the same place of another album.
    return model && model->index() == selectedIndex_ && selectedModel_.lock() == model;
}

void NMThemePhotoPicker::largeImageArrived(const QImage &image, const PhotoModel::Ptr &model)
{
    // A stale answer returns before touching requestID_, which may belong to a newer fetch.
    if (!isCurrentTap(model))
        return;
    requestID_ = kPhotoInvalidImageRequestID;
    // A null image clears the request but reports nothing, neither a picture nor a failure.
    if (image.isNull())
        return;
    // The host saves it on another thread: it gets pixels nothing else holds.
    const QImage upright = PhotoModel::normalizedImage(image).copy();
    if (didFetchLargeImageCompletion)
        didFetchLargeImageCompletion(upright);
}

void NMThemePhotoPicker::largeImageFailed(const QVariantMap &info, const PhotoModel::Ptr &model)
{
    // Cancelled answers are never reported, such as those caused by fetchLargeImage cancelling the
    // previous fetch.
    if (info.value(QLatin1String(kPhotoImageCancelledKey)).toBool() || !isCurrentTap(model))
        return;
    requestID_ = kPhotoInvalidImageRequestID;
    if (didFailLargeImageHandler)
        didFailLargeImageHandler(NMPhotoTools::failureText(model->isICloud(), info));
}
