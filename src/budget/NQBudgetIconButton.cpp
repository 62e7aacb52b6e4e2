/*
 * Draws a template image in the tint's current colour, as the largest square centred inside the
 * content insets. Every setter repaints, and the theme binding repaints on each theme change.
 */
#include "NQBudgetIconButton.h"

#include "NMIconImages.h"
#include "ThemeManager.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace nm {

NQBudgetIconButton::NQBudgetIconButton(const QString &imageName, const ColorPicker &tint, QWidget *parent)
    : QAbstractButton(parent), imageName_(imageName), tint_(tint)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    ThemeManager::sharedInstance().bind(this, QStringLiteral("iconButton"), [this](ThemeVersion) { update(); });
}

void NQBudgetIconButton::setImageName(const QString &name)
{
    imageName_ = name;
    update();
}

void NQBudgetIconButton::setTint(const ColorPicker &tint)
{
    tint_ = tint;
    update();
}

void NQBudgetIconButton::setContentInsets(const QMargins &insets)
{
    insets_ = insets;
    update();
}

void NQBudgetIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect box = rect().marginsRemoved(insets_);
    // Nothing is drawn when the insets leave no room, e.g. a 20×20 button with 10 insets on each
    // side.
    const int side = std::min(box.width(), box.height());
    if (side <= 0)
        return;
    QColor color = tint_.current();
    // While the button is held down, the icon is drawn at half its colour's alpha.
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.5f);
    const QPixmap icon = NMIconImages::image(imageName_, QSizeF(side, side), color);
    p.drawPixmap(QRect(box.center().x() - side / 2, box.center().y() - side / 2, side, side), icon);
}

} // namespace nm
