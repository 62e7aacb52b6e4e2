/*
 * Turns one category's budget and spending into the detail screen's UI model. The constructor
 * starts the load at once, so uiModel() stays empty until the completion has run. The completion
 * builds the model with modelFor, stores it and calls budgetDataLoadFinshed. modelFor is static
 * and works out the figures, the record order and each row's height and image.
 */
#include "NQSingleCategoryBudgetDetailPresenter.h"

#include "DeviceProfile.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMAmount.h"
#include "NMCategoryHelper.h"
#include "StringExtensions.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace nm {

NQSingleCategoryBudgetDetailPresenter::NQSingleCategoryBudgetDetailPresenter(const QString &tagKey, QObject *parent)
    : NQBudgetPresenter(parent), tagKey_(tagKey)
{
    startLoadSingleBudgetInfoWithTagKey(tagKey);
}

NQBudgetDetailOfCategoryUIModel NQSingleCategoryBudgetDetailPresenter::modelFor(
    const QString &tagKey, const NMBudgetInfo &info, const std::optional<NMBudgetModel> &budget,
    const QString &iconName, const QString &colorHex)
{
    NQBudgetDetailOfCategoryUIModel m;
    m.categoryName = nm_tagWithTagKey(tagKey);
    m.budget = budget ? budget->getBudgetValueDict().value(tagKey) : QString();
    m.usedMark = Glossmer::sharedInstance().localizedStringForKey(QStringLiteral("used"));
    m.unusedMark = Glossmer::sharedInstance().localizedStringForKey(QStringLiteral("unused"));
    m.iconName = iconName;
    m.iconColorHex = colorHex;
    const auto it = info.categoryExpensesDict.find(tagKey);
    const qint64 spent = it != info.categoryExpensesDict.end() ? it->second.totalExpenseCents : 0;
    // Spent and budget are both in cents, and unused is their difference, which goes negative once
    // spending passes the budget. Example: a budget of 500.00 (50000) and 125.00 spent (12500)
    // give 375.00 unused and progress 0.25. A zero or missing budget gives progress 0.
    const qint64 b = NMBudgetModel::amountCents(m.budget);
    m.usedBudget = NMAmount::plainText(spent);
    m.unusedBudget = NMAmount::plainText(b - spent);
    m.budgetProgress = b > 0 ? double(spent) / double(b) : 0;
    // A category with no spending returns with empty record lists.
    if (it == info.categoryExpensesDict.end())
        return m;
    const double width = DeviceProfile::current().windowSize().width() - 32;
    const QFontMetricsF remarkMetrics(nm_normalFontWithSize(14));
    // Thumbnails are requested at 100 points in device pixels. Without an application object the
    // ratio is taken as 2.
    const qreal scale = qGuiApp ? qGuiApp->devicePixelRatio() : 2.0;
    // Days newest first; within a day the records already are newest first.
    for (auto day = it->second.dataDict.rbegin(); day != it->second.dataDict.rend(); ++day) {
        for (const NMBudgetRecord &r : day->second) {
            double h = 60;
            if (!r->remark.isEmpty())
                h = 60 + std::ceil(remarkMetrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, r->remark).height()) + 1 + 12;
            NQBudgetImageInfo image;
            if (r->firstImageAsset) {
                image.image = r->getThumbImageWithSize(QSize(int(scale * 100), int(scale * 100)));
                if (!image.image.isNull() && image.image.width() > 0) {
                    image.showWidth = 300;
                    // The image is shown 300 wide at its own aspect. A 400×200 thumbnail shows 150
                    // high and adds 162 to the row.
                    image.showHeight = 300.0 * image.image.height() / image.image.width();
                    h += image.showHeight + 12;
                }
            }
            // The three lists grow together, so one index gives a record, its row height and its
            // image.
            m.dataList.push_back(r);
            m.cellHeights.push_back(h);
            m.cellImages.push_back(image);
        }
    }
    return m;
}

void NQSingleCategoryBudgetDetailPresenter::startLoadSingleBudgetInfoWithTagKey(const QString &tagKey)
{
    QString iconName, color;
    // The icon and colour come from the first costing category whose title equals the key. With no
    // match both stay empty.
    for (const NMCategoryModel &c : NMCategoryHelper::userCategoryListForCosting())
        if (c.title == tagKey) {
            iconName = c.iconName;
            color = c.colorString;
            break;
        }
    // The completion may arrive after the presenter is gone; the QPointer makes it do nothing
    // then.
    QPointer<NQSingleCategoryBudgetDetailPresenter> self(this);
    NMCategoryHelper::getBudgetInfoWithCompletion(
        [self, tagKey, iconName, color](quint64, int, const QString &, std::shared_ptr<const NMBudgetInfo> info) {
            if (!self)
                return;
            self->uiModel_ = modelFor(tagKey, *info, NMBudgetModel::budgetObject(), iconName, color);
            if (self->budgetDataLoadFinshed)
                self->budgetDataLoadFinshed();
        },
        tagKey);
}

} // namespace nm
