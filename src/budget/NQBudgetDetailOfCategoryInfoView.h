#pragma once
// The header of a category's budget detail: icon, name, budget (or "not set"), used and unused
// amounts with their marks, and a bar of the spent share (red when overspent). Two layouts: the
// start layout puts icon, name and budget where they were on the opened row (the rest hidden),
// the end layout centres name and budget above the icon and the figures.

#include "NQBudgetCategoryCellsPositionInfo.h"

#include <QWidget>

namespace nm {

class Label;
class NMProgressBar;
class NQCategoryIconView;
struct NQBudgetDetailOfCategoryUIModel;

class NQBudgetDetailOfCategoryInfoView : public QWidget {
    Q_OBJECT
public:
    explicit NQBudgetDetailOfCategoryInfoView(QWidget *parent = nullptr);

    void setModel(const NQBudgetDetailOfCategoryUIModel &model);

    // The row's parts in card coordinates; `top` is how far below the detail's top this header
    // sits, so that the parts appear at their row places when the detail covers the card.
    void setElementsPosition(const NQBudgetCategoryCellsPositionInfo &position, int top);
    void toEndPosition();
    // The start layout again, in the row's fonts.
    void toStartPosition();
    bool isEndLayout() const { return endLayout_; }

    Label *categoryNameLabel() const { return nameLabel_; }
    Label *moneyLabel() const { return moneyLabel_; }
    Label *usedMoneyLabel() const { return usedMoneyLabel_; }
    Label *ununsedMoneyLabel() const { return unusedMoneyLabel_; }
    NMProgressBar *progressBar() const { return progressBar_; }
    NQCategoryIconView *iconView() const { return iconView_; }
    bool isOver() const { return over_; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void layoutViews();

    Label *nameLabel_;
    Label *moneyLabel_;
    NQCategoryIconView *iconView_;
    Label *usedMoneyLabel_;
    Label *unusedMoneyLabel_;
    Label *usedMarkLabel_;
    Label *unusedMarkLabel_;
    NMProgressBar *progressBar_;
    bool over_ = false;
    bool endLayout_ = true;
    bool hasPosition_ = false;
    int top_ = 0;
    NQBudgetCategoryCellsPositionInfo position_;
};

} // namespace nm
