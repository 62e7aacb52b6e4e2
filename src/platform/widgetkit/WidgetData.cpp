#include "WidgetData.h"

#include "Folders.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTemporaryFile>
#include <atomic>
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

namespace {
std::atomic<quint64> loads{0};
} // namespace

WidgetFigures WidgetFigures::unreadable()
{
    WidgetFigures figures;
    figures.state_ = State::Unreadable;
    return figures;
}

WidgetFigures WidgetFigures::fromBytes(const QByteArray &bytes)
{
    return parse(bytes, QString());
}

WidgetFigures WidgetFigures::parse(const QByteArray &bytes, const QString &path)
{
    if (bytes.size() > WidgetData::kMaxSuiteBytes || iniMayHoldUnsafeValue(bytes))
        return unreadable();
    // QSettings objects of one process share one parsed copy per file name and parse the file
    // again only when its size or its time in milliseconds changed, which two quick writes of
    // one length can both keep. A copy under a new name is always parsed from these bytes.
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/nummo-suite-XXXXXX.conf"));
    const bool copied = copy.open() && copy.write(bytes) == bytes.size() && copy.flush();
    copy.close();
    if (!copied && path.isEmpty())
        return unreadable();
    QSettings suite(copied ? copy.fileName() : path, QSettings::IniFormat);
    if (!copied)
        suite.sync();
    WidgetFigures figures;
    figures.state_ = State::Read;
    const QStringList keys = suite.allKeys();
    for (const QString &key : keys) {
        const QVariant value = suite.value(key);
        if (value.typeId() == QMetaType::QString)
            figures.texts_.insert(key, value.toString());
    }
    // A section's lines are parsed at the first look into it: a line QSettings could not read
    // (a damaged file) is known only now.
    if (suite.status() != QSettings::NoError)
        return unreadable();
    return figures;
}

std::optional<QString> WidgetFigures::storedText(const QString &key) const
{
    const auto it = texts_.constFind(key);
    if (it == texts_.cend())
        return std::nullopt;
    return *it;
}

QString WidgetFigures::storedText(const QString &key, const QString &fallback) const
{
    return storedText(key).value_or(fallback);
}

QString WidgetFigures::todayCost() const
{
    return storedText(QLatin1String(kWidgetTodayCostKey), WidgetData::defaultAmount());
}

QString WidgetFigures::todayEarn() const
{
    return storedText(QLatin1String(kWidgetTodayEarnKey), WidgetData::defaultAmount());
}

QString WidgetFigures::monthCost() const
{
    return storedText(QLatin1String(kWidgetMonCostKey), WidgetData::defaultAmount());
}

QString WidgetFigures::monthEarn() const
{
    return storedText(QLatin1String(kWidgetMonEarnKey), WidgetData::defaultAmount());
}

QString WidgetFigures::budgetRest() const
{
    return storedText(QLatin1String(kWidgetBudgetRestKey), WidgetData::defaultAmount());
}

float WidgetFigures::budgetProgress() const
{
    const auto text = storedText(QLatin1String(kWidgetBudgetProgressKey));
    return text ? WidgetData::parseProgress(*text) : 0;
}

QString WidgetFigures::budgetPeriodTitle() const
{
    const auto text = storedText(QLatin1String(kWidgetBudgetDurKey));
    return text ? *text : WidgetData::monthCaption();
}

std::optional<QString> WidgetFigures::todayValue() const
{
    return storedText(QLatin1String(kTodayExpenseKey));
}

std::optional<QString> WidgetFigures::monthValue() const
{
    return storedText(QLatin1String(kMonthExpenseKey));
}

WidgetFigures WidgetData::load()
{
    return load(suitePath());
}

WidgetFigures WidgetData::load(const QString &path)
{
    ++loads;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.exists() ? WidgetFigures::unreadable() : WidgetFigures();
    if (file.size() > kMaxSuiteBytes)
        return WidgetFigures::unreadable();
    // One byte past the limit, so a file that grew since its size was asked is refused too.
    const QByteArray bytes = file.read(kMaxSuiteBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return WidgetFigures::unreadable();
    return WidgetFigures::parse(bytes, path);
}

quint64 WidgetData::loadCount()
{
    return loads.load();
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

QString WidgetData::monthCaption()
{
    return QLocale::system().standaloneMonthName(QDate::currentDate().month(), QLocale::ShortFormat);
}

QString WidgetData::weekdayName(const QDate &date)
{
    return QLocale::system().dayName(date.dayOfWeek(), QLocale::LongFormat);
}

} // namespace nm
