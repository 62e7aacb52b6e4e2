/*
 * Runs the coach-mark overlay as a chain of animations driven through AnimationManager, each under
 * its own key. start() parents the view to the key window when it has no parent, fades it in and
 * then shows mark 0. Each press advances maskIndex_, and goToCoachMarkIndexed glides the hole,
 * caption and image to the next mark. Past the last mark, cleanup() sets closing_, fades out,
 * deletes the view and calls the completion. paintEvent draws everything from the animated fields,
 * so each animation only writes a field and calls update().
 */
#include "NMIntroGuideView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "DeviceProfile.h"
#include "FeedbackExtensions.h"
#include "FontExtensions.h"
#include "WindowHost.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace nm {

NMIntroGuideView::NMIntroGuideView(const QRect &frame, const QList<NMCoachMark> &coachMarks, QWidget *parent)
    : QWidget(parent), coachMarks_(coachMarks)
{
    setGeometry(frame);
    setObjectName(QStringLiteral("NMIntroGuideView"));
}

NMIntroGuideView *NMIntroGuideView::coachMarksSet(const QList<NMCoachMark> &marks)
{
    coachMarks_ = marks;
    return this;
}

NMIntroGuideView *NMIntroGuideView::completionBlockSet(Completion completion)
{
    completionBlock_ = std::move(completion);
    return this;
}

QFont NMIntroGuideView::captionFont() const
{
    // Scales an 18-point font by the window width against 375; a 414-wide window gives 414 / 375 *
    // 18 ≈ 19.9 points.
    return nm_normalFontWithSize(DeviceProfile::current().windowSize().width() / 375.0 * 18);
}

void NMIntroGuideView::fade(qreal *value, qreal to, double duration, const QString &key, Completion completion)
{
    auto animation = BasicAnimation::make(*value, to, duration, TimingCurve::EaseInEaseOut);
    // The handler writes straight through the pointer, so value must be a field of this view that
    // lives as long as the animation.
    animation->setUpdateHandler([this, value](double v) {
        *value = v;
        update();
    });
    animation->setCompletion(std::move(completion));
    AnimationManager::shared().add(this, key, animation);
}

void NMIntroGuideView::animateAlpha(qreal to, double duration, Completion completion)
{
    fade(&alpha_, to, duration, QStringLiteral("alpha"), std::move(completion));
}

void NMIntroGuideView::start()
{
    // Starts fully transparent so the fade-in runs from 0; paintEvent draws nothing while alpha_
    // is 0.
    alpha_ = 0;
    if (!parentWidget()) {
        if (WindowHost *window = WindowHost::keyWindow()) {
            setParent(window);
            setGeometry(window->rect());
        }
    }
    raise();
    show();
    // Only a fade-in that ran to its end shows the first mark; the post-increment passes 0 and
    // leaves maskIndex_ at 1.
    animateAlpha(1, 0.25, [this](bool finished) {
        if (finished)
            goToCoachMarkIndexed(maskIndex_++);
    });
}

void NMIntroGuideView::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from propagating to the parent widget.
    event->accept();
    userDidTap();
}

void NMIntroGuideView::userDidTap()
{
    // Taps during the fade-out are ignored so the index stops advancing.
    if (closing_)
        return;
    goToCoachMarkIndexed(maskIndex_++);
}

void NMIntroGuideView::goToCoachMarkIndexed(int index)
{
    if (closing_)
        return;
    // An index equal to the count (a tap on the last mark, or an empty list) ends the guide.
    if (index >= coachMarks_.size()) {
        cleanup();
        return;
    }
    // No haptic for the first mark, which appears without a tap.
    if (index > 0)
        nm_impactFeedback(ImpactStyle::Rigid, 0.3);
    const NMCoachMark &mark = coachMarks_.at(index);
    animateGuideImage(mark.image, mark.ctFrame);
    animateCaptionLabel(mark.caption, mark.ctFrame);
    animateCutoutToRect(mark.ctFrame);
}

void NMIntroGuideView::animateCutoutToRect(const QRectF &rect)
{
    // The first hole opens from a point at the mark's centre.
    const QRectF from = cutout_.isNull() ? QRectF(rect.center(), QSizeF(0, 0)) : cutout_;
    auto move = BasicAnimation::make(0, 1, float(0.55), TimingCurve::EaseOut);
    move->setUpdateHandler([this, from, rect](double t) {
        cutout_ = lerp(from, rect, t);
        update();
    });
    // Set to the start frame at once, so a paint before the first tick shows the glide's start.
    cutout_ = from;
    AnimationManager::shared().add(this, QStringLiteral("path"), move);
}

