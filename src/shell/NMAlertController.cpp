#include "NMAlertController.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FeedbackExtensions.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMAlertCell.h"
#include "NMReverseChangeButton.h"
#include "NMUsefulUtil.h"
#include "ThemeManager.h"

#include <QEvent>

namespace nm {

namespace {
// Lays the rows out from the top, 54 points each, clipped by its own bounds.
class AlertTable : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        if (onResize)
            onResize();
    }
};

// The view: keeps the list pinned to its top, left and right, 15 points plus the bottom inset
// above its bottom.
class AlertView : public QWidget {
public:
    using QWidget::QWidget;
    QWidget *table = nullptr;

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        if (table) {
            const int bottom = int(NMAlertController::kMargin) + NMUsefulUtil::nm_safeAreaInsets().bottom();
            table->setGeometry(0, 0, width(), std::max(0, height() - bottom));
        }
    }
};
} // namespace

NMAlertController::NMAlertController(const QString &title, QObject *parent) : NMBaseController(parent)
{
    setTitle(title);
}

void NMAlertController::loadView()
{
    setView(new AlertView);
}

void NMAlertController::setupSubviews()
{
    auto *v = static_cast<AlertView *>(view());
    auto *table = new AlertTable(v);
    table->onResize = [this] { layoutRows(); };
    table_ = table;
    v->table = table_;
    reloadData();
}

void NMAlertController::setupWithItems(const QStringList &items, ItemHandler handler)
{
    items_ = items;
    itemHandler_ = std::move(handler);
    reloadData();
}

void NMAlertController::reloadData()
{
    if (!table_)
        return;
    qDeleteAll(cells_);
    cells_.clear();
    for (int i = 0; i < items_.size(); ++i) {
        auto *cell = new NMAlertCell(table_);
        cell->updateMargin(kMargin);
        cell->updateUIWithRow(i, int(items_.size()),
                              QSizeF(DeviceProfile::current().windowSize().width() * 0.97 - 2 * kMargin, kRowHeight));
        cell->titleLabel()->setText(items_[i]);
        connect(cell, &QAbstractButton::clicked, this, [this, i] {
            nm_peekFeedback();
            if (itemHandler_)
                itemHandler_(popupController_, i);
        });
        cell->show();
        cells_ << cell;
    }
    layoutRows();
}

void NMAlertController::layoutRows()
{
    for (int i = 0; i < cells_.size(); ++i)
        cells_[i]->setGeometry(0, int(i * kRowHeight), table_->width(), int(kRowHeight));
}

NMReverseChangeButton *NMAlertController::cancelButton()
{
    if (!cancelButton_) {
        cancelButton_ = new NMReverseChangeButton(view());
        cancelButton_->hide();
        cancelButton_->titleLabel()->setText(NMLocalizedString(QStringLiteral("cancel")));
        cancelButton_->setCornerRadius(15);
        cancelButton_->setTextColor(QColor(0x999999));
        // After the button's own theme binding, so the dim grey (or the night shade) wins.
        ThemeManager::sharedInstance().bind(cancelButton_, QStringLiteral("alertCancelBackground"),
                                            [this](ThemeVersion v) { styleCancelButton(v == ThemeVersion::Night); });
        connect(cancelButton_, &QAbstractButton::clicked, this, [this] {
            if (cancelHandler_)
                cancelHandler_();
        });
    }
    return cancelButton_;
}

void NMAlertController::styleCancelButton(bool night)
{
    if (!cancelButton_)
        return;
    QColor dark(0x18, 0x18, 0x18);
    dark.setAlphaF(0.55f);
    cancelButton_->setBgColor(night ? dark : nm_dimGrayBackgroundColor());
}

} // namespace nm
