/*
 * Builds the budget main screen's view and fills it from the presenter. The constructor makes a
 * scroll area whose content widget holds the top panel and the rows, with a back button floating
 * above it. Taps on the panel's edit button, the back button and the row buttons are passed to the
 * presenter, but only when one is set. reload reuses, adds or deletes rows to match the
 * presenter's count and gives each its model. layoutContent then stacks the rows under the
 * 300-high panel and sizes the content.
 */
#include "NQBudgetGeneralView.h"

#include "ColorExtensions.h"
#include "DisableConflictTableView.h"
#include "FlatGlyphButton.h"
#include "NMUsefulUtil.h"
#include "NQBudgetCategoryCell.h"
#include "NQBudgetMainPresenter.h"
#include "NQBudgetTopInfoView.h"
#include "PickerSetters.h"
#include "ViewExtensions.h"

#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace nm {

NQBudgetGeneralView::NQBudgetGeneralView(QWidget *parent) : QWidget(parent)
{
    dk_setBackgroundColorPicker(this, nq_viewGaryColorPicker());
    tableView_ = new DisableConflictTableView(this);
    tableView_->setObjectName(QStringLiteral("budgetList"));
    tableView_->setFrameShape(QFrame::NoFrame);
    tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area does not resize the content; layoutContent sets its height so the whole list
    // can scroll.
    tableView_->setWidgetResizable(false);
    content_ = new QWidget;
    dk_setBackgroundColorPicker(content_, nq_viewGaryColorPicker());
    dk_setBackgroundColorPicker(tableView_->viewport(), nq_viewGaryColorPicker());
    tableView_->setWidget(content_);
    infoView_ = new NQBudgetTopInfoView(content_);
    infoView_->editButtonActionHandler = [this] {
        if (presenter_)
            presenter_->budgetGeneralViewDidTapEditBudget();
    };
    backButton_ = FlatGlyphButton::create(FlatGlyphButton::DownChevron, FlatGlyphButton::Rounded, QRect(0, 0, 20, 20), this);
    backButton_->setObjectName(QStringLiteral("budgetBackButton"));
    nm_setCircleButtonColors(backButton_);
    backButton_->setHighlightedTintColor(Qt::black);
    connect(backButton_, &QAbstractButton::clicked, this, [this] {
        if (presenter_)
            presenter_->budgetGeneralViewDidTapBackButton();
    });
}

void NQBudgetGeneralView::resizeEvent(QResizeEvent *)
{
    // The list starts below the top safe-area inset. The button sits 15 from the right edge and 5
    // below the inset, and is raised so the list never covers it.
    const int top = NMUsefulUtil::nm_safeAresInsetsTop();
    tableView_->setGeometry(0, top, width(), height() - top);
    backButton_->setGeometry(width() - 15 - 20, top + 5, 20, 20);
    backButton_->raise();
    layoutContent();
}

void NQBudgetGeneralView::layoutContent()
{
    const int w = width();
    infoView_->setGeometry(0, 0, w, 300);
    int y = 300;
    for (NQBudgetCategoryCell *cell : cells_) {
        cell->setGeometry(0, y, w, NQBudgetCategoryCell::kHeight);
        // With 4 rows the content is 300 + 4 × kHeight high.
        y += NQBudgetCategoryCell::kHeight;
    }
    content_->resize(w, y);
}

void NQBudgetGeneralView::reload()
{
    if (!presenter_)
        return;
    infoView_->setupData(presenter_->baseInfoParams());
    const int count = presenter_->numberOfItems();
    // Extra rows are deleted from the end and the remaining rows are reused, so row i keeps its
    // widget across reloads.
    while (cells_.size() > count)
        delete cells_.takeLast();
    while (cells_.size() < count) {
        auto *cell = new NQBudgetCategoryCell(content_);
        cell->show();
        cells_ << cell;
    }
    for (int i = 0; i < count; ++i) {
        NQBudgetCategoryCell *cell = cells_[i];
        cell->setObjectName(QStringLiteral("budgetRow%1").arg(i));
        // The handlers are set again on every reload and capture the index. The bounds check skips
        // rows that were removed after the handler was made.
        cell->priceSetButtonActionHandler = [this, i] {
            if (presenter_ && i < cells_.size())
                presenter_->budgetGeneralViewDidSelectRow(i, cells_[i]);
        };
        cell->expandButtonActionHandler = [this, i] {
            if (presenter_ && i < cells_.size())
                presenter_->budgetGeneralViewDidExpendRow(i, cells_[i]);
        };
        cell->setDisplayModel(presenter_->itemModelWithIndex(i));
    }
    layoutContent();
}

} // namespace nm
