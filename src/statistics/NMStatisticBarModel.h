#pragma once
// One row of the statistics ranking and one slice of its pie: a group of records (a category,
// or a category and one of its tags) with its signed sum, share and count. A run-time value,
// never stored. Setters return the model so that a row is filled in one chained expression.

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QtGlobal>

// The structured key of a group: the category's title and, when grouping by tags, the tag's
// title (empty for records filed under the category itself).
struct NMStatisticGroupKey {
    QString categoryTitle;
    QString tagTitle;

    bool isEmpty() const { return categoryTitle.isEmpty(); }
    bool hasTag() const { return !tagTitle.isEmpty(); }
    // "title" or "title,tag".
    QString joined() const;
    bool operator==(const NMStatisticGroupKey &o) const
    {
        return categoryTitle == o.categoryTitle && tagTitle == o.tagTitle;
    }
    bool operator!=(const NMStatisticGroupKey &o) const { return !(*this == o); }
    bool operator<(const NMStatisticGroupKey &o) const
    {
        return categoryTitle != o.categoryTitle ? categoryTitle < o.categoryTitle : tagTitle < o.tagTitle;
    }
};

inline size_t qHash(const NMStatisticGroupKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.categoryTitle, key.tagTitle);
}

class NMStatisticBarModel {
public:
    QString name;             // the key joined for display: "title" or "title,tag"
    NMStatisticGroupKey key;  // the key that selects the group's records
    QString iconName;         // icon key of the group's category
    qint64 cents = 0;         // signed sum (income positive, expense negative)
    double value = 0;         // the same sum as a number, for the chart
    double number = 0;        // the same sum, for the row
    QColor color;             // invalid when the category's colour text is not a colour
    qint64 transactionCount = 0;
    double totalRate = 0;     // |sum| / sum of all |sums|, 0 to 1
    QDateTime firstCreatedTime; // the group's earliest record

    NMStatisticBarModel &nameSet(const QString &v) { name = v; return *this; }
    NMStatisticBarModel &keySet(const NMStatisticGroupKey &v) { key = v; return *this; }
    NMStatisticBarModel &iconNameSet(const QString &v) { iconName = v; return *this; }
    NMStatisticBarModel &centsSet(qint64 v);
    NMStatisticBarModel &colorSet(const QColor &v) { color = v; return *this; }
    NMStatisticBarModel &transactionCountSet(qint64 v) { transactionCount = v; return *this; }
    NMStatisticBarModel &totalRateSet(double v) { totalRate = v; return *this; }
    NMStatisticBarModel &firstCreatedTimeSet(const QDateTime &v) { firstCreatedTime = v; return *this; }

    // "12.34%" of the share.
    QString rateText() const { return shareText(totalRate); }
    static QString shareText(double rate);
};
