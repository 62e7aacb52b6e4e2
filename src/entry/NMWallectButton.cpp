/*
 * Draws a wallet toggle whose fill alpha, tint and pop scale are animations registered with
 * AnimationManager under three keys. A tap or setStatus picks the next status, and
 * animationFromStatus turns the change into a fade of the filled body, a tint blend and a pop. A
 * move to any status other than 0 or 1 also plays a burst from the particle child view. paintEvent
 * reads the live values on every frame: the filled body at alpha_ in fullTint_, the outline icon
 * over it, then the currency symbol, shrunk until it fits the body left of the pocket.
 */
#include "NMWallectButton.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FontExtensions.h"
#include "KeyframeAnimation.h"
#include "NMCacheManager.h"
#include "NMIconImages.h"
#include "PickerSetters.h"
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace nm;

namespace {
const QString kAlphaKey = QStringLiteral("fullAlpha");
const QString kTintKey = QStringLiteral("fullTint");
const QString kPopKey = QStringLiteral("pop");
// The wallet's frame in points, fixed whatever the button's size, and centred in it by
// wallectRect.
constexpr qreal kWallectWidth = 53.7;
constexpr qreal kWallectHeight = 37.75;

// The body of the wallet outline, filled: the shape under "wallect" that carries its colour.
QPixmap fullWalletImage(QSizeF size, const QColor &color)
{
    // An empty size gives a null pixmap instead of painting into a zero-sized one.
    if (size.isEmpty())
        return {};
    const qreal scale = DeviceProfile::current().scale();
    // Allocated in device pixels with the ratio set, so it draws at the logical size and stays
    // sharp.
    QPixmap pm((size * scale).toSize());
    pm.setDevicePixelRatio(scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing uses a 24-unit grid scaled to the size: the body spans x 4 to 19, and the pocket
    // spans 14 to 20.5, overlapping the body's right side.
    p.scale(size.width() / 24.0, size.height() / 24.0);
    QPainterPath body;
    body.addRoundedRect(QRectF(4, 5, 15, 14.5), 2, 2);
    p.fillPath(body, color);
    QPainterPath pocket;
    pocket.addRoundedRect(QRectF(14, 11, 6.5, 5.5), 2, 2);
    p.fillPath(pocket, color);
    return pm;
}
} // namespace

NMWallectButton::NMWallectButton(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    fireworksView_ = new NMParticleBurstView(this);
    fireworksView_->lower();
    symbol_ = NMCacheManager::sharedInstance().currencySymbol();
    symbolFont_ = nm_normalFontWithSize(12);
    fullTint_ = colorForStatus(1);
    dk_followTheme(this);
}

void NMWallectButton::mousePressEvent(QMouseEvent *e)
{
    // Only an enabled left press counts; any other press is left unaccepted so it passes on to the
    // parent.
    pressed_ = enabled_ && e->button() == Qt::LeftButton;
    e->setAccepted(pressed_);
}

void NMWallectButton::mouseReleaseEvent(QMouseEvent *e)
{
    // One tap: press and release within the button, the finger moving at most 10 points.
    const bool inside = rect().adjusted(-10, -10, 10, 10).contains(e->position().toPoint());
    if (pressed_ && e->button() == Qt::LeftButton && inside)
        tap();
    pressed_ = false;
}

QColor NMWallectButton::colorForStatus(int status)
{
    return status == 1 ? nm_numberKeyboardKeyInHighedColor() : nm_numberKeyboardKeyOutHighedColor();
}

void NMWallectButton::tap()
{
    if (!enabled_)
        return;
    int next = status_;
    if (positive_)
        next = status_ == 1 ? 2 : status_ == 2 ? 1 : 0;
    else
        next = (status_ + 1) % 3;
    setStatus(next);
    if (statusDidChangeHandler_)
        statusDidChangeHandler_(this, status_);
}

void NMWallectButton::setStatus(int status)
{
    if (status == status_)
        return;
    const int from = status_;
    status_ = status;
    animationFromStatus(from, status);
}

void NMWallectButton::animationFromStatus(int from, int to)
{
    // Moving to 0 only fades the fill out; the tint and pop are left as they are.
    if (to == 0) {
        animateAlpha(0);
        return;
    }
    // Coming from 0, the fill starts invisible and any pending alpha and tint animations are
    // dropped, so the new tint is set outright instead of blended from an old colour; then the
    // fill fades in.
    if (from == 0) {
        alpha_ = 0;
        AnimationManager::shared().remove(this, kAlphaKey);
        AnimationManager::shared().remove(this, kTintKey);
        fullTint_ = colorForStatus(to);
        animateAlpha(1);
    } else {
        // Both statuses are filled, so only the colour blends.
        animateTint(colorForStatus(to));
    }
    // Status 1 pops outward (scale 1 to 2 to 0.8 to 1); others pop inward (1 to 0.7 to 1) and
    // burst.
    if (to == 1) {
        popOutsideWithDuration(kDuration);
    } else {
        popInsideWithDuration(kDuration);
        animate();
    }
}

void NMWallectButton::animateAlpha(double to)
{
    // The fade starts from alpha_ as it is now, so an interrupted fade carries on from where it
    // stopped.
    const double from = fullImageAlpha();
    auto anim = BasicAnimation::make(from, to, kDuration, TimingCurve::Default);
    anim->setUpdateHandler([this](double v) {
        alpha_ = v;
        update();
    });
    AnimationManager::shared().add(this, kAlphaKey, anim);
    alpha_ = from;
    // The end value stands once the animation is over.
    anim->setCompletion([this, to](bool finished) {
        if (finished)
            alpha_ = to;
        update();
    });
}

void NMWallectButton::animateTint(const QColor &to)
{
    const QColor from = fullTint_;
    // The animation runs a blend factor from 0 to 1 between the captured start colour and the
    // target; e.g. at t 0.5 the tint is halfway.
    auto anim = BasicAnimation::make(0, 1, kDuration, TimingCurve::Default);
    anim->setUpdateHandler([this, from, to](double t) {
        fullTint_ = lerp(from, to, t);
        update();
    });
    anim->setCompletion([this, to](bool finished) {
        if (finished)
            fullTint_ = to;
        update();
    });
    AnimationManager::shared().add(this, kTintKey, anim);
}

double NMWallectButton::fullImageAlpha() const { return alpha_; }

void NMWallectButton::animate() { fireworksView_->animate(); }

void NMWallectButton::popOutsideWithDuration(double duration)
{
    auto anim = KeyframeAnimation::make({1.0, 2.0, 0.8, 1.0}, duration);
    // The value is not held after the end, so popScale falls back to its 1.0 default once the pop
    // is over.
    anim->setFillsForwards(false);
    anim->setUpdateHandler([this](double) { update(); });
    anim->setCompletion([this](bool) { update(); });
    AnimationManager::shared().add(this, kPopKey, anim);
}

void NMWallectButton::popInsideWithDuration(double duration)
{
    auto anim = KeyframeAnimation::make({1.0, 0.7, 1.0}, duration);
    anim->setFillsForwards(false);
    anim->setUpdateHandler([this](double) { update(); });
    anim->setCompletion([this](bool) { update(); });
    AnimationManager::shared().add(this, kPopKey, anim);
}

double NMWallectButton::popScale() const { return AnimationManager::shared().value(this, kPopKey, 1.0); }

void NMWallectButton::setEnabled(bool enabled)
{
    enabled_ = enabled;
    // Disabling in two-way mode forces status 0, which fades the fill out; the change handler is
    // not called.
    if (!enabled && positive_)
        setStatus(0);
    update();
}

QColor NMWallectButton::outlineColor() const
{
    // The outline is dimmed only when the button is disabled and two-way.
    return (enabled_ || !positive_) ? dk_commonTextColor().current() : dk_dimTextColor().current();
}

QColor NMWallectButton::symbolColor() const { return outlineColor(); }

void NMWallectButton::setSymbolFont(const QFont &font)
{
    symbolFont_ = font;
    update();
}

QFont NMWallectButton::fittedSymbolFont(qreal iconSide) const
{
    QFont font = symbolFont_;
    // By the symbol's ink: its side bearings may reach over the strokes.
    const qreal room = iconSide * (kBodyRight - kBodyLeft);
    // Shrinks one pixel at a time, starting one below the current size, while the ink is wider
    // than the room, and stops at kMinSymbolSize. E.g. an icon side of 37.75 gives room 37.75 ×
    // 7/24 ≈ 11.0 pixels.
    for (int px = font.pixelSize() - 1; px >= kMinSymbolSize && QFontMetricsF(font).tightBoundingRect(symbol_).width() > room;
         --px)
        font.setPixelSize(px);
    return font;
}

QFont NMWallectButton::fittedSymbolFont() const
{
    const QRectF wr = wallectRect();
    return fittedSymbolFont(std::min(wr.width(), wr.height()));
}

QRectF NMWallectButton::wallectRect() const
{
    return QRectF((width() - kWallectWidth) / 2, height() * 0.5 - kWallectHeight / 2, kWallectWidth, kWallectHeight);
}

void NMWallectButton::resizeEvent(QResizeEvent *)
{
    // The particle view covers the whole button so the burst can reach beyond the wallet frame.
    fireworksView_->setGeometry(rect());
    fireworksView_->lower();
}

void NMWallectButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The pop scale is applied around the wallet's centre and, separately, around the symbol's
    // centre.
    const double s = popScale();
    const QRectF wr = wallectRect();
    // The wallet image keeps its aspect inside its frame.
    const qreal side = std::min(wr.width(), wr.height());
    const QRectF icon(wr.center().x() - side / 2, wr.center().y() - side / 2, side, side);
    auto scaled = [&](const QPointF &centre) {
        p.translate(centre);
        p.scale(s, s);
        p.translate(-centre);
    };
    p.save();
    scaled(wr.center());
    // The fill is drawn only while visible, and opacity goes back to 1 so the outline is always
    // drawn fully opaque.
    if (alpha_ > 0) {
        p.setOpacity(alpha_);
        p.drawPixmap(icon.topLeft(), fullWalletImage(icon.size(), fullTint_));
        p.setOpacity(1);
    }
    p.drawPixmap(icon.topLeft(), NMIconImages::image(QStringLiteral("wallect"), icon.size(), outlineColor()));
    p.restore();

