/*
 * Paints a checkable icon button: its image name and tint follow the checked state, and the
 * 24-point icon is centred in the button.
 */
#include "NMPickMarkButton.h"

#include "ColorExtensions.h"
#include "NMIconImages.h"
#include "PickerSetters.h"

#include <QPainter>

namespace nm {

namespace {
constexpr double kMarkSize = 24;
}

NMPickMarkButton::NMPickMarkButton(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    // Mouse events pass through to the widget underneath, so the button never toggles itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    dk_followTheme(this);
}

QString NMPickMarkButton::imageName() const
{
    return isChecked() ? QStringLiteral("icon_picked") : QStringLiteral("icon_unpicked");
}

void NMPickMarkButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor tint = isChecked() ? nm_mainGreenColor() : dk_dimTextColor().current();
    const QPixmap pm = NMIconImages::image(imageName(), {kMarkSize, kMarkSize}, tint);
    // A missing image leaves the button blank.
    if (!pm.isNull())
        p.drawPixmap(QRectF((width() - kMarkSize) / 2, (height() - kMarkSize) / 2, kMarkSize, kMarkSize), pm,
                     QRectF(pm.rect()));
}

} // namespace nm