void NMIntroGuideView::animateCaptionLabel(const QString &caption, const QRectF &rect)
{
    auto &am = AnimationManager::shared();
    // An empty caption fades the previous one out but keeps its text and frame.
    if (caption.isEmpty()) {
        fade(&captionAlpha_, 0, float(0.55), QStringLiteral("caption"));
        return;
    }
    const qreal screenWidth = DeviceProfile::current().windowSize().width();
    const QFontMetricsF fm(captionFont());
    const QSizeF size = fm.boundingRect(QRectF(0, 0, screenWidth - 30, 1e6), Qt::TextWordWrap | Qt::AlignCenter, caption)
                            .size();
    // The caption sits 10 below the hole unless it would come within 10 of the bottom, then 10
    // above it: view 640 high, hole 500–600, caption 40 high gives 610 + 40 + 10 = 660 > 640, so
    // top = 500 − 10 − 40 = 450.
    qreal top = rect.bottom() + 10;
    if (top + size.height() + 10 > height())
        top = rect.top() - 10 - size.height();
    const QRectF target(std::floor((width() - size.width()) / 2), top, size.width(), size.height());
    // The first caption has no earlier frame, so it fades in at its target instead of gliding from
    // an empty rect.
    if (captionFrame_.isNull()) {
        captionFrame_ = target;
        captionAlpha_ = 0;
    }
    caption_ = caption;
    const QRectF from = captionFrame_;
    // Glides from wherever the last animation left frame and alpha, so a tap mid-glide does not
    // jump.
    const qreal alphaFrom = captionAlpha_;
    auto glide = BasicAnimation::make(0, 1, float(0.55), TimingCurve::EaseInEaseOut);
    glide->setUpdateHandler([this, from, target, alphaFrom](double t) {
        captionFrame_ = lerp(from, target, t);
        captionAlpha_ = lerp(alphaFrom, 1.0, t);
        update();
    });
    am.add(this, QStringLiteral("caption"), glide);
}

void NMIntroGuideView::animateGuideImage(const QImage &image, const QRectF &rect)
{
    if (image.isNull()) {
        fade(&imageAlpha_, 0, float(0.55), QStringLiteral("image"));
        return;
    }
    image_ = image;
    // Images switch at once at full alpha, centred on the mark, in a box 5 points larger on each
    // side.
    imageAlpha_ = 1;
    const QSizeF size = image.deviceIndependentSize() + QSizeF(10, 10);
    imageFrame_ = QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
    update();
}

void NMIntroGuideView::cleanup()
{
    if (closing_)
        return;
    // Set before the fade so taps and index changes during it are ignored.
    closing_ = true;
    animateAlpha(0, float(0.55), [this](bool finished) {
        // deleteLater only queues the deletion, so the view is still valid inside the completion.
        hide();
        deleteLater();
        if (completionBlock_)
            completionBlock_(finished);
    });
}

void NMIntroGuideView::paintEvent(QPaintEvent *)
{
    if (alpha_ <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setOpacity(alpha_);
    QPainterPath dim;
    // Odd-even fill turns the cutout into a hole in the dimmed full rect.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(rect());
    // Before the first mark, or while the hole is still a point, the whole view is dimmed.
    if (!cutout_.isEmpty())
        dim.addRoundedRect(cutout_, 2, 2);
    p.fillPath(dim, QColor(0, 0, 0, int(0.8 * 255)));
    if (imageAlpha_ > 0 && !image_.isNull()) {
        p.setOpacity(alpha_ * imageAlpha_);
        QPainterPath box;
        box.addRoundedRect(imageFrame_, 2, 2);
        p.fillPath(box, QColor(0, 0, 0, int(0.8 * 255)));
        const QSizeF s = image_.deviceIndependentSize();
        p.drawImage(QRectF(imageFrame_.center() - QPointF(s.width() / 2, s.height() / 2), s), image_);
    }
    if (captionAlpha_ > 0 && !caption_.isEmpty()) {
        p.setOpacity(alpha_ * captionAlpha_);
        p.setFont(captionFont());
        p.setPen(Qt::white);
        p.drawText(captionFrame_, Qt::TextWordWrap | Qt::AlignCenter, caption_);
    }
}

} // namespace nm
