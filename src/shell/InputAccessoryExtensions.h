#pragma once
// The keyboard accessory bar of text inputs: a bar of the window's width and 44 points at the
// bottom of the window while the input has the focus (where the phone's keyboard would rise),
// with Cancel and a done button at its right end and a thin separator along its top.

#include <QString>
#include <QWidget>
#include <functional>

namespace nm {

// Installs and returns the bar of view; null (and nothing changes) when view takes no text
// input. Cancel ("cancel") runs cancelAction, or without one ends the editing (the view
// loses the focus). The done button (title, "done" when empty) runs doneAction when given.
// Colours: dk_backgroundColor bar, dk_commonTextColor titles, dk_separatorDarkColor line.
QWidget *nm_inputViewWithDoneButton(QWidget *view, std::function<void()> doneAction,
                                    std::function<void()> cancelAction = {}, const QString &title = {});
// The same without a cancel action.
QWidget *nm_inputViewWithDoneButton(QWidget *view, std::function<void()> doneAction, const QString &title);
// The bar installed on view (null when none).
QWidget *nm_inputAccessoryView(const QWidget *view);
// Whether view takes text input (and so can carry an accessory bar).
bool nm_answersInputAccessoryView(const QWidget *view);

} // namespace nm
