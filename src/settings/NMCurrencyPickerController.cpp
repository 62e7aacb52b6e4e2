/*
 * Lists currencies from a bundled JSON resource, sorted by localised name, with each row showing
 * the entry's short code as its detail. Choosing one takes two taps. The first tap sets the row's
 * "sample" property. A second tap on a row with that property set stores the code and symbol in
 * the cache, posts the currency-change notification and closes the popup. Rows and entries match
 * by position in dataList's order.
 */
#include "NMCurrencyPickerController.h"

#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMCacheManager.h"
#include "NotificationCenter.h"
#include "ViewExtensions.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace nm {

namespace {
QString nameOf(const QVariant &entry)
{
    // The key is "currency_name_" followed by the entry's "name" value, so an entry without a name
    // looks up the bare prefix.
    const QString key = QStringLiteral("currency_name_") + entry.toMap().value(QStringLiteral("name")).toString();
    return NMLocalizedString(key);
}
} // namespace

const QVariantList &NMCurrencyPickerController::dataList()
{
    // Built on the first call only; an unreadable resource or JSON that is not an array leaves the
    // list empty.
    static const QVariantList list = [] {
        QFile file(QStringLiteral(":/settings/nm_currency.json"));
        QVariantList entries;
        if (file.open(QIODevice::ReadOnly))
            entries = QJsonDocument::fromJson(file.readAll()).array().toVariantList();
        // A stable sort keeps entries with equal localised names in their file order.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const QVariant &a, const QVariant &b) { return nameOf(a) < nameOf(b); });
        return entries;
    }();
    return list;
}

NMCurrencyPickerController::NMCurrencyPickerController(QObject *parent)
    : NMPickerListController(QStringLiteral("currency"), parent)
{
}

QStringList NMCurrencyPickerController::rowTitles() const
{
    QStringList titles;
    for (const QVariant &entry : dataList())
        titles << nameOf(entry);
    return titles;
}

QFont NMCurrencyPickerController::rowFont() const { return nm_normalFontWithSize(18); }

void NMCurrencyPickerController::setupSubviews()
{
    NMPickerListController::setupSubviews();
    // Row i gets its detail from entry i, which relies on the rows being built in rowTitles'
    // order.
    for (int i = 0; i < rows_.size(); ++i)
        rows_[i]->setProperty("detail", dataList().at(i).toMap().value(QStringLiteral("short")));
}

bool NMCurrencyPickerController::isTapped(int index) const
{
    // An out-of-range index counts as not tapped.
    return index >= 0 && index < rows_.size() && !rows_[index]->property("sample").toString().isEmpty();
}

void NMCurrencyPickerController::didSelectRow(int index)
{
    const QVariantMap entry = dataList().at(index).toMap();
    QAbstractButton *row = rows_.at(index);
    if (!isTapped(index)) {
        // The sample only marks the row; nothing is stored until a second tap finds it set.
        nm_updateContextAnimation(row, QStringLiteral("fade"), {}, 0.25);
        row->setProperty("sample", entry.value(QStringLiteral("symbol")).toString() + QStringLiteral(" 1,000.00"));
        row->update();
        return;
    }
    auto &cache = NMCacheManager::sharedInstance();
    cache.setObject(entry.value(QStringLiteral("short")), NMCacheManager::currencyCodeCacheKey());
    cache.setObject(entry.value(QStringLiteral("symbol")), NMCacheManager::currencySymbolCachedKey());
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kCurrencyDidChangeNotification));
    dismissPopup();
}

} // namespace nm