    // The symbol sits at 53% of the height, a little below the middle.
    const QPointF symbolCentre(width() / 2.0, height() * 0.53);
    QRectF sr(0, 0, kWallectWidth, kWallectHeight);
    sr.moveCenter(symbolCentre);
    p.save();
    scaled(symbolCentre);
    const QFont font = fittedSymbolFont(side);
    p.setFont(font);
    // The symbol turns white once the fill is more than half faded in.
    p.setPen(alpha_ > 0.5 ? QColor(Qt::white) : symbolColor());
    // The ink's centre left of the icon's, further left when a wide symbol would reach the
    // pocket, and in the middle of the room when even the smallest size fills it.
    const QFontMetricsF metrics(font);
    const QRectF ink = metrics.tightBoundingRect(symbol_);
    const qreal half = ink.width() / 2;
    // Offsets are measured from the icon's centre. E.g. side 37.75 and half 3: min(−2.27, 0.79 −
    // 3) = −2.27, whose left edge −5.27 stays right of the body's −10.22, so it is kept.
    qreal centre = std::min(-side * 0.06, side * (kBodyRight - 0.5) - half);
    if (centre - half < side * (kBodyLeft - 0.5))
        centre = side * ((kBodyLeft + kBodyRight) / 2 - 0.5);
    // Drawn centred by its advance: the ink sits off that centre by its side bearings.
    const qreal inkOffset = ink.center().x() - metrics.horizontalAdvance(symbol_) / 2;
    // Shifting by inkOffset puts the ink where centre says; it is also lowered by 4% of the side.
    p.drawText(sr.translated(centre - inkOffset, side * 0.04), Qt::AlignCenter, symbol_);
    p.restore();
}
