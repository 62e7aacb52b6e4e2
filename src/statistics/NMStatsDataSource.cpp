/*
 * Turns a period's records into the statistics ranking, and into the per-day lists behind one
 * group, on the cache manager's queue. compute() reads the period in one time-ordered pass, sums
 * rows into parts per category and record title, and merges the parts into groups by
 * NMStatisticGroupKey. From the groups it makes the sorted bars, the total text and the sizes that
 * layoutFor() turns into row columns. asyncLoadPieChartData() runs compute(), keeps only the
 * newest request through generation_, stores the result with apply() and pushes it into the panel.
 * recordsByDay() applies the same period and group-key rules to one group's records, keyed by
 * dayStr.
 */
#include "NMStatsDataSource.h"

#include "Database.h"
#include "DeviceProfile.h"
#include "FontExtensions.h"
#include "NMAmount.h"
#include "NMSingleRecordModel.h"
#include "NMCacheManager.h"
#include "NMCategoryModel.h"
#include "NMUsefulUtil.h"
#include "SerialQueue.h"
#include "StringExtensions.h"

#include <QHash>
#include <QPointer>
#include <QVariantMap>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

using namespace nm;

namespace {

// The placeholders take the range start, the next period's start and the account name, so the
// range is half-open.
const QString kPeriod = QStringLiteral(
    "createdTime >= %@ AND createdTime < %@ AND deleted == false AND accountName == %@ AND categoryModel.title != nil");
// The same period without the category join; the categories are looked up in memory.
const QString kLinkedPeriod = QStringLiteral(
    "createdTime >= %@ AND createdTime < %@ AND deleted == false AND accountName == %@ AND categoryModel != nil");

// The period's records in one direction (status 1 income, 2 expense, 0 both), oldest first.
nm::db::Query<NMSingleRecordModel> periodQuery(nm::db::Database &db, const QString &predicate, const NMDateRange &range,
                                               int status)
{
    auto q = db.query<NMSingleRecordModel>(predicate, range.start, range.nextStart,
                                           QString::fromLatin1(NMStatsDataSource::kAccountName));
    // Status 0 adds no filter, so both directions come back.
    if (status == 1)
        q = q.filter(QStringLiteral("positive == true"));
    else if (status == 2)
        q = q.filter(QStringLiteral("positive == false"));
    return q.sorted(QStringLiteral("createdTime"), true);
}

struct CategoryLook {
    QString title;
    QString iconName;
    QString colorString;
};

// A category and the parts of the ranking made of its records.
struct CategorySums {
    CategoryLook look;
    std::vector<size_t> parts;
};

// The records of one category and one record title.
struct RankingPart {
    // Points into the categories table, which gets no insertions once built, so the pointer stays
    // valid through the pass and the grouping.
    const CategoryLook *look;
    QByteArray title;
    // createdTime of the part's first row, which is its earliest, in milliseconds.
    qint64 firstMs;
    // Signed sum: income adds and expense subtracts.
    qint64 cents;
    qint64 count;
};

// NMStatsDataSource::signedCents of a stored text read in place.
qint64 signedCentsOf(QByteArrayView number, bool positive)
{
    const qint64 cents = NMSingleRecordModel::centsOfStoredText(number);
    return positive ? cents : -cents;
}

// Whole decimal digits of a sum, as the rounded-up base-10 logarithm of its size.
double digitsOf(qint64 cents)
{
    // Zero gives minus infinity, so it never wins the comparison in compute(). A sum worth 123.45
    // gives ceil(2.09) = 3.
    if (cents == 0)
        return -INFINITY;
    return std::ceil(std::log10(std::abs(NMAmount::toDouble(cents))));
}

} // namespace

NMStatsDataSource::NMStatsDataSource(QObject *parent) : QObject(parent) {}

// ---- keys

QString NMStatsDataSource::getSubTagName(const QString &title, const QString &subTitle)
{
    // 'Food' and 'Lunch' give 'Food,Lunch'; an empty sub-title gives 'Food'.
    return subTitle.isEmpty() ? title : title + QLatin1Char(',') + subTitle;
}

QString NMStatsDataSource::getTagKey(const QString &name)
{
    // Returns the text after the first comma: 'Food,Lunch' gives 'Lunch' and 'a,b,c' gives 'b,c'.
    // A name without a comma comes back whole.
    const qsizetype comma = name.indexOf(QLatin1Char(','));
    return comma < 0 ? name : name.mid(comma + 1);
}

