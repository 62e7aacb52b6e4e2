/*
 * Lays out and animates the receipt panel from a set of animated numbers: each animation writes
 * one qreal member and calls applyState, which rebuilds every subview's frame, alpha and stacking
 * from those numbers and the current size. The entrance is a chain. showEntranceAnimationWithDelay
 * springs the tongue, and its completion calls step2. step2 fades the background and opens the
 * mouth while the name, tongue, shadow and bar move, and the mouth's completion calls step3, which
 * removes the tongue and name and slides the pager down. A file-wide flag, read through
 * isAnimating, stays set from either preparation until that slide ends, and it narrows the shadow
 * meanwhile.
 */
#include "NMCashierReceiptView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FontExtensions.h"
#include "NMRecycleView.h"
#include "NMUserDefaults.h"
#include "NMUsefulUtil.h"
#include "NotificationCenter.h"
#include "PickerSetters.h"
#include "SpringAnimation.h"
#include "ThemeManager.h"
#include "ViewAlpha.h"
#include "ViewExtensions.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace nm {

namespace {
// Shared by every instance. Both preparations set it, and it is cleared only when step3's slide
// completes or through setIsAnimating.
bool gAnimating = false;

const QSizeF kTongueSize(46, 58);

// Paints the background through the palette. Auto-fill is turned off for a fully transparent
// colour, so the widget draws nothing and whatever lies behind it shows through.
void fill(QWidget *w, const QColor &c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
    w->setAutoFillBackground(c.alpha() > 0);
}

// The register's tongue that pokes out of the mouth at launch.
class Tongue : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Draws a tab with straight sides and a round bottom, a gradient fill, an outline and a centre
    // groove. At 46×58, r is 44 wide and 57 high, so the half circle has radius 22 and the sides
    // run from the top down to y 35.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1, 0, -1, -1);
        QPainterPath path;
        path.moveTo(r.left(), r.top());
        path.lineTo(r.left(), r.bottom() - r.width() / 2);
        // Starts at 180° (the left point) and sweeps 180° counter-clockwise through 270°, the
        // bottom, to the right point.
        path.arcTo(QRectF(r.left(), r.bottom() - r.width(), r.width(), r.width()), 180, 180);
        path.lineTo(r.right(), r.top());
        path.closeSubpath();
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0xD9, 0x4A, 0x57));
        g.setColorAt(1, QColor(0xF2, 0x6D, 0x78));
        p.setPen(QPen(QColor(0xB8, 0x36, 0x44), 1.5));
        p.setBrush(g);
        p.drawPath(path);
        p.setPen(QPen(QColor(0xB8, 0x36, 0x44), 2, Qt::SolidLine, Qt::RoundCap));
        // The groove runs from 4 px below the top to 0.45 widths above the bottom.
        p.drawLine(QPointF(r.center().x(), r.top() + 4), QPointF(r.center().x(), r.bottom() - r.width() * 0.45));
    }
};

// The app's name under the mouth at launch.
class AppName : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(nm_blodFontWithSize(30));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Nummo"));
    }
};

// The shadow under the mouth ("re_mouth_shadow" by day, "mouth_shadow_night" at night).
class MouthShadow : public QWidget {
public:
    explicit MouthShadow(QWidget *parent) : QWidget(parent)
    {
        // Clicks pass through to the pager that lies under the shadow.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        dk_followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The theme is read at paint time, so nightVersionThemeChanging only has to call update().
        // The top is darker at night, and the gradient fades to clear at the bottom.
        const bool night = ThemeManager::sharedInstance().isNight();
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, night ? QColor(0, 0, 0, 200) : QColor(0, 0, 0, 90));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(rect(), g);
    }
};
} // namespace

bool NMCashierReceiptView::isAnimating() { return gAnimating; }
void NMCashierReceiptView::setIsAnimating(bool animating) { gAnimating = animating; }

