/*
 * Shows one grid photo and tracks two requests for it: its thumbnail and its download. setModel
 * cancels a pending thumbnail when the photo changes, puts up the placeholder, and asks the model
 * for a thumbnail. Every answer is checked against model_ before it is used.
 * startRequestICloudAsset shows the overlay and downloads the photo data. On success it marks the
 * model as local; on failure downloadError resets the overlay. Callbacks hold a QPointer, so
 * answers for a destroyed cell are ignored.
 */
#include "NMSingleAlbumCell.h"

#include "DeviceProfile.h"
#include "Glossmer.h"
#include "NMPPDownloadProgressView.h"
#include "NMPhotoImageView.h"
#include "NMToast.h"
#include "PhotoPickerImages.h"

#include <QPainter>
#include <QPointer>

using namespace nm;

namespace {
const QColor kCellColor(0xee, 0xee, 0xee);
}

// The image is drawn at device scale. A 93×93 size at scale 2 gives 186×186 pixels with ratio 2,
// so painting stays in points.
QImage NMSingleAlbumCell::placeholderImage(const QSize &size, const QString &name)
{
    const qreal scale = DeviceProfile::current().scale();
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(kCellColor);
    // The icon is 36% of the shorter side. For 93×93 it is 33.48 points, drawn at (29.76, 29.76).
    const qreal side = std::min(size.width(), size.height()) * 0.36;
    const QPixmap icon = PhotoPickerImages::imageNamed(name, QSizeF(side, side));
    // With no image of that name, the placeholder is plain cell colour.
    if (!icon.isNull()) {
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRectF((size.width() - side) / 2, (size.height() - side) / 2, side, side), icon, QRectF(icon.rect()));
    }
    return image;
}

NMSingleAlbumCell::NMSingleAlbumCell(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NMSingleAlbumCell"));
    // Filling from the palette's Window colour keeps the cell colour behind any transparent part
    // of the thumbnail.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kCellColor);
    setPalette(pal);

    thumbImageView_ = new NMPhotoImageView(this);
    iCloudFlagView_ = new NMPhotoImageView(this);
    iCloudFlagView_->setMode(NMPhotoImageView::Mode::Center);
    iCloudFlagView_->setImage(
        PhotoPickerImages::imageNamed(QStringLiteral("nm_photopicker_icloud_asset"), QSizeF(kBadgeSide, kBadgeSide))
            .toImage());
    // Hidden until refreshBadge or a download decides.
    iCloudFlagView_->hide();
    downloadProgressView_ = new NMPPDownloadProgressView(QRect(), this);
    downloadProgressView_->hide();
}

NMSingleAlbumCell::~NMSingleAlbumCell()
{
    // Only the thumbnail is cancelled here; cancelRequest also covers the download.
    cancelThumbnailRequest();
}

void NMSingleAlbumCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    thumbImageView_->setGeometry(rect());
    // The badge sits kBadgeInset from the top-right corner. For width 93 it lands at x = 72, y =
    // 3, 18×18.
    iCloudFlagView_->setGeometry(width() - kBadgeInset - kBadgeSide, kBadgeInset, kBadgeSide, kBadgeSide);
    downloadProgressView_->setGeometry(rect());
}

