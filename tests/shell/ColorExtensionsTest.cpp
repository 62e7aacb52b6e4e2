// Palette members, the home background picker and the category colours.

#include "ColorExtensions.h"
#include "HexColor.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>
#include <functional>

using namespace nm;

namespace {

// Builds an expected colour from a hex name plus a fractional alpha, so rows can state translucent
// values such as #373737 at 0.5. Six-digit names parse as opaque, so an alpha of 1 leaves them
// unchanged, and any other alpha replaces the opaque one.
QColor hexa(const char *hex, double alpha)
{
    QColor c(QString::fromLatin1(hex));
    c.setAlphaF(float(alpha));
    return c;
}

// One table row: the getter's name, used only in failure messages; a factory that yields the
// picker under test; and the colours expected for the Normal and Night themes.
struct PaletteRow {
    const char *name;
    // A factory rather than a stored picker, so each getter is called inside the loop, one row at
    // a time, and a failure is reported against that row's name.
    std::function<ColorPicker()> make;
    QColor day;
    QColor night;
};

// Compares RGB exactly but alpha within 0.003, because alpha is held as an integer channel and a
// fractional alpha comes back rounded. At 8 bits, 0.55 becomes 140/255 ≈ 0.5490 and 0.95 becomes
// 242/255 ≈ 0.9490, both well inside the tolerance. QColor's own operator== would also compare the
// colour spec, and this comparison does not.
bool sameColor(const QColor &a, const QColor &b)
{
    return a.red() == b.red() && a.green() == b.green() && a.blue() == b.blue() && qAbs(a.alphaF() - b.alphaF()) < 0.003;
}

} // namespace

