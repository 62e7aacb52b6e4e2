#pragma once
// A photo shown large: the image fills the view with corners of radius 20, over a faint
// shadow (black, offset (0, 1), opacity 0.15, radius 1). A press and release without moving
// emits clicked(). Used by the record detail card and the budget screens.

#include <QImage>
#include <QWidget>

namespace nm {

class NMFlowDetailImageView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 20;

    explicit NMFlowDetailImageView(QWidget *parent = nullptr);

    QImage image() const { return image_; }
    void setImage(const QImage &image);

    // Decodes the photo in data at the given size in points (ratio pixels per point), not
    // at its full size; null for data that is not an image.
    static QImage decodeScaled(const QByteArray &data, const QSizeF &size, qreal ratio = 2);
    // The pixel size of the photo in data without decoding it (invalid when not an image).
    static QSize imageSize(const QByteArray &data);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage image_;
    QPointF pressPos_;
    bool pressed_ = false;
};

} // namespace nm
