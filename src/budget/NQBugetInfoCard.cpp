/*
 * Paints one rounded figure card in the current theme's dim card colour and stacks its amount
 * label just above the vertical middle and its title label just below, repainting when the theme
 * changes.
 */
#include "NQBugetInfoCard.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Label.h"
#include "ThemeManager.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace nm {

NQBugetInfoCard::NQBugetInfoCard(QWidget *parent) : QWidget(parent)
{
    moneyLabel_ = new Label(this);
    moneyLabel_->setFont(nm_numberFontWithSize(18));
    moneyLabel_->setTextColorPicker(nq_primaryTextColorPicker());
    moneyLabel_->setTextAlignment(Qt::AlignCenter);
    markLabel_ = new Label(this);
    markLabel_->setFont(nm_normalFontWithSize(14));
    markLabel_->setTextColorPicker(nq_secondaryTextColorPicker());
    markLabel_->setTextAlignment(Qt::AlignCenter);
    // The repaint makes paintEvent read the theme's current fill colour.
    ThemeManager::sharedInstance().bind(this, QStringLiteral("infoCard"), [this](ThemeVersion) { update(); });
}

void NQBugetInfoCard::resizeEvent(QResizeEvent *)
{
    const int mid = height() / 2;
    // Heights are measured at a very wide width, so each label gets its single-line height,
    // rounded up.
    const int mh = int(std::ceil(moneyLabel_->sizeThatFits({1e6, 100}).height()));
    const int th = int(std::ceil(markLabel_->sizeThatFits({1e6, 100}).height()));
    // The amount ends 3 px above the middle and the title starts 3 px below it; e.g. height 80 and
    // amount height 22 put the amount at y 15 and the title at y 43.
    moneyLabel_->setGeometry(0, mid - 3 - mh, width(), mh);
    markLabel_->setGeometry(0, mid + 3, width(), th);
}

void NQBugetInfoCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Corner radius 15 on the whole card rect.
    path.addRoundedRect(QRectF(rect()), 15, 15);
    p.fillPath(path, nq_dimCardBGColorPicker().current());
}

} // namespace nm
