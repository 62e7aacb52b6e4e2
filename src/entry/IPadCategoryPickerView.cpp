#include "IPadCategoryPickerView.h"

IPadCategoryPickerView::IPadCategoryPickerView(QWidget *parent) : NMCategoryPickerView(parent)
{
    // The base made its cells before this page size applied.
    rebuildCells();
    reload();
}
