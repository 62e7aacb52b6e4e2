/*
 * A rounded title button that tweens its title and background colours on press and release.
 * pressed runs down(), which fades the title to the background colour and drops the background to
 * 0.3 of its alpha. released runs up(), which tweens both back. Each tween is a 0.25 s animation
 * under "colorAni" on its own target (the label or the button). Its handler writes either
 * currentBg_, which paintEvent fills, or the label's text colour. The background comes from the
 * theme: the bound closure applies it without animation on its first run and through up() on later
 * runs.
 */
#include "NMReverseChangeButton.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "ColorPicker.h"
#include "ThemeManager.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace nm {

namespace {
constexpr double kReverseColorDuration = 0.25;
constexpr double kPressedAlpha = 0.3;

QColor themedBackground(ThemeVersion v)
{
    // The day colour is the main green at alpha 0.75. The night colour is opaque grey at 0.2 per
    // channel. The picker chooses between them by version.
    QColor day = nm_mainGreenColor();
    day.setAlphaF(0.75);
    return ColorPicker(day, QColor::fromRgbF(0.2, 0.2, 0.2)).color(v);
}

QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(a);
    return c;
}
} // namespace

NMReverseChangeButton::NMReverseChangeButton(QWidget *parent) : QAbstractButton(parent)
{
    bgColor_ = themedBackground(ThemeManager::sharedInstance().themeVersion());
    currentBg_ = bgColor_;
    // Called only for its side effect, so the label exists before the first press or theme change.
    titleLabel();
    connect(this, &QAbstractButton::pressed, this, &NMReverseChangeButton::down);
    connect(this, &QAbstractButton::released, this, &NMReverseChangeButton::up);
    // The flag is on the heap so every run of the closure sees and updates the same value. It is
    // freed when the button is destroyed.
    bool *first = new bool(true);
    ThemeManager::sharedInstance().bind(this, QStringLiteral("reverseChangeBg"),
                                        [this, first](ThemeVersion) {
                                            const bool animated = !*first;
                                            *first = false;
                                            themeDidChange(animated);
                                        });
    connect(this, &QObject::destroyed, [first] { delete first; });
}

NMReverseChangeButton::NMReverseChangeButton(const QRectF &frame, QWidget *parent)
    : NMReverseChangeButton(parent)
{
    setGeometry(frame.toRect());
}

Label *NMReverseChangeButton::titleLabel()
{
    if (!titleLabel_) {
        titleLabel_ = new Label(this);
        titleLabel_->setTextColor(textColor_);
        titleLabel_->setTextAlignment(Qt::AlignCenter);
        titleLabel_->setFont(nm_normalFontWithSize(16));
        // Sized once here; resizeEvent keeps it matching the button afterwards.
        titleLabel_->setGeometry(rect());
    }
    return titleLabel_;
}

void NMReverseChangeButton::setTextColor(const QColor &c)
{
    textColor_ = c;
    titleLabel()->setTextColor(c);
}

void NMReverseChangeButton::setBgColor(const QColor &c)
{
    bgColor_ = c;
    // Both colours are set, so the new colour is painted at once without a tween.
    currentBg_ = c;
    update();
}

void NMReverseChangeButton::themeDidChange(bool animated)
{
    bgColor_ = themedBackground(ThemeManager::sharedInstance().themeVersion());
    // The animated path reuses up(), so after a theme change the background fades in from the
    // dimmed alpha of the new colour. The title fades in from the background colour.
    if (animated) {
        up();
    } else {
        currentBg_ = bgColor_;
        update();
    }
}

void NMReverseChangeButton::colorFromValue(QObject *target, const QColor &from, const QColor &to,
                                           bool background)
{
    auto anim = BasicAnimation::make(0, 1, kReverseColorDuration, TimingCurve::Default);
    QPointer<NMReverseChangeButton> self(this);
    // Each frame mixes from and to by the eased 0-to-1 value t. The QPointer skips frames that
    // arrive after the button is gone.
    anim->setUpdateHandler([self, from, to, background](double t) {
        if (!self)
            return;
        const QColor c = lerp(from, to, t);
        if (background) {
            self->currentBg_ = c;
            self->update();
        } else if (self->titleLabel_) {
            self->titleLabel_->setTextColor(c);
        }
    });
    // The label and the button are separate targets, so the title and background tweens with the
    // same key run side by side.
    AnimationManager::shared().add(target, QStringLiteral("colorAni"), anim);
}

void NMReverseChangeButton::down()
{
    colorFromValue(titleLabel(), textColor_, bgColor_, false);
    // For example, a background alpha of 0.75 dims to 0.75 × 0.3 = 0.225 while pressed.
    colorFromValue(this, bgColor_, withAlpha(bgColor_, bgColor_.alphaF() * kPressedAlpha), true);
}

void NMReverseChangeButton::up()
{
    colorFromValue(titleLabel(), bgColor_, textColor_, false);
    colorFromValue(this, withAlpha(bgColor_, bgColor_.alphaF() * kPressedAlpha), bgColor_, true);
}

void NMReverseChangeButton::resizeEvent(QResizeEvent *)
{
    if (titleLabel_)
        titleLabel_->setGeometry(rect());
}

void NMReverseChangeButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(currentBg_);
    // The default radius of 0 gives square corners.
    p.drawRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
}

} // namespace nm
