#pragma once
// The first-run coach-mark overlay: the screen dimmed (black at 0.8) with a rounded hole over
// one control at a time and a caption beside it; each tap moves to the next mark, and after
// the last the overlay fades out and calls its completion.

#include <QImage>
#include <QList>
#include <QRectF>
#include <QWidget>
#include <functional>

namespace nm {

struct NMCoachMark {
    QRectF ctFrame; // in the overlay's coordinates (window coordinates for a full-window screen)
    QString caption;
    QImage image;
};

class NMIntroGuideView : public QWidget {
    Q_OBJECT
public:
    using Completion = std::function<void(bool finished)>;

    NMIntroGuideView(const QRect &frame, const QList<NMCoachMark> &coachMarks, QWidget *parent = nullptr);

    // Chaining setters.
    NMIntroGuideView *coachMarksSet(const QList<NMCoachMark> &marks);
    NMIntroGuideView *completionBlockSet(Completion completion);

    void start();
    void userDidTap();
    void goToCoachMarkIndexed(int index);
    void cleanup();

    const QList<NMCoachMark> &coachMarks() const { return coachMarks_; }
    int maskIndex() const { return maskIndex_; }
    // The hole shown now (empty before the first mark) and the caption's frame and text.
    QRectF cutoutRect() const { return cutout_; }
    QRectF captionFrame() const { return captionFrame_; }
    QString captionText() const { return caption_; }
    qreal captionAlpha() const { return captionAlpha_; }
    qreal alpha() const { return alpha_; }
    QFont captionFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void animateGuideImage(const QImage &image, const QRectF &rect);
    void animateCaptionLabel(const QString &caption, const QRectF &rect);
    void animateCutoutToRect(const QRectF &rect);
    void animateAlpha(qreal to, double duration, Completion completion);
    // Animates one of the view's values (alpha, caption or image alpha) to to.
    void fade(qreal *value, qreal to, double duration, const QString &key, Completion completion = {});

    QList<NMCoachMark> coachMarks_;
    Completion completionBlock_;
    int maskIndex_ = 0;
    qreal alpha_ = 1;
    QRectF cutout_;
    QString caption_;
    QRectF captionFrame_;
    qreal captionAlpha_ = 0;
    QImage image_;
    QRectF imageFrame_;
    qreal imageAlpha_ = 0;
    bool closing_ = false;
};

} // namespace nm