NMCashierReceiptView::NMCashierReceiptView(const QRect &frame, NMRecycleView *receiptView, QWidget *bottomMenuBar,
                                           QWidget *parent)
    : QWidget(parent), pager_(receiptView), bottomMenuBar_(bottomMenuBar)
{
    // The frame is set before the children are added, so the first applyState below uses the real
    // size.
    setGeometry(frame);
    // Back to front: bar, cover, mouth, pager; the bar is raised above the pager afterwards so
    // that its buttons take clicks over the receipt's foot.
    if (bottomMenuBar_)
        bottomMenuBar_->setParent(this);
    cover_ = new QWidget(this);
    cover_->setAttribute(Qt::WA_TransparentForMouseEvents);
    lip_ = nm_createAMouthlip(this);
    pager_->setParent(this);
    tongue_ = new Tongue(this);
    appName_ = new AppName(this);
    shadow_ = new MouthShadow(this);
    // Until a preparation changes them, the defaults give a fully open mouth, a pager in place and
    // a shadow 12 high.
    applyState();
}

// slide_ 0 puts the pager's top at minus its own height, wholly above the view, and 1 puts it at
// kPagerTop. For a height of 606, pagerHeight is 600, so a slide of 0.5 gives y = -297.
qreal NMCashierReceiptView::pagerY() const { return lerp(-pagerHeight(), kPagerTop, slide_); }

// mouthOpening_ 0 gives mouthFrom_, which is 135 at launch and 0 behind the passcode. 1 gives the
// pager's width less 10.
qreal NMCashierReceiptView::mouthWidth() const { return lerp(mouthFrom_, openMouthWidth(), mouthOpening_); }

QRectF NMCashierReceiptView::frameForRecycleView() const
{
    const qreal w = width();
    if (!DeviceProfile::current().isPad())
        return QRectF(0, kPagerTop, w, pagerHeight());
    // Capped by the view's width and centred. In a view 1024 wide, x is (1024 - 568) / 2 = 228.
    const qreal pagerWidth = std::min<qreal>(kPadPagerWidth, w);
    return QRectF((w - pagerWidth) / 2, kPagerTop, pagerWidth, pagerHeight());
}

QRectF NMCashierReceiptView::bottomBarFrame() const
{
    // Inset 5 on each side and 78 high, resting on the bottom safe-area inset.
    return QRectF(5, height() - NMUsefulUtil::nm_safeAreaInsets().bottom() - kBottomBarHeight, width() - 10,
                  kBottomBarHeight);
}

void NMCashierReceiptView::setBackgroundColor(const QColor &color)
{
    background_ = color;
    fill(this, color);
    // With a custom theme image in day mode the cover stays clear, so the image shows around the
    // mouth. Otherwise the cover matches the background.
    const bool custom = NMUserDefaults::haveSetCustomThemeImage() && !ThemeManager::sharedInstance().isNight();
    fill(cover_, custom ? QColor(Qt::transparent) : color);
}

// Runs on every animation frame and on every resize, so it sets each frame, alpha and stacking
// afresh and relies on no earlier layout.
void NMCashierReceiptView::applyState()
{
    const qreal w = width();
    const QRectF rest = frameForRecycleView();
    // The pager keeps its resting x and size; only y follows the slide.
    const QRect pagerFrame = QRectF(rest.x(), pagerY(), rest.width(), rest.height()).toRect();
    pager_->setGeometry(pagerFrame);
    // The day lists end at the bar's top edge (their bottom inset lets the last row scroll up
    // to it), so that rows never run under the bar's icons.
    const int visibleHeight = std::max(0, int(bottomBarFrame().top()) - pagerFrame.top());
    // The mask is replaced only when its size changes, not on every frame.
    if (pager_->mask().boundingRect() != QRect(0, 0, pagerFrame.width(), visibleHeight))
        pager_->setMask(QRegion(0, 0, pagerFrame.width(), visibleHeight));
    const qreal mouthW = mouthWidth();
    const QRectF mouth((w - mouthW) / 2, 0, mouthW, 12);
    lip_->setGeometry(mouth.toRect());
    // Hidden below half a pixel, so the passcode look, whose width is 0, shows no lip.
    lip_->setVisible(mouthW > 0.5);
    nm_setAlpha(lip_, mouthAlpha_);
    // The cover is 4 px narrower than the pager and as high as the lip's 12 px band.
    const qreal coverWidth = rest.width() - 4;
    cover_->setGeometry(QRectF((w - coverWidth) / 2, 0, coverWidth, 12).toRect());
    // tongue_ and appName_ are QPointers, so they become null after removeTongueAndName; each use
    // here is guarded.
    if (tongue_)
        tongue_->setGeometry(QRectF(QPointF((w - kTongueSize.width()) / 2, tongueY_), kTongueSize).toRect());
    if (appName_) {
        appName_->setGeometry(QRectF(0, appNameY_, w, 40).toRect());
        nm_setAlpha(appName_, appNameAlpha_);
    }
    // While animating, the shadow is at most 121 wide, under the closed mouth. Afterwards it spans
    // the pager less 5.
    const qreal shadowWidth = gAnimating ? std::min<qreal>(121, w) : rest.width() - 5;
    shadow_->setGeometry(QRectF((w - shadowWidth) / 2, 12 - 0.5, shadowWidth, shadowHeight_).toRect());
    shadow_->setVisible(shadowHeight_ > 0.5);
    nm_setAlpha(shadow_, mouthAlpha_);
    if (bottomMenuBar_) {
        // The bar sits barOffset_ below its resting frame: 24 at the start of the entrance,
        // springing to 0.
        bottomMenuBar_->setGeometry(bottomBarFrame().translated(0, barOffset_).toRect());
        nm_setAlpha(bottomMenuBar_, barAlpha_);
    }
    // Paper under the lip; the tongue comes out from under it too.
    pager_->stackUnder(lip_);
    if (tongue_)
        tongue_->stackUnder(lip_);
    lip_->raise();
    if (appName_)
        appName_->raise();
    shadow_->raise();
    if (bottomMenuBar_)
        bottomMenuBar_->raise();
}

