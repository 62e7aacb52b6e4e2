#pragma once
// The statistics screen's content: the pie panel over a rounded card with the ranking (one
// row per group, largest share first). A tap on a row highlights it, its sector and the info
// strip in its colour and slides the row's detail list in over the card (0.25 s); the same
// row again, or any change of direction, period or grouping, or a resize, slides it out. A
// period without records shows the empty face on the card.

#include "NMStatsDataSource.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <vector>

class QScrollArea;
class NMStatisticPieChartView;
class NMStatisticOverviewCell;
class NMStatisticDetailView;
namespace nm {
class NMEmptyFaceView;
}

class NMStatistcPieChartDisplayView : public QWidget {
    Q_OBJECT
public:
    explicit NMStatistcPieChartDisplayView(QWidget *parent = nullptr);

    NMStatsDataSource *dataSource = nullptr;
    NMStatisticPieChartView *pieChartView();
    QWidget *infoView() const { return card_; }
    QScrollArea *tableView() const { return table_; }
    nm::NMEmptyFaceView *emptyFaceView() const { return emptyFace_; }
    NMStatisticDetailView *categoryDetailView() const { return detail_; }
    const std::vector<NMStatisticOverviewCell *> &cells() const { return cells_; }
    QVariantMap customDateData() const { return customDateData_; }

    void chartInit();
    void reloadChart();
    void loadPieCharDateCompletion();
    void showOrHideCategoryDetailView(bool show);
    void updateDateWithDateData(const QVariantMap &data);
    void updateLayoutWithSize(const QSize &size);
    QRect pieChartViewDownFrame() const;
    QRect cardFrame() const;
    // A tap on ranking row i.
    void didSelectRow(int row);
    // The detail list's slide: 0 out (right of the card), 1 in.
    double detailProgress() const { return detailProgress_; }
    // Loads finished so far (for tests).
    int loadCount() const { return loads_; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void setupTableviews();
    void reloadRows();
    void setDetailProgress(double p);

    NMStatisticPieChartView *pie_ = nullptr;
    QWidget *card_ = nullptr;
    QScrollArea *table_ = nullptr;
    QWidget *tableContent_ = nullptr;
    nm::NMEmptyFaceView *emptyFace_ = nullptr;
    NMStatisticDetailView *detail_ = nullptr;
    std::vector<NMStatisticOverviewCell *> cells_;
    QVariantMap customDateData_;
    double detailProgress_ = 0;
    quint64 detailToken_ = 0;
    int loads_ = 0;
    bool initialised_ = false;
    bool opening_ = false;
};
