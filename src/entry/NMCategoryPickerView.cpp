#include "NMCategoryPickerView.h"

#include "ColorExtensions.h"
#include "NMCategoryHelper.h"
#include "PickerSetters.h"
#include "SoundEffectManager.h"
#include "StringExtensions.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

using namespace nm;

NMCategoryPickerView::NMCategoryPickerView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    dk_followTheme(this);
}

void NMCategoryPickerView::ensureCells()
{
    if (!cells_.empty())
        return;
    for (int i = 0; i < itemsPerPage(); ++i) {
        auto *cell = new NMCategoryCell(this);
        connect(cell, &NMCategoryCell::tapped, this, [this, i] { tapSlot(i); });
        cells_.push_back(cell);
    }
}

QRect NMCategoryPickerView::cellFrame(int slot) const
{
    const qreal w = (width() - 20.0) / itemsPerColumn();
    const qreal h = (height() - 8.0) / itemsPerRow();
    const int row = slot / itemsPerColumn();
    const int col = slot % itemsPerColumn();
    return QRectF(10 + col * w, row * h, w, h).toRect();
}

NMCategoryCell *NMCategoryPickerView::cellAt(int slot) const
{
    return slot >= 0 && slot < int(cells_.size()) ? cells_[size_t(slot)] : nullptr;
}

int NMCategoryPickerView::pageCount() const
{
    return std::max(1, int(std::ceil(double(categories_.size()) / itemsPerPage())));
}

void NMCategoryPickerView::setCurrentPage(int page)
{
    page = std::clamp(page, 0, pageCount() - 1);
    if (page == page_)
        return;
    page_ = page;
    refreshCells();
}

int NMCategoryPickerView::indexOfCategory(const NMCategoryModel &category) const
{
    for (size_t i = 0; i < categories_.size(); ++i)
        if (!category.primaryID.isEmpty() && categories_[i].primaryID == category.primaryID)
            return int(i);
    for (size_t i = 0; i < categories_.size(); ++i)
        if (categories_[i].title == category.title && categories_[i].way == category.way)
            return int(i);
    return -1;
}

void NMCategoryPickerView::setIsIncome(bool income, const std::optional<NMCategoryModel> &selected)
{
    if (isIncome_ && *isIncome_ == income)
        return;
    isIncome_ = income;
    categories_ = income ? NMCategoryHelper::userCategoryListForEarning(true)
                         : NMCategoryHelper::userCategoryListForCosting(true);
    page_ = 0;
    selected_.reset();
    if (selected) {
        const int at = indexOfCategory(*selected);
        if (at >= 0)
            selected_ = categories_[size_t(at)];
    }
    if (!selected_ && !categories_.empty())
        selected_ = categories_.front();
    if (selected_)
        page_ = indexOfCategory(*selected_) / itemsPerPage();
    refreshCells();
}

void NMCategoryPickerView::setSelectedCategory(const NMCategoryModel &category)
{
    const int at = indexOfCategory(category);
    if (at < 0)
        return;
    selected_ = categories_[size_t(at)];
    page_ = at / itemsPerPage();
    refreshCells();
}

void NMCategoryPickerView::reload()
{
    if (!isIncome_)
        return;
    categories_ = *isIncome_ ? NMCategoryHelper::userCategoryListForEarning(true)
                             : NMCategoryHelper::userCategoryListForCosting(true);
    if (selected_) {
        const int at = indexOfCategory(*selected_);
        selected_.reset();
        if (at >= 0)
            selected_ = categories_[size_t(at)];
    }
    if (!selected_ && !categories_.empty())
        selected_ = categories_.front();
    page_ = std::clamp(page_, 0, pageCount() - 1);
    refreshCells();
}

void NMCategoryPickerView::refreshCells()
{
    ensureCells();
    const bool income = isIncome_.value_or(false);
    for (int slot = 0; slot < itemsPerPage(); ++slot) {
        NMCategoryCell *cell = cells_[size_t(slot)];
        cell->setGeometry(cellFrame(slot));
        const size_t index = size_t(page_ * itemsPerPage() + slot);
        if (index >= categories_.size()) {
            cell->setIsPlaceholder(true);
            cell->setSelected(false);
            cell->setImage({}, {});
            continue;
        }
        const NMCategoryModel &c = categories_[index];
        cell->setIsPlaceholder(false);
        cell->setImage(c.iconName, nm_tagWithTagKey(c.title));
        cell->setSelected(selected_ && selected_->primaryID == c.primaryID);
        cell->setIsIncome(income);
    }
    update();
}

void NMCategoryPickerView::tapSlot(int slot)
{
    const size_t index = size_t(page_ * itemsPerPage() + slot);
    if (index >= categories_.size())
        return;
    selected_ = categories_[index];
    SoundEffectManager::shared().playLightClick();
    refreshCells();
    if (didSelectCategoryHandler)
        didSelectCategoryHandler(*selected_);
}

void NMCategoryPickerView::resizeEvent(QResizeEvent *)
{
    ensureCells();
    for (int slot = 0; slot < int(cells_.size()); ++slot)
        cells_[size_t(slot)]->setGeometry(cellFrame(slot));
}

void NMCategoryPickerView::paintEvent(QPaintEvent *)
{
    const int pages = pageCount();
    if (pages < 2)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal d = 5, gap = 6;
    const qreal total = pages * d + (pages - 1) * gap;
    qreal x = (width() - total) / 2;
    const qreal y = height() - 6;
    const QColor on = dk_commonTextColor().current();
    QColor off = on;
    off.setAlphaF(0.2);
    for (int i = 0; i < pages; ++i, x += d + gap) {
        p.setPen(Qt::NoPen);
        p.setBrush(i == page_ ? on : off);
        p.drawEllipse(QRectF(x, y, d, d));
    }
}

void NMCategoryPickerView::wheelEvent(QWheelEvent *e)
{
    const QPoint delta = e->angleDelta();
    wheelAccum_ += std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    if (std::abs(wheelAccum_) >= 120) {
        const int before = page_;
        setCurrentPage(page_ + (wheelAccum_ < 0 ? 1 : -1));
        if (page_ != before)
            SoundEffectManager::shared().playSweap();
        wheelAccum_ = 0;
    }
    e->accept();
}

void NMCategoryPickerView::mousePressEvent(QMouseEvent *e) { pressPos_ = e->position(); }

void NMCategoryPickerView::mouseReleaseEvent(QMouseEvent *e)
{
    const qreal dx = e->position().x() - pressPos_.x();
    if (std::abs(dx) > 30)
        setCurrentPage(page_ + (dx < 0 ? 1 : -1));
}
