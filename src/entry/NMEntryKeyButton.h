#pragma once
// A key of the number pad: a text or a tinted image, an optional rounded background, and a
// ripple that spreads from the press point. (Stands in for the shared ripple button until the
// pad moves onto it.)

#include <QAbstractButton>
#include <QColor>
#include <QPointF>

class NMEntryKeyButton : public QAbstractButton {
    Q_OBJECT
public:
    // A title containing "icon" is an image name, any other title is text.
    NMEntryKeyButton(const QString &title, const QRect &frame, QWidget *parent = nullptr);

    QString imageName() const { return imageName_; }
    bool isImageKey() const { return !imageName_.isEmpty(); }
    QColor titleColor() const { return titleColor_; }
    void setTitleColor(const QColor &c);
    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor &c);
    qreal cornerRadius() const { return radius_; }
    void setCornerRadius(qreal r);
    bool rippleEnabled() const { return ripple_; }
    void setRippleEnabled(bool on) { ripple_ = on; }
    // Content opacity and scale (the confirm key's pop-in).
    double contentScale() const;
    double contentOpacity() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    QString imageName_;
    QColor titleColor_;
    QColor background_;
    qreal radius_ = 0;
    bool ripple_ = true;
    QPointF rippleCentre_;
};
