#pragma once
// The data source and delegate of every home day list: rows from the list's layouts, cells
// configured from them, the row tap that opens the record detail, and the list's scroll
// limits. One instance serves all pages.

#include "NMNummobookTableView.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace nm {

class NMHomeFlowCell;

class NMHomeViewProxy : public QObject, public NMNummobookTableDataSource {
    Q_OBJECT
public:
    explicit NMHomeViewProxy(QObject *parent = nullptr);

    int numberOfRows(NMNummobookTableView *table) override;
    qreal heightForRow(NMNummobookTableView *table, int row) override;
    NMHomeFlowCell *cellForRow(NMNummobookTableView *table, int row) override;
    void didSelectRow(NMNummobookTableView *table, int row) override;
    void scrollViewDidScroll(NMNummobookTableView *table) override;
    NMHomeFlowCell *lastedSelectedCell() const override;

    // Whether the first category sync is still running (rows then open nothing).
    std::function<bool()> isCategorySyncNotCompleted;
    // A tapped row whose record is gone: the page is reloaded instead.
    std::function<void(NMNummobookTableView *table)> reloadPageHandler;

private:
    QPointer<NMHomeFlowCell> lastedSelectedCell_;
};

} // namespace nm
