#pragma once
// A title button whose title and background colours swap while touched (0.25 s tweens):
// the main green at alpha 0.75 by day, grey #333333 at night, white title, 16 pt. Follows
// theme changes for its whole life. Connect clicked() for touch-up-inside.
#include "Label.h"
#include <QAbstractButton>
#include <QColor>

namespace nm {

class NMReverseChangeButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit NMReverseChangeButton(QWidget *parent = nullptr);
    explicit NMReverseChangeButton(const QRectF &frame, QWidget *parent = nullptr);

    Label *titleLabel(); // made on first use
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r) { cornerRadius_ = r; update(); }
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor &c);
    QColor bgColor() const { return bgColor_; }
    void setBgColor(const QColor &c);
    // The background as painted now.
    QColor currentBackgroundColor() const { return currentBg_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void themeDidChange(bool animated);
    void down();
    void up();
    void colorFromValue(QObject *target, const QColor &from, const QColor &to, bool background);

    Label *titleLabel_ = nullptr;
    QColor textColor_ = Qt::white;
    QColor bgColor_;
    QColor currentBg_;
    double cornerRadius_ = 0;
};

} // namespace nm
