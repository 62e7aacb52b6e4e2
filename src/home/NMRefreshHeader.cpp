/*
 * Paints a coin that grows as its list is pulled down, and holds the list open to run a refresh.
 * installIn subscribes to the list's offset, drag-end and resize signals. On each offset change,
 * follow() moves the header just above the content, and pullStep() turns the pull into percent_
 * and two scales. A release at full pull starts beginRefreshing, which animates the inset and
 * offset; that leads either to the refreshing block or to a looping rotation while loading_ is
 * set. The bounce, inset and rotation animations are keyed per header in AnimationManager, and
 * paintEvent reads the bounce animation's current value.
 */
#include "NMRefreshHeader.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "EngineSpringAnimation.h"
#include "FeedbackExtensions.h"
#include "NMScrollView.h"
#include "PickerSetters.h"
#include "ThemeManager.h"

#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
// The bounce spring's value is read back by bounceScale() as the paint scale.
const QString kScaleAni = QStringLiteral("scaleAni");
const QString kRefreshAni = QStringLiteral("refreshAni");
const QString kRotation = QStringLiteral("nm_rotation_ani");
const QColor kCoinBorder(131, 82, 41);
} // namespace

NMRefreshHeader *NMRefreshHeader::headerWithRefreshingBlock(RefreshingBlock block)
{
    return new NMRefreshHeader(std::move(block));
}

NMRefreshHeader::NMRefreshHeader(RefreshingBlock block) : QWidget(nullptr), refreshingBlock_(std::move(block))
{
    // Presses and drags pass through the header to the list underneath, so the pull works.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    dk_followTheme(this);
}

NMRefreshHeader::~NMRefreshHeader()
{
    for (const auto &c : std::as_const(connections_))
        disconnect(c);
}

