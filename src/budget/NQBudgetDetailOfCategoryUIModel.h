#pragma once
// What the category budget detail shows: the category, its budget, used and unused amounts and
// its counted expense records of the period with their row heights and thumbnails.

#include "NMBudgetInfo.h"

#include <QImage>
#include <QString>
#include <vector>

namespace nm {

struct NQBudgetImageInfo {
    QImage image; // null without a photo
    double showWidth = 0;
    double showHeight = 0;
};

struct NQBudgetDetailOfCategoryUIModel {
    std::vector<NMBudgetRecord> dataList; // days newest first, each day newest first
    std::vector<double> cellHeights;
    std::vector<NQBudgetImageInfo> cellImages;
    QString categoryName;
    QString iconName;
    QString budget; // the stored amount text; empty without one
    QString usedBudget;
    QString unusedBudget;
    QString usedMark;
    QString unusedMark;
    QString iconColorHex;
    double budgetProgress = 0;
};

} // namespace nm
