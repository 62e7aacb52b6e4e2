/*
 * Joins a group key into its display name, fills a model's cent and number fields from one sum,
 * and writes a share as percent text.
 */
#include "NMStatisticBarModel.h"

#include "NMAmount.h"

QString NMStatisticGroupKey::joined() const
{
    return tagTitle.isEmpty() ? categoryTitle : categoryTitle + QLatin1Char(',') + tagTitle;
}

NMStatisticBarModel &NMStatisticBarModel::centsSet(qint64 v)
{
    cents = v;
    // The chart value and the row number both come from the same converted cent sum.
    value = number = NMAmount::toDouble(v);
    return *this;
}

QString NMStatisticBarModel::shareText(double rate)
{
    // Hundredths of a percent, rounded half away from zero.
    return NMAmount::plainText(NMAmount::centsFromDouble(rate * 100.0)) + QLatin1Char('%');
}
