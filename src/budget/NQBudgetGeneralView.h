#pragma once
// The whole view of the budget main screen: a vertical list whose header is the top panel and
// whose rows are the category rows, and the dismiss button at the top right. The list never
// pulls down past its top (such drags belong to the dismissal of the presented screens).

#include "DisableConflictTableView.h"

#include <QList>
#include <QWidget>
#include <functional>

namespace nm {

class FlatGlyphButton;
class NQBudgetCategoryCell;
class NQBudgetMainPresenter;
class NQBudgetTopInfoView;

class NQBudgetGeneralView : public QWidget {
    Q_OBJECT
public:
    explicit NQBudgetGeneralView(QWidget *parent = nullptr);

    void setPresenter(NQBudgetMainPresenter *presenter) { presenter_ = presenter; }
    // Shows the presenter's panel texts and rows.
    void reload();

    NQBudgetTopInfoView *infoView() const { return infoView_; }
    DisableConflictTableView *tableView() const { return tableView_; }
    FlatGlyphButton *backButton() const { return backButton_; }
    const QList<NQBudgetCategoryCell *> &cells() const { return cells_; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void layoutContent();

    NQBudgetMainPresenter *presenter_ = nullptr;
    NQBudgetTopInfoView *infoView_;
    DisableConflictTableView *tableView_;
    QWidget *content_;
    FlatGlyphButton *backButton_;
    QList<NQBudgetCategoryCell *> cells_;
};

} // namespace nm
