#pragma once
// An icon and title control that grows to 1.25x while touched (0.15 s), on a translucent
// white rounded background (corner radius 5). The whole control grows about its centre and
// over its neighbours: its frame, background, icon and title scale together. Connect clicked().
#include "Label.h"
#include <QAbstractButton>
#include <QLabel>

namespace nm {

class BouncyButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit BouncyButton(QWidget *parent = nullptr);
    explicit BouncyButton(const QRectF &frame, QWidget *parent = nullptr);

    QLabel *iconImageView(); // made on first use; aspect fit, placed by the caller
    Label *titleLabel();     // made on first use; black, 14 pt, centred, width - 10 at most
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r) { cornerRadius_ = r; update(); }
    bool animated() const { return animated_; }
    void setAnimated(bool on) { animated_ = on; }
    double animationDuration() const { return duration_; }
    void setAnimationDuration(double s) { duration_ = s; }
    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor &c) { background_ = c; update(); }
    // Current painted scale (1 at rest, 1.25 while touched).
    double scale() const { return scale_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void touchDown();
    void touchUp();
    void animateTo(double scale);
    void applyScale(double scale);

    QLabel *icon_ = nullptr;
    Label *title_ = nullptr;
    QRect rest_;     // frame at scale 1 while grown
    bool resizing_ = false;
    QRect iconBase_;
    bool iconBaseSet_ = false;
    QColor background_{255, 255, 255, 128};
    double cornerRadius_ = 5;
    double duration_ = 0.15;
    double scale_ = 1;
    bool animated_ = true;
};

} // namespace nm
