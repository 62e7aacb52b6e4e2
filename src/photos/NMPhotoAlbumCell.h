#pragma once
// One row of the album list: the album's cover (the newest photo, 100 x 100 request) in a
// square at the left, its name and its number of photos. A cover that arrives for another
// album than the one the row shows is dropped.

#include "NMPhotoAlbumModel.h"
#include "PhotoTypes.h"

#include <QWidget>

namespace nm {
class Label;
}
class NMPhotoImageView;

class NMPhotoAlbumCell : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 94;

    explicit NMPhotoAlbumCell(QWidget *parent = nullptr);
    ~NMPhotoAlbumCell() override;

    nm::NMPhotoAlbumModel::Ptr model() const { return model_; }
    void setModel(const nm::NMPhotoAlbumModel::Ptr &model);

    NMPhotoImageView *albumImageView() const { return albumImageView_; }
    nm::Label *albumTitleLabel() const { return albumTitleLabel_; }
    nm::Label *albumDesLabel() const { return albumDesLabel_; }
    nm::PhotoImageRequestID thumbImageRequestID() const { return thumbImageRequestID_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    nm::NMPhotoAlbumModel::Ptr model_;
    NMPhotoImageView *albumImageView_ = nullptr;
    nm::Label *albumTitleLabel_ = nullptr;
    nm::Label *albumDesLabel_ = nullptr;
    nm::PhotoImageRequestID thumbImageRequestID_ = nm::kPhotoInvalidImageRequestID;
};
