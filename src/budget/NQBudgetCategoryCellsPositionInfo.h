#pragma once
// Where an opened row's parts were, in the coordinates of the row's card, and the row's card in
// window coordinates: the detail grows from there and shrinks back there.

#include <QFont>
#include <QRect>

namespace nm {

class NQBudgetCategoryCell;

struct NQBudgetCategoryCellsPositionInfo {
    QRectF titleFrame;
    QRectF iconFrame;
    QRectF numberFrame;
    QRectF expandBtnFrame;
    QFont titleFont;
    QFont numberFonts;

    static NQBudgetCategoryCellsPositionInfo ofCell(NQBudgetCategoryCell *cell);
};

} // namespace nm
