#pragma once
// The clear image at the right end of a text field, shown while the field is being edited: a
// round badge in the dim text colour with a cross cut out of it, painted as a path so that it
// stays sharp at any scale. A click on it empties the field while the field is being edited.
// The field's text keeps clear of it while it shows.

#include <QPainterPath>
#include <QWidget>

class QLineEdit;

class NMTextFieldClearView : public QWidget {
    Q_OBJECT
public:
    // side: the square the view takes at the field's right end; the badge, centred in it, is
    // badgeSide wide (at most side).
    NMTextFieldClearView(QLineEdit *field, qreal side, qreal badgeSide);

    qreal badgeSide() const { return badgeSide_; }
    // The badge with its cross cut out, in the view's coordinates.
    QPainterPath badgePath() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void place();
    void setShown(bool shown);

    QLineEdit *field_;
    qreal side_;
    qreal badgeSide_;
};
