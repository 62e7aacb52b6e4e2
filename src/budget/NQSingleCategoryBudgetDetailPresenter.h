#pragma once
// Loads one category's figures of the current period for its detail screen.

#include "NQBudgetDetailOfCategoryUIModel.h"
#include "NQBudgetPresenter.h"

#include <functional>
#include <optional>

namespace nm {

class NQSingleCategoryBudgetDetailPresenter : public NQBudgetPresenter {
    Q_OBJECT
public:
    explicit NQSingleCategoryBudgetDetailPresenter(const QString &tagKey, QObject *parent = nullptr);

    QString categoryTagKey() const { return tagKey_; }
    const std::optional<NQBudgetDetailOfCategoryUIModel> &uiModel() const { return uiModel_; }
    std::function<void()> budgetDataLoadFinshed;

    void startLoadSingleBudgetInfoWithTagKey(const QString &tagKey);
    // The UI model of a category from the figures (any thread).
    static NQBudgetDetailOfCategoryUIModel modelFor(const QString &tagKey, const NMBudgetInfo &info,
                                                   const std::optional<NMBudgetModel> &budget,
                                                   const QString &iconName, const QString &colorHex);

private:
    QString tagKey_;
    std::optional<NQBudgetDetailOfCategoryUIModel> uiModel_;
};

} // namespace nm
