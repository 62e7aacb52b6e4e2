#pragma once
// The geometry of one record row of the category detail list, computed off the GUI thread:
// the frames of the time, amount, title and remark, and the row's height.

#include "NMSingleRecordModel.h"

#include <QRectF>

class NMStatisticDetailViewCellLayout {
public:
    NMSingleRecordModel model;
    bool hasModel = false;
    QRectF timeFrame;
    QRectF numberFrame;
    QRectF displayTitleFrame;
    QRectF remarkFrame;
    double height = 44;

    // maxWidth 0 means the window's width.
    void setModel(const NMSingleRecordModel &record, double maxWidth, bool isLandScape);
};
