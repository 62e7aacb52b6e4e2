#pragma once
// The set-up that the screens with their own bar share: the themed background, the title on
// the bar, bar buttons that act only while their screen lives, the wide button of the bottom,
// a layout function run again on every resize, and the question the erase popups ask.

#include "ColorPicker.h"

#include <QList>
#include <QString>
#include <functional>

class QObject;
class QWidget;

namespace nm {

class FlatGlyphButton;
class NMPopWarningView;
class NMReverseChangeButton;
class ViewController;

// Fills the screen's view with picker's colour, following the theme; replaces the background
// a base controller gave it.
void nm_setScreenBackground(ViewController *self, const ColorPicker &picker);
// The dk_setttingBackgroundColor background and the title on the screen's own bar; returns
// the bar.
QWidget *nm_setupBarScreen(ViewController *self, const QString &title);
// A glyph button at the top left (the back arrow) or top right (the close cross) of the
// screen's bar, with the bar's margin; action runs only while self lives.
FlatGlyphButton *nm_addBarButton(ViewController *self, int buttonType, bool rightTop, std::function<void()> action);
// The wide button of a screen's bottom: title, corner radius 8, object name; action runs on a
// click while context lives.
NMReverseChangeButton *nm_addWideButton(QWidget *parent, const QString &objectName, const QString &title,
                                        QObject *context, std::function<void()> action);
// Runs layout now and after every resize of one of views, for as long as owner lives.
void nm_layoutOnResize(QObject *owner, const QList<QWidget *> &views, std::function<void()> layout);

// The question an erase popup asks before it erases: the warning sheet (the red warning sign
// over the text, with line spacing only) and the red tick that confirms, kept at the bottom
// centre of the view, 25 points above its bottom edge and the safe area.
// Shows warning over view with text, clear of the tick (scrolling when it is long); nothing
// when text is empty.
void nm_showEraseWarning(NMPopWarningView *warning, const QString &text, QWidget *view);
// The confirming tick (not yet in a view); action runs on click.
FlatGlyphButton *nm_makeEraseConfirmButton(std::function<void()> action);
// Puts button into view at its place (kept there as view resizes) and shows it after 0.75 s.
void nm_showEraseConfirmButton(FlatGlyphButton *button, QWidget *view);

} // namespace nm
