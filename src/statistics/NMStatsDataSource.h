#pragma once
// The statistics computation of the account "DEFAULT" from live records, read-only: whether the
// book holds any record, the ranking of a period and direction by category (or by category and
// tag), and the per-day records of one ranking row.
//
// Periods select half-open ranges of createdTime: today, this month and this year are
// [start, next start) taken when the query runs; the custom period stored under
// customeDateCacheKey selects [beginTime, endTime + 1 s). Sums are exact cents, made in the
// database by the same reading of a stored amount as signedCents.
//
// Requests run on the cache manager's queue, each on its thread's own connection, so that a long
// write on the background worker does not hold them up. A finished ranking replaces pieChartsDataList, barLayout and hasData
// at once on the GUI thread; the answer of a request that a newer one replaced is dropped.

#include "NMStatisticBarLayout.h"
#include "NMStatisticBarModel.h"
#include "NMStatisticPieChartPanel.h"

#include "NMDateUtil.h"
#include "NMSingleRecordModel.h"
#include "Query.h"

#include <QMap>
#include <QObject>
#include <functional>
#include <optional>
#include <vector>

namespace nm::db {
class Database;
}

class NMStatsDataSource : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kAccountName = "DEFAULT";

    // The plain result of one computation.
    struct Result {
        std::vector<NMStatisticBarModel> bars; // largest share first
        QString totalText;                     // "+1,234.50", "-35.00", "0.00"
        qint64 netCents = 0;
        qint64 widestCents = 0;                // the sum with the most integer digits
        qint64 maxCount = 0;                   // the largest group size
        bool hasData = false;
    };
    using DayRecords = QMap<QString, std::vector<NMSingleRecordModel>>; // dayStr -> ascending

    explicit NMStatsDataSource(QObject *parent = nullptr);

    const std::vector<NMStatisticBarModel> &pieChartsDataList() const { return bars_; }
    const NMStatisticBarLayout &barLayout() const { return layout_; }
    bool hasData() const { return hasData_; }
    QString totalText() const { return totalText_; }
    bool enableSubTags() const { return enableSubTags_; }
    void setEnableSubTags(bool on) { enableSubTags_ = on; }
    // The number of the latest ranking request; a per-day answer carries the one it was asked under.
    quint64 generation() const { return generation_; }

    // Whether any live record of the account exists; completion on the GUI thread.
    void asyncLoadData(std::function<void(bool)> completion);
    // Computes the panel's period and direction; pushes the bars and the total text into the
    // panel, sets the layout and hasData, then calls completion (GUI thread). The panel must
    // outlive this object.
    void asyncLoadPieChartData(NMStatisticPieChartPanel *panel, std::function<void()> completion = {});
    // The records behind one row, grouped by day. Nothing happens for an empty key. The
    // completion runs on the cache manager's queue.
    void getFormatedByDayWithTagTitle(const NMStatisticGroupKey &key, int dateMode, int status,
                                      std::function<void(const DayRecords &)> completion);

    // --- computation, callable on any thread with that thread's database
    // The selected range of a date mode now; none for a custom period without a stored range
    // and for an unknown mode.
    static std::optional<NMDateRange> rangeForDateMode(int dateMode);
    // The period query; none for a status outside 0-2 or a period without a range.
    static std::optional<nm::db::Query<NMSingleRecordModel>> queryWithDateMode(nm::db::Database &db, int dateMode,
                                                                               int status);
    static Result compute(nm::db::Database &db, int dateMode, int status, bool enableSubTags);
    // The records of one row with what the detail list shows of them (all but the expression).
    static DayRecords recordsByDay(nm::db::Database &db, const NMStatisticGroupKey &key, int dateMode, int status,
                                   bool enableSubTags);

    // Group keys.
    static NMStatisticGroupKey getCategoryKey(bool enableSubTags, const NMSingleRecordModel &record);
    static NMStatisticGroupKey groupKey(bool enableSubTags, const QString &categoryTitle, const QString &recordTitle);
    static QString getSubTagName(const QString &title, const QString &subTitle);
    // The part of a joined key after its first comma, or the whole key.
    static QString getTagKey(const QString &name);
    // The display title of a row: its tag, else its category's display title.
    static QString displayTitle(const NMStatisticGroupKey &key);

    // A record's amount with its direction's sign.
    static qint64 signedCents(const QString &number, bool positive);
    // "#RRGGBB" / "RRGGBBAA" / "0X…" texts; anything but 6 or 8 hex digits gives an invalid colour.
    static QColor colorFromText(const QString &text);
    // Total text: grouped net, "+" in front unless the status is cost or the net is negative.
    static QString totalTextFor(qint64 netCents, int status);
    // Column sizes for a widest sum and a largest count.
    static NMStatisticBarLayout layoutFor(qint64 widestCents, qint64 maxCount);

private:
    void apply(const Result &result);

    std::vector<NMStatisticBarModel> bars_;
    NMStatisticBarLayout layout_;
    bool hasData_ = false;
    QString totalText_;
    bool enableSubTags_ = false;
    quint64 generation_ = 0;
};
