/*
 * Holds the budget ring and the unreadable note over the tile background. setEntry feeds the ring
 * and makes exactly one of the two visible; setDark recolours both and repaints.
 */
#include "WidgetBudgetView.h"

#include "ProgressBar.h"
#include "TileMetrics.h"
#include "UnreadableNote.h"
#include "WidgetColors.h"
#include "WidgetData.h"

#include <QPainter>

namespace nm {

WidgetBudgetView::WidgetBudgetView(QWidget *parent)
    : QWidget(parent), bar_(new ProgressBar(this)), note_(new UnreadableNote(14, Qt::AlignCenter, this))
{
    setFixedSize(tile::kSide, tile::kSide);
    // (170 − 140) / 2 = 15, so the ring is centred with 15 pixels on each side.
    const int inset = (tile::kSide - tile::kRingSide) / 2;
    bar_->move(inset, inset);
    // The note fills the tile less 20 pixels per side, a 130-pixel square.
    note_->setGeometry(rect().adjusted(tile::kPadding, tile::kPadding, -tile::kPadding, -tile::kPadding));
    note_->setColors(WidgetColors::wbMainGreen(dark_), WidgetColors::systemGray());
}

void WidgetBudgetView::setEntry(const BudgetEntry &entry, const WidgetFigures &figures)
{
    entry_ = entry;
    bar_->setProgress(entry.progress);
    bar_->setRestBudget(entry.rest);
    bar_->setPeriod(figures.budgetPeriodTitle());
    // The ring is still filled for an unreadable entry; it is only hidden.
    bar_->setVisible(!entry.unreadable);
    note_->setVisible(entry.unreadable);
}

bool WidgetBudgetView::isUnreadable() const
{
    // isHidden reflects setVisible even before the window is shown, unlike isVisible.
    return !note_->isHidden();
}

void WidgetBudgetView::setDark(bool dark)
{
    if (dark == dark_)
        return;
    dark_ = dark;
    bar_->setDark(dark);
    note_->setColors(WidgetColors::wbMainGreen(dark), WidgetColors::systemGray());
    update();
}

void WidgetBudgetView::paintEvent(QPaintEvent *)
{
    // A window on a desktop has no backdrop of its own: the tile background keeps it readable.
    QPainter painter(this);
    painter.fillRect(rect(), WidgetColors::wdBackgroundColor(dark_));
}

} // namespace nm