void NMSingleAlbumCell::setModel(const PhotoModel::Ptr &model)
{
    // A pending thumbnail for a different photo is cancelled; the download ID is left alone here.
    if (model_ != model)
        cancelThumbnailRequest();
    model_ = model;
    // Before the first layout the size is empty, so the placeholder is drawn at 93×93.
    const QSize side = size().isEmpty() ? QSize(93, 93) : size();
    thumbImageView_->setImage(placeholderImage(side));
    if (!model) {
        iCloudFlagView_->hide();
        downloadProgressView_->hide();
        return;
    }
    QPointer<NMSingleAlbumCell> self(this);
    // The answer is dropped if the cell is gone, now shows another photo, or the image is null
    // (the placeholder stays). The request ID is cleared only when an image is used.
    requestID_ = model->requestThumbImage([self](const QImage &image, const PhotoModel::Ptr &from) {
        if (!self || from != self->model_ || image.isNull())
            return;
        self->requestID_ = kPhotoInvalidImageRequestID;
        self->thumbImageView_->setImageWithFade(image, kFadeDuration);
    });
    refreshBadge();
    // Three cases. Not downloading hides the overlay. Downloading and still in the cloud
    // re-attaches to the transfer with its current progress. A downloading flag on a photo no
    // longer in the cloud is stale and is cleared.
    if (!model->iCloudDownloading()) {
        downloadProgressView_->hide();
    } else if (model->isICloud()) {
        // A reused cell shows the download that runs for its photo.
        downloadProgressView_->setProgress(model->iCloudProgress());
        startRequestICloudAsset();
    } else {
        model->setICloudDownloading(false);
        downloadProgressView_->hide();
    }
}

void NMSingleAlbumCell::refreshBadge()
{
    iCloudFlagView_->setVisible(model_ && model_->isICloud());
}

void NMSingleAlbumCell::startRequestICloudAsset()
{
    if (!model_)
        return;
    downloadProgressView_->show();
    downloadProgressView_->raise();
    downloadProgressView_->startAnima();
    iCloudFlagView_->hide();
    QPointer<NMSingleAlbumCell> self(this);
    const PhotoModel::Ptr asked = model_;
    // Shared guard for all four callbacks: the cell still exists and still shows the photo the
    // download was asked for.
    auto shows = [self, asked] { return self && self->model_ == asked; };
    iCloudRequestID_ = model_->requestImageData(
        [self, shows](PhotoImageRequestID id, const PhotoModel::Ptr &) {
            if (!shows())
                return;
            self->downloadProgressView_->show();
            // The ID reported here replaces the one returned by requestImageData.
            self->iCloudRequestID_ = id;
        },
        [self, shows](double progress, const PhotoModel::Ptr &) {
            if (!shows())
                return;
            self->downloadProgressView_->show();
            self->downloadProgressView_->setProgress(progress);
        },
        [self, shows](const QByteArray &, const PhotoModel::Ptr &model, const QVariantMap &) {
            if (!shows())
                return;
            // Success marks the photo as local and fills the overlay. The badge stays hidden,
            // since startRequestICloudAsset hid it.
            model->setIsICloud(false);
            self->iCloudRequestID_ = kPhotoInvalidImageRequestID;
            self->downloadProgressView_->setProgress(1);
        },
        [self, shows](const QVariantMap &info, const PhotoModel::Ptr &) {
            if (!shows())
                return;
            self->iCloudRequestID_ = kPhotoInvalidImageRequestID;
            self->downloadError(info);
        });
}

void NMSingleAlbumCell::downloadError(const QVariantMap &info)
{
    // A cancelled request ends quietly; any other failure shows the toast.
    if (!info.value(QString::fromLatin1(kPhotoImageCancelledKey)).toBool())
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("pp_download_failed")));
    downloadProgressView_->hide();
    downloadProgressView_->resetState();
    // The photo is still in the cloud, so refreshBadge shows the badge again.
    refreshBadge();
}

void NMSingleAlbumCell::cancelThumbnailRequest()
{
    // The invalid ID means no request is pending, so there is nothing to cancel.
    if (requestID_ != kPhotoInvalidImageRequestID)
        PhotoModel::cancelRequest(requestID_);
    requestID_ = kPhotoInvalidImageRequestID;
}

void NMSingleAlbumCell::cancelRequest()
{
    cancelThumbnailRequest();
    if (iCloudRequestID_ != kPhotoInvalidImageRequestID)
        PhotoModel::cancelRequest(iCloudRequestID_);
    iCloudRequestID_ = kPhotoInvalidImageRequestID;
}
