/*
 * Paints the whole category editor row itself, with no child widgets. Each setter stores its value
 * and schedules a repaint, and a theme change repaints as well. paintEvent takes the current theme
 * version, draws the title and the info on either side of the vertical middle, then fills the box
 * from rightViewRect with either the colour and an arrow or the icon. A left press followed by a
 * release inside the row calls handler.
 */
#include "NMCategoryAddingCell.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "HexColor.h"
#include "NMIconImages.h"
#include "ThemeManager.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace nm;

NMCategoryAddingCell::NMCategoryAddingCell(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    ThemeManager::sharedInstance().bind(this, QStringLiteral("row"), [this](ThemeVersion) { update(); });
}

void NMCategoryAddingCell::setType(int type)
{
    type_ = type;
    update();
}

void NMCategoryAddingCell::setHexString(const QString &hex)
{
    hexString_ = hex;
    update();
}

void NMCategoryAddingCell::setIconName(const QString &name)
{
    iconName_ = name;
    update();
}

void NMCategoryAddingCell::setTitle(const QString &title)
{
    title_ = title;
    update();
}

void NMCategoryAddingCell::setInfo(const QString &info)
{
    info_ = info;
    update();
}

void NMCategoryAddingCell::paintEvent(QPaintEvent *)
{
    const ThemeVersion v = ThemeManager::sharedInstance().themeVersion();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal mid = height() / 2.0;
    p.setPen(dk_commonTextColor().color(v));
    p.setFont(nm_blodFontWithSize(14));
    // Leaves the 74-point box plus a 10-point gap. A 345-wide row gives text 261 wide.
    const QRectF textArea(0, 0, width() - 74 - 10, height());
    // The title is bottom-aligned just above the middle and the info is top-aligned just below it.
    // With height 54, mid is 27: the title box is 24 high and the info starts at 28.5.
    p.drawText(QRectF(0, 0, textArea.width(), mid - 3), Qt::AlignLeft | Qt::AlignBottom, title_);
    p.setPen(dk_dimTextColor().color(v));
    p.setFont(nm_normalFontWithSize(12));
    p.drawText(QRectF(0, mid + 1.5, textArea.width(), mid - 1.5), Qt::AlignLeft | Qt::AlignTop, info_);
    const QRectF box = rightViewRect();
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    if (type_ == Color) {
        // A hex text that gives no valid colour paints a transparent box, so only the white arrow
        // shows.
        QColor fill = colorWithHexString(hexString_);
        if (!fill.isValid())
            fill = Qt::transparent;
        p.fillPath(path, fill);
        // The forward arrow, 12 x 12, white.
        const QPointF c = box.center();
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The shaft runs from −6 to +6 around the centre. The two head strokes run from (+1, ±5)
        // to the tip at +6.
        p.drawLine(QPointF(c.x() - 6, c.y()), QPointF(c.x() + 6, c.y()));
        p.drawLine(QPointF(c.x() + 1, c.y() - 5), QPointF(c.x() + 6, c.y()));
        p.drawLine(QPointF(c.x() + 1, c.y() + 5), QPointF(c.x() + 6, c.y()));
    } else {
        p.fillPath(path, dk_categoryInputBgColor().color(v));
        const QPixmap icon = NMIconImages::image(iconName_, QSizeF(28, 28), dk_categoryColor().color(v),
                                                 NMIconImages::Unknown::GeneralCategory);
        // The 28 × 28 icon is centred in the box.
        p.drawPixmap(QPointF(box.center().x() - 14, box.center().y() - 14), icon);
    }
}

void NMCategoryAddingCell::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms the release. Accepting the event keeps the press from reaching the
    // parent.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void NMCategoryAddingCell::mouseReleaseEvent(QMouseEvent *event)
{
    // pressed_ is cleared before the check, so a release without an armed press, or one outside
    // the row, never calls handler. An empty handler is skipped.
    const bool was = pressed_;
    pressed_ = false;
    if (was && rect().contains(event->position().toPoint()) && handler)
        handler();
}
