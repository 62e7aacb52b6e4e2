/*
 * Draws the budget ring and stacks four centred labels (percentage, period, rest title, rest)
 * between two equal stretches. setProgress stores the share and updates the percentage text.
 * paintEvent draws a faint full track, then, when sweep is above zero, an arc from twelve o'clock
 * clockwise. setDark recolours only when the mode changes.
 */
#include "ProgressBar.h"

#include "ShrinkingLabel.h"
#include "TileMetrics.h"
#include "WidgetColors.h"
#include "WidgetStrings.h"

#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace nm {

namespace {

// The rest amount gets wider padding: its label is 140 − 40 = 100 pixels wide, against 116 for the
// period and the rest title.
constexpr int kRestSidePadding = 20;
// The period and the rest label stay inside the ring's hole.
constexpr int kTextSidePadding = 12;

ShrinkingLabel *makeBarLabel(QWidget *parent, const QFont &font)
{
    auto *label = new ShrinkingLabel(parent);
    label->setTextFont(font);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

ProgressBar::ProgressBar(QWidget *parent) : QWidget(parent)
{
    setFixedSize(tile::kRingSide, tile::kRingSide);
    percentage_ = makeBarLabel(this, tile::rubikFont(24));
    period_ = makeBarLabel(this, tile::systemFont(14));
    restTitle_ = makeBarLabel(this, tile::systemFont(12));
    restTitle_->setText(WidgetStrings::text(QStringLiteral("widget_month_budget_rest")));
    rest_ = makeBarLabel(this, tile::rubikFont(18));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addStretch(1);
    layout->addWidget(percentage_);
    layout->addWidget(period_);
    layout->addWidget(restTitle_);
    layout->addWidget(rest_);
    layout->addStretch(1);
    // Side paddings through fixed widths, centred.
    for (auto [label, padding] : {std::pair{period_, kTextSidePadding}, std::pair{restTitle_, kTextSidePadding},
                                  std::pair{rest_, kRestSidePadding}}) {
        label->setFixedWidth(tile::kRingSide - 2 * padding);
        layout->setAlignment(label, Qt::AlignHCenter);
    }
    // Before any setProgress this shows "0 %".
    percentage_->setText(percentageText());
    applyColors();
}

void ProgressBar::setProgress(float progress)
{
    progress_ = progress;
    percentage_->setText(percentageText());
    update();
}

void ProgressBar::setRestBudget(const QString &rest)
{
    rest_->setText(rest);
}

QString ProgressBar::restBudget() const
{
    return rest_->text();
}

void ProgressBar::setPeriod(const QString &period)
{
    period_->setText(period);
}

QString ProgressBar::period() const
{
    return period_->text();
}

void ProgressBar::setDark(bool dark)
{
    if (dark == dark_)
        return;
    dark_ = dark;
    applyColors();
    update();
}

qreal ProgressBar::sweep() const
{
    // Progress above 1 fills the whole ring; zero or negative progress draws no arc.
    const qreal p = std::min(progress_, 1.0f);
    return p > 0 ? p : 0;
}

QString ProgressBar::percentageText() const
{
    // asprintf ignores the locale: always "35 %".
    return QString::asprintf("%.0f %%", double(std::min(progress_, 1.0f)) * 100);
}

QRectF ProgressBar::ringRect() const
{
    // The pen straddles the path, so an inset of 1 + 5 = 6 keeps the 10-pixel stroke inside the
    // 140-pixel widget with one pixel to spare; the centre line is a 128-pixel circle.
    const qreal inset = 1 + tile::kRingWidth / 2.0;
    return QRectF(rect()).adjusted(inset, inset, -inset, -inset);
}

void ProgressBar::applyColors()
{
    percentage_->setColor(WidgetColors::wbMainText(dark_));
    period_->setColor(WidgetColors::wbMainGreen(dark_));
    restTitle_->setColor(WidgetColors::wbMainGreen(dark_));
    rest_->setColor(WidgetColors::wbMainText(dark_));
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = ringRect();

    painter.setOpacity(0.25);
    painter.setPen(QPen(WidgetColors::wbProgressBackground(dark_), tile::kRingWidth, Qt::SolidLine, Qt::FlatCap,
                        Qt::MiterJoin));
    painter.drawEllipse(ring);
    // Opacity is reset so that only the track is faint, not the arc.
    painter.setOpacity(1);

    const qreal share = sweep();
    if (share <= 0)
        return;
    painter.setPen(QPen(WidgetColors::progressColor(), tile::kRingWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock.
    painter.drawArc(ring, 90 * 16, -qRound(share * 360 * 16));
}

} // namespace nm
