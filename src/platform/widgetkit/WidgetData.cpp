#include "WidgetData.h"

#include "Folders.h"
#include "IniSafety.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTemporaryFile>
#include <charconv>
#include <cmath>

namespace nm {

QString WidgetData::defaultAmount()
{
    return QStringLiteral(u"\uFFE50.00");
}

QString WidgetData::suitePath()
{
    return Folders::sharedConfig() + QLatin1Char('/') + QLatin1String(kAppGroup) + QStringLiteral(".conf");
}

std::optional<QString> WidgetData::storedText(const QString &key)
{
    // QSettings objects of one process share one parsed copy per file name and parse the file
    // again only when its size or its time in milliseconds changed, which two quick writes of
    // one length can both keep. A copy under a new name is always parsed from what is on disk.
    QFile file(suitePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || iniMayHoldUnsafeValue(bytes))
        return std::nullopt;
    file.close();
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/nummo-suite-XXXXXX.conf"));
    const bool copied = copy.open() && copy.write(bytes) == bytes.size() && copy.flush();
    copy.close();
    QSettings suite(copied ? copy.fileName() : suitePath(), QSettings::IniFormat);
    if (!copied)
        suite.sync();
    if (suite.status() != QSettings::NoError)
        return std::nullopt;
    const QVariant value = suite.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

QString WidgetData::storedText(const QString &key, const QString &fallback)
{
    return storedText(key).value_or(fallback);
}

QString WidgetData::todayCost()
{
    return storedText(QLatin1String(kWidgetTodayCostKey), defaultAmount());
}

QString WidgetData::todayEarn()
{
    return storedText(QLatin1String(kWidgetTodayEarnKey), defaultAmount());
}

QString WidgetData::monthCost()
{
    return storedText(QLatin1String(kWidgetMonCostKey), defaultAmount());
}

QString WidgetData::monthEarn()
{
    return storedText(QLatin1String(kWidgetMonEarnKey), defaultAmount());
}

QString WidgetData::budgetRest()
{
    return storedText(QLatin1String(kWidgetBudgetRestKey), defaultAmount());
}

float WidgetData::parseProgress(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const char *begin = utf8.constData();
    const char *end = begin + utf8.size();
    float value = 0;
    // from_chars takes no leading blank and ignores the locale; the number must fill the text.
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return 0;
    return value;
}

float WidgetData::budgetProgress()
{
    const auto text = storedText(QLatin1String(kWidgetBudgetProgressKey));
    return text ? parseProgress(*text) : 0;
}

QString WidgetData::budgetPeriodTitle()
{
    const auto text = storedText(QLatin1String(kWidgetBudgetDurKey));
    return text ? *text : monthCaption();
}

QString WidgetData::monthCaption()
{
    return QLocale::system().standaloneMonthName(QDate::currentDate().month(), QLocale::ShortFormat);
}

QString WidgetData::weekdayName(const QDate &date)
{
    return QLocale::system().dayName(date.dayOfWeek(), QLocale::LongFormat);
}

std::optional<QString> WidgetData::todayValue()
{
    return storedText(QLatin1String(kTodayExpenseKey));
}

std::optional<QString> WidgetData::monthValue()
{
    return storedText(QLatin1String(kMonthExpenseKey));
}

QString WidgetData::todayValue(const QString &fallback)
{
    return todayValue().value_or(fallback);
}

QString WidgetData::monthValue(const QString &fallback)
{
    return monthValue().value_or(fallback);
}

} // namespace nm
