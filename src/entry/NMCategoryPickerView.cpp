/*
 * Shows one direction's categories a page at a time in a grid of reusable cells. categories_ holds
 * the list, page_ picks the slice the cells_ show, and refreshCells rewrites every cell from these
 * and from selected_. The selection is kept as a copy of a model and is found again by
 * indexOfCategory whenever the list is reread, so it survives reloads and cloud updates. Paging
 * comes from the wheel, from horizontal drags on the view, and, through an event filter, from
 * drags that start on a cell. All drags share pressPos_ and flicking_ and end in endFlick.
 */
#include "NMCategoryPickerView.h"

#include "ColorExtensions.h"
#include "Database.h"
#include "Glossmer.h"
#include "NMToast.h"
#include "NotificationCenter.h"
#include "FeedbackExtensions.h"
#include "NMCategoryHelper.h"
#include "PickerSetters.h"
#include "SoundEffectManager.h"
#include "StringExtensions.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

using namespace nm;
using nm::NMToast;

NMCategoryPickerView::NMCategoryPickerView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    dk_followTheme(this);
    // Cells made while the grid is being shown would inherit its disabled updates.
    ensureCells();
    auto &center = NotificationCenter::defaultCenter();
    const auto main = NotificationCenter::Delivery::MainThread;
    // The removal notification carries a map holding primaryID; the update notification carries
    // the ID itself as its object.
    center.addObserver(this, QString::fromLatin1(kNMCloudDidRemoveACategoryNotification),
                       [this](const Notification &n) { didRemoveCategory(n.object.toMap().value(QStringLiteral("primaryID")).toString()); },
                       main);
    center.addObserver(this, QString::fromLatin1(kNMCloudDidUpdateACategoryNotification),
                       [this](const Notification &n) { didUpdateCategory(n.object.toString()); }, main);
    center.addObserver(this, QStringLiteral("com.nummo.notifications.icloud.first.engine.didend"),
                       [this](const Notification &) { firstSyncDidEnd(); }, main);
}

NMCategoryPickerView::~NMCategoryPickerView() { NotificationCenter::defaultCenter().removeObservers(this); }

void NMCategoryPickerView::notifySelection()
{
    if (selected_ && didSelectCategoryHandler)
        didSelectCategoryHandler(*selected_);
}

void NMCategoryPickerView::didRemoveCategory(const QString &primaryID)
{
    const auto it = std::find_if(categories_.begin(), categories_.end(),
                                 [&](const NMCategoryModel &c) { return c.primaryID == primaryID; });
    // An empty or unlisted ID changes nothing.
    if (primaryID.isEmpty() || it == categories_.end())
        return;
    categories_.erase(it);
    // Removing a category can drop the last page. With 8 cells a page, going from 9 categories to
    // 8 leaves one page, so page_ clamps to 0.
    page_ = std::clamp(page_, 0, pageCount() - 1);
    if (selected_ && selected_->primaryID == primaryID) {
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("data_category_chose_been_deleted")));
        selected_.reset();
        // setSelectedCategory also moves to the new selection's page. With an empty list the
        // selection stays empty, and notifySelection then calls no handler.
        if (!categories_.empty())
            setSelectedCategory(categories_.front());
        notifySelection();
    }
    refreshCells();
}

void NMCategoryPickerView::didUpdateCategory(const QString &primaryID)
{
    db::Database *db = db::Database::defaultDatabase();
    const auto stored = db && !primaryID.isEmpty() ? db->object<NMCategoryModel>(primaryID) : std::nullopt;
    if (!stored)
        return;
    for (auto &c : categories_) {
        // Only a listed entry with a non-empty title is replaced, and the loop ends at the first
        // match.
        if (c.primaryID != primaryID || c.title.isEmpty())
            continue;
        c = *stored;
        if (selected_ && selected_->primaryID == primaryID) {
            selected_ = *stored;
            notifySelection();
        }
        refreshCells();
        return;
    }
}

void NMCategoryPickerView::firstSyncDidEnd()
{
    // Before any direction is set there is no list to reread.
    if (!isIncome_)
        return;
    categories_ = *isIncome_ ? NMCategoryHelper::userCategoryListForEarning(true)
                             : NMCategoryHelper::userCategoryListForCosting(true);
    // Unlike reload, this drops the earlier selection: the first category is selected and
    // reported.
    selected_.reset();
    page_ = 0;
    if (!categories_.empty())
        selected_ = categories_.front();
    refreshCells();
    notifySelection();
}

