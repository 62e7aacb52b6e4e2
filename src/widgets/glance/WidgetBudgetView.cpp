#include "WidgetBudgetView.h"

#include "ProgressBar.h"
#include "TileMetrics.h"
#include "WidgetColors.h"
#include "WidgetData.h"

#include <QPainter>

namespace nm {

WidgetBudgetView::WidgetBudgetView(QWidget *parent) : QWidget(parent), bar_(new ProgressBar(this))
{
    setFixedSize(tile::kSide, tile::kSide);
    const int inset = (tile::kSide - tile::kRingSide) / 2;
    bar_->move(inset, inset);
}

void WidgetBudgetView::setEntry(const BudgetEntry &entry)
{
    entry_ = entry;
    bar_->setProgress(entry.progress);
    bar_->setRestBudget(entry.rest);
    bar_->setPeriod(WidgetData::budgetPeriodTitle());
}

void WidgetBudgetView::setDark(bool dark)
{
    if (dark == dark_)
        return;
    dark_ = dark;
    bar_->setDark(dark);
    update();
}

void WidgetBudgetView::paintEvent(QPaintEvent *)
{
    // A window on a desktop has no backdrop of its own: the tile background keeps it readable.
    QPainter painter(this);
    painter.fillRect(rect(), WidgetColors::wdBackgroundColor(dark_));
}

} // namespace nm
