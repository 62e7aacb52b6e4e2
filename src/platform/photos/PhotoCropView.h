#pragma once
// The crop-and-rotate editor's view: the photo turned by quarter turns under a crop frame
// (drag inside moves it, a corner handle resizes it, it stays inside the photo), above a bar
// of cancel, turn, reset and confirm buttons. The crop is kept normalised to the turned photo.

#include <QImage>
#include <QRectF>
#include <QWidget>
#include <functional>

class QAbstractButton;

namespace nm {

class PhotoCropView : public QWidget {
    Q_OBJECT
public:
    explicit PhotoCropView(QWidget *parent = nullptr);

    // The picture shown (any resolution: the crop is normalised).
    void setImage(const QImage &image);
    QImage image() const { return image_; }

    int turns() const { return turns_; }
    QRectF normalizedCrop() const { return crop_; }
    // Limited to the photo and the smallest frame.
    void setNormalizedCrop(const QRectF &crop);
    // A clockwise quarter turn; the frame turns with the photo.
    void turnClockwise();
    // No turn, the frame around the whole photo.
    void reset();
    // While busy the buttons and the frame take no input.
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

    // Where the turned photo and the frame lie in the view.
    QRectF photoRect() const;
    QRectF frameRect() const;

    void setCancelHandler(std::function<void()> handler) { cancelHandler_ = std::move(handler); }
    void setConfirmHandler(std::function<void()> handler) { confirmHandler_ = std::move(handler); }

    QAbstractButton *cancelButton() const { return cancelButton_; }
    QAbstractButton *turnButton() const { return turnButton_; }
    QAbstractButton *resetButton() const { return resetButton_; }
    QAbstractButton *confirmButton() const { return confirmButton_; }

    static constexpr int kBarHeight = 64;
    static constexpr qreal kMinimumFrameSide = 44;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum class Drag { None, Move, TopLeft, TopRight, BottomLeft, BottomRight };
    QSizeF turnedImageSize() const;
    void layoutButtons();

    QImage image_;
    int turns_ = 0;
    QRectF crop_{0, 0, 1, 1};
    bool busy_ = false;
    Drag drag_ = Drag::None;
    QPointF dragStart_;
    QRectF dragFrame_;
    QAbstractButton *cancelButton_ = nullptr;
    QAbstractButton *turnButton_ = nullptr;
    QAbstractButton *resetButton_ = nullptr;
    QAbstractButton *confirmButton_ = nullptr;
    std::function<void()> cancelHandler_;
    std::function<void()> confirmHandler_;
};

} // namespace nm
