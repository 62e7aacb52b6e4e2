#include "NMWidgetDataWriter.h"

#include "Database.h"
#include "NMCacheManager.h"
#include "NMDateUtil.h"
#include "NMSingleRecordModel.h"
#include "NMUserDefaults.h"
#include "SerialQueue.h"
#include "UserDefaults.h"
#include "WidgetKitHelper.h"

#include <cmath>

namespace nm {

namespace {
// "%.2f" of the absolute value: fixed, two decimals, "." and no grouping.
QString twoDecimals(double value) { return QString::number(std::fabs(value), 'f', 2); }
} // namespace

NMWidgetDataWriter &NMWidgetDataWriter::shared()
{
    static NMWidgetDataWriter *writer = new NMWidgetDataWriter; // lives as long as the process
    return *writer;
}

NMWidgetDataWriter::NMWidgetDataWriter() = default;

SerialQueue &NMWidgetDataWriter::queue()
{
    if (!queue_)
        queue_ = std::make_unique<SerialQueue>(QStringLiteral("com.nummo.widget.figures"));
    return *queue_;
}

NMWidgetDataWriter::~NMWidgetDataWriter() = default;

QVariantMap NMWidgetDataWriter::figures(const std::vector<Amount> &records, const QString &todayKey,
                                        const QString &symbol)
{
    double monthIncome = 0, monthExpense = 0, monthNet = 0;
    double todayIncome = 0, todayExpense = 0, todayNet = 0;
    for (const Amount &r : records) {
        const bool today = r.dayStr == todayKey;
        if (r.positive) {
            monthIncome += r.amount;
            monthNet += r.amount;
            if (today) {
                todayIncome += r.amount;
                todayNet += r.amount;
            }
        } else {
            monthExpense -= r.amount;
            monthNet -= r.amount;
            if (today) {
                todayExpense -= r.amount;
                todayNet -= r.amount;
            }
        }
    }
    const QString todaySign = (todayNet >= 0 || records.empty()) ? QStringLiteral("+") : QStringLiteral("-");
    const QString monthSign = monthNet < 0 ? QStringLiteral("-") : QStringLiteral("+");
    return {
        {QStringLiteral("nm_UserDefaultTodayExpenseKey"), todaySign + symbol + twoDecimals(todayNet) + ';' + todayKey},
        {QStringLiteral("nm_UserDefaultMonthExpenseKey"), monthSign + symbol + twoDecimals(monthNet)},
        {QStringLiteral("nm_widgetTodayCostKey"), symbol + twoDecimals(todayExpense)},
        {QStringLiteral("nm_widgetTodayEarnKey"), symbol + twoDecimals(todayIncome)},
        {QStringLiteral("nm_widgetMonCostKey"), symbol + twoDecimals(monthExpense)},
        {QStringLiteral("nm_widgetMonEarnKey"), symbol + twoDecimals(monthIncome)},
    };
}

std::vector<NMWidgetDataWriter::Amount> NMWidgetDataWriter::monthRecords(const QString &monthPrefix)
{
    std::vector<Amount> amounts;
    db::Database *db = db::Database::defaultDatabase();
    if (!db)
        return amounts;
    const auto rows = db->query<NMSingleRecordModel>(
                            QStringLiteral("dayStr BEGINSWITH %@ AND accountName == %@ AND deleted == false"),
                            monthPrefix, QStringLiteral("DEFAULT"))
                          .values({QStringLiteral("dayStr"), QStringLiteral("number"), QStringLiteral("positive")});
    amounts.reserve(rows.size());
    for (const QVariantList &row : rows) {
        bool ok = false;
        const double amount = row.value(1).toString().toDouble(&ok);
        amounts.push_back({row.value(0).toString(), ok && std::isfinite(amount) ? amount : 0.0, row.value(2).toBool()});
    }
    return amounts;
}

void NMWidgetDataWriter::setupWidgetData()
{
    // The day and the symbol are taken now, on the caller's thread.
    const QString todayKey = NMDateUtil::nm_dateStringFromDate(QDateTime::currentDateTime(), QStringLiteral("yyyyMMdd"));
    const QString symbol = NMCacheManager::sharedInstance().currencySymbol();
    queue().async([todayKey, symbol] {
        const QVariantMap batch = figures(monthRecords(todayKey.left(6)), todayKey, symbol);
        NMUserDefaults::widgetSetValues(batch);
        WidgetKitHelper::reloadAllWidgets();
        db::Database::closeThreadDatabases();
    });
}

void NMWidgetDataWriter::waitForWrites()
{
    if (queue_)
        queue_->sync([] {});
    UserDefaults::appGroup().flush();
}

void NMWidgetDataWriter::stop()
{
    waitForWrites();
    queue_.reset();
}

} // namespace nm