void NMRefreshHeader::installIn(NMScrollView *scrollView)
{
    // A new install drops the signals from the previous list. Installing null only detaches, and
    // the widget keeps its old parent.
    for (const auto &c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    scrollView_ = scrollView;
    if (!scrollView)
        return;
    setParent(scrollView);
    // Bouncing lets the list be pulled past its top, which is what makes the pull possible.
    scrollView->setBounces(true);
    connections_ << connect(scrollView, &NMScrollView::contentOffsetChanged, this, [this] {
        follow();
        if (isEnabled() && !isHidden())
            pullStep();
    });
    connections_ << connect(scrollView, &NMScrollView::didEndDragging, this, [this] {
        if (isEnabled() && !isHidden())
            releaseStep();
    });
    connections_ << connect(scrollView, &NMScrollView::resized, this, [this] { follow(); });
    follow();
    QWidget::show();
}

void NMRefreshHeader::follow()
{
    if (!scrollView_)
        return;
    // Just above the content, as wide as the list.
    const qreal top = -scrollView_->contentOffset().y() - kHeight;
    setGeometry(QRectF(0, top, scrollView_->width(), kHeight).toAlignedRect());
}

void NMRefreshHeader::pullStep()
{
    const qreal y = scrollView_->contentOffset().y();
    if (y >= 0) {
        outerScale_ = innerScale_ = 0;
        percent_ = 0;
    } else {
        outerScale_ = innerScale_ = 0;
        // While the header is 44 high, the pull equals the overscroll. At y -11, percent is 0.25,
        // so the outer scale is 0.5 and the inner scale 0; at y -33, percent is 0.75, so the outer
        // scale is 1 and the inner scale 0.5.
        const qreal pull = std::abs(y) - (kHeight - height());
        if (pull >= 0) {
            percent_ = std::min<qreal>(1, pull / height());
            innerScale_ = percent_ <= 0.5 ? 0 : (percent_ - 0.5) * 2;
            outerScale_ = percent_ <= 0.5 ? percent_ * 2 : 1;
        }
    }
    // The tick and bounce run once per full pull: a spring to 1.25, then a second spring back to 1
    // when the first finishes. Dropping under full pull cancels the spring and re-arms it.
    if (percent_ >= 1 && !bounced_) {
        bounced_ = true;
        nm_peekFeedback();
        auto up = EngineSpringAnimation::make(bounceScale(), 1.25, 1, 20);
        QPointer<NMRefreshHeader> self(this);
        up->setUpdateHandler([this](double) { update(); });
        up->setCompletion([self](bool finished) {
            if (!self || !finished)
                return;
            auto back = EngineSpringAnimation::make(self->bounceScale(), 1, 1, 8);
            back->setUpdateHandler([self](double) {
                if (self)
                    self->update();
            });
            AnimationManager::shared().add(self, kScaleAni, back);
        });
        AnimationManager::shared().add(this, kScaleAni, up);
    } else if (percent_ < 1) {
        AnimationManager::shared().remove(this, kScaleAni);
        bounced_ = false;
    }
    update();
}

// Reads 1.0 while no bounce spring runs.
qreal NMRefreshHeader::bounceScale() const { return AnimationManager::shared().value(this, kScaleAni, 1.0); }

void NMRefreshHeader::releaseStep()
{
    // A release counts only at full pull, and never while a refresh is running or closing.
    if (!refreshing_ && percent_ >= 1)
        beginRefreshing();
}

void NMRefreshHeader::animateInset(qreal top, std::function<void()> done)
{
    if (!scrollView_)
        return;
    QPointer<NMScrollView> scroll(scrollView_);
    QMargins inset = scroll->contentInset();
    inset.setTop(int(top));
    // The inset changes at once; only the offset is animated, over 0.25 s, from its current y to
    // -top. From -60 toward 44, halfway is -52.
    scroll->setContentInset(inset);
    const qreal from = scroll->contentOffset().y(), x = scroll->contentOffset().x();
    auto anim = BasicAnimation::make(0, 1, 0.25, TimingCurve::Default);
    anim->setUpdateHandler([scroll, from, top, x](double t) {
        if (scroll)
            scroll->setContentOffset({x, from + (-top - from) * t});
    });
    // done runs only if the animation finishes; a replaced or removed one skips it.
    anim->setCompletion([done = std::move(done)](bool finished) {
        if (finished && done)
            done();
    });
    AnimationManager::shared().add(this, kRefreshAni, anim);
}

void NMRefreshHeader::beginRefreshing()
{
    refreshing_ = true;
    QPointer<NMRefreshHeader> self(this);
    animateInset(kHeight, [self] {
        if (!self)
            return;
        // While loading, the coin turns instead of calling the block; setLoading(false) calls the
        // block later.
        if (self->loading_)
            self->startLoadingAnimation();
        else if (self->refreshingBlock_)
            self->refreshingBlock_(self);
    });
}

void NMRefreshHeader::endRefreshing()
{
    // Clearing loading_ ends the rotation loop at its next check. refreshing_ stays true until the
    // list has closed, so a release meanwhile cannot start another refresh.
    loading_ = false;
    QPointer<NMRefreshHeader> self(this);
    animateInset(0, [self] {
        if (!self)
            return;
        self->percent_ = 0;
        self->refreshing_ = false;
    });
}

void NMRefreshHeader::setLoading(bool loading)
{
    const bool was = loading_;
    loading_ = loading;
    // The refresh held back by loading now runs, if the header is still refreshing.
    if (was && !loading && refreshing_ && refreshingBlock_)
        refreshingBlock_(this);
}

void NMRefreshHeader::startLoadingAnimation()
{
    const qreal start = rotation_;
    // Each step adds one to rotation_ over 0.5 s, which paints as 90 degrees; the next step
    // follows 0.75 s later while loading_ and refreshing_ both hold. When either clears, rotation_
    // returns to 0.
    auto turn = BasicAnimation::make(start, start + 1, 0.5, TimingCurve::Default);
    turn->setUpdateHandler([this](double v) {
        rotation_ = v;
        update();
    });
    QPointer<NMRefreshHeader> self(this);
    turn->setCompletion([self](bool finished) {
        if (!self || !finished)
            return;
        if (self->loading_ && self->refreshing_)
            AnimationManager::shared().after(self, 0.75, [self] {
                if (self && self->loading_ && self->refreshing_)
                    self->startLoadingAnimation();
            });
        else
            self->rotation_ = 0;
    });
    AnimationManager::shared().add(this, kRotation, turn);
}

void NMRefreshHeader::paintEvent(QPaintEvent *)
{
    // With both scales at zero, nothing is painted at rest or under a small pull.
    if (outerScale_ <= 0 && innerScale_ <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    const qreal bounce = bounceScale();
    p.scale(bounce, bounce);
    const bool night = ThemeManager::sharedInstance().isNight();
    if (outerScale_ > 0) {
        // The outer scale covers the shadow disc (radius 18.5) and the coin with its 3-point rim
        // (radius 15.5); the bounce scale applies to both parts.
        p.save();
        p.scale(outerScale_, outerScale_);
        // A soft shadow, then the coin with its rim.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 38));
        p.drawEllipse(QPointF(0, 0), 18.5, 18.5);
        p.setBrush(night ? dk_coinColor().night() : nm_coinColor());
        p.setPen(QPen(kCoinBorder, 3));
        p.drawEllipse(QPointF(0, 0), 15.5, 15.5);
        p.restore();
    }
    if (innerScale_ > 0) {
        p.save();
        p.scale(innerScale_, innerScale_);
        // The square hole, 8 by 8, turns 90 degrees for each unit of rotation_.
        p.rotate(rotation_ * 90);
        p.setBrush(night ? QColor(27, 26, 27) : QColor(Qt::white));
        p.setPen(QPen(kCoinBorder, 2));
        p.drawRoundedRect(QRectF(-4, -4, 8, 8), 1, 1);
        p.restore();
    }
}

} // namespace nm
