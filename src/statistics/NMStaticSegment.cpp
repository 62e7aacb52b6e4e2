/*
 * Draws the period segment as a pill background, a sliding block and one slot per title plus a
 * final icon slot. The n+1 slots share the width equally, with 4 px gaps at both ends and between
 * slots. The block's position and the label colours both read the "slide" animation value from
 * AnimationManager. That value defaults to 1.0 when no animation runs, so the block rests on the
 * current item. A tap moves the index through setCurrentIndex, which starts that animation.
 */
#include "NMStaticSegment.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "NMIconImages.h"
#include "SoundEffectManager.h"
#include "ThemeManager.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace nm;

namespace {
const QString kSlide = QStringLiteral("slide");
// Each picker pairs a day colour with a night one.
ColorPicker backgroundPicker() { return ColorPicker::fromRGB(0xF2F2F2, 0x131313); }
ColorPicker blockPicker() { return ColorPicker::fromRGB(0x131313, 0x21394E); }
ColorPicker titlePicker() { return ColorPicker(QColor(0x11, 0x11, 0x11), dk_dimTextColor().night()); }
} // namespace

NMStaticSegment::NMStaticSegment(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    ThemeManager::sharedInstance().bind(this, QStringLiteral("segment"), [this](ThemeVersion) { update(); });
}

void NMStaticSegment::setTitles(const QStringList &titles)
{
    titles_ = titles;
    update();
}

QRectF NMStaticSegment::itemFrame(int index) const
{
    const int n = int(titles_.size());
    // With 4 px gaps there are n+2 gaps for n+1 slots. For width 304 and two titles, w = (304 -
    // 16) / 3 = 96, so slot 1 starts at x = 4 + 100 = 104.
    const double w = (width() - 4.0 * (n + 2)) / (n + 1);
    return QRectF(4 + index * (w + 4), 4, w, height() - 8);
}

QRectF NMStaticSegment::sliderFrame() const
{
    const double t = AnimationManager::shared().value(this, kSlide, 1.0);
    const QRectF a = itemFrame(previousIndex_), b = itemFrame(currentIndex_);
    // Only x is interpolated; every slot has the same size, so the width and height come from the
    // target slot.
    return QRectF(a.x() + (b.x() - a.x()) * t, b.y(), b.width(), b.height());
}

void NMStaticSegment::setCurrentIndex(int index)
{
    // Returning early keeps a tap on the selected item from restarting the slide.
    if (index == currentIndex_)
        return;
    // The previous index is kept so that both the block and the fading label start from where the
    // selection was.
    previousIndex_ = currentIndex_;
    currentIndex_ = index;
    auto anim = BasicAnimation::make(0.0, 1.0, 0.25, TimingCurve::EaseInEaseOut);
    // Every animation tick only repaints; the position itself is read back from AnimationManager
    // while painting.
    anim->setUpdateHandler([this](double) { update(); });
    AnimationManager::shared().add(this, kSlide, anim);
    update();
}

void NMStaticSegment::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeVersion v = ThemeManager::sharedInstance().themeVersion();
    QPainterPath bg;
    bg.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(bg, backgroundPicker().color(v));
    // The block sits inside the 4 px inset, so half its height rounds its ends into a pill.
    const double blockRadius = (height() - 8) / 2.0;
    QPainterPath block;
    block.addRoundedRect(sliderFrame(), blockRadius, blockRadius);
    p.fillPath(block, blockPicker().color(v));
    p.setFont(nm_normalFontWithSize(14));
    const double t = AnimationManager::shared().value(this, kSlide, 1.0);
    for (int i = 0; i < itemCount(); ++i) {
        // The selected colour cross-fades with the block's move.
        double sel = i == currentIndex_ ? t : (i == previousIndex_ && previousIndex_ != currentIndex_ ? 1 - t : 0);
        const QColor normal = titlePicker().color(v);
        // Each channel, alpha included, is blended from the normal title colour toward opaque
        // white by sel. A red of 0x11 (about 0.067) at sel 0.5 becomes about 0.53.
        QColor c = QColor::fromRgbF(normal.redF() + (1 - normal.redF()) * sel, normal.greenF() + (1 - normal.greenF()) * sel,
                                    normal.blueF() + (1 - normal.blueF()) * sel, normal.alphaF() + (1 - normal.alphaF()) * sel);
        const QRectF f = itemFrame(i);
        if (i < int(titles_.size())) {
            p.setPen(c);
            p.drawText(f, Qt::AlignCenter, titles_[i]);
        } else {
            // The slot after the last title is the filter icon, tinted with the same blended
            // colour and centred at 16 x 16.
            const QPixmap icon = NMIconImages::image(QStringLiteral("icon_filter"), QSizeF(16, 16), c);
            if (!icon.isNull())
                p.drawPixmap(QRectF(f.center().x() - 8, f.center().y() - 8, 16, 16), icon, QRectF(icon.rect()));
        }
    }
}

void NMStaticSegment::mouseReleaseEvent(QMouseEvent *e)
{
    // A release outside every slot, including one in the 4 px gaps, returns without selecting
    // anything.
    int hit = -1;
    for (int i = 0; i < itemCount(); ++i)
        if (itemFrame(i).contains(e->position()))
            hit = i;
    if (hit < 0)
        return;
    if (hit == currentIndex_) {
        // The handler runs before setCurrentIndex, which then does nothing because the index is
        // unchanged.
        if (doubleTapHandler)
            doubleTapHandler(hit);
    } else {
        SoundEffectManager::shared().playLightClick();
    }
    setCurrentIndex(hit);
    emit valueChanged();
}