NMStatisticGroupKey NMStatsDataSource::groupKey(bool enableSubTags, const QString &categoryTitle,
                                                const QString &recordTitle)
{
    // A record that is untitled, or titled like its category, joins the category's own group; with
    // sub-tags off every record does. In 'Food', the titles '', 'Food' and 'Lunch' give (Food),
    // (Food) and (Food, Lunch).
    if (!enableSubTags || recordTitle.isEmpty() || recordTitle == categoryTitle)
        return {categoryTitle, QString()};
    return {categoryTitle, recordTitle};
}

NMStatisticGroupKey NMStatsDataSource::getCategoryKey(bool enableSubTags, const NMSingleRecordModel &record)
{
    if (!record.categoryModel)
        return {};
    return groupKey(enableSubTags, record.categoryModel->title, record.categoryTitle);
}

QString NMStatsDataSource::displayTitle(const NMStatisticGroupKey &key)
{
    return key.hasTag() ? nm_tagWithTagKey(key.tagTitle) : nm_tagWithTagKey(key.categoryTitle);
}

// ---- amounts, colours, texts

qint64 NMStatsDataSource::signedCents(const QString &number, bool positive)
{
    const qint64 cents = NMSingleRecordModel::centsOfNumber(number);
    return positive ? cents : -cents;
}

