#pragma once
// A view that paints one image stretched to its bounds, with an opacity.

#include <QImage>
#include <QWidget>

namespace nm {

class NMBrandImageView : public QWidget {
    Q_OBJECT
public:
    explicit NMBrandImageView(const QImage &image, QWidget *parent = nullptr);
    void setImage(const QImage &image);
    const QImage &image() const { return image_; }
    qreal opacity() const { return opacity_; }
    void setOpacity(qreal opacity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
    qreal opacity_ = 1;
};

} // namespace nm
