/*
 * Answers the table's data-source calls from the table's own dataList(): the row count, row
 * heights and cell contents all come from the layouts stored there. A tap is checked, in order,
 * against the category-sync callback, the record's validity and the detail screen's registration
 * before the detail controller is pushed. The tapped cell is kept in a guarded pointer, so a cell
 * destroyed later reads as null. Scroll callbacks pull the offset back near the end of the content
 * and keep a minimum bottom inset.
 */
#include "NMHomeViewProxy.h"

#include "FeedbackExtensions.h"
#include "Glossmer.h"
#include "NMHomeFlowCell.h"
#include "NMScreenRegistry.h"
#include "NMToast.h"
#include "NMUsefulUtil.h"
#include "ViewControllerExtensions.h"

namespace nm {

NMHomeViewProxy::NMHomeViewProxy(QObject *parent) : QObject(parent) {}

NMHomeFlowCell *NMHomeViewProxy::lastedSelectedCell() const { return lastedSelectedCell_; }

int NMHomeViewProxy::numberOfRows(NMNummobookTableView *table)
{
    return int(table->dataList().size());
}

qreal NMHomeViewProxy::heightForRow(NMNummobookTableView *table, int row)
{
    const auto &list = table->dataList();
    // An empty list or an out-of-range row gets height 0, and the table's layout skips rows of
    // height 0.
    if (list.empty() || row < 0 || row >= int(list.size()))
        return 0;
    return list[size_t(row)]->cellHeight;
}

NMHomeFlowCell *NMHomeViewProxy::cellForRow(NMNummobookTableView *table, int row)
{
    // The cell is taken before the range check, so a row outside the list gets the dequeued cell
    // back without a new layout.
    NMHomeFlowCell *cell = table->dequeueReusableCell();
    const auto &list = table->dataList();
    if (!list.empty() && row >= 0 && row < int(list.size())) {
        cell->setLayout(list[size_t(row)]);
        // Only the last row is marked as bottom; with 3 rows, that is row 2.
        cell->setIsBottom(row == int(list.size()) - 1);
    }
    return cell;
}

void NMHomeViewProxy::didSelectRow(NMNummobookTableView *table, int row)
{
    const auto &list = table->dataList();
    if (list.empty() || row < 0 || row >= int(list.size()))
        return;
    // The callback is optional; when it is unset, the sync counts as completed.
    if (isCategorySyncNotCompleted && isCategorySyncNotCompleted()) {
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("icloud_category_syncing_not_completed")));
        return;
    }
    // The table returns only cells it has on screen, so a row without a visible cell opens
    // nothing.
    NMHomeFlowCell *cell = table->cellForRow(row);
    if (!cell)
        return;
    // A record deleted meanwhile (sync, another screen) opens nothing: the page is reloaded.
    if (!cell->recordIsValid()) {
        if (reloadPageHandler)
            reloadPageHandler(table);
        return;
    }
    // Rows open nothing until the detail screen is registered.
    if (!NMScreenRegistry::has(QStringLiteral("NMFlowDetailController")))
        return;
    cell->calculateOriginalFrame();
    // The cell is stored before the push, so lastedSelectedCell() already returns it while the
    // detail opens, and the table can use it later when it updates or deletes with an empty id.
    lastedSelectedCell_ = cell;
    nm_peekFeedback();
    if (ViewController *top = currentViewController()) {
        // With no model, the detail gets an empty QVariant; otherwise it gets the model's value
        // wrapped.
        const QVariant model = table->nummobookModel() ? QVariant::fromValue(*table->nummobookModel()) : QVariant();
        pushDetailControllerWithLayout(top, QVariant::fromValue(cell->layout()), model, {});
    }
}

void NMHomeViewProxy::scrollViewDidScroll(NMNummobookTableView *table)
{
    const QPointF offset = table->contentOffset();
    // This clamps when the offset comes within 21.5 of the content height. For a content height of
    // 1000 and an offset y of 980, -20 > -21.5, so the offset is set to 1000 - 21.5 = 978.5.
    if (offset.y() - table->contentHeight() > -21.5)
        table->setContentOffset({offset.x(), table->contentHeight() - 9.5 - 12});
    // The bottom inset has a floor of the safe-area bottom plus 78, so a safe-area bottom of 34
    // gives 112. A larger inset is never lowered here.
    const int bottom = NMUsefulUtil::nm_safeAreaInsets().bottom() + 78;
    if (table->contentInset().bottom() < bottom) {
        // Only the bottom: a pull-down may be holding the list open at the top.
        QMargins inset = table->contentInset();
        inset.setBottom(bottom);
        table->setContentInset(inset);
    }
}

} // namespace nm