void NMCashierReceiptView::updateSubviewsLayout() { applyState(); }

void NMCashierReceiptView::resizeEvent(QResizeEvent *) { applyState(); }

// Drives one member toward `to` with a spring stored under key. With no duration and no delay, it
// cancels any animation under that key, sets the value, lays out and reports finished at once. The
// handlers hold a reference to value, so callers pass members of this view. A run that does not
// finish keeps the last value the spring wrote; a finished one snaps to the target.
void NMCashierReceiptView::animate(const QString &key, qreal &value, qreal to, double duration, double damping,
                                   double velocity, std::function<void(bool)> done, double delay)
{
    if (duration <= 0 && delay <= 0) {
        AnimationManager::shared().remove(this, key);
        value = to;
        applyState();
        if (done)
            done(true);
        return;
    }
    // The duration is at least one frame, so a zero duration with a delay still runs after the
    // delay.
    auto anim = SpringAnimation::make(value, to, std::max(duration, AnimationManager::kFrame), damping, velocity);
    anim->setDelay(delay);
    anim->setUpdateHandler([this, &value](double v) {
        value = v;
        applyState();
    });
    anim->setCompletion([this, &value, to, done = std::move(done)](bool finished) {
        if (finished)
            value = to;
        applyState();
        if (done)
            done(finished);
    });
    AnimationManager::shared().add(this, key, anim);
}

// The launch look: the main colour behind everything, a closed mouth 135 wide with a 12-high
// shadow, the name 250 down and opaque, the tongue at -43 above the lip band, the pager above the
// view and the bar 24 low and clear.
void NMCashierReceiptView::prepareSubviewsForEntranceAnimiation()
{
    gAnimating = true;
    barAlpha_ = 0;
    setBackgroundColor(nm_mainColor());
    // The cover is set again after setBackgroundColor, here clear with any custom theme image
    // whatever the theme.
    fill(cover_, NMUserDefaults::haveSetCustomThemeImage() ? QColor(Qt::transparent) : nm_mainColor());
    mouthFrom_ = 135;
    mouthOpening_ = 0;
    shadowHeight_ = 12;
    appNameY_ = 12 - 12 + 250;
    appNameAlpha_ = 1;
    tongueY_ = 12 - 55;
    slide_ = 0;
    barOffset_ = 24;
    prepared_ = true;
    applyState();
}

// The look behind the passcode: the pager hidden, no mouth and no shadow, and the tongue and name
// removed. The entrance that follows therefore opens the mouth from width 0 and then slides.
void NMCashierReceiptView::prepareSubviewsForPasscode()
{
    gAnimating = true;
    pager_->hide();
    barAlpha_ = 0;
    setBackgroundColor(dk_homeBackgroundColor().current());
    shadowHeight_ = 0;
    mouthFrom_ = 0;
    mouthOpening_ = 0;
    slide_ = 0;
    barOffset_ = 24;
    removeTongueAndName();
    applyState();
}

