#pragma once
// An image view that fills itself with its image, centred and scaled to cover it with the
// proportions kept (what sticks out on two sides is cut off). The drawn pixmap is made for the
// size and device pixel ratio it is painted at, so the picture stays sharp on a 2x screen, and
// it is made again after a resize or a change of ratio or image.

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace nm {

class NMCoverImageView : public QWidget {
    Q_OBJECT
public:
    explicit NMCoverImageView(QWidget *parent = nullptr);

    QImage image() const { return image_; }
    void setImage(const QImage &image);
    // The pixmap of the last painting (device pixels, with its device pixel ratio); null before.
    QPixmap drawnPixmap() const { return drawn_; }
    // The part of the image (in image pixels) that covers a view of size.
    static QRectF sourceRectForSize(const QSize &image, const QSizeF &size);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage image_;
    QPixmap drawn_;
};

} // namespace nm
