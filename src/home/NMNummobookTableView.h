#pragma once
// One page of the home day pager: the records of one day, newest first, one row
// (NMHomeFlowCell) per record, drawn from the layouts in dataList, on the receipt paper with
// its top shadow and torn end. The rows come from the data source (NMHomeViewProxy); after a
// day-store action the day flow calls one of the row operations on the page shown.

#include "NMHomeFlowCellLayout.h"
#include "NMNummoModel.h"
#include "NMScrollView.h"

#include <QHash>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

namespace nm {

class NMHomeFlowCell;
class NMNummobookTableView;

// What a day list asks of its data source and delegate.
class NMNummobookTableDataSource {
public:
    virtual ~NMNummobookTableDataSource() = default;
    virtual int numberOfRows(NMNummobookTableView *table) = 0;
    virtual qreal heightForRow(NMNummobookTableView *table, int row) = 0;
    virtual NMHomeFlowCell *cellForRow(NMNummobookTableView *table, int row) = 0;
    virtual void didSelectRow(NMNummobookTableView *table, int row) = 0;
    virtual void scrollViewDidScroll(NMNummobookTableView *) {}
    // The row the update and delete operations act on when no record is named.
    virtual NMHomeFlowCell *lastedSelectedCell() const { return nullptr; }
};

class NMNummobookTableView : public NMScrollView {
    Q_OBJECT
public:
    static constexpr qreal kHeaderHeight = 12;
    static constexpr qreal kFooterHeight = 24;

    explicit NMNummobookTableView(const QRect &frame, QWidget *parent = nullptr);
    ~NMNummobookTableView() override;

    void setDataSource(NMNummobookTableDataSource *source) { dataSource_ = source; }
    NMNummobookTableDataSource *dataSource() const { return dataSource_; }

    const std::optional<NMNummoModel> &nummobookModel() const { return nummobookModel_; }
    // Rebuilds dataList from the day's live records (none: no rows). Does not reload.
    void setNummobookModel(const std::optional<NMNummoModel> &model);
    std::vector<NMHomeFlowCellLayoutPtr> &dataList() { return dataList_; }
    const std::vector<NMHomeFlowCellLayoutPtr> &dataList() const { return dataList_; }
    // The width the rows are laid out for (the paper's width).
    qreal rowWidth() const;

    // Row operations after a day-store action. A named record (md5) selects the row; an empty
    // one means the data source's last tapped cell.
    void insertARowWithModel(const std::optional<NMSingleRecordModel> &record, int index);
    void updateARow(const QString &md5 = {});
    void deleteARow(const QString &md5 = {});
    void deleteAndReload(const QString &md5 = {});
    void nm_reloadDataWithAnimated(bool animated);
    void reloadData();
    bool isAnimatingRows() const;

    // Table access.
    int numberOfRows() const { return int(rowY_.size()); }
    QRectF rectForRow(int row) const;
    NMHomeFlowCell *cellForRow(int row) const;
    int rowForCell(const NMHomeFlowCell *cell) const;
    int rowForRecord(const QString &md5) const;
    int rowAt(const QPointF &pos) const;
    QList<NMHomeFlowCell *> visibleCells() const;
    NMHomeFlowCell *dequeueReusableCell();
    QWidget *shadowImageView() const { return shadowImageView_; }

    // Theme of the mouth shadow (also on every theme change).
    void nightVersionThemeChanging();

protected:
    void scrollViewDidScroll() override;
    void resizeEvent(QResizeEvent *e) override;
    bool event(QEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void computeRows();
    void layoutRows();
    NMHomeFlowCell *targetCell(const QString &md5, int *row) const;
    void animateFrom(const QHash<const NMHomeFlowCellLayout *, qreal> &oldY, QWidget *appearing);
    void attachShadow();
    void customTagNameDidChange(const QVariantMap &info);
    std::shared_ptr<NMHomeFlowCellLayout> makeLayout(const NMSingleRecordModel &record) const;

    NMNummobookTableDataSource *dataSource_ = nullptr;
    std::optional<NMNummoModel> nummobookModel_;
    std::vector<NMHomeFlowCellLayoutPtr> dataList_;
    std::vector<qreal> rowY_;
    std::vector<qreal> rowH_;
    QHash<int, NMHomeFlowCell *> visible_;
    QList<NMHomeFlowCell *> reusable_;
    QWidget *headerView_;
    QWidget *footerView_;
    QPointer<QWidget> shadowImageView_;
    qreal rowShift_ = 0;         // animating: 1 -> 0 from old to new row positions
    QHash<const NMHomeFlowCellLayout *, qreal> shiftFrom_;
    bool deleting_ = false;
};

} // namespace nm
