/*
 * Loads the budget figures, turns them into the main screen's panel texts and rows, and handles
 * the row and button actions. startLoadBudgetData raises a generation number, shows a loading
 * indicator and asks for the budget info asynchronously. applyFigures accepts only the answer to
 * the newest request; it rebuilds the rows and tells the view controller. Each row's progress,
 * overspent flag and right text come from updateUIModelInfo. Editing a row's amount opens the
 * number keypad, can lift the general view so the row stays visible, and on confirm saves the
 * amount, updates the row and loads again.
 */
#include "NQBudgetMainPresenter.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "FeedbackExtensions.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMAmazingLoadingView.h"
#include "NMAmount.h"
#include "NMCategoryHelper.h"
#include "NMDatabase.h"
#include "NMDateUtil.h"
#include "NMToast.h"
#include "NQBudgetCategoryCell.h"
#include "NQBudgetGeneralView.h"
#include "NQBudgetMainViewController.h"
#include "NQNumberKeyBoard.h"
#include "StringExtensions.h"
#include "ViewControllerExtensions.h"
#include "WindowHost.h"
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
QString localized(const char *key)
{
    return Glossmer::sharedInstance().localizedStringForKey(QString::fromLatin1(key));
}

QString money(qint64 cents)
{
    return NMAmount::plainText(cents);
}
} // namespace

NQBudgetMainPresenter::NQBudgetMainPresenter(NQBudgetMainViewController *attachView, QObject *parent)
    : NQBudgetPresenter(parent), attachView_(attachView)
{
}

// Counts the loading indicators under the view that are not hidden; returns 0 before the view is
// loaded.
int NQBudgetMainPresenter::loadingViewCount() const
{
    if (!attachView_ || !attachView_->isViewLoaded())
        return 0;
    const auto loaders = attachView_->view()->findChildren<NMAmazingLoadingView *>();
    return int(std::count_if(loaders.begin(), loaders.end(), [](NMAmazingLoadingView *l) { return !l->isHidden(); }));
}

quint64 NQBudgetMainPresenter::startLoadBudgetData()
{
    // Each call gets a new generation, so answers to earlier calls are dropped in applyFigures.
    const quint64 generation = ++generation_;
    // The completion checks this guarded pointer, so an indicator already deleted is left alone.
    QPointer<NMAmazingLoadingView> loader;
    if (attachView_) {
        QWidget *view = attachView_->view();
        auto *l = new NMAmazingLoadingView(view);
        l->setBackgroundTintColor(Qt::transparent);
        l->setGeometry(view->rect());
        l->show();
        l->raise();
        l->startAnimating();
        loader = l;
    }
    budgetModel_ = NMBudgetModel::budgetObject();
    // The start day comes from the budget object read now; it is 0 when there is none.
    monthStartDay_ = budgetModel_ ? budgetModel_->startDay() : 0;
    QPointer<NQBudgetMainPresenter> self(this);
    NMCategoryHelper::getBudgetInfoWithCompletion(
        [self, generation, loader](quint64, int, const QString &, std::shared_ptr<const NMBudgetInfo> info) {
            // Every load takes down its own indicator, also when a newer load overtook it.
            if (loader)
                loader->stopAnimatingWithCompletion([](bool, NMAmazingLoadingView *l) {
                    l->hide();
                    l->deleteLater();
                });
            if (self)
                self->applyFigures(generation, info);
        });
    return generation;
}

bool NQBudgetMainPresenter::applyFigures(quint64 generation, std::shared_ptr<const NMBudgetInfo> info)
{
    // A stale generation or a null info leaves every member as it was and returns false.
    if (generation != generation_ || !info)
        return false;
    budgetInfo_ = std::move(info);
    // The figures' own read of the budget object is the one the rows go with.
    budgetModel_ = NMBudgetModel::budgetObject();
    setupCategoryList();
    if (attachView_)
        attachView_->budgetDataLoadFinshed(this);
    return true;
}

