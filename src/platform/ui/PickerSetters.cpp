/*
 * Attaches themed colours and images to widgets. Each setter binds a closure in ThemeManager under
 * a fixed role name for that object. The closure resolves the picker for the ThemeVersion it
 * receives and writes the result into a declared property, a dynamic property or the palette, then
 * repaints. The background, text and tint setters also store their picker as a dynamic property,
 * so the getters at the end can return it.
 */
#include "PickerSetters.h"

#include "ThemeManager.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace nm {

namespace {

void remember(QWidget *widget, const char *name, const ColorPicker &picker)
{
    // Stored under the setter's own property name and read back by recalled.
    widget->setProperty(name, QVariant::fromValue(picker));
}

ColorPicker recalled(const QWidget *widget, const char *name)
{
    // A null widget, or one that never had the setter applied, yields a default ColorPicker.
    return widget ? widget->property(name).value<ColorPicker>() : ColorPicker();
}

bool setColorProperty(QObject *object, const char *property, const QColor &color)
{
    const QMetaObject *mo = object->metaObject();
    // Only properties declared in the meta-object count; otherwise QObject::setProperty would
    // silently create a dynamic property of that name.
    if (mo->indexOfProperty(property) < 0)
        return false;
    object->setProperty(property, color);
    return true;
}

} // namespace

void dk_setBackgroundColorPicker(QWidget *widget, const ColorPicker &picker)
{
    if (!widget)
        return;
    remember(widget, "dk_backgroundColorPicker", picker);
    // The same role as the screens' own view backgrounds (NMBaseController): a later setter
    // replaces an earlier one instead of both writing the palette on every theme change.
    ThemeManager::sharedInstance().bind(widget, QStringLiteral("backgroundColor"), [widget, picker](ThemeVersion v) {
        QPalette pal = widget->palette();
        // autoFillBackground is turned on only for a valid colour, so an invalid colour for a
        // version leaves the widget unfilled.
        pal.setColor(QPalette::Window, picker.color(v));
        widget->setPalette(pal);
        widget->setAutoFillBackground(picker.color(v).isValid());
        widget->update();
    });
}

void dk_setTextColorPicker(QWidget *widget, const ColorPicker &picker)
{
    if (!widget)
        return;
    remember(widget, "dk_textColorPicker", picker);
    ThemeManager::sharedInstance().bind(widget, QStringLiteral("text"), [widget, picker](ThemeVersion v) {
        const QColor c = picker.color(v);
        // A declared textColor property takes precedence; otherwise all three palette text roles
        // are set, so labels, edits and buttons each pick the colour up.
        if (setColorProperty(widget, "textColor", c))
            return;
        QPalette pal = widget->palette();
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(role, c);
        widget->setPalette(pal);
    });
}

void dk_setTintColorPicker(QWidget *widget, const ColorPicker &picker)
{
    if (!widget)
        return;
    remember(widget, "dk_tintColorPicker", picker);
    ThemeManager::sharedInstance().bind(widget, QStringLiteral("tint"), [widget, picker](ThemeVersion v) {
        // Widgets without a declared tintColor get a dynamic property instead.
        if (!setColorProperty(widget, "tintColor", picker.color(v)))
            widget->setProperty("tintColor", picker.color(v)); // dynamic, read while painting
        widget->update();
    });
}

void dk_setTitleColorPicker(QAbstractButton *button, const ColorPicker &picker, bool highlighted)
{
    if (!button)
        return;
    // Separate role names let the normal and highlighted title bindings coexist on one button.
    const QString role = highlighted ? QStringLiteral("highlightedTitle") : QStringLiteral("title");
    ThemeManager::sharedInstance().bind(button, role, [button, picker, highlighted](ThemeVersion v) {
        const QColor c = picker.color(v);
        if (highlighted) {
            // The highlighted colour always goes to a dynamic property and has no palette
            // fallback.
            button->setProperty("highlightedTitleColor", c);
        } else if (!setColorProperty(button, "titleColor", c)) {
            QPalette pal = button->palette();
            pal.setColor(QPalette::ButtonText, c);
            button->setPalette(pal);
        }
        button->update();
    });
}

void dk_setBorderColorPicker(QWidget *widget, const ColorPicker &picker)
{
    // Goes through the generic setter, so it binds as "prop:borderColor" and keeps no picker for a
    // getter.
    dk_setColorPicker(widget, "borderColor", picker);
}

void dk_setColorPicker(QObject *object, const char *property, const ColorPicker &picker)
{
    if (!object || !property)
        return;
    const QByteArray name(property);
    // The role includes the property name, so each property of one object gets its own binding;
    // for example, "fillColor" binds as "prop:fillColor". The name is copied into a QByteArray so
    // the closure does not keep the caller's pointer.
    ThemeManager::sharedInstance().bind(object, QStringLiteral("prop:") + QString::fromLatin1(name),
                                        [object, name, picker](ThemeVersion v) {
                                            object->setProperty(name.constData(), picker.color(v));
                                            // Only widgets are repainted; a plain QObject just
                                            // gets the property.
                                            if (auto *w = qobject_cast<QWidget *>(object))
                                                w->update();
                                        });
}

void dk_setImagePicker(QWidget *widget, const ImagePicker &picker)
{
    if (!widget)
        return;
    ThemeManager::sharedInstance().bind(widget, QStringLiteral("image"), [widget, picker](ThemeVersion v) {
        const QPixmap p = picker.image(v).pixmap;
        // A QLabel gets the pixmap directly; any other widget gets it as the "image" property.
        if (auto *label = qobject_cast<QLabel *>(widget))
            label->setPixmap(p);
        else
            widget->setProperty("image", p);
        widget->update();
    });
}

void dk_followTheme(QWidget *widget)
{
    if (!widget)
        return;
    // Writes nothing; the repaint lets a widget that resolves pickers in paintEvent use the new
    // version.
    ThemeManager::sharedInstance().bind(widget, QStringLiteral("repaint"), [widget](ThemeVersion) { widget->update(); });
}

// Returns only pickers set through dk_setBackgroundColorPicker.
ColorPicker dk_backgroundColorPicker(const QWidget *widget) { return recalled(widget, "dk_backgroundColorPicker"); }
ColorPicker dk_textColorPicker(const QWidget *widget) { return recalled(widget, "dk_textColorPicker"); }
ColorPicker dk_tintColorPicker(const QWidget *widget) { return recalled(widget, "dk_tintColorPicker"); }

} // namespace nm
