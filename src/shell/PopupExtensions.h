#pragma once
// What the app adds to screens for its popups: showing a screen as the standard bottom sheet,
// the category deletion popup, and the shared look and size of popup screens.

#include "PopupController.h"
#include "ViewController.h"

#include <QVariant>
#include <functional>

namespace nm {

// Called with the deleted category (a null QVariant when there was none).
using NMCategoryDeleteHandler = std::function<void(const QVariant &category)>;

// Presents content from self as a bottom sheet: 0.97 x window width by (bottom safe-area inset
// + contentHeight), corner radius 20, background dk_popupBackgroundColor. self is modal in
// presentation while the popup shows. Returns the popup (it deletes itself once dismissed).
PopupController *nm_popupController(ViewController *self, ViewController *content, double contentHeight = 220);
// The category deletion popup ("NMCategoryDeleteController" with the arguments
// "categoryModel" and "didDeleteCompleteHandler", an NMCategoryDeleteHandler), height 220.
PopupController *nm_popupCategoryDeleteController(ViewController *self, const QVariant &category,
                                                  NMCategoryDeleteHandler handler);
// The bar of every popup presented from now on: bold 16 title, #212121 by day and white at
// night (following the appearance while the popup shows), tint nm_popupIconColor.
void nm_popupControllerBaseUISet();
// self's popup size: 0.97 x the shorter of the current screen's width and the window height,
// by 0.45 x the longer side of the current screen.
void nm_popupControllerBaseSizeSet(ViewController *self);

} // namespace nm

Q_DECLARE_METATYPE(nm::NMCategoryDeleteHandler)
