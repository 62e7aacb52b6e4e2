#pragma once
// The expense/income switch of the category screens: two upper-cased titles ("cost", "earn")
// on a rounded track, the chosen one on a white (night #383838) slider with a dot marker.
// Every click on a title emits valueChanged once, also on the current one; a click on the
// other title plays the light click first. On a change of title the slider moves over and the
// new marker springs up from half its size.

#include <QWidget>
#include <memory>

namespace nm {
class Animation;
}

class NMInOutSegment : public QWidget {
    Q_OBJECT
public:
    explicit NMInOutSegment(QWidget *parent = nullptr);

    int currentIndex() const { return currentIndex_; }
    // Moves the slider (0.25 s) and the marker; nothing when index is current.
    void setCurrentIndex(int index);
    // The frame of title i (0 or 1).
    QRectF titleRect(int index) const;
    QStringList titles() const;
    // The marker's scale as painted now: 1 at rest, from 0.5 with overshoot after a change.
    double markerScale() const;
    static constexpr const char *kMarkerAnimationKey = "SpringAnimation";

signals:
    void valueChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int currentIndex_ = 0;
    double sliderX_ = -1; // animated x of the slider; -1: at the current title
    int pressed_ = -1;
};
