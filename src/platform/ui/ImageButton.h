#pragma once
// A plain button with an image and an optional title (the app's UIButton): the image is drawn
// at imageSize, aspect fit, tinted with tintColor when it is a template (only its alpha is
// used); the title in the button's font and palette ButtonText. Image and title sit side by
// side, centred, in the order of the image position with spacing between them.

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

namespace nm {

class ImageButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QColor tintColor READ tintColor WRITE setTintColor)
public:
    enum class ImagePosition { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    explicit ImageButton(QWidget *parent = nullptr);

    QPixmap image() const { return image_; }
    void setImage(const QPixmap &image, bool isTemplate);
    bool isTemplateImage() const { return template_; }
    QSizeF imageSize() const { return imageSize_; }
    void setImageSize(const QSizeF &size);
    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor &color);

    ImagePosition imagePosition() const { return position_; }
    qreal imageTitleSpacing() const { return spacing_; }
    void setImagePosition(ImagePosition position, qreal spacing);

    // Where image and title are drawn, in the button's coordinates.
    QRectF imageRect() const;
    QRectF titleRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF titleSize() const;
    void layoutRects(QRectF *image, QRectF *title) const;

    QPixmap image_;
    bool template_ = false;
    QSizeF imageSize_{24, 24};
    QColor tint_ = QColor(0x33, 0x33, 0x33);
    ImagePosition position_ = ImagePosition::Left;
    qreal spacing_ = 0;
};

} // namespace nm