// Checks every palette getter against both theme values. Plain nm_ and nq_ getters return a single
// colour, so their rows wrap it in ColorPicker::constant and repeat the same value in both
// columns. The dk_ getters and the nq_...Picker getters return real pickers whose two values may
// differ.
TEST(ColorExtensions, EveryMemberResolvesToItsDayAndNightValue)
{
    const std::vector<PaletteRow> rows = {
        {"nm_mainColor", [] { return ColorPicker::constant(nm_mainColor()); }, hexa("#18A360", 1), hexa("#18A360", 1)},
        {"nm_mainGreenColor", [] { return ColorPicker::constant(nm_mainGreenColor()); }, hexa("#18A360", 1), hexa("#18A360", 1)},
        {"nm_dimGreenColor", [] { return ColorPicker::constant(nm_dimGreenColor()); }, hexa("#7CCA9D", 1), hexa("#7CCA9D", 1)},
        {"nm_backgroundColor", [] { return ColorPicker::constant(nm_backgroundColor()); }, hexa("#FFFFFF", 1), hexa("#FFFFFF", 1)},
        {"nm_dimGrayBackgroundColor", [] { return ColorPicker::constant(nm_dimGrayBackgroundColor()); }, hexa("#EFEFEF", 1), hexa("#EFEFEF", 1)},
        {"nm_numberColor", [] { return ColorPicker::constant(nm_numberColor()); }, hexa("#00375C", 1), hexa("#00375C", 1)},
        {"nm_numberDimColor", [] { return ColorPicker::constant(nm_numberDimColor()); }, hexa("#03A64A", 1), hexa("#03A64A", 1)},
        {"nm_commonTextColor", [] { return ColorPicker::constant(nm_commonTextColor()); }, hexa("#373732", 1), hexa("#373732", 1)},
        {"nm_commonHighlightedTextColor", [] { return ColorPicker::constant(nm_commonHighlightedTextColor()); }, hexa("#18A360", 1), hexa("#18A360", 1)},
        {"nm_dimTextColor", [] { return ColorPicker::constant(nm_dimTextColor()); }, hexa("#9B9AA2", 1), hexa("#9B9AA2", 1)},
        {"nm_disabledTextColor", [] { return ColorPicker::constant(nm_disabledTextColor()); }, hexa("#C3C3C3", 1), hexa("#C3C3C3", 1)},
        {"nm_categoryColor", [] { return ColorPicker::constant(nm_categoryColor()); }, hexa("#2E3C48", 1), hexa("#2E3C48", 1)},
        {"nm_cellBackgroundColor", [] { return ColorPicker::constant(nm_cellBackgroundColor()); }, hexa("#FFFFFF", 1), hexa("#FFFFFF", 1)},
        {"nm_cellHighlightedBackgroundColor", [] { return ColorPicker::constant(nm_cellHighlightedBackgroundColor()); }, hexa("#CCCCCC", 1), hexa("#CCCCCC", 1)},
        {"nm_swipeCellButtonBackgroundColor", [] { return ColorPicker::constant(nm_swipeCellButtonBackgroundColor()); }, hexa("#B6B6B6", 1), hexa("#B6B6B6", 1)},
        {"nm_navBackgroundColor", [] { return ColorPicker::constant(nm_navBackgroundColor()); }, hexa("#0D0D14", 1), hexa("#0D0D14", 1)},
        {"nm_referenceLineColor", [] { return ColorPicker::constant(nm_referenceLineColor()); }, hexa("#FFFFFF", 1), hexa("#FFFFFF", 1)},
        {"nm_separatorDarkColor", [] { return ColorPicker::constant(nm_separatorDarkColor()); }, hexa("#373737", 0.5), hexa("#373737", 0.5)},
        {"nm_separatorColorForSection", [] { return ColorPicker::constant(nm_separatorColorForSection()); }, hexa("#F2F2F2", 1), hexa("#F2F2F2", 1)},
        {"nm_separatorColorForCell", [] { return ColorPicker::constant(nm_separatorColorForCell()); }, hexa("#F5F5F5", 1), hexa("#F5F5F5", 1)},
        {"nm_iconColor", [] { return ColorPicker::constant(nm_iconColor()); }, hexa("#18A360", 0.5), hexa("#18A360", 0.5)},
        {"nm_popupIconColor", [] { return ColorPicker::constant(nm_popupIconColor()); }, hexa("#9B9B9B", 1), hexa("#9B9B9B", 1)},
        {"nm_cashColor", [] { return ColorPicker::constant(nm_cashColor()); }, hexa("#FCF929", 1), hexa("#FCF929", 1)},
        {"nm_coinColor", [] { return ColorPicker::constant(nm_coinColor()); }, hexa("#AB7A51", 1), hexa("#AB7A51", 1)},
        {"nm_deleteColor", [] { return ColorPicker::constant(nm_deleteColor()); }, hexa("#F0412C", 1), hexa("#F0412C", 1)},
        {"nm_budgetDimTextColor", [] { return ColorPicker::constant(nm_budgetDimTextColor()); }, hexa("#8C91AF", 1), hexa("#8C91AF", 1)},
        {"nm_budgetProgressBarProgressColor", [] { return ColorPicker::constant(nm_budgetProgressBarProgressColor()); }, hexa("#5C80E1", 1), hexa("#5C80E1", 1)},
        {"nm_budgetProgressBarProgressOverColor", [] { return ColorPicker::constant(nm_budgetProgressBarProgressOverColor()); }, hexa("#F89D1C", 1), hexa("#F89D1C", 1)},
        {"nm_budgetProgressBarTrackerColor", [] { return ColorPicker::constant(nm_budgetProgressBarTrackerColor()); }, hexa("#E0E2F3", 1), hexa("#E0E2F3", 1)},
        {"nm_numberKeyboardKeyBackgroundColor", [] { return ColorPicker::constant(nm_numberKeyboardKeyBackgroundColor()); }, hexa("#FFFFFF", 1), hexa("#FFFFFF", 1)},
        {"nm_numberKeyboardKeyNormalColor", [] { return ColorPicker::constant(nm_numberKeyboardKeyNormalColor()); }, hexa("#585858", 1), hexa("#585858", 1)},
        {"nm_numberKeyboardKeyInColor", [] { return ColorPicker::constant(nm_numberKeyboardKeyInColor()); }, hexa("#EBF9EF", 1), hexa("#EBF9EF", 1)},
        {"nm_numberKeyboardKeyOutColor", [] { return ColorPicker::constant(nm_numberKeyboardKeyOutColor()); }, hexa("#EBEFF9", 1), hexa("#EBEFF9", 1)},
        {"nm_numberKeyboardKeyInHighedColor", [] { return ColorPicker::constant(nm_numberKeyboardKeyInHighedColor()); }, hexa("#03A64A", 1), hexa("#03A64A", 1)},
        {"nm_numberKeyboardKeyOutHighedColor", [] { return ColorPicker::constant(nm_numberKeyboardKeyOutHighedColor()); }, hexa("#4A7DC7", 1), hexa("#4A7DC7", 1)},
        {"nm_backgroundColor_night", [] { return ColorPicker::constant(nm_backgroundColor_night()); }, hexa("#21394E", 1), hexa("#21394E", 1)},
        {"nm_greenBackgroundColor_night", [] { return ColorPicker::constant(nm_greenBackgroundColor_night()); }, hexa("#1B1D1F", 1), hexa("#1B1D1F", 1)},
        {"nm_numberColor_night", [] { return ColorPicker::constant(nm_numberColor_night()); }, hexa("#3996EF", 1), hexa("#3996EF", 1)},
        {"nm_numberDimColor_night", [] { return ColorPicker::constant(nm_numberDimColor_night()); }, hexa("#0BC050", 1), hexa("#0BC050", 1)},
        {"nm_commonTextColor_night", [] { return ColorPicker::constant(nm_commonTextColor_night()); }, hexa("#FFFFFF", 1), hexa("#FFFFFF", 1)},
        {"nm_commonHighlightedTextColor_night", [] { return ColorPicker::constant(nm_commonHighlightedTextColor_night()); }, hexa("#18A360", 1), hexa("#18A360", 1)},
        {"nm_dimTextColor_night", [] { return ColorPicker::constant(nm_dimTextColor_night()); }, hexa("#969696", 1), hexa("#969696", 1)},
        {"nm_disabledTextColor_night", [] { return ColorPicker::constant(nm_disabledTextColor_night()); }, hexa("#444444", 1), hexa("#444444", 1)},
        {"nm_cellBackgroundColor_night", [] { return ColorPicker::constant(nm_cellBackgroundColor_night()); }, hexa("#070707", 1), hexa("#070707", 1)},
        {"nm_cellHighlightedBackgroundColor_night", [] { return ColorPicker::constant(nm_cellHighlightedBackgroundColor_night()); }, hexa("#252425", 1), hexa("#252425", 1)},
        {"nm_swipeCellButtonBackgroundColor_night", [] { return ColorPicker::constant(nm_swipeCellButtonBackgroundColor_night()); }, hexa("#161616", 1), hexa("#161616", 1)},
        {"nm_navBackgroundColor_night", [] { return ColorPicker::constant(nm_navBackgroundColor_night()); }, hexa("#0D0D14", 1), hexa("#0D0D14", 1)},
        {"nm_referenceLineColor_night", [] { return ColorPicker::constant(nm_referenceLineColor_night()); }, hexa("#1B1A1B", 1), hexa("#1B1A1B", 1)},
        {"nm_separatorDarkColor_night", [] { return ColorPicker::constant(nm_separatorDarkColor_night()); }, hexa("#373737", 0.5), hexa("#373737", 0.5)},
        {"nm_separatorColorForSection_night", [] { return ColorPicker::constant(nm_separatorColorForSection_night()); }, hexa("#202126", 1), hexa("#202126", 1)},
        {"nm_separatorColorForCell_night", [] { return ColorPicker::constant(nm_separatorColorForCell_night()); }, hexa("#0F0F0F", 1), hexa("#0F0F0F", 1)},
        {"nm_iconColor_night", [] { return ColorPicker::constant(nm_iconColor_night()); }, hexa("#775D6A", 1), hexa("#775D6A", 1)},
        {"nm_popupIconColor_night", [] { return ColorPicker::constant(nm_popupIconColor_night()); }, hexa("#9B9B9B", 1), hexa("#9B9B9B", 1)},
        {"nm_cashColor_night", [] { return ColorPicker::constant(nm_cashColor_night()); }, hexa("#FCF929", 1), hexa("#FCF929", 1)},
        {"nm_numberKeyboardKeyBackgroundColor_night", [] { return ColorPicker::constant(nm_numberKeyboardKeyBackgroundColor_night()); }, hexa("#21394E", 1), hexa("#21394E", 1)},
        {"nm_numberKeyboardKeyNormalColor_night", [] { return ColorPicker::constant(nm_numberKeyboardKeyNormalColor_night()); }, hexa("#989898", 1), hexa("#989898", 1)},
        {"nm_numberKeyboardKeyInColor_night", [] { return ColorPicker::constant(nm_numberKeyboardKeyInColor_night()); }, hexa("#53CC90", 1), hexa("#53CC90", 1)},
        {"nm_numberKeyboardKeyOutColor_night", [] { return ColorPicker::constant(nm_numberKeyboardKeyOutColor_night()); }, hexa("#851E4F", 1), hexa("#851E4F", 1)},
        {"nm_equalKeyboardBackgroundColor_night", [] { return ColorPicker::constant(nm_equalKeyboardBackgroundColor_night()); }, hexa("#E73D2F", 1), hexa("#E73D2F", 1)},
        {"nq_viewGaryColor", [] { return ColorPicker::constant(nq_viewGaryColor()); }, hexa("#ECEEEF", 1), hexa("#ECEEEF", 1)},
        {"nq_viewGaryColor_night", [] { return ColorPicker::constant(nq_viewGaryColor_night()); }, hexa("#1B1D1F", 1), hexa("#1B1D1F", 1)},
        {"nq_cardBGColor", [] { return ColorPicker::constant(nq_cardBGColor()); }, hexa("#FFFFFF", 1), hexa("#FFFFFF", 1)},
        {"nq_cardBGColor_night", [] { return ColorPicker::constant(nq_cardBGColor_night()); }, hexa("#202328", 1), hexa("#202328", 1)},
        {"nq_dimCardBGColor", [] { return ColorPicker::constant(nq_dimCardBGColor()); }, hexa("#F8F8F8", 1), hexa("#F8F8F8", 1)},
        {"nq_dimCardBGColor_night", [] { return ColorPicker::constant(nq_dimCardBGColor_night()); }, hexa("#21394E", 1), hexa("#21394E", 1)},
        {"nq_primaryTextColor", [] { return ColorPicker::constant(nq_primaryTextColor()); }, hexa("#333333", 1), hexa("#333333", 1)},
        {"nq_primaryTextColor_night", [] { return ColorPicker::constant(nq_primaryTextColor_night()); }, hexa("#FFFFFF", 1), hexa("#FFFFFF", 1)},
        {"nq_secondaryTextColor", [] { return ColorPicker::constant(nq_secondaryTextColor()); }, hexa("#999999", 1), hexa("#999999", 1)},
        {"nq_secondaryTextColor_night", [] { return ColorPicker::constant(nq_secondaryTextColor_night()); }, hexa("#999999", 1), hexa("#999999", 1)},
        {"nq_inputBGColor", [] { return ColorPicker::constant(nq_inputBGColor()); }, hexa("#FFFFFF", 1), hexa("#FFFFFF", 1)},
        {"nq_inputBGColor_night", [] { return ColorPicker::constant(nq_inputBGColor_night()); }, hexa("#3D4240", 1), hexa("#3D4240", 1)},
        {"nq_mainProgressTinColor", [] { return ColorPicker::constant(nq_mainProgressTinColor()); }, hexa("#03A64A", 1), hexa("#03A64A", 1)},
        {"nq_mainProgressTinColor_night", [] { return ColorPicker::constant(nq_mainProgressTinColor_night()); }, hexa("#8DE38D", 1), hexa("#8DE38D", 1)},
        {"nq_mainProgressTrackColor", [] { return ColorPicker::constant(nq_mainProgressTrackColor()); }, hexa("#CCCCCC", 1), hexa("#CCCCCC", 1)},
        {"nq_mainProgressTrackColor_night", [] { return ColorPicker::constant(nq_mainProgressTrackColor_night()); }, hexa("#3E4542", 1), hexa("#3E4542", 1)},
        {"nq_mainProgressOverColor", [] { return ColorPicker::constant(nq_mainProgressOverColor()); }, hexa("#DB6357", 1), hexa("#DB6357", 1)},
        {"nq_budgetIconBGColor", [] { return ColorPicker::constant(nq_budgetIconBGColor()); }, hexa("#000000", 0.05), hexa("#000000", 0.05)},
        {"nq_budgetIconBGColor_night", [] { return ColorPicker::constant(nq_budgetIconBGColor_night()); }, hexa("#FFFFFF", 0.1), hexa("#FFFFFF", 0.1)},
        {"dk_backgroundColor", [] { return dk_backgroundColor(); }, hexa("#FFFFFF", 1), hexa("#1B1D1F", 1)},
        {"dk_popupBackgroundColor", [] { return dk_popupBackgroundColor(); }, hexa("#FFFFFF", 1), hexa("#1B1D1F", 1)},
        {"dk_setttingBackgroundColor", [] { return dk_setttingBackgroundColor(); }, hexa("#FFFFFF", 1), hexa("#1B1D1F", 1)},
        {"dk_greenBackgroundColor", [] { return dk_greenBackgroundColor(); }, hexa("#FFFFFF", 1), hexa("#070707", 1)},
        {"dk_posMouthColor", [] { return dk_posMouthColor(); }, hexa("#555555", 0.55), hexa("#111011", 1)},
        {"dk_numberColor", [] { return dk_numberColor(); }, hexa("#00375C", 1), hexa("#3996EF", 1)},
        {"dk_numberDimColor", [] { return dk_numberDimColor(); }, hexa("#03A64A", 1), hexa("#0BC050", 1)},
        {"dk_commonTextColor", [] { return dk_commonTextColor(); }, hexa("#373732", 1), hexa("#FFFFFF", 1)},
        {"dk_commonHighlightedTextColor", [] { return dk_commonHighlightedTextColor(); }, hexa("#18A360", 1), hexa("#18A360", 1)},
        {"dk_dimTextColor", [] { return dk_dimTextColor(); }, hexa("#9B9AA2", 1), hexa("#969696", 1)},
        {"dk_disabledTextColor", [] { return dk_disabledTextColor(); }, hexa("#C3C3C3", 1), hexa("#444444", 1)},
        {"dk_categoryColor", [] { return dk_categoryColor(); }, hexa("#2E3C48", 1), hexa("#F3F3F3", 1)},
        {"dk_cellBackgroundColor", [] { return dk_cellBackgroundColor(); }, hexa("#FFFFFF", 1), hexa("#070707", 1)},
        {"dk_cellBackgroundColorForSetting", [] { return dk_cellBackgroundColorForSetting(); }, hexa("#F3F3F3", 1), hexa("#181818", 1)},
        {"dk_cellHighlightedBackgroundColor", [] { return dk_cellHighlightedBackgroundColor(); }, hexa("#CCCCCC", 1), hexa("#252425", 1)},
        {"dk_swipeCellButtonBackgroundColor", [] { return dk_swipeCellButtonBackgroundColor(); }, hexa("#FFFFFF", 1), hexa("#070707", 1)},
        {"dk_navBackgroundColor", [] { return dk_navBackgroundColor(); }, hexa("#FFFFFF", 1), hexa("#070707", 1)},
        {"dk_referenceLineColor", [] { return dk_referenceLineColor(); }, hexa("#FFFFFF", 1), hexa("#1B1A1B", 1)},
        {"dk_separatorDarkColor", [] { return dk_separatorDarkColor(); }, hexa("#373737", 0.5), hexa("#373737", 0.5)},
        {"dk_separatorColorForSection", [] { return dk_separatorColorForSection(); }, hexa("#F2F2F2", 1), hexa("#202126", 1)},
        {"dk_separatorColorForCell", [] { return dk_separatorColorForCell(); }, hexa("#F5F5F5", 1), hexa("#0F0F0F", 1)},
        {"dk_iconColor", [] { return dk_iconColor(); }, hexa("#4B4B50", 1), hexa("#7F7F7F", 1)},
        {"dk_popupIconColor", [] { return dk_popupIconColor(); }, hexa("#FFFFFF", 1), hexa("#070707", 1)},
        {"dk_cashColor", [] { return dk_cashColor(); }, hexa("#FFFFFF", 1), hexa("#070707", 1)},
        {"dk_calBackgroundColorIn", [] { return dk_calBackgroundColorIn(); }, hexa("#EBF9EF", 1), hexa("#1B1D1F", 1)},
        {"dk_calBackgroundColorOut", [] { return dk_calBackgroundColorOut(); }, hexa("#EBEFF9", 1), hexa("#1B1D1F", 1)},
        {"dk_numberKeyboardKeyBackgroundColor", [] { return dk_numberKeyboardKeyBackgroundColor(); }, hexa("#FFFFFF", 1), hexa("#202328", 1)},
        {"dk_numberKeyboardKeyNormalColor", [] { return dk_numberKeyboardKeyNormalColor(); }, hexa("#585858", 1), hexa("#989898", 1)},
        {"dk_numberKeyboardKeyInColor", [] { return dk_numberKeyboardKeyInColor(); }, hexa("#FFFFFF", 1), hexa("#070707", 1)},
        {"dk_numberKeyboardKeyOutColor", [] { return dk_numberKeyboardKeyOutColor(); }, hexa("#FFFFFF", 1), hexa("#070707", 1)},
        {"dk_equalKeyboardBackgroundColor", [] { return dk_equalKeyboardBackgroundColor(); }, hexa("#FFFFFF", 1), hexa("#070707", 1)},
        {"dk_loadingCoinColor", [] { return dk_loadingCoinColor(); }, hexa("#AB7A51", 1), hexa("#AB7A51", 1)},
        {"dk_timelineColor", [] { return dk_timelineColor(); }, hexa("#ECECEC", 1), hexa("#373737", 1)},
        {"dk_inputBgColor", [] { return dk_inputBgColor(); }, hexa("#FBFBFB", 1), hexa("#202328", 1)},
        {"dk_cardBgColor", [] { return dk_cardBgColor(); }, hexa("#FAFAFA", 1), hexa("#191819", 1)},
        {"dk_coinColor", [] { return dk_coinColor(); }, hexa("#AB7A51", 1), hexa("#AB7A51", 0.5)},
        {"dk_detailEditColor", [] { return dk_detailEditColor(); }, hexa("#FFFFFF", 1), hexa("#21394E", 1)},
        {"dk_statisticTimeBackgroundColor", [] { return dk_statisticTimeBackgroundColor(); }, hexa("#FFFFFF", 0.95), hexa("#202328", 0.95)},
        {"dk_normalBackButtonColor", [] { return dk_normalBackButtonColor(); }, hexa("#333333", 1), hexa("#8B8891", 1)},
        {"dk_whiteBackButtonColor", [] { return dk_whiteBackButtonColor(); }, hexa("#FFFFFF", 1), hexa("#8B8891", 1)},
        {"dk_categoryInputBgColor", [] { return dk_categoryInputBgColor(); }, hexa("#F2F2F2", 1), hexa("#383838", 1)},
        {"dk_alertBackgroundColor", [] { return dk_alertBackgroundColor(); }, hexa("#EFEFEF", 1), hexa("#383838", 1)},
        {"dk_circleIconColor", [] { return dk_circleIconColor(); }, hexa("#4B4B50", 1), hexa("#FFFFFF", 1)},
        {"dk_circleBtnBgColor", [] { return dk_circleBtnBgColor(); }, hexa("#F2F2F2", 1), hexa("#21394E", 1)},
        {"nq_viewGaryColorPicker", [] { return nq_viewGaryColorPicker(); }, hexa("#ECEEEF", 1), hexa("#1B1D1F", 1)},
        {"nq_cardBGColorPicker", [] { return nq_cardBGColorPicker(); }, hexa("#FFFFFF", 1), hexa("#202328", 1)},
        {"nq_dimCardBGColorPicker", [] { return nq_dimCardBGColorPicker(); }, hexa("#F8F8F8", 1), hexa("#202328", 1)},
        {"nq_primaryTextColorPicker", [] { return nq_primaryTextColorPicker(); }, hexa("#333333", 1), hexa("#FFFFFF", 1)},
        {"nq_secondaryTextColorPicker", [] { return nq_secondaryTextColorPicker(); }, hexa("#999999", 1), hexa("#999999", 1)},
        {"nq_inputBGColorPicker", [] { return nq_inputBGColorPicker(); }, hexa("#FFFFFF", 1), hexa("#3D4240", 1)},
        {"nq_mainProgressTinColorPicker", [] { return nq_mainProgressTinColorPicker(); }, hexa("#03A64A", 1), hexa("#8DE38D", 1)},
        {"nq_mainProgressTrackColorPicker", [] { return nq_mainProgressTrackColorPicker(); }, hexa("#CCCCCC", 1), hexa("#000000", 1)},
        {"nq_budgetIconBGColorPicker", [] { return nq_budgetIconBGColorPicker(); }, hexa("#000000", 0.05), hexa("#FFFFFF", 0.1)},
        {"nq_progressTrackColorPicker", [] { return nq_progressTrackColorPicker(); }, hexa("#ECEEEF", 1), hexa("#181818", 1)},
        {"nq_cardBgColorPicker", [] { return nq_cardBgColorPicker(); }, hexa("#FFFFFF", 1), hexa("#202328", 1)},
    };
    // Rows run in table order. A failing row adds its own failure and does not stop the loop, so
    // one run reports every mismatched getter.
    for (const PaletteRow &row : rows) {
        // Built once per row and then asked for both themes. The test never changes the
        // ThemeManager, so only the explicit ThemeVersion argument selects the value.
        const ColorPicker p = row.make();
        // The check goes through color(ThemeVersion), so the mapping from theme version to value
        // is tested as well as the stored pair. The message prints day() in #AARRGGBB form, which
        // makes a wrong alpha visible next to a wrong RGB.
        EXPECT_TRUE(sameColor(p.color(ThemeVersion::Normal), row.day))
            << row.name << " day " << p.day().name(QColor::HexArgb).toStdString();
        // Same check for Night. The message shows night(), so comparing it with the expected row
        // tells apart a wrong stored value from a wrong ThemeVersion mapping.
        EXPECT_TRUE(sameColor(p.color(ThemeVersion::Night), row.night))
            << row.name << " night " << p.night().name(QColor::HexArgb).toStdString();
    }
}

