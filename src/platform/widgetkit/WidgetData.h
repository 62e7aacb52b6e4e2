#pragma once
// Readers of the figures the app publishes in the app-group suite "group.tovel.nummo". Every
// read opens the suite file anew, so it sees what the app wrote a moment ago; nothing is cached
// and the book is never opened. A missing file, key or text falls back silently.

#include <QDate>
#include <QString>
#include <optional>

namespace nm {

inline constexpr const char *kWidgetTodayCostKey = "nm_widgetTodayCostKey";
inline constexpr const char *kWidgetTodayEarnKey = "nm_widgetTodayEarnKey";
inline constexpr const char *kWidgetMonCostKey = "nm_widgetMonCostKey";
inline constexpr const char *kWidgetMonEarnKey = "nm_widgetMonEarnKey";
inline constexpr const char *kWidgetBudgetRestKey = "nm_widgetBudgetRestKey";
inline constexpr const char *kWidgetBudgetProgressKey = "nm_widgetBudgetProgressKey";
inline constexpr const char *kWidgetBudgetDurKey = "nm_widgetBudgetDurKey";
inline constexpr const char *kTodayExpenseKey = "nm_UserDefaultTodayExpenseKey";
inline constexpr const char *kMonthExpenseKey = "nm_UserDefaultMonthExpenseKey";

class WidgetData {
public:
    WidgetData() = delete;

    // U+FFE5 followed by "0.00": any amount that cannot be read.
    static QString defaultAmount();

    // The text stored under key, exactly as written, or nothing when there is no text.
    static std::optional<QString> storedText(const QString &key);
    static QString storedText(const QString &key, const QString &fallback);

    static QString todayCost();
    static QString todayEarn();
    static QString monthCost();
    static QString monthEarn();
    static QString budgetRest();
    // The stored spent share; 0 unless the whole text is a finite number. Not clamped.
    static float budgetProgress();
    // Parses a progress text the way budgetProgress() does.
    static float parseProgress(const QString &text);
    // The stored period title (even an empty one), else monthCaption().
    static QString budgetPeriodTitle();
    // The device locale's stand-alone short name of the current month.
    static QString monthCaption();
    // The device locale's full weekday name of date.
    static QString weekdayName(const QDate &date);

    // The today view's two texts, nothing when not stored.
    static std::optional<QString> todayValue();
    static std::optional<QString> monthValue();
    static QString todayValue(const QString &fallback);
    static QString monthValue(const QString &fallback);

    // The suite file, $XDG_CONFIG_HOME/group.tovel.nummo/group.tovel.nummo.conf.
    static QString suitePath();
};

} // namespace nm
