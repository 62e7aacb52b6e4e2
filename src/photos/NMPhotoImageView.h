#pragma once
// An image drawn aspect-fill and clipped to the view (or at its own size, centred, for small
// badges), with an optional cross-fade from the image shown before.

#include <QImage>
#include <QWidget>

class NMPhotoImageView : public QWidget {
    Q_OBJECT
public:
    enum class Mode { AspectFill, Center };

    explicit NMPhotoImageView(QWidget *parent = nullptr);

    QImage image() const { return image_; }
    void setImage(const QImage &image);
    // Replaces the image with a fade of duration (ease in and out) under the key "a".
    void setImageWithFade(const QImage &image, double duration);
    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    // Background behind the image (invalid: none).
    void setBackgroundColor(const QColor &color);
    bool isFading() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawImage(QPainter &p, const QImage &image, double opacity) const;

    QImage image_;
    QImage previous_;
    Mode mode_ = Mode::AspectFill;
    QColor background_;
};