void NMCategoryPickerView::ensureCells()
{
    // Cells are made once; rebuildCells empties cells_ so that they are made again.
    if (!cells_.empty())
        return;
    for (int i = 0; i < itemsPerPage(); ++i) {
        auto *cell = new NMCategoryCell(this);
        // Each cell knows only its slot; tapSlot adds the offset of the current page.
        connect(cell, &NMCategoryCell::tapped, this, [this, i] { tapSlot(i); });
        // The filter lets a drag that starts on a cell page the grid.
        cell->installEventFilter(this);
        cell->show();
        cells_.push_back(cell);
    }
}

QRect NMCategoryPickerView::cellFrame(int slot) const
{
    // For example, a 340 x 168 view gives cells 80 wide ((340 - 20) / 4) and 80 high ((168 - 8) /
    // 2). Slot 5 is column 2, row 1, so its frame starts at x 170, y 88.
    const qreal w = (width() - 20.0) / itemsPerColumn();
    const qreal h = (height() - 8.0) / itemsPerRow();
    // A page fills column by column from the top left, rowSpacing() between the rows.
    const int col = slot / itemsPerRow();
    const int row = slot % itemsPerRow();
    return QRectF(10 + col * w, row * (h + rowSpacing()), w, h).toRect();
}

void NMCategoryPickerView::rebuildCells()
{
    // The old cells are deleted first, so ensureCells sees an empty list and makes itemsPerPage()
    // new ones.
    for (NMCategoryCell *cell : cells_)
        delete cell;
    cells_.clear();
    ensureCells();
    refreshCells();
}

NMCategoryCell *NMCategoryPickerView::cellAt(int slot) const
{
    return slot >= 0 && slot < int(cells_.size()) ? cells_[size_t(slot)] : nullptr;
}

int NMCategoryPickerView::pageCount() const
{
    // An empty list still counts as one page, so page_ clamps to 0. 17 categories at 8 a page make
    // 3 pages.
    return std::max(1, int(std::ceil(double(categories_.size()) / itemsPerPage())));
}

void NMCategoryPickerView::setCurrentPage(int page)
{
    // An out-of-range page clamps to the nearest end, and an unchanged page skips the refresh.
    page = std::clamp(page, 0, pageCount() - 1);
    if (page == page_)
        return;
    page_ = page;
    refreshCells();
}

int NMCategoryPickerView::indexOfCategory(const NMCategoryModel &category) const
{
    // The first pass matches by primaryID. The second pass, by title and way, finds a model whose
    // primaryID is empty or not listed.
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
    // Asking for the same direction again keeps the list, page and selection, and the selected
    // argument is ignored.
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
    // The old selection is looked up in the new list, so its data is refreshed. If it is gone, the
    // first category is selected instead.
    if (selected_) {
        const int at = indexOfCategory(*selected_);
        selected_.reset();
        if (at >= 0)
            selected_ = categories_[size_t(at)];
    }
    if (!selected_ && !categories_.empty())
        selected_ = categories_.front();
    // The page is kept when it still exists; otherwise it clamps to the last page.
    page_ = std::clamp(page_, 0, pageCount() - 1);
    refreshCells();
}

void NMCategoryPickerView::refreshCells()
{
    ensureCells();
    // Before the first setIsIncome, the cells are told the grid shows expenses.
    const bool income = isIncome_.value_or(false);
    for (int slot = 0; slot < itemsPerPage(); ++slot) {
        NMCategoryCell *cell = cells_[size_t(slot)];
        cell->setGeometry(cellFrame(slot));
        const size_t index = size_t(page_ * itemsPerPage() + slot);
        // Slots past the end of the list become empty, unselected placeholders.
        if (index >= categories_.size()) {
            cell->setIsPlaceholder(true);
            cell->setSelected(false);
            cell->setImage({}, {});
            continue;
        }
        const NMCategoryModel &c = categories_[index];
        cell->setIsPlaceholder(false);
        cell->setImage(c.iconName, nm_tagWithTagKey(c.title));
        // Selection is compared by primaryID only.
        cell->setSelected(selected_ && selected_->primaryID == c.primaryID);
        cell->setIsIncome(income);
    }
    // Each row's titles share one size.
    std::vector<QStringList> rows(static_cast<size_t>(itemsPerRow()));
    // Slots with the same slot % itemsPerRow() form one row; on a 2-row page, slots 0, 2, 4 and 6
    // are the top row. Each cell receives the non-empty texts of its row.
    for (int slot = 0; slot < itemsPerPage(); ++slot)
        if (!cells_[size_t(slot)]->text().isEmpty())
            rows[size_t(slot % itemsPerRow())] << cells_[size_t(slot)]->text();
    for (int slot = 0; slot < itemsPerPage(); ++slot)
        cells_[size_t(slot)]->setRowTitles(rows[size_t(slot % itemsPerRow())]);
    // Repaints the page dots for the new page.
    update();
}

