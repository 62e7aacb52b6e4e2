/*
 * Each setter stores its value and requests a repaint. paintEvent fills a rounded rectangle with
 * the background picker's current colour and draws the named icon, tinted and centred, on top. The
 * theme binding also repaints, so both pickers' colours are read again at paint time after a theme
 * change.
 */
#include "NQCategoryIconView.h"

#include "ColorExtensions.h"
#include "NMIconImages.h"
#include "ThemeManager.h"

#include <QPainter>
#include <QPainterPath>

namespace nm {

NQCategoryIconView::NQCategoryIconView(QWidget *parent)
    : QWidget(parent), bgColorPicker_(nq_budgetIconBGColorPicker()),
      iconColorPicker_(ColorPicker::fromRGB(0x000000, 0xFFFFFF))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // A theme change only repaints; the new colours come from each picker's current() during
    // painting.
    ThemeManager::sharedInstance().bind(this, QStringLiteral("categoryIcon"), [this](ThemeVersion) { update(); });
}

void NQCategoryIconView::setBgColorPicker(const ColorPicker &picker)
{
    bgColorPicker_ = picker;
    update();
}

void NQCategoryIconView::setCornerRadius(double radius)
{
    cornerRadius_ = radius;
    update();
}

void NQCategoryIconView::setIconSize(const QSizeF &size)
{
    iconSize_ = size;
    update();
}

void NQCategoryIconView::setIconColorPicker(const ColorPicker &picker)
{
    iconColorPicker_ = picker;
    update();
}

void NQCategoryIconView::setIconName(const QString &name)
{
    iconName_ = name;
    update();
}

void NQCategoryIconView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A null background picker or an empty widget size skips the background and draws the icon
    // only.
    if (!bgColorPicker_.isNull() && !size().isEmpty()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
        p.fillPath(path, bgColorPicker_.current());
    }
    if (iconName_.isEmpty())
        return;
    const QPixmap icon = NMIconImages::image(iconName_, iconSize_, iconColorPicker_.current(),
                                             NMIconImages::Unknown::GeneralCategory);
    // The icon is centred: a 48 x 48 widget with a 32 x 32 icon puts it at (8, 8). The whole
    // pixmap is scaled into the target rectangle, so a pixmap of a different pixel size still
    // fills iconSize.
    const QRectF target(QPointF((width() - iconSize_.width()) / 2, (height() - iconSize_.height()) / 2), iconSize_);
    p.drawPixmap(target, icon, QRectF(icon.rect()));
}

} // namespace nm
