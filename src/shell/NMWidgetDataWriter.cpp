/*
 * setupWidgetData takes the current time and currency symbol, then queues write on a serial queue
 * made on first use. write fetches the month's records through monthRecords and sums them in
 * figures. It stores the result in the app-group defaults and requests a widget reload, then does
 * the same for budgetFigures. waitForWrites and stop drain that queue.
 */
#include "NMWidgetDataWriter.h"

#include "Database.h"
#include "Glossmer.h"
#include "NMAmount.h"
#include "NMBudgetInfo.h"
#include "NMCacheManager.h"
#include "NMDateUtil.h"
#include "NMSingleRecordModel.h"
#include "NMUserDefaults.h"
#include "SerialQueue.h"
#include "UserDefaults.h"
#include "WidgetKitHelper.h"

namespace nm {

namespace {
// "%.2f" of the absolute value: fixed, two decimals, "." and no grouping.
QString twoDecimals(qint64 cents) { return NMAmount::plainText(cents < 0 ? -cents : cents); }
} // namespace

NMWidgetDataWriter &NMWidgetDataWriter::shared()
{
    static NMWidgetDataWriter *writer = new NMWidgetDataWriter; // lives as long as the process
    return *writer;
}

NMWidgetDataWriter::NMWidgetDataWriter() = default;

SerialQueue &NMWidgetDataWriter::queue()
{
    // The queue is created lazily, and created again after stop has reset it.
    if (!queue_)
        queue_ = std::make_unique<SerialQueue>(QStringLiteral("com.nummo.widget.figures"));
    return *queue_;
}

NMWidgetDataWriter::~NMWidgetDataWriter() = default;

QVariantMap NMWidgetDataWriter::figures(const std::vector<Amount> &records, const QString &todayKey,
                                        const QString &symbol)
{
    qint64 monthIncome = 0, monthExpense = 0, monthNet = 0;
    qint64 todayIncome = 0, todayExpense = 0, todayNet = 0;
    // Cents are unsigned, so subtracting expenses leaves the expense totals negative, and
    // twoDecimals prints their absolute value. Example with symbol "$": today +1000 and -250,
    // another day -300. This gives todayNet 750, monthExpense -550 and monthNet 450, so the texts
    // read "+$7.50;" plus the day key, "$5.50" and "+$4.50".
    for (const Amount &r : records) {
        const bool today = r.dayStr == todayKey;
        if (r.positive) {
            monthIncome += r.cents;
            monthNet += r.cents;
            if (today) {
                todayIncome += r.cents;
                todayNet += r.cents;
            }
        } else {
            monthExpense -= r.cents;
            monthNet -= r.cents;
            if (today) {
                todayExpense -= r.cents;
                todayNet -= r.cents;
            }
        }
    }
    // A zero net shows "+" for both today and the month.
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
    // The query keeps rows whose dayStr starts with the yyyyMM prefix, in account "DEFAULT", that
    // are not deleted. It fetches only three columns, which the loop reads by position 0, 1, 2 in
    // that order.
    const auto rows = db->query<NMSingleRecordModel>(
                            QStringLiteral("dayStr BEGINSWITH %@ AND accountName == %@ AND deleted == false"),
                            monthPrefix, QStringLiteral("DEFAULT"))
                          .values({QStringLiteral("dayStr"), QStringLiteral("number"), QStringLiteral("positive")});
    amounts.reserve(rows.size());
    for (const QVariantList &row : rows) {
        // The amount text is turned into whole cents by NMSingleRecordModel::centsOfNumber.
        amounts.push_back({row.value(0).toString(), NMSingleRecordModel::centsOfNumber(row.value(1).toString()), row.value(2).toBool()});
    }
    return amounts;
}

QVariantMap NMWidgetDataWriter::budgetFigures(const NMBudgetInfo &info, const QString &symbol)
{
    // Without a budget object the map is empty, and write then skips the budget batch, so the
    // earlier budget keys keep their values.
    if (!info.hasBudgetObject)
        return {};
    QString caption = info.period.title;
    // Without a period title, the caption is the localised English month name, uppercased.
    if (caption.isEmpty())
        caption = NMLocalizedString(NMDateUtil::nm_monthEnWith(info.period.month)).toUpper();
    return {
        {QStringLiteral("nm_widgetBudgetKey"), symbol + twoDecimals(info.budgetCents)},
        {QStringLiteral("nm_widgetBudgetRestKey"), symbol + twoDecimals(info.restExpenseOfMonthCents)},
        // "%.2f" of the share: the whole percent the app shows, so the tile shows the same.
        {QStringLiteral("nm_widgetBudgetProgressKey"), twoDecimals(info.spentPercent())},
        {QStringLiteral("nm_widgetBudgetDurKey"), caption},
    };
}

void NMWidgetDataWriter::write(const QDateTime &now, const QString &symbol)
{
    // The day key is yyyyMMdd; its first six characters (yyyyMM) are the month prefix that dayStr
    // values start with.
    const QString todayKey = NMDateUtil::nm_dateStringFromDate(now, QStringLiteral("yyyyMMdd"));
    NMUserDefaults::widgetSetValues(figures(monthRecords(todayKey.left(6)), todayKey, symbol));
    WidgetKitHelper::reloadAllWidgets();

    // The budget figures follow in the same write, so no later write can come between.
    db::Database *db = db::Database::defaultDatabase();
    // With no database, monthRecords has already returned nothing, so zero figures were written
    // above; only the budget batch is skipped.
    if (!db)
        return;
    // The budget is computed for now's local date.
    const QVariantMap budget = budgetFigures(NMBudgetInfo::compute(*db, now.toLocalTime().date()), symbol);
    if (budget.isEmpty())
        return;
    NMUserDefaults::widgetSetValues(budget);
    WidgetKitHelper::reloadAllWidgets();
}

void NMWidgetDataWriter::setupWidgetData()
{
    // The day and the symbol are taken now, on the caller's thread.
    const QDateTime now = QDateTime::currentDateTime();
    const QString symbol = NMCacheManager::sharedInstance().currencySymbol();
    // now and symbol are captured by value. Closing the thread's databases after the write
    // releases the connections that the queries opened on the queue's thread.
    queue().async([now, symbol] {
        write(now, symbol);
        db::Database::closeThreadDatabases();
    });
}

void NMWidgetDataWriter::waitForWrites()
{
    // Because the queue is serial, an empty sync returns only after every earlier block has run;
    // the flush then pushes the suite to disk.
    if (queue_)
        queue_->sync([] {});
    UserDefaults::appGroup().flush();
}

void NMWidgetDataWriter::stop()
{
    waitForWrites();
    // The queue is reset only after waiting, and queue() makes a new one for any later write.
    queue_.reset();
}

} // namespace nm
