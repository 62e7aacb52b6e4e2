/*
 * Holds the app's palette: fixed day colours, their _night counterparts, and ColorPickers that
 * pair a day colour with a night one, braced as {day, night}, as the _night functions in the
 * second slot show. Each function returns by value, so callers get their own copy to change. Two
 * colours come from data rather than constants: the home background, read from the user defaults,
 * and the category tag colours, looked up by key in a table built on first use. nm_hexFromUIColor
 * turns a colour back into text.
 */
#include "ColorExtensions.h"

#include "HexColor.h"
#include "UserDefaults.h"

#include <QHash>
#include <mutex>

namespace nm {

namespace {
// Alpha is a fraction from 0 to 1, as in rgba(55, 55, 55, 0.5) for the half-transparent dark
// separator.
QColor rgba(int r, int g, int b, double a)
{
    QColor c(r, g, b);
    c.setAlphaF(float(a));
    return c;
}
// Takes the colour by value and returns that copy with its alpha replaced; the caller's colour is
// untouched.
QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}
} // namespace

// The main colour and the main green share one value, as does the highlighted text colour by day
// and at night.
QColor nm_mainColor() { return QColor(24, 163, 96); }
QColor nm_mainGreenColor() { return QColor(24, 163, 96); }
QColor nm_dimGreenColor() { return QColor(124, 202, 157); }
QColor nm_backgroundColor() { return QColor(255, 255, 255); }
QColor nm_dimGrayBackgroundColor() { return QColor(239, 239, 239); }
QColor nm_numberColor() { return QColor(0, 55, 92); }
QColor nm_numberDimColor() { return QColor(3, 166, 74); }
QColor nm_commonTextColor() { return QColor(55, 55, 50); }
QColor nm_commonHighlightedTextColor() { return QColor(24, 163, 96); }
QColor nm_dimTextColor() { return QColor(155, 154, 162); }
QColor nm_disabledTextColor() { return QColor(195, 195, 195); }
QColor nm_categoryColor() { return QColor(46, 60, 72); }
QColor nm_cellBackgroundColor() { return QColor(255, 255, 255); }
QColor nm_cellHighlightedBackgroundColor() { return QColor(204, 204, 204); }
QColor nm_swipeCellButtonBackgroundColor() { return QColor(182, 182, 182); }
// Navigation, dark separator, popup icon and cash colours each return the same value as their
// _night version.
QColor nm_navBackgroundColor() { return QColor(13, 13, 20); }
QColor nm_referenceLineColor() { return QColor(255, 255, 255); }
QColor nm_separatorDarkColor() { return rgba(55, 55, 55, 0.5); }
QColor nm_separatorColorForSection() { return QColor(242, 242, 242); }
QColor nm_separatorColorForCell() { return QColor(245, 245, 245); }
// Main green at half alpha, while its night counterpart is opaque; dk_iconColor uses neither and
// pairs two greys.
QColor nm_iconColor() { return rgba(24, 163, 96, 0.5); }
QColor nm_popupIconColor() { return QColor(155, 155, 155); }
QColor nm_cashColor() { return QColor(252, 249, 41); }
QColor nm_coinColor() { return QColor(171, 122, 81); }
QColor nm_deleteColor() { return QColor(240, 65, 44); }
QColor nm_budgetDimTextColor() { return QColor(140, 145, 175); }
QColor nm_budgetProgressBarProgressColor() { return QColor(92, 128, 225); }
QColor nm_budgetProgressBarProgressOverColor() { return QColor(248, 157, 28); }
// The budget progress colours (progress, over, track) have no _night versions.
QColor nm_budgetProgressBarTrackerColor() { return QColor(224, 226, 243); }
QColor nm_numberKeyboardKeyBackgroundColor() { return QColor(255, 255, 255); }
QColor nm_numberKeyboardKeyNormalColor() { return QColor(88, 88, 88); }
// The key in and out tints reappear as the day halves of dk_calBackgroundColorIn and
// dk_calBackgroundColorOut.
QColor nm_numberKeyboardKeyInColor() { return QColor(235, 249, 239); }
QColor nm_numberKeyboardKeyOutColor() { return QColor(235, 239, 249); }
QColor nm_numberKeyboardKeyInHighedColor() { return QColor(3, 166, 74); }
QColor nm_numberKeyboardKeyOutHighedColor() { return QColor(74, 125, 199); }
// Each _night function returns one fixed colour; pairing it with its day colour happens in the
// pickers below.
QColor nm_backgroundColor_night() { return QColor(33, 57, 78); }
QColor nm_greenBackgroundColor_night() { return QColor(27, 29, 31); }
QColor nm_numberColor_night() { return QColor(57, 150, 239); }
QColor nm_numberDimColor_night() { return QColor(11, 192, 80); }
QColor nm_commonTextColor_night() { return QColor(255, 255, 255); }
QColor nm_commonHighlightedTextColor_night() { return QColor(24, 163, 96); }
QColor nm_dimTextColor_night() { return QColor(150, 150, 150); }
QColor nm_disabledTextColor_night() { return QColor(68, 68, 68); }
QColor nm_cellBackgroundColor_night() { return QColor(7, 7, 7); }
QColor nm_cellHighlightedBackgroundColor_night() { return QColor(37, 36, 37); }
QColor nm_swipeCellButtonBackgroundColor_night() { return QColor(22, 22, 22); }
QColor nm_navBackgroundColor_night() { return QColor(13, 13, 20); }
QColor nm_referenceLineColor_night() { return QColor(27, 26, 27); }
QColor nm_separatorDarkColor_night() { return rgba(55, 55, 55, 0.5); }
QColor nm_separatorColorForSection_night() { return QColor(32, 33, 38); }
QColor nm_separatorColorForCell_night() { return QColor(15, 15, 15); }
QColor nm_iconColor_night() { return QColor(119, 93, 106); }
QColor nm_popupIconColor_night() { return QColor(155, 155, 155); }
QColor nm_cashColor_night() { return QColor(252, 249, 41); }
QColor nm_numberKeyboardKeyBackgroundColor_night() { return QColor(33, 57, 78); }
QColor nm_numberKeyboardKeyNormalColor_night() { return QColor(152, 152, 152); }
QColor nm_numberKeyboardKeyInColor_night() { return QColor(83, 204, 144); }
QColor nm_numberKeyboardKeyOutColor_night() { return QColor(133, 30, 79); }
// The equal key's night colour has no day counterpart among these functions.
QColor nm_equalKeyboardBackgroundColor_night() { return QColor(231, 61, 47); }
// The nq_ group gives each day colour, then its night colour, then a picker joining the two.
QColor nq_viewGaryColor() { return QColor(236, 238, 239); }
QColor nq_viewGaryColor_night() { return QColor(27, 29, 31); }
// So this picker gives (236, 238, 239) by day and (27, 29, 31) at night.
ColorPicker nq_viewGaryColorPicker() { return {nq_viewGaryColor(), nq_viewGaryColor_night()}; }
QColor nq_cardBGColor() { return QColor(255, 255, 255); }
QColor nq_cardBGColor_night() { return QColor(32, 35, 40); }
ColorPicker nq_cardBGColorPicker() { return {nq_cardBGColor(), nq_cardBGColor_night()}; }
QColor nq_dimCardBGColor() { return QColor(248, 248, 248); }
QColor nq_dimCardBGColor_night() { return QColor(33, 57, 78); }
ColorPicker nq_dimCardBGColorPicker() { return {nq_dimCardBGColor(), nq_cardBGColor_night()}; }
QColor nq_primaryTextColor() { return QColor(51, 51, 51); }
QColor nq_primaryTextColor_night() { return QColor(255, 255, 255); }
ColorPicker nq_primaryTextColorPicker() { return {nq_primaryTextColor(), nq_primaryTextColor_night()}; }
QColor nq_secondaryTextColor() { return QColor(153, 153, 153); }
QColor nq_secondaryTextColor_night() { return QColor(153, 153, 153); }
ColorPicker nq_secondaryTextColorPicker() { return {nq_secondaryTextColor(), nq_secondaryTextColor_night()}; }
QColor nq_inputBGColor() { return QColor(255, 255, 255); }
QColor nq_inputBGColor_night() { return QColor(61, 66, 64); }
ColorPicker nq_inputBGColorPicker() { return {nq_inputBGColor(), nq_inputBGColor_night()}; }
QColor nq_mainProgressTinColor() { return QColor(3, 166, 74); }
QColor nq_mainProgressTinColor_night() { return QColor(141, 227, 141); }
ColorPicker nq_mainProgressTinColorPicker() { return {nq_mainProgressTinColor(), nq_mainProgressTinColor_night()}; }
QColor nq_mainProgressTrackColor() { return QColor(204, 204, 204); }
QColor nq_mainProgressTrackColor_night() { return QColor(62, 69, 66); }
ColorPicker nq_mainProgressTrackColorPicker() { return {nq_mainProgressTrackColor(), QColor(0, 0, 0)}; }
// The over-budget progress colour has no night version and no picker.
QColor nq_mainProgressOverColor() { return QColor(219, 99, 87); }
// A faint overlay either way: black at 5 % by day, white at 10 % at night.
QColor nq_budgetIconBGColor() { return rgba(0, 0, 0, 0.05); }
QColor nq_budgetIconBGColor_night() { return rgba(255, 255, 255, 0.1); }
ColorPicker nq_budgetIconBGColorPicker() { return {nq_budgetIconBGColor(), nq_budgetIconBGColor_night()}; }
// Another name for nq_cardBGColorPicker, returning the same pair.
ColorPicker nq_cardBgColorPicker() { return nq_cardBGColorPicker(); }
// The day half, 0xEC 0xEE 0xEF, is 236, 238, 239, the same as nq_viewGaryColor.
ColorPicker nq_progressTrackColorPicker() { return {QColor(0xEC, 0xEE, 0xEF), QColor(0x18, 0x18, 0x18)}; }
// The main background, popup and settings pickers all pair white with (27, 29, 31).
ColorPicker dk_backgroundColor() { return {nm_backgroundColor(), nm_greenBackgroundColor_night()}; }
ColorPicker dk_popupBackgroundColor() { return {nm_backgroundColor(), nm_greenBackgroundColor_night()}; }
ColorPicker dk_setttingBackgroundColor() { return {nm_backgroundColor(), nm_greenBackgroundColor_night()}; }
// Pairs white with (7, 7, 7), the same night value as nm_cellBackgroundColor_night.
ColorPicker dk_greenBackgroundColor() { return {QColor(255, 255, 255), QColor(7, 7, 7)}; }
// Only the day half is translucent (0.55 alpha); the night half is opaque.
ColorPicker dk_posMouthColor() { return {rgba(85, 85, 85, 0.55), QColor(17, 16, 17)}; }
ColorPicker dk_numberColor() { return {nm_numberColor(), nm_numberColor_night()}; }
ColorPicker dk_numberDimColor() { return {nm_numberDimColor(), nm_numberDimColor_night()}; }
ColorPicker dk_commonTextColor() { return {nm_commonTextColor(), nm_commonTextColor_night()}; }
ColorPicker dk_commonHighlightedTextColor() { return {nm_commonHighlightedTextColor(), nm_commonHighlightedTextColor_night()}; }
ColorPicker dk_dimTextColor() { return {nm_dimTextColor(), nm_dimTextColor_night()}; }
ColorPicker dk_disabledTextColor() { return {nm_disabledTextColor(), nm_disabledTextColor_night()}; }
ColorPicker dk_categoryColor() { return {nm_categoryColor(), QColor(243, 243, 243)}; }
ColorPicker dk_cellBackgroundColor() { return {nm_cellBackgroundColor(), nm_cellBackgroundColor_night()}; }
// Settings cells use (243, 243, 243) by day and (24, 24, 24) at night, unlike the white and (7, 7,
// 7) of plain cells.
ColorPicker dk_cellBackgroundColorForSetting() { return {QColor(243, 243, 243), QColor(24, 24, 24)}; }
ColorPicker dk_cellHighlightedBackgroundColor() { return {nm_cellHighlightedBackgroundColor(), nm_cellHighlightedBackgroundColor_night()}; }
ColorPicker dk_swipeCellButtonBackgroundColor() { return {nm_cellBackgroundColor(), nm_cellBackgroundColor_night()}; }
ColorPicker dk_navBackgroundColor() { return {nm_cellBackgroundColor(), nm_cellBackgroundColor_night()}; }
ColorPicker dk_referenceLineColor() { return {nm_referenceLineColor(), nm_referenceLineColor_night()}; }
ColorPicker dk_separatorDarkColor() { return {nm_separatorDarkColor(), nm_separatorDarkColor_night()}; }
ColorPicker dk_separatorColorForSection() { return {nm_separatorColorForSection(), nm_separatorColorForSection_night()}; }
ColorPicker dk_separatorColorForCell() { return {nm_separatorColorForCell(), nm_separatorColorForCell_night()}; }
ColorPicker dk_iconColor() { return {QColor(75, 75, 80), QColor(127, 127, 127)}; }
ColorPicker dk_popupIconColor() { return {nm_cellBackgroundColor(), nm_cellBackgroundColor_night()}; }
ColorPicker dk_cashColor() { return {nm_cellBackgroundColor(), nm_cellBackgroundColor_night()}; }
// The in and out calendar backgrounds differ by day and share one night colour.
ColorPicker dk_calBackgroundColorIn() { return {QColor(235, 249, 239), nm_greenBackgroundColor_night()}; }
ColorPicker dk_calBackgroundColorOut() { return {QColor(235, 239, 249), nm_greenBackgroundColor_night()}; }
ColorPicker dk_numberKeyboardKeyBackgroundColor() { return {nm_numberKeyboardKeyBackgroundColor(), nq_cardBGColor_night()}; }
ColorPicker dk_numberKeyboardKeyNormalColor() { return {nm_numberKeyboardKeyNormalColor(), nm_numberKeyboardKeyNormalColor_night()}; }
ColorPicker dk_numberKeyboardKeyInColor() { return {nm_cellBackgroundColor(), nm_cellBackgroundColor_night()}; }
ColorPicker dk_numberKeyboardKeyOutColor() { return {nm_cellBackgroundColor(), nm_cellBackgroundColor_night()}; }
ColorPicker dk_equalKeyboardBackgroundColor() { return {nm_cellBackgroundColor(), nm_cellBackgroundColor_night()}; }
// The same colour in both halves, so this picker gives one value whatever the theme.
ColorPicker dk_loadingCoinColor() { return {nm_coinColor(), nm_coinColor()}; }
ColorPicker dk_timelineColor() { return {QColor(236, 236, 236), QColor(55, 55, 55)}; }
// The input and card pickers use off-white days (251 and 250) and differ at night.
ColorPicker dk_inputBgColor() { return {QColor(251, 251, 251), nq_cardBGColor_night()}; }
ColorPicker dk_cardBgColor() { return {QColor(250, 250, 250), QColor(25, 24, 25)}; }
// At night the coin colour is kept but made half transparent.
ColorPicker dk_coinColor() { return {nm_coinColor(), withAlpha(nm_coinColor(), 0.5)}; }
ColorPicker dk_detailEditColor() { return {QColor(255, 255, 255), nm_backgroundColor_night()}; }
// Both halves are 95 % opaque, so content beneath shows through slightly.
ColorPicker dk_statisticTimeBackgroundColor() { return {withAlpha(nm_cellBackgroundColor(), 0.95), withAlpha(nq_cardBGColor_night(), 0.95)}; }
// Back button colours are (51, 51, 51) or white by day and both (139, 136, 145) at night, which is
// 0x8B8891, the same night tint as the plain icon buttons.
ColorPicker dk_normalBackButtonColor() { return {QColor(51, 51, 51), QColor(139, 136, 145)}; }
ColorPicker dk_whiteBackButtonColor() { return {QColor(255, 255, 255), QColor(139, 136, 145)}; }
ColorPicker dk_categoryInputBgColor() { return {QColor(242, 242, 242), QColor(56, 56, 56)}; }
ColorPicker dk_alertBackgroundColor() { return {QColor(239, 239, 239), QColor(56, 56, 56)}; }
// Its night colour (33, 57, 78) equals nm_backgroundColor_night.
ColorPicker dk_circleIconColor() { return {QColor(75, 75, 80), QColor(255, 255, 255)}; }
ColorPicker dk_circleBtnBgColor() { return {QColor(242, 242, 242), QColor(33, 57, 78)}; }

