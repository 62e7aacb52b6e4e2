#pragma once
// The row of passcode circles: a thin grey ring each, filled with a main-colour dot per digit
// entered. The row can collapse to its middle and come back.

#include <QColor>
#include <QWidget>
#include <vector>

namespace nm {

class NMPasswordCounter : public QWidget {
    Q_OBJECT
public:
    explicit NMPasswordCounter(unsigned circleCount, QWidget *parent = nullptr);

    unsigned count() const { return count_; }
    unsigned circleCount() const { return circleCount_; }
    bool loaded() const { return loaded_; }
    bool isFull() const { return count_ == circleCount_; }

    void addCount();
    void reset();
    void showCircles();
    void dismissWithAnimated(bool animated);
    void setDismissWhenLayout(bool dismiss) { dismissWhenLayout_ = dismiss; }

    // The centre of circle i in the row's own layout.
    QPointF circleCenter(unsigned i) const;
    // Whether circle i shows as filled (its ring stroke is clear).
    bool isCircleFilled(unsigned i) const { return i < filled_.size() && filled_[i]; }
    // How far the row has collapsed to its middle (0 in place, 1 collapsed and transparent).
    qreal collapse() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    qreal diskScale(unsigned i) const;
    void animateDisk(unsigned i, qreal from, qreal to, bool keep);

    unsigned circleCount_;
    unsigned count_ = 0;
    bool loaded_ = false;
    bool dismissWhenLayout_ = false;
    std::vector<bool> filled_;
    std::vector<qreal> diskScales_;
    QColor diskColor_;
    qreal collapse_ = 0;
};

} // namespace nm
