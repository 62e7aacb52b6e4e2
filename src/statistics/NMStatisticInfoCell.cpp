/*
 * Paints a caption line with a value under it, each centred and shrunk to fit the width.
 * setValueColor starts a 0.25 s animation, and paintEvent reads its progress to blend from the
 * previous colour to the new one, channel by channel. A theme change only repaints.
 */
#include "NMStatisticInfoCell.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "ThemeManager.h"

#include <QPainter>
#include <algorithm>

using namespace nm;

namespace {
const QString kFade = QStringLiteral("fade");

void drawFitted(QPainter &p, const QRectF &r, const QString &text, QFont font)
{
    QFontMetricsF fm(font);
    const double w = fm.horizontalAdvance(text);
    // The point size scales by the overflow ratio, with a floor of 6: text 200 wide in a 100-wide
    // rect drops 12 points to 6.
    if (w > r.width() && w > 0)
        font.setPointSizeF(std::max(6.0, font.pointSizeF() * r.width() / w));
    p.setFont(font);
    p.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, text);
}
} // namespace

NMStatisticInfoCell::NMStatisticInfoCell(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    valueColor_ = fromColor_ = dk_dimTextColor().current();
    ThemeManager::sharedInstance().bind(this, QStringLiteral("info"), [this](ThemeVersion) { update(); });
}

void NMStatisticInfoCell::setData(const QVariantMap &data)
{
    tag_ = data.value(QStringLiteral("tag")).toString();
    value_ = data.value(QStringLiteral("value")).toString();
    update();
}

void NMStatisticInfoCell::setValueColor(const QColor &color, bool animated)
{
    // The previous target becomes the start, so a change during a fade restarts from that colour,
    // not from the blended colour on screen.
    fromColor_ = valueColor_;
    valueColor_ = color;
    if (animated) {
        auto anim = BasicAnimation::make(0.0, 1.0, 0.25, TimingCurve::EaseInEaseOut);
        anim->setUpdateHandler([this](double) { update(); });
        AnimationManager::shared().add(this, kFade, anim);
    } else {
        // Without animation the fade entry is dropped, so the default progress of 1 paints the new
        // colour at once.
        AnimationManager::shared().remove(this, kFade);
    }
    update();
}

void NMStatisticInfoCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont tagFont = nm_normalFontWithSize(12);
    const double tagH = QFontMetricsF(tagFont).height();
    p.setPen(dk_dimTextColor().current());
    drawFitted(p, QRectF(0, 0, width(), tagH), tag_, tagFont);
    const double t = AnimationManager::shared().value(this, kFade, 1.0);
    const QColor c = QColor::fromRgbF(fromColor_.redF() + (valueColor_.redF() - fromColor_.redF()) * t,
                                      fromColor_.greenF() + (valueColor_.greenF() - fromColor_.greenF()) * t,
                                      fromColor_.blueF() + (valueColor_.blueF() - fromColor_.blueF()) * t,
                                      fromColor_.alphaF() + (valueColor_.alphaF() - fromColor_.alphaF()) * t);
    p.setPen(c);
    drawFitted(p, QRectF(0, tagH + 5, width(), height() - tagH - 5), value_, nm_numberFontWithSize(12));
}