void NMCashierReceiptView::removeTongueAndName()
{
    // Deleting a QPointer that is already null does nothing, so step3 may call this again after
    // the passcode preparation.
    delete tongue_;
    delete appName_;
}

void NMCashierReceiptView::showEntranceAnimationWithDelay(double delay)
{
    NotificationCenter::defaultCenter().post(QStringLiteral("kLaunchAnimationWillStartNotification"));
    const bool effects = NMUserDefaults::specialEffectEnabled();
    // Without a tongue, the first spring lasts one frame after the delay. With effects off, both
    // the duration and the delay are 0, and step2 runs inside the animate call.
    const double duration = effects && tongue_ ? 0.5 : 0;
    QPointer<NMCashierReceiptView> self(this);
    // The tongue springs from -43 down to -21, 22 px lower.
    const qreal tongueTo = 12 - 33;
    auto next = [self, effects](bool) {
        if (self)
            self->step2(effects ? 0.55 : 0);
    };
    animate(QStringLiteral("tongueAni"), tongueY_, tongueTo, duration, 0.3, 3, next, effects ? delay : 0);
}

// With a duration of 0 (effects off), the mouth completes inside its own animate call, so step3
// runs and removes the tongue and name before the later animate calls set their end values.
void NMCashierReceiptView::step2(double duration)
{
    // The colours change with the opening mouth.
    const QColor from = background_, to = dk_homeBackgroundColor().current();
    const bool custom = NMUserDefaults::haveSetCustomThemeImage() && !ThemeManager::sharedInstance().isNight();
    // The colour always goes through the animation manager, so it is given at least 1 ms.
    auto colour = BasicAnimation::make(0, 1, std::max(duration, 1e-3));
    colour->setUpdateHandler([this, from, to, custom](double t) {
        // Over a custom day image the background blends to clear rather than to the home colour.
        setBackgroundColor(custom ? lerp(from, QColor(0, 0, 0, 0), t) : lerp(from, to, t));
    });
    AnimationManager::shared().add(this, QStringLiteral("backgroundAni"), colour);
    nightVersionThemeChanging();
    if (animatingBlock)
        animatingBlock();

    QPointer<NMCashierReceiptView> self(this);
    const double d = duration;
    // Only the mouth's completion continues the chain; the other springs here run unwatched.
    animate(QStringLiteral("mouthAni"), mouthOpening_, 1, d, 0.75, 8, [self](bool finished) {
        if (self)
            self->step3(finished);
    });
    // The name moves 25 further down as it fades out.
    animate(QStringLiteral("appNameAni"), appNameY_, appNameY_ + 25, d, 0.75, 8);
    animate(QStringLiteral("appNameAlphaAni"), appNameAlpha_, 0, d, 0.75, 8);
    animate(QStringLiteral("tongueAni"), tongueY_, -kTongueSize.height(), d, 0.75, 8);
    animate(QStringLiteral("shadowAni"), shadowHeight_, 0, d, 0.75, 8);
    animate(QStringLiteral("barAlphaAni"), barAlpha_, 1, d, 0.75, 8);
    animate(QStringLiteral("barOffsetAni"), barOffset_, 0, d, 0.75, 8);
}

void NMCashierReceiptView::step3(bool finished)
{
    removeTongueAndName();
    QPointer<NMCashierReceiptView> self(this);
    // The pager becomes visible here after the passcode preparation hid it; it is still above the
    // view at slide 0.
    pager_->show();
    animate(QStringLiteral("slideAni"), slide_, 1, 0.55, 0.95, 5, [self](bool) {
        if (!self)
            return;
        gAnimating = false;
        NotificationCenter::defaultCenter().post(QStringLiteral("kLaunchAnimationDidEndNotification"));
        self->shadowHeight_ = 0;
        self->applyState();
    });
    // Called as soon as the slide starts, with whether the mouth spring finished, not when the
    // slide ends.
    if (animationCompletion)
        animationCompletion(finished);
}

void NMCashierReceiptView::showOrHideMouth(bool show, bool animated)
{
    // Lip and shadow fade together, since applyState gives both of them mouthAlpha_. Without
    // animation the alpha is set at once.
    animate(QStringLiteral("mouthAlphaAni"), mouthAlpha_, show ? 1 : 0, animated ? 0.55 : 0, 0.8, 3);
}

void NMCashierReceiptView::nightVersionThemeChanging() { shadow_->update(); }

} // namespace nm
