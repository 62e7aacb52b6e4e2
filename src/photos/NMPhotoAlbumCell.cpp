/*
 * Builds one album row: a cover image view that starts with a placeholder, a title label and a
 * count label, laid out from the row height on each resize. setModel shows the album's name and
 * its number of assets, picks the last asset of the fetch result as cover when none is set yet,
 * and requests a 100 x 100 thumbnail for it. A request still pending from an earlier model is
 * cancelled first, and the destructor cancels whatever is still pending. The thumbnail callback
 * reaches the row through a QPointer and the captured cover, so a deleted row or one now showing
 * another album ignores a late image.
 */
#include "NMPhotoAlbumCell.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Label.h"
#include "NMPhotoImageView.h"
#include "NMSingleAlbumCell.h"
#include "PhotoModel.h"
#include "PickerSetters.h"

#include <QPointer>

using namespace nm;

namespace {
constexpr int kCoverLeft = 15;
constexpr double kCoverInset = 6.5;
constexpr int kTextGap = 15;
constexpr int kTitleTop = 25;
constexpr int kCountBottom = 25;
const QSize kCoverRequest(100, 100);
} // namespace

NMPhotoAlbumCell::NMPhotoAlbumCell(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NMPhotoAlbumCell"));
    dk_setBackgroundColorPicker(this, dk_cellBackgroundColor());
    setAutoFillBackground(true);
    albumImageView_ = new NMPhotoImageView(this);
    albumImageView_->setImage(NMSingleAlbumCell::placeholderImage(QSize(81, 81), QStringLiteral("photopicker_placeholder")));
    albumTitleLabel_ = new Label(this);
    albumTitleLabel_->setFont(nm_normalFontWithSize(18));
    dk_setTextColorPicker(albumTitleLabel_, dk_commonTextColor());
    albumDesLabel_ = new Label(this);
    albumDesLabel_->setFont(nm_normalFontWithSize(14));
    dk_setTextColorPicker(albumDesLabel_, dk_commonTextColor());
    for (Label *l : {albumTitleLabel_, albumDesLabel_}) {
        l->setUserInteractionEnabled(false);
        l->setLineBreakMode(Qt::ElideRight);
    }
}

NMPhotoAlbumCell::~NMPhotoAlbumCell()
{
    PhotoModel::cancelRequest(thumbImageRequestID_);
}

void NMPhotoAlbumCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The cover square is the row height less the inset above and below: at the 94-point row that
    // is 94 - 13 = 81, the size of the placeholder image.
    const double side = height() - 2 * kCoverInset;
    albumImageView_->setGeometry(QRectF(kCoverLeft, kCoverInset, side, side).toRect());
    const int textX = int(kCoverLeft + side + kTextGap);
    // Clamped at 0 so a row narrower than cover plus gaps gives the labels zero width instead of a
    // negative one.
    const int textW = std::max(0, width() - textX - kTextGap);
    const int titleH = albumTitleLabel_->sizeHint().height();
    albumTitleLabel_->setGeometry(textX, kTitleTop, textW, titleH);
    const int countH = albumDesLabel_->sizeHint().height();
    // The count label hangs from the bottom edge, 25 up from it, while the title hangs from the
    // top.
    albumDesLabel_->setGeometry(textX, height() - kCountBottom - countH, textW, countH);
}

void NMPhotoAlbumCell::setModel(const NMPhotoAlbumModel::Ptr &model)
{
    model_ = model;
    albumTitleLabel_->setText(model ? model->albumName() : QString());
    // Cancelled before the ID is overwritten, so a row given a new model does not keep the old
    // album's request running.
    if (thumbImageRequestID_ != kPhotoInvalidImageRequestID)
        PhotoModel::cancelRequest(thumbImageRequestID_);
    thumbImageRequestID_ = kPhotoInvalidImageRequestID;
    const int count = model ? int(model->result().count()) : 0;
    albumDesLabel_->setText(QString::number(count));
    if (!model)
        return;
    // The newest photo becomes the album's cover.
    if (model->asset().isNull() && model->result().count() > 0)
        model->setAsset(model->result().lastObject());
    if (model->asset().isNull())
        return;
    const PhotoAsset cover = model->asset();
    QPointer<NMPhotoAlbumCell> self(this);
    thumbImageRequestID_ = PhotoModel::requestThumbnailImage(cover, kCoverRequest, [self, cover](const QImage &image) {
        // Only while the row still shows the album of that cover.
        if (!self || !self->model_ || !(self->model_->asset() == cover) || image.isNull())
            return;
        // The ID is cleared only when an image is actually applied; a dropped or null image leaves
        // it for the next setModel or the destructor to cancel.
        self->thumbImageRequestID_ = kPhotoInvalidImageRequestID;
        self->albumImageView_->setImage(image);
    });
}
