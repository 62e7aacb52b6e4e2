#pragma once
// One photo of the grid: its thumbnail over #eeeeee (the placeholder until it arrives, then a
// 0.3 s fade), the badge of a photo still to download at the top right, and the download
// overlay while it downloads. Answers that arrive for another photo than the one shown are
// dropped, so a reused cell never mixes photos.

#include "PhotoModel.h"
#include "PhotoTypes.h"

#include <QVariantMap>
#include <QWidget>

class NMPhotoImageView;
class NMPPDownloadProgressView;

class NMSingleAlbumCell : public QWidget {
    Q_OBJECT
public:
    static constexpr double kFadeDuration = 0.3;
    static constexpr int kBadgeInset = 3;
    static constexpr int kBadgeSide = 18;

    explicit NMSingleAlbumCell(QWidget *parent = nullptr);
    ~NMSingleAlbumCell() override;

    nm::PhotoModel::Ptr model() const { return model_; }
    void setModel(const nm::PhotoModel::Ptr &model);
    // Downloads the photo under the overlay; success clears its download flag.
    void startRequestICloudAsset();
    // A failed download: the error toast unless it was cancelled; back at rest.
    void downloadError(const QVariantMap &info);
    // Cancels the thumbnail request and the download; both IDs become none (-1).
    void cancelRequest();
    // Cancels only the thumbnail request (a cell leaving the view).
    void cancelThumbnailRequest();

    NMPhotoImageView *thumbImageView() const { return thumbImageView_; }
    NMPhotoImageView *iCloudFlagView() const { return iCloudFlagView_; }
    NMPPDownloadProgressView *downloadProgressView() const { return downloadProgressView_; }
    nm::PhotoImageRequestID requestID() const { return requestID_; }
    nm::PhotoImageRequestID iCloudRequestID() const { return iCloudRequestID_; }

    // A placeholder at a size: the picker's image of that name centred on the cell colour.
    static QImage placeholderImage(const QSize &size,
                                   const QString &name = QStringLiteral("nm_photopicker_placeholder"));

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshBadge();

    nm::PhotoModel::Ptr model_;
    NMPhotoImageView *thumbImageView_ = nullptr;
    NMPhotoImageView *iCloudFlagView_ = nullptr;
    NMPPDownloadProgressView *downloadProgressView_ = nullptr;
    nm::PhotoImageRequestID requestID_ = nm::kPhotoInvalidImageRequestID;
    nm::PhotoImageRequestID iCloudRequestID_ = nm::kPhotoInvalidImageRequestID;
};
