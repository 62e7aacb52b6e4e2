#pragma once
// Picker setters: give a widget a themed colour or image that follows every change of theme
// version. Each call binds one role of the widget in the ThemeManager (a later call for the
// same role replaces it; the binding goes with the widget).
//
//   dk_setBackgroundColorPicker(view, dk_backgroundColor());
//   dk_setTextColorPicker(label, dk_commonTextColor());
//   dk_setTintColorPicker(glyphButton, dk_normalBackButtonColor());

#include "ColorPicker.h"
#include "ImagePicker.h"

class QAbstractButton;
class QObject;
class QWidget;

namespace nm {

// Fills the widget's background (palette Window + autoFillBackground; nm::Label and other
// painted widgets read the palette too).
void dk_setBackgroundColorPicker(QWidget *widget, const ColorPicker &picker);
// Text colour of nm::Label, QLabel, line and text edits and buttons (palette text roles).
void dk_setTextColorPicker(QWidget *widget, const ColorPicker &picker);
// Tint of FlatGlyphButton, ImageView and any widget with a QColor property "tintColor".
void dk_setTintColorPicker(QWidget *widget, const ColorPicker &picker);
// Title colour of a button: normal state (palette ButtonText) or, with highlighted, the
// "highlightedTitleColor" property that painted buttons read.
void dk_setTitleColorPicker(QAbstractButton *button, const ColorPicker &picker, bool highlighted = false);
// Border colour: the widget's QColor property "borderColor".
void dk_setBorderColorPicker(QWidget *widget, const ColorPicker &picker);
// Any QColor property of any object (painted controls expose fill/stroke colours this way).
void dk_setColorPicker(QObject *object, const char *property, const ColorPicker &picker);
// Image of a QLabel (pixmap), an ImageView, or a widget with a QPixmap property "image".
void dk_setImagePicker(QWidget *widget, const ImagePicker &picker);
// Repaints the widget after every change of version (widgets that resolve pickers while
// painting, e.g. with ShapeLayer).
void dk_followTheme(QWidget *widget);

// The pickers last set (null when none).
ColorPicker dk_backgroundColorPicker(const QWidget *widget);
ColorPicker dk_textColorPicker(const QWidget *widget);
ColorPicker dk_tintColorPicker(const QWidget *widget);

} // namespace nm
