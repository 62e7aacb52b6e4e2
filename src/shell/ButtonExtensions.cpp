/*
 * Builds the app's icon buttons from one template: a 22 x 22 icon drawn in black whose alpha the
 * button tints, a click action and the touch animation, then sizes and tints each kind.
 */
#include "ButtonExtensions.h"

#include "ColorExtensions.h"
#include "ControlExtensions.h"
#include "NMIconImages.h"
#include "PickerSetters.h"

namespace nm {

namespace {
constexpr qreal kIconSide = 22;

// The icon drawn once in black; the button tints its alpha.
ImageButton *templateButton(const QString &imageName, std::function<void()> action, QWidget *parent)
{
    auto *b = new ImageButton(parent);
    b->setImage(NMIconImages::image(imageName, {kIconSide, kIconSide}, Qt::black), true);
    b->setImageSize({kIconSide, kIconSide});
    if (action)
        QObject::connect(b, &QAbstractButton::clicked, b, [action] { action(); });
    nm_addTouchAnimations(b);
    return b;
}
} // namespace

ImageButton *nm_createAMenuItemsWithImageName(const QString &imageName, std::function<void()> action,
                                              QWidget *parent)
{
    ImageButton *b = templateButton(imageName, std::move(action), parent);
    b->setGeometry(0, 0, 34, 34);
    dk_setTintColorPicker(b, dk_iconColor());
    return b;
}

ImageButton *nm_normalButtonWithImageName(const QString &imageName, std::function<void()> action, bool isWhite,
                                          QWidget *parent)
{
    // An empty name returns null before any widget is made.
    if (imageName.isEmpty())
        return nullptr;
    ImageButton *b = templateButton(imageName, std::move(action), parent);
    b->resize(b->sizeHint());
    dk_setTintColorPicker(b, isWhite ? ColorPicker::constant(Qt::white) : ColorPicker::fromRGB(0x333333, 0x8B8891));
    return b;
}

void nm_imagePositionStyle(ImageButton *button, int style, qreal spacing,
                           const std::function<void(ImageButton *, int, qreal)> &block)
{
    if (!button)
        return;
    if (block)
        block(button, style, spacing);
    // Runs after block, so block cannot change the final placement; style is clamped, so 7 acts as
    // 3 (below) and -1 as 0 (left).
    button->setImagePosition(static_cast<ImageButton::ImagePosition>(std::clamp(style, 0, 3)), spacing);
}

} // namespace nm
