/*
 * Draws a download overlay: a translucent white veil, a dark frame with a round hole in it, and a
 * dark disc with a percentage label that pulses while the download runs. setProgress updates the
 * label. From 1 on, it plays the completion: the veil fades, the disc shrinks and the hole widens
 * together. Whichever of the disc and hole animations finishes first hides the view and resets it.
 * The disc reads its scale from the shared animation manager when it paints, so each animation
 * step only needs to request a repaint.
 */
#include "NMPPDownloadProgressView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "FontExtensions.h"
#include "KeyframeAnimation.h"
#include "Label.h"

#include <QPainter>
#include <QPointer>
#include <cmath>
#include <limits>

using namespace nm;

namespace {
// Keys under which this view and its disc store animations on the shared manager.
const QString kCenterScaleKey = QStringLiteral("centerScale");
const QString kCompletionScaleKey = QStringLiteral("transform.scale");
const QString kVeilKey = QStringLiteral("backgroundColor");
const QString kPathKey = QStringLiteral("path");
} // namespace

// The disc paints itself at the pulse's scale about its centre.
class NMPPDownloadProgressView::Disc : public QWidget {
public:
    explicit Disc(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    // While the completion shrink exists it takes over from the pulse. With neither animation, the
    // disc is drawn at scale 1.
    double scale() const
    {
        auto &am = AnimationManager::shared();
        if (am.animation(this, kCompletionScaleKey))
            return am.value(this, kCompletionScaleKey, 1);
        return am.value(this, kCenterScaleKey, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = scale();
        const QPointF c(width() / 2.0, height() / 2.0);
        p.translate(c);
        p.scale(s, s);
        p.translate(-c);
        p.setPen(Qt::NoPen);
        // The same 70% black as the edge shape.
        p.setBrush(QColor(0, 0, 0, int(std::lround(0.7 * 255))));
        p.drawEllipse(QRectF(rect()));
    }
};

NMPPDownloadProgressView::NMPPDownloadProgressView(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("downloadProgressView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // An invalid frame leaves the geometry as it is.
    if (frame.isValid())
        setGeometry(frame);
    edgeShapeLayer_.setFillColorPicker(ColorPicker::constant(QColor(0, 0, 0, int(std::lround(0.7 * 255)))));
    // Starts with the hole at its smallest.
    edgeShapeLayer_.path = bezierWithRadius(radius(), 0);

    centerView_ = new Disc(this);
    label_ = new Label(centerView_);
    label_->setTextColor(Qt::white);
    label_->setTextAlignment(Qt::AlignCenter);
    label_->setFont(nm_blodFontWithSize(15));
    label_->setUserInteractionEnabled(false);
}

// The whole rectangle plus a circle, filled odd-even, so the circle becomes a hole. Its radius is
// 0.65 r plus p widths: with r = 40 on a 200-square view, p = 0 gives 26 and p = 1 gives 226, past
// the corners.
QPainterPath NMPPDownloadProgressView::bezierWithRadius(double r, double p) const
{
    const double w = width(), h = height();
    QPainterPath path;
    path.addRect(QRectF(0, 0, w, h));
    const double R = 0.65 * r + w * p;
    path.moveTo(w / 2 + R, h / 2);
    path.arcTo(QRectF(w / 2 - R, h / 2 - R, 2 * R, 2 * R), 0, -360);
    path.closeSubpath();
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

void NMPPDownloadProgressView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The disc: 0.6 h - 1.5 across, centred; the label fills it.
    const double side = 0.6 * height() - 1.5;
    centerView_->setGeometry(QRectF((width() - side) / 2, (height() - side) / 2, side, side).toRect());
    label_->setGeometry(centerView_->rect());
    // Rebuilds the path at the new size, keeping the current hole progress.
    edgeShapeLayer_.path = bezierWithRadius(radius(), holeProgress_);
}

QWidget *NMPPDownloadProgressView::centerView() const
{
    return centerView_;
}

double NMPPDownloadProgressView::centerScale() const
{
    return centerView_->scale();
}

bool NMPPDownloadProgressView::isPulsing() const
{
    return AnimationManager::shared().isAnimating(centerView_, kCenterScaleKey);
}

void NMPPDownloadProgressView::startAnima()
{
    auto &am = AnimationManager::shared();
    // Restarting first drops any earlier pulse.
    am.remove(centerView_, kCenterScaleKey);
    auto pulse = KeyframeAnimation::make({0.9, 1.1, 0.95, 1.05}, 1.0);
    pulse->setKeyPath(QStringLiteral("transform.scale"));
    pulse->setAutoreverses(true);
    // Repeats without end, back and forth. Each step only repaints the disc, which reads its own
    // scale in paintEvent.
    pulse->setRepeatCount(std::numeric_limits<double>::max());
    QPointer<QWidget> disc(centerView_);
    pulse->setUpdateHandler([disc](double) {
        if (disc)
            disc->update();
    });
    am.add(centerView_, kCenterScaleKey, pulse);
}

void NMPPDownloadProgressView::setProgress(double progress)
{
    progress_ = progress;
    // The label shows the truncated percentage: 0.456 shows 45%.
    label_->setText(QString::asprintf("%d%%", int(progress * 100)));
    // Progress at or past 1 is clamped to 1 and starts the completion.
    if (progress_ >= 1) {
        progress_ = 1;
        playCompletion();
    }
}

void NMPPDownloadProgressView::playCompletion()
{
    // The label empties and the pulse stops before the completion animations start.
    label_->setText(QString());
    auto &am = AnimationManager::shared();
    am.remove(centerView_, kCenterScaleKey);
    // Only the first completion animation to finish acts on completing_.
    completing_ = true;
    QPointer<NMPPDownloadProgressView> self(this);

    auto veil = BasicAnimation::make(veilAlpha_, 0, kCompletionFade);
    veil->setUpdateHandler([self](double v) {
        if (self) {
            self->veilAlpha_ = v;
            self->update();
        }
    });
    am.add(this, kVeilKey, veil);

    // The disc shrinks from its current scale, so it does not jump from the pulse's size.
    auto shrink = BasicAnimation::make(centerScale(), 0, kCompletionFade);
    QPointer<QWidget> disc(centerView_);
    shrink->setUpdateHandler([disc](double) {
        if (disc)
            disc->update();
    });
    shrink->setCompletion([self](bool finished) {
        if (self)
            self->completionEnded(finished);
    });
    am.add(centerView_, kCompletionScaleKey, shrink);

    auto hole = BasicAnimation::make(holeProgress_, 1, kCompletionHole);
    hole->setUpdateHandler([self](double v) {
        if (self)
            self->setHoleProgress(v);
    });
    hole->setCompletion([self](bool finished) {
        if (self)
            self->completionEnded(finished);
    });
    am.add(this, kPathKey, hole);
}

void NMPPDownloadProgressView::completionEnded(bool finished)
{
    // The first of the disc and the hole to end finished closes the overlay.
    if (!finished || !completing_)
        return;
    completing_ = false;
    hide();
    auto &am = AnimationManager::shared();
    am.remove(this, kVeilKey);
    am.remove(this, kPathKey);
    am.remove(centerView_, kCompletionScaleKey);
    resetState();
}

void NMPPDownloadProgressView::setHoleProgress(double p)
{
    holeProgress_ = p;
    edgeShapeLayer_.path = bezierWithRadius(radius(), p);
    update();
}

void NMPPDownloadProgressView::resetState()
{
    completing_ = false;
    auto &am = AnimationManager::shared();
    am.remove(this, kPathKey);
    am.remove(this, kVeilKey);
    am.remove(centerView_, kCompletionScaleKey);
    // Returns to the veil's starting alpha and the smallest hole.
    veilAlpha_ = 0.2;
    setHoleProgress(0);
    centerView_->update();
}

void NMPPDownloadProgressView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(rect());
    // The veil is painted under the frame, and the clip keeps all painting inside the view.
    p.fillRect(rect(), QColor::fromRgbF(1, 1, 1, float(veilAlpha_)));
    edgeShapeLayer_.paint(p);
}
