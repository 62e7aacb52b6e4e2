/*
 * Declares the app's palette as free functions in nm. Most colours come as a QColor day getter
 * (nm_), a _night getter and a ColorPicker (dk_, or nq_…Picker for the budget entries) that holds
 * both variants. A ColorPicker is built from {day, night} and answers day(), night() and
 * current(). The halo in ControlExtensions draws with current(), and the rounded images in
 * ImageExtensions read day() and night(). Widgets take pickers through setters such as
 * Label::setTextColorPicker, while the plain getters give one fixed variant. The home background
 * picker's day colour comes from a stored setting keyed by kHomeDayColorKey.
 */
#pragma once
// The app's palette: day colours (nm_), night colours (suffix _night), colour pickers (dk_)
// and the budget palette (nq_: colours, _night colours and ...Picker pickers). Every call
// makes a new value; safe from any thread.

#include "ColorPicker.h"

#include <QColor>
#include <QString>

namespace nm {

// Day colours.
QColor nm_mainColor();
QColor nm_mainGreenColor();
QColor nm_dimGreenColor();
QColor nm_backgroundColor();
QColor nm_dimGrayBackgroundColor();
QColor nm_numberColor();
QColor nm_numberDimColor();
QColor nm_commonTextColor();
QColor nm_commonHighlightedTextColor();
QColor nm_dimTextColor();
QColor nm_disabledTextColor();
QColor nm_categoryColor();
QColor nm_cellBackgroundColor();
QColor nm_cellHighlightedBackgroundColor();
QColor nm_swipeCellButtonBackgroundColor();
QColor nm_navBackgroundColor();
QColor nm_referenceLineColor();
QColor nm_separatorDarkColor();
QColor nm_separatorColorForSection();
QColor nm_separatorColorForCell();
QColor nm_iconColor();
QColor nm_popupIconColor();
QColor nm_cashColor();
// Coin colour has no _night getter here; the dk_coinColor picker is its themed form.
QColor nm_coinColor();
QColor nm_deleteColor();
// The budget colours at the end of the day list have no _night getters declared in this header.
QColor nm_budgetDimTextColor();
QColor nm_budgetProgressBarProgressColor();
QColor nm_budgetProgressBarProgressOverColor();
QColor nm_budgetProgressBarTrackerColor();
// Keyboard key colours: background, normal, In and Out, plus highlighted In and Out variants that
// have no night counterparts in the list below.
QColor nm_numberKeyboardKeyBackgroundColor();
QColor nm_numberKeyboardKeyNormalColor();
QColor nm_numberKeyboardKeyInColor();
QColor nm_numberKeyboardKeyOutColor();
QColor nm_numberKeyboardKeyInHighedColor();
QColor nm_numberKeyboardKeyOutHighedColor();

// Night colours.
QColor nm_backgroundColor_night();
// No nm_ day getter of this name is declared here; dk_greenBackgroundColor is the picker that
// shares its name.
QColor nm_greenBackgroundColor_night();
QColor nm_numberColor_night();
QColor nm_numberDimColor_night();
QColor nm_commonTextColor_night();
QColor nm_commonHighlightedTextColor_night();
QColor nm_dimTextColor_night();
QColor nm_disabledTextColor_night();
QColor nm_cellBackgroundColor_night();
QColor nm_cellHighlightedBackgroundColor_night();
QColor nm_swipeCellButtonBackgroundColor_night();
QColor nm_navBackgroundColor_night();
QColor nm_referenceLineColor_night();
QColor nm_separatorDarkColor_night();
QColor nm_separatorColorForSection_night();
QColor nm_separatorColorForCell_night();
QColor nm_iconColor_night();
QColor nm_popupIconColor_night();
QColor nm_cashColor_night();
QColor nm_numberKeyboardKeyBackgroundColor_night();
QColor nm_numberKeyboardKeyNormalColor_night();
QColor nm_numberKeyboardKeyInColor_night();
QColor nm_numberKeyboardKeyOutColor_night();
// Night only: there is no nm_equalKeyboardBackgroundColor day getter, only the dk_ picker.
QColor nm_equalKeyboardBackgroundColor_night();

// Budget palette.
QColor nq_viewGaryColor();
QColor nq_viewGaryColor_night();
// Each budget colour comes as a day getter, then a _night getter, then a Picker holding both, as
// here.
ColorPicker nq_viewGaryColorPicker();
QColor nq_cardBGColor();
QColor nq_cardBGColor_night();
ColorPicker nq_cardBGColorPicker();
QColor nq_dimCardBGColor();
QColor nq_dimCardBGColor_night();
ColorPicker nq_dimCardBGColorPicker();
QColor nq_primaryTextColor();
QColor nq_primaryTextColor_night();
ColorPicker nq_primaryTextColorPicker();
QColor nq_secondaryTextColor();
QColor nq_secondaryTextColor_night();
ColorPicker nq_secondaryTextColorPicker();
QColor nq_inputBGColor();
QColor nq_inputBGColor_night();
ColorPicker nq_inputBGColorPicker();
QColor nq_mainProgressTinColor();
QColor nq_mainProgressTinColor_night();
ColorPicker nq_mainProgressTinColorPicker();
QColor nq_mainProgressTrackColor();
QColor nq_mainProgressTrackColor_night();
ColorPicker nq_mainProgressTrackColorPicker();
// Day only: neither a _night getter nor a Picker is declared for the over colour.
QColor nq_mainProgressOverColor();
QColor nq_budgetIconBGColor();
QColor nq_budgetIconBGColor_night();
ColorPicker nq_budgetIconBGColorPicker();
ColorPicker nq_cardBgColorPicker(); // same pair as nq_cardBGColorPicker
// Picker only, with no separate day or night getters.
ColorPicker nq_progressTrackColorPicker();

// Pickers.
ColorPicker dk_backgroundColor();
// Like dk_backgroundColor above, each dk_ picker carries both variants, so no _night twins are
// declared; callers pick the variant with current() when they draw.
ColorPicker dk_popupBackgroundColor();
ColorPicker dk_setttingBackgroundColor();
ColorPicker dk_greenBackgroundColor();
ColorPicker dk_posMouthColor();
ColorPicker dk_numberColor();
ColorPicker dk_numberDimColor();
ColorPicker dk_commonTextColor();
ColorPicker dk_commonHighlightedTextColor();
ColorPicker dk_dimTextColor();
ColorPicker dk_disabledTextColor();
ColorPicker dk_categoryColor();
ColorPicker dk_cellBackgroundColor();
ColorPicker dk_cellBackgroundColorForSetting();
ColorPicker dk_cellHighlightedBackgroundColor();
ColorPicker dk_swipeCellButtonBackgroundColor();
ColorPicker dk_navBackgroundColor();
ColorPicker dk_referenceLineColor();
ColorPicker dk_separatorDarkColor();
ColorPicker dk_separatorColorForSection();
ColorPicker dk_separatorColorForCell();
ColorPicker dk_iconColor();
ColorPicker dk_popupIconColor();
ColorPicker dk_cashColor();
ColorPicker dk_calBackgroundColorIn();
ColorPicker dk_calBackgroundColorOut();
ColorPicker dk_numberKeyboardKeyBackgroundColor();
ColorPicker dk_numberKeyboardKeyNormalColor();
ColorPicker dk_numberKeyboardKeyInColor();
ColorPicker dk_numberKeyboardKeyOutColor();
ColorPicker dk_equalKeyboardBackgroundColor();
ColorPicker dk_loadingCoinColor();
ColorPicker dk_timelineColor();
ColorPicker dk_inputBgColor();
ColorPicker dk_cardBgColor();
ColorPicker dk_coinColor();
ColorPicker dk_detailEditColor();
ColorPicker dk_statisticTimeBackgroundColor();
ColorPicker dk_normalBackButtonColor();
ColorPicker dk_whiteBackButtonColor();
ColorPicker dk_categoryInputBgColor();
ColorPicker dk_alertBackgroundColor();
ColorPicker dk_circleIconColor();
ColorPicker dk_circleBtnBgColor();

// Home background: day colour from the stored home colour ("nm_UserDefaultHomeDayColor";
// unset or "CUSTOM" gives #02D39A), read when the picker is built; night #1B1D1F.
ColorPicker dk_homeBackgroundColor();
// An inline variable, so every file that includes this header shares one QString.
inline const QString kHomeDayColorKey = QStringLiteral("nm_UserDefaultHomeDayColor");

// Colour text of a built-in category key ("nm_tag_food" -> "#e0861a"), empty for any other.
QString nm_colorStringWithTagKey(const QString &key);
// Colour of a category key: empty key counts as "nm_tag_general"; unknown keys #e0861a.
QColor nm_colorWithTagKey(const QString &key);
// "#RRGGBB" of a colour (see hexStringFromColor).
QString nm_hexFromUIColor(const QColor &color);

} // namespace nm
