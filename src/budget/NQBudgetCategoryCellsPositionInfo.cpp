/*
 * Snapshots a row's title, icon and amount frames shifted 16 points left, so they are measured
 * from the card's left edge instead of the row's. It also records the expand mark's rect,
 * unshifted and in row coordinates, and the two fonts. A null cell gives a default info with empty
 * rects.
 */
#include "NQBudgetCategoryCellsPositionInfo.h"

#include "Label.h"
#include "NQBudgetCategoryCell.h"
#include "NQCategoryIconView.h"
#include <algorithm>
#include <cmath>

namespace nm {

NQBudgetCategoryCellsPositionInfo NQBudgetCategoryCellsPositionInfo::ofCell(NQBudgetCategoryCell *cell)
{
    NQBudgetCategoryCellsPositionInfo info;
    if (!cell)
        return info;
    const QPointF shift(-16, 0);
    info.titleFrame = QRectF(cell->nameLabel()->geometry()).translated(shift);
    info.iconFrame = QRectF(cell->iconView()->geometry()).translated(shift);
    info.numberFrame = QRectF(cell->primaryLabel()->geometry()).translated(shift);
    info.expandBtnFrame = QRectF(cell->expandRect());
    info.titleFont = cell->nameLabel()->font();
    info.numberFonts = cell->primaryLabel()->font();
    return info;
}

} // namespace nm
