#pragma once
// Readers of the figures the app publishes in the app-group suite "group.tovel.nummo". The
// suite file is read whole once per look (WidgetData::load()), and every figure is taken from
// that one reading; nothing is cached between looks and the book is never opened. A missing
// file, key or text falls back silently; a file that is there but cannot be read (damaged,
// larger than kMaxSuiteBytes, or holding values the app never writes) reads as unreadable, so
// that the widgets say so instead of showing fallback figures.

#include "IniSafety.h"

#include <QDate>
#include <QHash>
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

// The texts of one reading of the suite file.
class WidgetFigures {
public:
    enum class State {
        Missing,    // no file: the app has not written figures yet
        Read,
        Unreadable, // a file that cannot be read; it holds no texts
    };

    // No file.
    WidgetFigures() = default;
    // The figures of a suite file's bytes.
    static WidgetFigures fromBytes(const QByteArray &bytes);
    static WidgetFigures unreadable();

    State state() const { return state_; }
    bool isUnreadable() const { return state_ == State::Unreadable; }

    // The text stored under key, exactly as written, or nothing when there is no text.
    std::optional<QString> storedText(const QString &key) const;
    QString storedText(const QString &key, const QString &fallback) const;

    QString todayCost() const;
    QString todayEarn() const;
    QString monthCost() const;
    QString monthEarn() const;
    QString budgetRest() const;
    // The stored spent share; 0 unless the whole text is a finite number. Not clamped.
    float budgetProgress() const;
    // The stored period title (even an empty one), else WidgetData::monthCaption().
    QString budgetPeriodTitle() const;

    // The today view's two texts, nothing when not stored.
    std::optional<QString> todayValue() const;
    std::optional<QString> monthValue() const;

private:
    friend class WidgetData;
    // Without a temporary copy, the file at path is read in its place (when given).
    static WidgetFigures parse(const QByteArray &bytes, const QString &path);

    State state_ = State::Missing;
    QHash<QString, QString> texts_;
};

class WidgetData {
public:
    WidgetData() = delete;

    // The largest suite file that is read: the app writes well under a kilobyte, and refuses
    // to read a larger settings file itself.
    static constexpr qint64 kMaxSuiteBytes = kMaxSettingsFileBytes;

    // Reads the suite file once.
    static WidgetFigures load();
    static WidgetFigures load(const QString &path);
    // How many times this process read a suite file (tests).
    static quint64 loadCount();

    // U+FFE5 followed by "0.00": any amount that cannot be read.
    static QString defaultAmount();
    // Parses a progress text the way WidgetFigures::budgetProgress() does.
    static float parseProgress(const QString &text);
    // The device locale's stand-alone short name of the current month.
    static QString monthCaption();
    // The device locale's full weekday name of date.
    static QString weekdayName(const QDate &date);

    // The suite file, $XDG_CONFIG_HOME/group.tovel.nummo/group.tovel.nummo.conf.
    static QString suitePath();
};

} // namespace nm
