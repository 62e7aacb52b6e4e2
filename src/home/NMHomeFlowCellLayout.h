#pragma once
// The geometry of one record row for one row width, computed once (when a list gets its day,
// inserts or updates a row), never while scrolling. Frames are in cell coordinates (points).
// Lists hold layouts through NMHomeFlowCellLayoutPtr; the tapped row's layout travels to the
// record detail screen.

#include "NMFlowCellElementsOriginalFrame.h"
#include "NMSingleRecordModel.h"

#include <QMetaType>
#include <QRectF>
#include <memory>
#include <optional>

namespace nm {

class NMHomeFlowCellLayout {
public:
    static constexpr qreal kCellHeight = 68;
    static constexpr qreal kNumberFontSize = 28;

    // Fills the frames and the height for record and row width. Returns false (and changes
    // nothing) for no record.
    bool calculate(const std::optional<NMSingleRecordModel> &record, qreal cellMaxWidth);

    std::optional<NMSingleRecordModel> model;
    QRectF iconFrame;
    QRectF thumbImageViewFrame;
    QRectF dateLabelFrame; // its size follows the written time text
    QRectF tagLabelFrame;
    QRectF remarkLabelFrame;
    QRectF numberLabelFrame;
    qreal cellHeight = 0;
    qreal cellMaxWidth = 0;

    // Saved by the cell when the row is tapped.
    NMFlowCellElementsOriginalFrame &originalFrame() { return originalFrame_; }
    const NMFlowCellElementsOriginalFrame &originalFrame() const { return originalFrame_; }

    // Whether the current screen is the 640 × 1136 pixel phone, on which a long remark is cut
    // short of the amount text (tests may force it).
    static bool isCompactScreen();
    static void setCompactScreenForTesting(std::optional<bool> compact);

private:
    NMFlowCellElementsOriginalFrame originalFrame_;
};

using NMHomeFlowCellLayoutPtr = std::shared_ptr<NMHomeFlowCellLayout>;

} // namespace nm

Q_DECLARE_METATYPE(nm::NMHomeFlowCellLayoutPtr)
