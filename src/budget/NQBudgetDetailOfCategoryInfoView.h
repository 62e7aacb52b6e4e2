#pragma once
// The header of a category's budget detail: icon, name, budget (or "not set"), used and unused
// amounts with their marks, and a bar of the spent share (red when overspent).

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
};

} // namespace nm
