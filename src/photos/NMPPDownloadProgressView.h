#pragma once
// The overlay over a grid cell while its photo downloads: a light veil, a dark frame with a
// round hole (even-odd fill) and a dark disc with the percentage. startAnima pulses the disc;
// setProgress shows "%d%%" of the truncated percentage, and at 1 the completion clears the
// text, fades the veil, shrinks the disc and widens the hole past the edges, then hides and
// resets the overlay.

#include "ShapeLayer.h"

#include <QPainterPath>
#include <QWidget>

namespace nm {
class Label;
}

class NMPPDownloadProgressView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCompletionFade = 0.3;
    static constexpr double kCompletionHole = 0.7;

    explicit NMPPDownloadProgressView(const QRect &frame = {}, QWidget *parent = nullptr);

    double progress() const { return progress_; }
    void setProgress(double progress);
    void startAnima();
    void resetState();

    // The frame with a hole of radius 0.65 r + width x progress about the centre.
    QPainterPath bezierWithRadius(double radius, double progressValue) const;
    const nm::ShapeLayer &edgeShapeLayer() const { return edgeShapeLayer_; }
    QWidget *centerView() const;
    nm::Label *label() const { return label_; }
    // What the animations show now: veil alpha, disc scale, hole progress.
    double veilAlpha() const { return veilAlpha_; }
    double centerScale() const;
    double holeProgress() const { return holeProgress_; }
    bool isPulsing() const;
    bool isCompleting() const { return completing_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Disc;
    void playCompletion();
    void completionEnded(bool finished);
    void setHoleProgress(double p);
    double radius() const { return std::min(width(), height()) / 2.0; }

    double progress_ = 0;
    nm::ShapeLayer edgeShapeLayer_;
    Disc *centerView_ = nullptr;
    nm::Label *label_ = nullptr;
    double veilAlpha_ = 0.2;
    double holeProgress_ = 0;
    bool completing_ = false;
};