// The home background takes its day colour from the user default stored under kHomeDayColorKey,
// and its night colour is fixed. Each case writes or clears that key, then asks for a fresh
// picker.
TEST(ColorExtensions, HomeBackgroundFollowsTheStoredHomeColour)
{
    // A missing key and the non-colour string CUSTOM both fall back to #02d39a. Plain six-digit
    // values pass through unchanged. #00123456 still yields #123456 at full opacity, so the
    // leading pair does not reach the picker as alpha. The expected result for #8012 is #001122.
    struct Case {
        // An invalid QVariant marks the case where the key must be absent rather than set to some
        // value.
        QVariant stored;
        // Compared against QColor::name(), which is lowercase #rrggbb and omits alpha. That is why
        // the expectations are lowercase and opacity is checked separately.
        QString day;
    } cases[] = {{QVariant(), "#02d39a"}, {QStringLiteral("CUSTOM"), "#02d39a"},
                 {QStringLiteral("#FFFFFF"), "#ffffff"}, {QStringLiteral("#4A7DC7"), "#4a7dc7"},
                 {QStringLiteral("#00123456"), "#123456"}, {QStringLiteral("#8012"), "#001122"}};
    for (const Case &c : cases) {
        // The defaults object is shared, so every case either writes or removes the key. Without
        // the removal, the first case would read whatever value was stored before the test ran
        // instead of testing the fallback.
        auto &defaults = UserDefaults::standardUserDefaults();
        // Checking isValid() rather than the string separates the absent-key case from the stored
        // text CUSTOM. Both fall back to the same colour, but they reach the fallback by different
        // routes.
        if (c.stored.isValid())
            defaults.setObject(c.stored, kHomeDayColorKey);
        else
            defaults.removeObjectForKey(kHomeDayColorKey);
        // Fetched after the key is written, so the picker reflects this case's stored value and
        // not one cached from an earlier iteration.
        const ColorPicker p = dk_homeBackgroundColor();
        // The stored value goes into the message because the case table has no names. This
        // identifies which input failed.
        EXPECT_EQ(p.day().name(), c.day) << c.stored.toString().toStdString();
        // Alpha must be 255 in every case. That includes #00123456, whose leading 00 would mean
        // fully transparent if it were read as #AARRGGBB.
        EXPECT_EQ(p.day().alpha(), 255) << c.stored.toString().toStdString();
        // Night is #1b1d1f for every stored value, including the fallbacks. Only the day colour
        // follows the stored setting.
        EXPECT_EQ(p.night().name(), QStringLiteral("#1b1d1f"));
    }
}

