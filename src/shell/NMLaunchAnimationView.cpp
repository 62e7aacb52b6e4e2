/*
 * Builds the brand mouth from brand images inside a content widget and plays it with
 * SpringAnimation through AnimationManager. The constructor lays out the lip, its shadow and the
 * tongue, and returns early when special effects are off, leaving every subview null.
 * showEntranceAnimationWithCompletion drops the tongue, and that spring's completion starts
 * closeMouth. closeMouth runs the tongue-out and mouth-shut springs, and the latter's completion
 * calls finish, which hides the view and posts the end notification. layoutSubviews re-centres the
 * content and the name on every resize and on each frame of the name's slide.
 */
#include "NMLaunchAnimationView.h"

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "NMBrandImageView.h"
#include "NMBrandImages.h"
#include "NMUserDefaults.h"
#include "NotificationCenter.h"
#include "SpringAnimation.h"
#include "ViewExtensions.h"

#include <QPainter>

namespace nm {

NMLaunchAnimationView::NMLaunchAnimationView(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setGeometry(frame);
    // Without special effects no subview exists, so layoutSubviews and paintEvent return at once
    // and the entrance ends on the next tick.
    if (!NMUserDefaults::specialEffectEnabled())
        return;
    const qreal H = screenHeight();
    contentView_ = new QWidget(this);
    contentView_->setGeometry(QRectF(0, H * 0.265 - 15, kContentWidth, 0).toRect());

    posMouth_ = nm_createAMouthlip(contentView_);
    posMouth_->setGeometry(0, 0, int(kContentWidth), int(kLipHeight));

    mouthShadow_ = new NMBrandImageView(NMBrandImages::mouthShadow(QSize(121, int(kLipHeight))));
    // Created without a parent and only reparented after the tongue, so as the later child of
    // contentView_ it stacks above the tongue.
    mouthShadow_->setGeometry(QRectF(0, posMouth_->y() - 0.5, 100, 0).toRect());

    // The tongue lies above the lip, the shadow above the tongue.
    tongueView_ = new NMBrandImageView(NMBrandImages::launchTongue(), contentView_);
    tongueView_->resize(NMBrandImages::tongueSize());
    mouthShadow_->setParent(contentView_);
    mouthShadow_->resize(121, int(kLipHeight));
    setCenterX(mouthShadow_, kContentWidth / 2);
    setCenterX(tongueView_, kContentWidth / 2);
    setY(tongueView_, bottom(posMouth_) - 55);

    // The content's height ends 20 below the tongue's starting bottom edge.
    setHeight(contentView_, bottom(tongueView_) + 20);
    appNameView_ = new NMBrandImageView(NMBrandImages::appName(), this);
    appNameView_->resize(NMBrandImages::appNameSize());
    layoutSubviews();
}

qreal NMLaunchAnimationView::screenHeight() const { return DeviceProfile::current().windowSize().height(); }

void NMLaunchAnimationView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void NMLaunchAnimationView::layoutSubviews()
{
    if (!contentView_)
        return;
    setCenterX(contentView_, width() / 2.0);
    // The content sits 12 higher than the constructor placed it; for an 812-high window its top is
    // 812 * 0.265 − 27 ≈ 188.2.
    setY(contentView_, screenHeight() * 0.265 - 15 - 12);
    if (appNameView_) {
        setCenterX(appNameView_, width() / 2.0);
        // The name sits 250 below the content's top plus nameOffset_, which closeMouth raises from
        // 0 to 25.
        setY(appNameView_, contentView_->y() + 250 + nameOffset_);
    }
}

void NMLaunchAnimationView::paintEvent(QPaintEvent *)
{
    if (!contentView_ || alpha_ <= 0)
        return;
    QPainter p(this);
    QColor c = nm_mainColor();
    // Scales the main colour's own alpha by alpha_, so the backdrop fades while keeping any
    // transparency the colour had.
    c.setAlphaF(c.alphaF() * alpha_);
    p.fillRect(rect(), c);
}

void NMLaunchAnimationView::showEntranceAnimationWithCompletion(std::function<void(bool finished)> completion)
{
    NotificationCenter::defaultCenter().post(kLaunchAnimationWillStartNotification);
    auto &am = AnimationManager::shared();
    // tongueView_ is null with effects off or after an earlier entrance deleted it; either way
    // only the notifications and the completion follow.
    if (!tongueView_) {
        // Nothing (left) to animate: end on the next tick.
        am.after(this, 0, [this, completion] { finish(true, completion); });
        return;
    }
    const qreal from = tongueView_->y();
    const qreal to = bottom(posMouth_) - 33;
    // After a 1-second delay the tongue springs from its current top (lip bottom − 55 as built) 22
    // points down to lip bottom − 33.
    auto drop = SpringAnimation::make(from, to, 0.5, 0.3, 3);
    drop->setDelay(1.0);
    drop->setUpdateHandler([this](double v) {
        if (tongueView_)
            setY(tongueView_, v);
    });
    // closeMouth runs whether or not the drop finished.
    drop->setCompletion([this, completion](bool) { closeMouth(completion); });
    am.add(this, QStringLiteral("tongueDrop"), drop);
}

void NMLaunchAnimationView::closeMouth(std::function<void(bool)> completion)
{
    auto &am = AnimationManager::shared();
    // The tongue goes up out of the mouth; the name slides 25 points down and fades.
    const qreal tongueFrom = tongueView_ ? tongueView_->y() : 0;
    // A top of minus its own height puts the tongue wholly above contentView_, which clips it out
    // of sight.
    const qreal tongueTo = tongueView_ ? -tongueView_->height() : 0;
    auto out = SpringAnimation::make(0, 1, float(0.55), 0.8, 3);
    out->setUpdateHandler([this, tongueFrom, tongueTo](double t) {
        if (tongueView_)
            setY(tongueView_, lerp(tongueFrom, tongueTo, t));
        nameOffset_ = 25 * t;
        if (appNameView_) {
            // A spring can overshoot past 1, so the clamp keeps the opacity within 0–1.
            appNameView_->setOpacity(std::clamp(1 - t, 0.0, 1.0));
            layoutSubviews();
        }
    });
    out->setCompletion([this](bool) {
        // Deleting nulls the QPointer fields, so later handlers and any later entrance skip these
        // views.
        delete tongueView_;
        delete appNameView_;
    });
    am.add(this, QStringLiteral("tongueOut"), out);

    // The view fades while the lip and its shadow shrink to a point.
    const qreal lipWidth = posMouth_ ? posMouth_->width() : 0;
    const qreal shadowWidth = mouthShadow_ ? mouthShadow_->width() : 0;
    auto shut = SpringAnimation::make(0, 1, float(0.55), 0.3, 2);
    // Starts 0.275 s after the tongue-out, overlapping it.
    shut->setDelay(float(0.275));
    shut->setUpdateHandler([this, lipWidth, shadowWidth](double t) {
        alpha_ = std::clamp(1 - t, 0.0, 1.0);
        const qreal centre = kContentWidth / 2;
        for (auto [view, from] : {std::pair<QWidget *, qreal>{posMouth_, lipWidth}, {mouthShadow_, shadowWidth}}) {
            if (!view)
                continue;
            // The width shrinks from its start toward 1, never below 1, and is re-centred each
            // frame; a 135-wide lip at t = 0.5 is 68 wide at x = 33.5.
            const qreal w = std::max<qreal>(1, lerp(from, 1, t));
            view->setGeometry(QRectF(centre - w / 2, view->y(), w, view->height()).toRect());
        }
        update();
    });
    shut->setCompletion([this, completion](bool finished) { finish(finished, completion); });
    am.add(this, QStringLiteral("mouthShut"), shut);
}

void NMLaunchAnimationView::finish(bool finished, const std::function<void(bool)> &completion)
{
    // Forced to 0 in case the spring stopped short, so paintEvent stops drawing the backdrop.
    alpha_ = 0;
    hide();
    NotificationCenter::defaultCenter().post(kLaunchAnimationDidEndNotification);
    if (completion)
        completion(finished);
}

} // namespace nm