void NMCategoryPickerView::tapSlot(int slot)
{
    // slot is relative to the current page.
    const size_t index = size_t(page_ * itemsPerPage() + slot);
    if (index >= categories_.size())
        return;
    nm_peekFeedback();
    // A tap on the category that is already selected is still reported.
    selected_ = categories_[index];
    refreshCells();
    if (didSelectCategoryHandler)
        didSelectCategoryHandler(*selected_);
}

void NMCategoryPickerView::resizeEvent(QResizeEvent *)
{
    ensureCells();
    // A resize only moves the cells; their contents stay.
    for (int slot = 0; slot < int(cells_.size()); ++slot)
        cells_[size_t(slot)]->setGeometry(cellFrame(slot));
}

void NMCategoryPickerView::paintEvent(QPaintEvent *)
{
    const int pages = pageCount();
    // A single page draws no dots.
    if (pages < 2)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal d = 5, gap = 6;
    // Each dot is 5 points with 6 between, so 3 pages take 27 points, centred. At height() - 6,
    // the 5-point dots end one point above the bottom edge.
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
    // The larger axis counts, so horizontal scrolling pages too. A negative sum (down or left)
    // goes forward. One standard 120 wheel step turns one page, and smaller touchpad deltas add up
    // to it.
    wheelAccum_ += std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    if (std::abs(wheelAccum_) >= 120) {
        const int before = page_;
        setCurrentPage(page_ + (wheelAccum_ < 0 ? 1 : -1));
        if (page_ != before)
            SoundEffectManager::shared().playSweap();
        // The sum resets after each turn, even when the page was already at an end.
        wheelAccum_ = 0;
    }
    e->accept();
}

void NMCategoryPickerView::mousePressEvent(QMouseEvent *e)
{
    pressPos_ = e->globalPosition();
    flicking_ = false;
}

void NMCategoryPickerView::mouseMoveEvent(QMouseEvent *e)
{
    // More than 10 points of horizontal travel marks a drag; vertical movement never does.
    if (std::abs(e->globalPosition().x() - pressPos_.x()) > 10)
        flicking_ = true;
}

void NMCategoryPickerView::mouseReleaseEvent(QMouseEvent *e) { endFlick(e->globalPosition()); }

bool NMCategoryPickerView::endFlick(const QPointF &globalPos)
{
    const bool flicked = flicking_;
    flicking_ = false;
    const qreal dx = globalPos.x() - pressPos_.x();
    // To page, a drag must end more than 30 points from where it started. A shorter drag pages
    // nothing but is still reported as a drag.
    if (!flicked || std::abs(dx) <= 30)
        return flicked;
    const int before = page_;
    setCurrentPage(page_ + (dx < 0 ? 1 : -1));
    if (page_ != before)
        SoundEffectManager::shared().playSweap();
    return true;
}

bool NMCategoryPickerView::eventFilter(QObject *watched, QEvent *event)
{
    // A drag that starts on a cell pages the grid instead of choosing the cell.
    if (qobject_cast<NMCategoryCell *>(watched)) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            pressPos_ = static_cast<QMouseEvent *>(event)->globalPosition();
            flicking_ = false;
            break;
        case QEvent::MouseMove:
            if (std::abs(static_cast<QMouseEvent *>(event)->globalPosition().x() - pressPos_.x()) > 10)
                flicking_ = true;
            break;
        case QEvent::MouseButtonRelease:
            // The release is swallowed after a drag, so the cell does not treat it as a tap.
            if (endFlick(static_cast<QMouseEvent *>(event)->globalPosition()))
                return true;
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
