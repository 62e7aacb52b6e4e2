#pragma once
// A key of the number pad: a text or a tinted image, an optional rounded background, and on
// a press a small round ripple at the key's centre (radius 10 growing 2.5 times while it
// fades, 0.25 s) and the title dimming to 0.4 (0.1 s, back in 0.2 s).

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
    // The title's current alpha (dimmed by a press).
    double titleAlpha() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    QString imageName_;
    QColor titleColor_;
    QColor background_;
    qreal radius_ = 0;
    bool ripple_ = true;
};
