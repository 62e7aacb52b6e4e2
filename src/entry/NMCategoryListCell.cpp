/*
 * Paints one category row from its icon name, title and placeholder flag, and repaints whenever a
 * setter or the theme changes one of them. A left press followed by a release inside the row
 * becomes clicked(). A placeholder row paints only its background.
 */
#include "NMCategoryListCell.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "NMIconImages.h"
#include "ThemeManager.h"

#include <QMouseEvent>
#include <QPainter>

using namespace nm;

NMCategoryListCell::NMCategoryListCell(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    // The bound callback only schedules a repaint. paintEvent reads the theme version itself, so
    // the colours follow the theme without any cached state.
    ThemeManager::sharedInstance().bind(this, QStringLiteral("cell"), [this](ThemeVersion) { update(); });
}

void NMCategoryListCell::setIconName(const QString &name)
{
    iconName_ = name;
    update();
}

void NMCategoryListCell::setTitle(const QString &title)
{
    title_ = title;
    update();
}

void NMCategoryListCell::setPlaceholder(bool placeholder)
{
    placeholder_ = placeholder;
    update();
}

void NMCategoryListCell::paintEvent(QPaintEvent *)
{
    const ThemeVersion v = ThemeManager::sharedInstance().themeVersion();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), dk_setttingBackgroundColor().color(v));
    if (placeholder_)
        return;
    const QPixmap icon = NMIconImages::image(iconName_, QSizeF(24, 24), dk_categoryColor().color(v),
                                             NMIconImages::Unknown::GeneralCategory);
    // The icon and the handle are centred vertically. For a 56-point row cy is 28, so the 24-point
    // icon starts at y 16 and the 20-point handle at y 18.
    const qreal cy = height() / 2.0;
    p.drawPixmap(QPointF(20, cy - 12), icon);
    const QPixmap drag = NMIconImages::image(QStringLiteral("icon_drag"), QSizeF(20, 20), dk_dimTextColor().color(v));
    p.drawPixmap(QPointF(width() - 20 - 20, cy - 10), drag);
    p.setFont(nm_normalFontWithSize(18));
    p.setPen(dk_commonTextColor().color(v));
    // The title box starts at x 59 (20 + 24 icon + 15) and leaves 50 on the right for the handle
    // (20 margin + 20 icon + 10). A 375-wide row gives 266 points, and a longer title is cut with
    // an ellipsis.
    p.drawText(QRectF(59, 0, width() - 59 - 50, height()), Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(title_, Qt::ElideRight, width() - 59 - 50));
}

void NMCategoryListCell::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms the click; a press with any other button clears it.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void NMCategoryListCell::mouseReleaseEvent(QMouseEvent *event)
{
    const bool was = pressed_;
    pressed_ = false;
    // pressed_ is cleared before the check, so each press yields at most one click. A release
    // outside the row, or one without a left press, emits nothing.
    if (was && rect().contains(event->position().toPoint()))
        emit clicked();
}