// Covers the tag-key lookup of category colours, the fallbacks used for keys the lookup does not
// know, and the hex formatting of a colour.
TEST(ColorExtensions, CategoryColours)
{
    // The string lookup returns the stored text as is, so these comparisons are case-sensitive.
    // The nm_tag_food value is lowercase, while the nm_tag_entertain value is uppercase, and both
    // must match exactly.
    EXPECT_EQ(nm_colorStringWithTagKey("nm_tag_food"), QStringLiteral("#e0861a"));
    EXPECT_EQ(nm_colorStringWithTagKey("nm_tag_entertain"), QStringLiteral("#81006E"));
    EXPECT_EQ(nm_colorStringWithTagKey("nm_tag_transfer"), QStringLiteral("#63434f"));
    // A key that the string lookup does not know gives a null QString, not just an empty one. The
    // test checks isNull(), so callers can tell an unknown key apart from a stored empty value.
    EXPECT_TRUE(nm_colorStringWithTagKey("Coffee").isNull());
    // An empty key still produces a colour from nm_colorWithTagKey: #2687fb. The colour form never
    // leaves the caller without a value.
    EXPECT_EQ(nm_colorWithTagKey(QString()).name(), QStringLiteral("#2687fb"));
    // A non-empty unknown key also gets a colour here, the same #e0861a as nm_tag_food, even
    // though its string lookup is null. The two functions therefore differ for unknown keys. Empty
    // and non-empty unknown keys also get different colours.
    EXPECT_EQ(nm_colorWithTagKey("Coffee").name(), QStringLiteral("#e0861a"));
    // nm_hexFromUIColor writes uppercase #RRGGBB, unlike QColor::name(), which writes lowercase.
    // Strings compared with stored values must use the same form.
    EXPECT_EQ(nm_hexFromUIColor(Qt::white), QStringLiteral("#FFFFFF"));
    // Black gives six zeros with no alpha digits. Only RGB is written, so translucent colours lose
    // their alpha in this form.
    EXPECT_EQ(nm_hexFromUIColor(Qt::black), QStringLiteral("#000000"));
}