void NQBudgetMainPresenter::setupCategoryList()
{
    // Rows are rebuilt from scratch in the order of the user's expense categories. A category with
    // no entry in the expenses dictionary keeps 0 cents spent.
    dataList_.clear();
    const NMBudgetModel::ValueDict values = budgetModel_ ? budgetModel_->getBudgetValueDict() : NMBudgetModel::ValueDict();
    for (const NMCategoryModel &c : NMCategoryHelper::userCategoryListForCosting()) {
        auto m = std::make_unique<NQBudgetCategoryDisplayModel>();
        m->title = nm_tagWithTagKey(c.title);
        m->iconName = c.iconName;
        m->tagKey = c.title;
        m->iconBgColorHex = c.colorString;
        if (budgetInfo_) {
            auto it = budgetInfo_->categoryExpensesDict.find(c.title);
            if (it != budgetInfo_->categoryExpensesDict.end())
                m->totalCostCents = it->second.totalExpenseCents;
        }
        // Set only with a non-zero amount of its own.
        const QString amount = values.value(c.title);
        if (NMBudgetModel::amountCents(amount) != 0) {
            m->isSetted = true;
            m->subTitle = amount;
        }
        updateUIModelInfo(*m);
        dataList_.push_back(std::move(m));
    }
}

void NQBudgetMainPresenter::updateUIModelInfo(NQBudgetCategoryDisplayModel &m)
{
    // Progress is spent ÷ budget, or 0 without a positive budget. Example: budget 50000 cents and
    // spent 62000 gives progress 1.24 and rest −12000, so the row is over and shows "overspent"
    // with 12000 cents. An unset row shows "cost" with the amount spent.
    const qint64 budget = NMBudgetModel::amountCents(m.subTitle);
    const qint64 spent = m.totalCostCents;
    m.progress = budget > 0 ? double(spent) / double(budget) : 0;
    if (m.isSetted) {
        const qint64 rest = budget - spent;
        m.isOver = rest < 0;
        m.rightText = m.isOver ? localized("overspent") + QLatin1Char(' ') + money(-rest) : localized("left") + QLatin1Char(' ') + money(rest);
    } else {
        m.isOver = false;
        m.rightText = localized("cost") + QLatin1Char(' ') + money(spent);
    }
}

NQBudgetCategoryDisplayModel *NQBudgetMainPresenter::itemModelWithIndex(int index)
{
    if (index >= 0 && index < int(dataList_.size()))
        return dataList_[size_t(index)].get();
    // An out-of-range index returns a member reset to defaults. Its pointer is shared, so the next
    // such call overwrites it.
    blank_ = NQBudgetCategoryDisplayModel();
    return &blank_;
}

QVariantMap NQBudgetMainPresenter::baseInfoParams() const
{
    QVariantMap p;
    // Without loaded info, all figures are the defaults. The date falls back to the localized
    // English month name in upper case, using the current month when the period's month is 0.
    const NMBudgetInfo empty;
    const NMBudgetInfo &info = budgetInfo_ ? *budgetInfo_ : empty;
    const QString title = info.period.title;
    p[QStringLiteral("dateStr")] = !title.isEmpty()
                                       ? title
                                       : Glossmer::sharedInstance()
                                             .localizedStringForKey(NMDateUtil::nm_monthEnWith(info.period.month ? info.period.month : QDate::currentDate().month()))
                                             .toUpper();
    // Most figures are shown as absolute values, but the remaining amount keeps its sign, so an
    // overspent budget shows a negative remainder.
    p[QStringLiteral("moneyStr")] = money(std::abs(info.budgetCents));
    p[QStringLiteral("usedMoneyStr")] = money(std::abs(info.expenseOfMonthCents));
    p[QStringLiteral("remainMoneyStr")] = money(info.budgetCents - info.expenseOfMonthCents);
    p[QStringLiteral("todayMoneyStr")] = money(std::abs(info.expenseOfTodayCents));
    p[QStringLiteral("avgMoneyStr")] = money(std::abs(info.avgExpenseOfPassCents));
    p[QStringLiteral("todayRemainMoneyStr")] = money(std::abs(info.avgExpenseOfRestCents));
    p[QStringLiteral("hightestCostStr")] = money(std::abs(info.highestExpenseCents));
    p[QStringLiteral("restDayStr")] = QStringLiteral("%1 %2 %3").arg(localized("left")).arg(info.restDayCount).arg(localized("budget_left_day"));
    return p;
}

void NQBudgetMainPresenter::budgetGeneralViewDidTapBackButton()
{
    nm_peekFeedback();
    // The main screen sits inside the presented container: close what is on top.
    if (ViewController *top = currentViewController())
        nm_popAction(top);
}

void NQBudgetMainPresenter::budgetGeneralViewDidTapEditBudget()
{
    if (attachView_)
        attachView_->didTapBudgetSetting(this);
}

