/*
 * Paints one row of a picker column. The text is drawn in the number font at size 18, aligned
 * toward the other column, and a filled bar is drawn behind it while the row is selected. Each
 * setter only stores its value and calls update(), so the next paint shows the change. The theme
 * binding also repaints, so the picker colours follow the theme.
 */
#include "NMDatePickerCell.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "ThemeManager.h"

#include <QPainter>
#include <QPainterPath>

using namespace nm;

NMDatePickerCell::NMDatePickerCell(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    ThemeManager::sharedInstance().bind(this, QStringLiteral("cell"), [this](ThemeVersion) { update(); });
}

void NMDatePickerCell::setText(const QString &text)
{
    text_ = text;
    update();
}

void NMDatePickerCell::leftStyle()
{
    isLeft_ = true;
    update();
}

void NMDatePickerCell::rightStyle()
{
    isLeft_ = false;
    update();
}

void NMDatePickerCell::nm_selected()
{
    selected_ = true;
    update();
}

void NMDatePickerCell::nm_unselected()
{
    selected_ = false;
    update();
}

void NMDatePickerCell::setTextColorPicker(const ColorPicker &picker)
{
    textColor_ = picker;
    update();
}

void NMDatePickerCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The bar is always 44 high, whatever the widget's height, while the text is centred over the
    // full height.
    if (selected_) {
        // Rounded on the side that faces the other column.
        const QRectF r(0, 0, width(), 44);
        const qreal rad = 22;
        QPainterPath path;
        if (isLeft_) {
            path.moveTo(r.left(), r.top());
            path.lineTo(r.right() - rad, r.top());
            // Angles count counterclockwise, so the -180 sweep from 90 runs clockwise through the
            // right end to the bottom. With width 160 the arc's box spans x 116 to 160, so the
            // rounded tip touches the right edge.
            path.arcTo(QRectF(r.right() - 2 * rad, r.top(), 2 * rad, 2 * rad), 90, -180);
            path.lineTo(r.left(), r.bottom());
        } else {
            path.moveTo(r.right(), r.top());
            path.lineTo(r.left() + rad, r.top());
            // The +180 sweep from 90 runs through 180, which puts the rounded end on the left
            // edge.
            path.arcTo(QRectF(r.left(), r.top(), 2 * rad, 2 * rad), 90, 180);
            path.lineTo(r.right(), r.bottom());
        }
        path.closeSubpath();
        p.fillPath(path, dk_commonHighlightedTextColor().current());
    }
    p.setFont(nm_numberFontWithSize(18));
    p.setPen(selected_ ? QColor(Qt::white) : textColor_.current());
    // A 15 px inset on each side keeps the text off the bar's rounded end.
    p.drawText(QRectF(15, 0, width() - 30, height()), (isLeft_ ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
               text_);
}
