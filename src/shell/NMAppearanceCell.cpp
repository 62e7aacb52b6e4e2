/*
 * A row button holding a title label and a pick mark side by side. resizeEvent recomputes both
 * positions from the row's current size.
 */
#include "NMAppearanceCell.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Label.h"
#include "NMPickMarkButton.h"

namespace nm {

namespace {
constexpr double kInset = 16;
constexpr double kPickSize = 48;
} // namespace

NMAppearanceCell::NMAppearanceCell(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kRowHeight);
    textLabel_ = new Label(this);
    textLabel_->setTextColorPicker(dk_commonTextColor());
    textLabel_->setFont(nm_normalFontWithSize(16));
    textLabel_->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pickButton_ = new NMPickMarkButton(this);
}

void NMAppearanceCell::resizeEvent(QResizeEvent *)
{
    const double h = height();
    // E.g. a 375 x 54 row puts the mark at x 311, y 3; the label spans from 16 to 10 points before
    // the mark, 285 wide, clamped at 0.
    const double pickX = width() - kInset - kPickSize;
    pickButton_->setGeometry(QRectF(pickX, (h - kPickSize) / 2, kPickSize, kPickSize).toRect());
    textLabel_->setGeometry(QRectF(kInset, 0, std::max(0.0, pickX - 10 - kInset), h).toRect());
}

} // namespace nm