QColor NMStatsDataSource::colorFromText(const QString &text)
{
    // Accepts an optional '#' or '0x' in any case, with surrounding spaces trimmed, before 6 or 8
    // characters. Anything else gives an invalid QColor.
    QString s = text.trimmed().toUpper();
    if (s.startsWith(QLatin1Char('#')))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("0X")))
        s.remove(0, 2);
    if (s.size() != 6 && s.size() != 8)
        return {};
    bool ok = false;
    const quint32 v = s.toUInt(&ok, 16);
    if (!ok)
        return {};
    // Besides the toUInt parse succeeding, each character must itself be a hex digit.
    for (QChar c : s)
        if (!std::isxdigit(c.toLatin1()))
            return {};
    if (s.size() == 6)
        return QColor::fromRgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    // Eight digits read as RRGGBBAA, with alpha last: 'FF880080' gives alpha 128.
    return QColor::fromRgb((v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

QString NMStatsDataSource::totalTextFor(qint64 netCents, int status)
{
    const QString text = NMAmount::groupedText(netCents);
    // With status 2 the text is never prefixed. Otherwise a text without a leading '-' gets '+',
    // and a negative one keeps its '-'.
    if (status == 2 || text.startsWith(QLatin1Char('-')))
        return text;
    return QLatin1Char('+') + text;
}

NMStatisticBarLayout NMStatsDataSource::layoutFor(qint64 widestCents, qint64 maxCount)
{
    const QSize screen = nm::DeviceProfile::current().windowSize();
    NMStatisticBarLayout layout;
    // The number column is as wide as the widest sum with a '+' in front, in the stats number
    // font. The count column is the largest count plus 5. Both are 44 high, the row height, and
    // the widths are measured against the window width (half of it for the count).
    const QString widest = QLatin1Char('+') + NMAmount::plainText(widestCents);
    const QSizeF number = NMUsefulUtil::nm_sizeOfString(widest, screen.width(), nm_numberFontForStatsCell());
    layout.numberFrame = QRectF(0, 0, number.width(), 44);
    const QSizeF count = NMUsefulUtil::nm_sizeOfString(QString::number(maxCount), screen.width() / 2.0,
                                                       nm_fontOfTransactionCountForStatsCell());
    layout.transactionFrame = QRectF(0, 0, count.width() + 5, 44);
    layout.iconFrame = QRectF(0, 0, 18, 18);
    return layout;
}

// ---- periods and queries

std::optional<NMDateRange> NMStatsDataSource::rangeForDateMode(int dateMode)
{
    const QDateTime now = QDateTime::currentDateTime();
    switch (dateMode) {
    case 0: {
        // The custom period comes from the cache's 'beginTime' and 'endTime'; if either is missing
        // or invalid there is no range.
        const QVariantMap stored = NMCacheManager::sharedInstance().objectForKey(NMCacheManager::customeDateCacheKey()).toMap();
        const QDateTime begin = stored.value(QStringLiteral("beginTime")).toDateTime();
        const QDateTime end = stored.value(QStringLiteral("endTime")).toDateTime();
        if (!begin.isValid() || !end.isValid())
            return std::nullopt;
        // The stored end is the period's last second.
        return NMDateRange{begin, end.addSecs(1)};
    }
    // Modes 1–3 are the calendar month, year and day that contain now.
    case 1: return NMDateUtil::nm_rangeOfMonth(now);
    case 2: return NMDateUtil::nm_rangeOfYear(now);
    case 3: return NMDateUtil::nm_rangeOfDay(now);
    default: return std::nullopt;
    }
}

std::optional<nm::db::Query<NMSingleRecordModel>> NMStatsDataSource::queryWithDateMode(nm::db::Database &db,
                                                                                      int dateMode, int status)
{
    // A status outside 0–2, or no range, gives no query at all rather than an empty one.
    if (status < 0 || status > 2)
        return std::nullopt;
    const std::optional<NMDateRange> range = rangeForDateMode(dateMode);
    if (!range)
        return std::nullopt;
    return periodQuery(db, kPeriod, *range, status);
}

// ---- computation

NMStatsDataSource::Result NMStatsDataSource::compute(nm::db::Database &db, int dateMode, int status,
                                                     bool enableSubTags)
{
    Result result;
    // Set first, so every early return still carries a zero total in the direction's format.
    result.totalText = totalTextFor(0, status);
    if (status < 0 || status > 2)
        return result;
    const std::optional<NMDateRange> range = rangeForDateMode(dateMode);
    if (!range)
        return result;
    // The same rows as queryWithDateMode's; a record whose category is missing or untitled
    // counts nowhere. A join per row costs more than one look-up table of the few categories.
    QHash<QByteArray, CategorySums> categories;
    // values() fixes the order c[0..3] as id, title, icon, colour. Untitled categories are left
    // out, matching kPeriod's title test.
    for (const QVariantList &c : db.objects<NMCategoryModel>().values(
             {QStringLiteral("primaryID"), QStringLiteral("title"), QStringLiteral("iconName"), QStringLiteral("colorString")}))
        if (!c[1].toString().isEmpty())
            categories.insert(c[0].toString().toUtf8(), {{c[1].toString(), c[2].toString(), c[3].toString()}, {}});

    // One pass over the rows as stored, summed per category and record title without a value
    // made per row. Rows arrive in ascending createdTime, so a part's first row is its earliest,
    // and parts are made in the order of their first rows.
    std::vector<RankingPart> parts;
    // The callback's column indices follow this list: 0 category id, 1 record title, 2
    // createdTime, 3 number, 4 positive.
    const bool read = periodQuery(db, kLinkedPeriod, *range, status)
                          .forEachRow({QStringLiteral("categoryModel"), QStringLiteral("categoryTitle"),
                                       QStringLiteral("createdTime"), QStringLiteral("number"), QStringLiteral("positive")},
                                      [&](const nm::db::RowView &row) {
                                          const QByteArrayView id = row.text(0);
                                          // fromRawData wraps the row's bytes without copying, and
                                          // the key lives only for this look-up.
                                          const auto category = categories.find(QByteArray::fromRawData(id.data(), id.size()));
                                          if (category == categories.end())
                                              return true;
                                          const QByteArrayView title = row.text(1);
                                          RankingPart *part = nullptr;
                                          // A category has few parts, so its titles are searched
                                          // linearly. A new title appends a part and records its
                                          // index under the category.
                                          for (const size_t i : category->parts)
                                              if (parts[i].title == title) {
                                                  part = &parts[i];
                                                  break;
                                              }
                                          if (!part) {
                                              category->parts.push_back(parts.size());
                                              part = &parts.emplace_back(
                                                  RankingPart{&category->look, title.toByteArray(), row.integer(2), 0, 0});
                                          }
                                          // The stored number is parsed in place; a zero positive
                                          // flag makes it subtract.
                                          part->cents += signedCentsOf(row.text(3), row.integer(4) != 0);
                                          ++part->count;
                                          return true;
                                      });
    // A failed read returns the zero result instead of a partial ranking.
    if (!read)
        return result;

    // Parts of one key add up; the first made decides the group's look and first record.
    struct Group {
        NMStatisticGroupKey key;
        const CategoryLook *look = nullptr;
        qint64 firstMs = 0;
        qint64 cents = 0;
        qint64 count = 0;
    };
    std::vector<Group> groups;
    QHash<NMStatisticGroupKey, size_t> index;
    // Parts come in first-row order, so a key's first part is its earliest, and the group takes
    // that part's look and time.
    for (const RankingPart &part : parts) {
        const NMStatisticGroupKey key = groupKey(enableSubTags, part.look->title, QString::fromUtf8(part.title));
        auto it = index.find(key);
        if (it == index.end()) {
            it = index.insert(key, groups.size());
            groups.push_back({key, part.look, part.firstMs, 0, 0});
        }
        groups[*it].cents += part.cents;
        groups[*it].count += part.count;
    }

    qint64 absTotal = 0;
    qint64 largest = 0, smallest = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        const Group &g = groups[i];
        // Shares use magnitudes. In balance mode, income +300 and expense −100 give absTotal 400,
        // shares 0.75 and 0.25, and net +200.
        absTotal += std::abs(g.cents);
        result.netCents += g.cents;
        result.maxCount = std::max(result.maxCount, g.count);
        largest = i == 0 ? g.cents : std::max(largest, g.cents);
        smallest = i == 0 ? g.cents : std::min(smallest, g.cents);
    }
    // Takes whichever extreme has more whole digits, with ties going to the largest: −5000.00 (4)
    // against 300.00 (3) picks −5000.00. layoutFor() sizes the number column from it.
    result.widestCents = digitsOf(smallest) > digitsOf(largest) ? smallest : largest;

    result.bars.reserve(groups.size());
    for (const Group &g : groups) {
        NMStatisticBarModel bar;
        bar.nameSet(g.key.joined())
            .keySet(g.key)
            .iconNameSet(g.look->iconName)
            .centsSet(g.cents)
            .colorSet(colorFromText(g.look->colorString))
            .transactionCountSet(g.count)
            .totalRateSet(absTotal == 0 ? 0.0 : double(std::abs(g.cents)) / double(absTotal))
            .firstCreatedTimeSet(QDateTime::fromMSecsSinceEpoch(g.firstMs, Qt::UTC).toLocalTime());
        result.bars.push_back(std::move(bar));
    }
    // Largest share first; equal shares by the earliest record, then by key.
    std::sort(result.bars.begin(), result.bars.end(), [](const NMStatisticBarModel &a, const NMStatisticBarModel &b) {
        const qint64 ra = std::abs(a.cents), rb = std::abs(b.cents);
        if (ra != rb)
            return ra > rb;
        if (a.firstCreatedTime != b.firstCreatedTime)
            return a.firstCreatedTime < b.firstCreatedTime;
        return a.key < b.key;
    });
    result.totalText = totalTextFor(result.netCents, status);
    for (const NMStatisticBarModel &bar : result.bars)
        result.hasData = result.hasData || bar.transactionCount > 0;
    return result;
}

NMStatsDataSource::DayRecords NMStatsDataSource::recordsByDay(nm::db::Database &db, const NMStatisticGroupKey &key,
                                                              int dateMode, int status, bool enableSubTags)
{
    DayRecords days;
    // An empty key, a status outside 0–2 or a missing custom period returns no days.
    if (key.isEmpty() || status < 0 || status > 2)
        return days;
    const std::optional<NMDateRange> range = rangeForDateMode(dateMode);
    if (!range)
        return days;
    QHash<QByteArray, NMCategoryModel> categories;
    // Every category with the key's title is loaded and keyed by id, because several ids can share
    // one title.
    for (NMCategoryModel &c : db.query<NMCategoryModel>(QStringLiteral("title == %@"), key.categoryTitle).all())
        categories.insert(c.primaryID.toUtf8(), std::move(c));
    // The category and the record's title narrow in the database (through the join, so that the
    // period's index leads); the key itself is compared here.
    auto rows = periodQuery(db, kLinkedPeriod, *range, status).filter(QStringLiteral("categoryModel.title == %@"), key.categoryTitle);
    // These filters mirror groupKey(). A tagged key needs that record title. An untagged key with
    // sub-tags on takes records titled nil, empty or like the category. With sub-tags off the
    // category alone decides.
    if (enableSubTags && key.hasTag())
        rows = rows.filter(QStringLiteral("categoryTitle == %@"), key.tagTitle);
    else if (enableSubTags)
        rows = rows.filter(QStringLiteral("(categoryTitle == nil OR categoryTitle == %@ OR categoryTitle == %@)"), QString(),
                           key.categoryTitle);
    // What the list shows of a record: all but its expression. Texts as a full read makes them
    // (a null column is a null text).
    const auto text = [](const nm::db::RowView &row, int column) {
        return row.isNull(column) ? QString() : QString::fromUtf8(row.text(column));
    };
    const QString account = QString::fromLatin1(kAccountName);
    std::vector<NMSingleRecordModel> *day = nullptr; // the last row's day: rows come in time order
    rows.forEachRow({QStringLiteral("md5"), QStringLiteral("dayStr"), QStringLiteral("categoryModel"),
                     QStringLiteral("categoryTitle"), QStringLiteral("createdTime"), QStringLiteral("number"),
                     QStringLiteral("remark"), QStringLiteral("positive"), QStringLiteral("firstImageAsset.uniqueFileName")},
                    [&](const nm::db::RowView &row) {
                        const QByteArrayView id = row.text(2);
                        const auto category = categories.constFind(QByteArray::fromRawData(id.data(), id.size()));
                        if (category == categories.constEnd())
                            return true;
                        NMSingleRecordModel record{nm::db::ForReading{}};
                        record.categoryModel = *category;
                        record.categoryTitle = text(row, 3);
                        // The key is rebuilt for each row and compared, so only rows that
                        // compute() would put in this group are kept.
                        if (getCategoryKey(enableSubTags, record) != key)
                            return true;
                        record.md5 = text(row, 0);
                        record.dayStr = text(row, 1);
                        record.accountName = account;
                        record.createdTime = QDateTime::fromMSecsSinceEpoch(row.integer(4));
                        record.number = text(row, 5);
                        record.remark = text(row, 6);
                        record.positive = row.integer(7) != 0;
                        if (!row.isNull(8))
                            record.firstImageAsset = NMCreamAsset{text(row, 8), {}};
                        // Rows arrive in time order, so the last day's list is reused until dayStr
                        // changes. A day that comes up again later is appended to its existing
                        // entry.
                        if (!day || day->front().dayStr != record.dayStr)
                            day = &days[record.dayStr];
                        day->push_back(std::move(record));
                        return true;
                    });
    return days;
}

// ---- requests

void NMStatsDataSource::asyncLoadData(std::function<void(bool)> completion)
{
    QPointer<NMStatsDataSource> self(this);
    // The check runs on the cache manager's queue and the answer is posted to the main thread. It
    // is dropped if the source was destroyed or no completion was given.
    NMCacheManager::sharedInstance().dispatchAsync([self, completion = std::move(completion)] {
        // On this thread's own connection: a write in progress on the background worker (a
        // sync's page, an erase) does not hold the answer up.
        bool any = false;
        if (nm::db::Database *db = nm::db::Database::defaultDatabase())
            any = db->query<NMSingleRecordModel>(QStringLiteral("accountName == %@ AND deleted == false"),
                                                 QString::fromLatin1(kAccountName))
                      .first()
                      .has_value();
        nm::runOnMainThread([self, any, completion] {
            if (self && completion)
                completion(any);
        });
    });
}

void NMStatsDataSource::asyncLoadPieChartData(NMStatisticPieChartPanel *panel, std::function<void()> completion)
{
    if (!panel)
        return;
    // Each request takes a new generation, and only a reply whose generation is still current is
    // applied, so an older, slower computation cannot overwrite a newer one.
    const quint64 generation = ++generation_;
    // Mode, status and the sub-tag switch are read now, on the calling thread, so later changes on
    // the panel do not affect this request.
    const int dateMode = panel->dateMode();
    const int status = panel->status();
    const bool subTags = enableSubTags_;
    QPointer<NMStatsDataSource> self(this);
    NMCacheManager::sharedInstance().dispatchAsync([=] {
        // The result is shared, so the inner lambda copies a pointer rather than the bars.
        auto result = std::make_shared<Result>();
        if (nm::db::Database *db = nm::db::Database::defaultDatabase())
            *result = compute(*db, dateMode, status, subTags);
        nm::runOnMainThread([=] {
            if (!self || self->generation_ != generation)
                return; // replaced by a newer request
            self->apply(*result);
            panel->setValues(self->bars_);
            panel->setNumberText(self->totalText_);
            if (completion)
                completion();
        });
    });
}

void NMStatsDataSource::apply(const Result &result)
{
    bars_ = result.bars;
    totalText_ = result.totalText;
    // The layout is rebuilt from the widest sum and the largest count, so every row gets the same
    // column widths.
    layout_ = layoutFor(result.widestCents, result.maxCount);
    hasData_ = result.hasData;
}

void NMStatsDataSource::getFormatedByDayWithTagTitle(const NMStatisticGroupKey &key, int dateMode, int status,
                                                     std::function<void(const DayRecords &)> completion)
{
    if (key.isEmpty() || !completion)
        return;
    const bool subTags = enableSubTags_;
    // The records are collected on the cache manager's queue, and completion is called there, not
    // posted to the main thread.
    NMCacheManager::sharedInstance().dispatchAsync([=] {
        DayRecords days;
        if (nm::db::Database *db = nm::db::Database::defaultDatabase())
            days = recordsByDay(*db, key, dateMode, status, subTags);
        completion(days);
    });
}
