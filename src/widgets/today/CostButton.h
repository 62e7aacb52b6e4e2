#pragma once
// The today view's round button: a disc in the main green with a "+", round because its corner
// radius is half its laid-out width; clicks outside the disc miss it.

#include <QAbstractButton>
#include <QColor>

namespace nm {

class CostButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CostButton(QWidget *parent = nullptr);

    void setColors(const QColor &fill, const QColor &mark);
    QColor fillColor() const { return fill_; }
    // Half the width as laid out now; 0 before the first layout.
    qreal cornerRadius() const { return cornerRadius_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QColor fill_;
    QColor mark_;
    qreal cornerRadius_ = 0;
};

} // namespace nm
