#pragma once
// A row of the action list: a title on a card that sits in its place of a rounded group (the
// first row rounds its top corners, the last its bottom ones, a lone row all four; radius 12),
// inset by the margin on both sides with a hairline of 0.25 points open above and below.
// Highlighted while pressed. Connect clicked() for a tap.

#include <QAbstractButton>

namespace nm {

class Label;

class NMAlertCell : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kCornerRadius = 12;

    explicit NMAlertCell(QWidget *parent = nullptr);

    Label *titleLabel() const { return title_; }
    double margin() const { return margin_; }
    void updateMargin(double margin);
    // Places the card for row of rowCount; a zero size means the window width minus twice
    // the margin by 44.
    void updateUIWithRow(int row, int rowCount, const QSizeF &roundedSize);
    // The card's rectangle and rounded corners (ViewExtensions' RectCorner bits).
    QRectF cardRect() const;
    int roundedCorners() const { return corners_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void layoutTitle();

    Label *title_ = nullptr;
    double margin_ = 10;
    QSizeF cardSize_;
    int corners_ = 0;
};

} // namespace nm
