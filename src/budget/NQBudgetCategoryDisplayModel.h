#pragma once
// What one category row of the budget main screen shows.

#include <QPointer>
#include <QString>

namespace nm {

class NQBudgetCategoryCell;

struct NQBudgetCategoryDisplayModel {
    QString iconName;
    QString title;          // display title
    QString subTitle;       // the budget amount text as stored; empty without a budget
    QString tagKey;         // the category's stored title
    QString rightText;      // left, overspent or spent amount
    QString iconBgColorHex; // "#rrggbb"
    double progress = 0;    // spent / budget, may exceed 1
    qint64 totalCostCents = 0;
    bool isSetted = false;
    bool isOver = false;
    QPointer<NQBudgetCategoryCell> cell; // the row showing the model now
};

} // namespace nm
