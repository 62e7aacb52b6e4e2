#pragma once
// Today's key and the rules that tell whether the stored today figures are still current. The
// app writes "nm_UserDefaultTodayExpenseKey" as "<amount>;<yyyyMMdd>"; the day part says which
// day the amounts belong to.

#include <QDateTime>
#include <QString>
#include <optional>

namespace nm {

// Gregorian yyyyMMdd of now in local time, in ASCII digits whatever the locale or calendar.
QString todayKey(const QDateTime &now = QDateTime::currentDateTime());

struct TodayViewTexts {
    QString today;
    QString month;
};

// The today view's two labels from the stored texts (nothing when a key is missing).
TodayViewTexts todayViewTexts(const std::optional<QString> &todayValue, const std::optional<QString> &monthValue,
                              const QString &todayKey);

// How current the stored figures are. Unknown: no today value, or not "<amount>;<day>".
enum class Freshness { Today, ThisMonth, Stale, Unknown };
Freshness freshness(const std::optional<QString> &todayValue, const QString &todayKey);

} // namespace nm
