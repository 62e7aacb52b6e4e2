#pragma once
// The category grid of the pad's entry drawer: one row of eight categories a page, 10 points
// between cells of a column (the base grid has two rows of four).

#include "NMCategoryPickerView.h"

class IPadCategoryPickerView : public NMCategoryPickerView {
    Q_OBJECT
public:
    explicit IPadCategoryPickerView(QWidget *parent = nullptr);

    int itemsPerRow() const override { return 1; }
    int itemsPerColumn() const override { return 8; }
    int rowSpacing() const override { return 10; }
};
