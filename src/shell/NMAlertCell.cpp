/*
 * Draws a pressable rounded card, inset by margin_, with a title label on it. updateUIWithRow
 * fixes the card size and picks which corners round from the row's place in its group. layoutTitle
 * puts the title inside that card and reruns on every margin, row or resize change. paintEvent
 * fills the rounded path, using the highlight colour while the button is down.
 */
#include "NMAlertCell.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FontExtensions.h"
#include "Label.h"
#include "PickerSetters.h"
#include "ViewExtensions.h"

#include <QPainter>

namespace nm {

NMAlertCell::NMAlertCell(QWidget *parent) : QAbstractButton(parent)
{
    title_ = new Label(this);
    title_->setTextColorPicker(dk_commonTextColor());
    title_->setFont(nm_normalFontWithSize(16));
    dk_followTheme(this);
}

void NMAlertCell::updateMargin(double margin)
{
    margin_ = margin;
    layoutTitle();
    update();
}

void NMAlertCell::updateUIWithRow(int row, int rowCount, const QSizeF &roundedSize)
{
    // An empty size falls back to the window width minus both margins by 44, e.g. a 375-wide
    // window with margin 15 gives 345 x 44.
    cardSize_ = roundedSize.isEmpty()
                    ? QSizeF(DeviceProfile::current().windowSize().width() - 2 * margin_, 44)
                    : roundedSize;
    // Corners from position: a lone row 0 rounds all four; with 3 rows, row 0 rounds the top, row
    // 2 the bottom and row 1 none.
    if (rowCount <= 1 && row == 0)
        corners_ = AllCorners;
    else if (row == 0)
        corners_ = TopLeft | TopRight;
    else if (row == rowCount - 1)
        corners_ = BottomLeft | BottomRight;
    else
        corners_ = 0;
    layoutTitle();
    update();
}

QRectF NMAlertCell::cardRect() const
{
    const QSizeF s = cardSize_.isEmpty() ? QSizeF(width() - 2 * margin_, height()) : cardSize_;
    // The 0.25 offset and 0.5 shrink leave the hairline gaps, e.g. a 54-point card is 53.5 tall
    // starting at y 0.25.
    return {margin_, 0.25, s.width(), s.height() - 0.5};
}

void NMAlertCell::layoutTitle()
{
    // Where a settings row puts its title: after the (empty) icon place, 10 points in.
    // A centred title is centred on the card.
    const QRectF card = cardRect();
    const double x = title_->textAlignment() & Qt::AlignHCenter ? card.left() + 10 : margin_ + 20;
    // Width runs to 10 points before the card's right edge, clamped at 0 so a narrow card gives an
    // empty label rather than a negative width.
    title_->setGeometry(QRectF(x, card.top(), std::max(0.0, card.right() - 10 - x), card.height()).toRect());
}

void NMAlertCell::resizeEvent(QResizeEvent *e)
{
    QAbstractButton::resizeEvent(e);
    layoutTitle();
}

void NMAlertCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorPicker fill = isDown() ? dk_cellHighlightedBackgroundColor() : dk_cellBackgroundColorForSetting();
    p.fillPath(nm_roundedPath(cardRect(), kCornerRadius, corners_), fill.current());
}

} // namespace nm
