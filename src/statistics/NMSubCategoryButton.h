#pragma once
// The round toggle of grouping by tags: four rounded squares in a 2 x 2 grid on a circle;
// selected turns the bottom-right square by 45 degrees (a spring). The owner flips `selected`
// in its clicked handler.

#include <QAbstractButton>

class NMSubCategoryButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit NMSubCategoryButton(QWidget *parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // The squares' frames and the last one's rotation now (degrees).
    QList<QRectF> squareFrames() const;
    double lastSquareRotation() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool selected_ = false;
    QColor iconColor_;
};