// Reads the stored preference on every call, so a change takes effect the next time this picker is
// built.
ColorPicker dk_homeBackgroundColor()
{
    // A missing or null stored value keeps the default day colour.
    const QVariant stored = UserDefaults::standardUserDefaults().objectForKey(kHomeDayColorKey);
    QColor day(0x02, 0xD3, 0x9A);
    if (stored.isValid() && !stored.isNull()) {
        const QString text = stored.toString();
        // The word CUSTOM also keeps the default; any other text is parsed as a hex colour.
        if (text != QLatin1String("CUSTOM"))
            day = colorWithHexString(text);
    }
    day.setAlpha(255); // home is never see-through, whatever was stored
    // The night half ignores the stored value and is always (27, 29, 31).
    return {day, nm_greenBackgroundColor_night()};
}

QString nm_colorStringWithTagKey(const QString &key)
{
    // The 20 tag keys map to hex strings kept exactly as written, letter case included.
    static const QHash<QString, QString> table = [] {
        const char *pairs[][2] = {
            {"nm_tag_general", "#2687FB"},   {"nm_tag_food", "#e0861a"},      {"nm_tag_drinks", "#009ad6"},
            {"nm_tag_groceries", "#fdb933"}, {"nm_tag_shopping", "#ea66a6"},  {"nm_tag_car", "#ed1941"},
            {"nm_tag_entertain", "#81006E"}, {"nm_tag_social", "#d93a49"},    {"nm_tag_transport", "#006178"},
            {"nm_tag_mobile", "#d1c7b7"},    {"nm_tag_personal", "#905d1d"},  {"nm_tag_computer", "#444693"},
            {"nm_tag_gifts", "#c77eb5"},     {"nm_tag_housing", "#9d9087"},   {"nm_tag_travel", "#1d953f"},
            {"nm_tag_tickets", "#b76f40"},   {"nm_tag_books", "#40835e"},     {"nm_tag_medical", "#aa2116"},
            {"nm_tag_app_store", "#426ab3"}, {"nm_tag_transfer", "#63434f"},
        };
        QHash<QString, QString> t;
        for (const auto &p : pairs)
            t.insert(QString::fromLatin1(p[0]), QString::fromLatin1(p[1]));
        return t;
    }(); // function-local static: built once, thread-safe
    // The lookup is exact and case-sensitive; an unknown key yields an empty QString.
    return table.value(key);
}

QColor nm_colorWithTagKey(const QString &key)
{
    // An empty key falls back to the general tag, giving #2687FB.
    QString text = nm_colorStringWithTagKey(key.isEmpty() ? QStringLiteral("nm_tag_general") : key);
    // An unknown key gives empty text and falls back to #e0861a, the same string as nm_tag_food,
    // so "nm_tag_unknown" and "nm_tag_food" give equal colours.
    if (text.isEmpty())
        text = QStringLiteral("#e0861a");
    return colorWithHexString(text);
}

// Goes the other way from colorWithHexString, turning a colour back into hex text.
QString nm_hexFromUIColor(const QColor &color) { return hexStringFromColor(color); }

} // namespace nm