void NQBudgetMainPresenter::budgetGeneralViewDidSelectRow(int index, NQBudgetCategoryCell *cell)
{
    // Out-of-range rows, a missing cell or a missing view controller are ignored.
    if (index < 0 || index >= int(dataList_.size()) || !cell || !attachView_)
        return;
    NQBudgetGeneralView *general = attachView_->budgetGeneralView();
    // The keypad covers the key window, or the general view's window when there is no key window.
    QWidget *host = WindowHost::keyWindow() ? static_cast<QWidget *>(WindowHost::keyWindow()) : general->window();
    auto *keypad = new NQNumberKeyBoard(host);
    keypad->setGeometry(host->rect());
    const int cellBottom = cell->mapTo(general, QPoint(0, cell->height())).y();
    // lift is how far the row's bottom reaches into the keypad's area. With a view 800 high, a
    // keypad 300 high and a row bottom at 620, lift is 120 and the view slides up 120; with lift ≤
    // 0 the view stays.
    const int lift = cellBottom - (general->height() - int(keypad->contentDefaultH()));
    // A shared flag set by confirm and read on dismissal tells a confirmed entry from a cancelled
    // one.
    auto confirmed = std::make_shared<bool>(false);
    QPointer<NQBudgetMainPresenter> self(this);
    QPointer<NQBudgetCategoryCell> cellRef(cell);
    QPointer<Label> label(cell->numberKeyboardInputBindedLabel());
    // The row is found again by its tagKey when the keypad closes, because a load during editing
    // can rebuild dataList_.
    const QString tagKey = dataList_[size_t(index)]->tagKey;

    auto moveGeneral = [self](int to) {
        if (!self || !self->attachView_)
            return;
        QPointer<NQBudgetGeneralView> g(self->attachView_->budgetGeneralView());
        const int from = g->y();
        // Animates the view's y to the target over 0.25 s, eased out, under the "liftAni" key on
        // that view.
        auto a = BasicAnimation::make(from, to, 0.25, TimingCurve::EaseOut);
        a->setUpdateHandler([g](double v) {
            if (g)
                g->move(g->x(), int(std::lround(v)));
        });
        AnimationManager::shared().add(g, QStringLiteral("liftAni"), a);
    };
    keypad->confirmActionHandler = [confirmed] { *confirmed = true; };
    keypad->willDismissHandler = [self, confirmed, cellRef, label, tagKey, lift, moveGeneral] {
        // The view slides back even if the presenter is gone by the time the keypad closes.
        if (lift > 0)
            moveGeneral(0);
        if (!self)
            return;
        self->lift_ = 0;
        NQBudgetCategoryDisplayModel *m = nullptr;
        for (auto &row : self->dataList_)
            if (row->tagKey == tagKey)
                m = row.get();
        if (!m)
            return;
        if (*confirmed && label) {
            const QString text = label->text();
            // When saving fails, a toast shows the error and the row goes back to its stored
            // model.
            if (!NQBudgetPresenter::updateSingleCategoryBudget(text, tagKey)) {
                NMToast::toastErrorInfo(NMDatabase::saveFailedText(QStringLiteral("budget_save_failed")));
                if (cellRef)
                    cellRef->setDisplayModel(m);
                return;
            }
            m->subTitle = text;
            // An amount of zero cents counts as not set and clears the subtitle.
            m->isSetted = NMBudgetModel::amountCents(text) != 0;
            if (!m->isSetted)
                m->subTitle.clear();
            updateUIModelInfo(*m);
            if (m->cell)
                m->cell->setDisplayModel(m);
            // A new load follows the save, so the panel totals include the new amount.
            self->startLoadBudgetData();
        } else if (cellRef) {
            // Cancelled: the row shows its stored state again.
            cellRef->setDisplayModel(m);
        }
    };
    keypad->showAndFocus();
    nm_peekFeedback();
    // lift_ holds the lift while the keypad is open and is reset to 0 on dismissal.
    if (lift > 0) {
        lift_ = lift;
        moveGeneral(-lift);
    }
    // The row switches to its input state, and its input label receives the keypad's typing.
    cell->numberKeyboardInputState();
    keypad->bindResultLabel(cell->numberKeyboardInputBindedLabel());
}

void NQBudgetMainPresenter::budgetGeneralViewDidExpendRow(int index, NQBudgetCategoryCell *cell)
{
    if (index < 0 || index >= int(dataList_.size()) || !cell || !attachView_)
        return;
    // Stores the row that opened the detail before the view controller opens it.
    lastestExpandCell = cell;
    attachView_->openDetail(*dataList_[size_t(index)], cell);
}

} // namespace nm
