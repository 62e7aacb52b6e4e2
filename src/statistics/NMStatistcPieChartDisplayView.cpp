/*
 * Lays out the pie-chart statistics page: the pie chart at the top, a rounded card below holding a
 * scrolling list of category rows, a placeholder face for empty data, and a detail list that
 * slides in from the right over the card. chartInit must run first; until then pie_, card_, table_
 * and detail_ are unset, and the layout calls ignore sizes. Data comes from dataSource.
 * reloadChart has it fill the pie asynchronously, and the completion rebuilds the rows. Selecting
 * a row highlights its slice and asks for day records. detailToken_ and the selected row decide
 * whether an answer still applies when it arrives.
 */
#include "NMStatistcPieChartDisplayView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "NMBasePresentNavController.h"
#include "FeedbackExtensions.h"
#include "Label.h"
#include "NMCacheManager.h"
#include "NMEmptyFaceView.h"
#include "NMStatisticDetailView.h"
#include "NMStatisticOverviewCell.h"
#include "NMStatisticPieChartView.h"
#include "NMUsefulUtil.h"
#include "SerialQueue.h"
#include "StringExtensions.h"
#include "ThemeManager.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <memory>

using namespace nm;

namespace {
const QString kPieSlide = QStringLiteral("detailSlide");
ColorPicker cardPicker() { return ColorPicker(QColor(250, 250, 250), nq_cardBGColorPicker().night()); }

// The card's outline in its own coordinates: top corners rounded, the bottom past its edge.
QPainterPath cardPath(const QRect &rect)
{
    QPainterPath path;
    // The top edge moves down 1 px and the bottom edge 20 px past the rect, so only the top
    // corners show their radius of 20.
    path.addRoundedRect(QRectF(rect).adjusted(0, 1, 0, 20), 20, 20);
    return path;
}

// The rounded card under the ranking, with its soft shadow.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath path = cardPath(rect());
        // The same outline is painted 1 px higher in faint black first, so a thin shadow line
        // shows above the card's top.
        p.fillPath(path.translated(0, -1), QColor(0, 0, 0, 14));
        p.fillPath(path, cardPicker().current());
    }
};

// Rows scrolled up under the card's top stay inside its rounded corners.
void clipToCard(QScrollArea *table)
{
    // The outline reaches 20 px below the table, so it is intersected with the table's own rect.
    table->setMask(QRegion(cardPath(table->rect()).toFillPolygon().toPolygon()) & QRegion(table->rect()));
}
} // namespace

NMStatistcPieChartDisplayView::NMStatistcPieChartDisplayView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

NMStatisticPieChartView *NMStatistcPieChartDisplayView::pieChartView()
{
    // Created lazily, so updateDateWithDateData can reach the chart before chartInit.
    if (!pie_)
        pie_ = new NMStatisticPieChartView(this);
    return pie_;
}

QRect NMStatistcPieChartDisplayView::pieChartViewDownFrame() const
{
    return QRect(0, DeviceProfile::current().isPad() ? 20 : 0, width(), NMStatisticPieChartView::kHeight);
}

QRect NMStatistcPieChartDisplayView::cardFrame() const
{
    // The card keeps a 13 px margin on each side and runs from y 350 (370 on a pad) to the bottom.
    // Its height is clamped to 0 when the view is shorter.
    const int y = DeviceProfile::current().isPad() ? 370 : 350;
    return QRect(13, y, width() - 26, std::max(0, height() - y));
}

void NMStatistcPieChartDisplayView::chartInit()
{
    // The guard keeps the handlers and child widgets from being created twice.
    if (initialised_)
        return;
    initialised_ = true;
    QPointer<NMStatistcPieChartDisplayView> weak(this);
    // A change of either mode closes the detail list and reloads. The weak pointer makes a handler
    // call after this view is destroyed do nothing.
    auto reload = [weak](int) {
        if (!weak)
            return;
        weak->showOrHideCategoryDetailView(false);
        weak->reloadChart();
    };
    pieChartView()->modeHandlerSet(reload).dateModeHandlerSet(reload);
    pie_->setGeometry(pieChartViewDownFrame());
    pie_->show();
    setupTableviews();
}

void NMStatistcPieChartDisplayView::setupTableviews()
{
    card_ = new Card(this);
    card_->setGeometry(cardFrame());
    table_ = new QScrollArea(card_);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    table_->viewport()->setAutoFillBackground(false);
    tableContent_ = new QWidget;
    tableContent_->setAttribute(Qt::WA_TranslucentBackground);
    table_->setWidget(tableContent_);
    // setWidget turns on the palette fill: the card shows through instead, also by night.
    tableContent_->setAutoFillBackground(false);
    table_->setGeometry(card_->rect());
    clipToCard(table_);
    card_->show();
    detail_ = new NMStatisticDetailView(this);
    detail_->hide();
    emptyFace_ = new NMEmptyFaceView(this);
    // It is 100 x 100, and callers centre it by moving it to the card's centre minus 50.
    emptyFace_->resize(100, 100);
}

void NMStatistcPieChartDisplayView::reloadChart()
{
    if (!dataSource)
        return;
    QPointer<NMStatistcPieChartDisplayView> weak(this);
    dataSource->asyncLoadPieChartData(pieChartView(), [weak] {
        if (weak)
            weak->loadPieCharDateCompletion();
    });
}

void NMStatistcPieChartDisplayView::loadPieCharDateCompletion()
{
    ++loads_;
    // Resetting alreadyShowAnimation lets every row replay its entrance animation after the new
    // data arrives.
    detail_->showing = false;
    showOrHideCategoryDetailView(false);
    for (NMStatisticOverviewCell *cell : cells_)
        cell->alreadyShowAnimation = false;
    const QRect card = cardFrame();
    if (dataSource->hasData()) {
        emptyFace_->hide();
        table_->show();
        reloadRows();
    } else {
        // With no data the table is hidden, the rows are still rebuilt, and the face is centred on
        // the card and raised above it.
        emptyFace_->move(card.center().x() - 50, card.center().y() - 50);
        emptyFace_->raise();
        table_->hide();
        reloadRows();
        emptyFace_->show();
    }
}

void NMStatistcPieChartDisplayView::reloadRows()
{
    const auto &bars = dataSource ? dataSource->pieChartsDataList() : std::vector<NMStatisticBarModel>{};
    // Cells are reused: extras are deleted from the end and new ones appended. Removing only from
    // the end keeps each row index captured in the click handlers pointing at the same position.
    while (cells_.size() > bars.size()) {
        delete cells_.back();
        cells_.pop_back();
    }
    while (cells_.size() < bars.size()) {
        auto *cell = new NMStatisticOverviewCell(tableContent_);
        const int row = int(cells_.size());
        connect(cell, &NMStatisticOverviewCell::clicked, this, [this, row] { didSelectRow(row); });
        cell->show();
        cells_.push_back(cell);
    }
    const int w = table_->viewport()->width();
    const int top = 20;
    const int bottom = NMUsefulUtil::nm_safeAreaInsets().bottom();
    // The content height is a 20 px top margin, one kHeight per row and the bottom safe inset, so
    // the last row can scroll clear of the inset.
    tableContent_->resize(w, top + NMStatisticOverviewCell::kHeight * int(bars.size()) + bottom);
    for (size_t i = 0; i < bars.size(); ++i) {
        NMStatisticOverviewCell *cell = cells_[i];
        cell->setGeometry(0, top + int(i) * NMStatisticOverviewCell::kHeight, w, NMStatisticOverviewCell::kHeight);
        cell->setModel(bars[i]);
        cell->setLayout(dataSource->barLayout());
        // While the detail list is open, only the selected row stays highlighted; otherwise every
        // row gets its normal look.
        if (detail_->showing)
            cell->nm_setHightlighted(int(i) == detail_->selectedRow);
        else
            cell->resetNormalStatus();
        // Entrance delays are staggered by 0.01 per row, so row 5 starts after 0.05.
        cell->showAnimationIfNeededWithDelay(int(i) * 0.01);
    }
}

void NMStatistcPieChartDisplayView::didSelectRow(int row)
{
    // Feedback fires before the bounds check, so even a rejected row gives it.
    nm_peekFeedback();
    // The row must exist both in the pie's values and among the cells.
    if (row < 0 || row >= int(pie_->values().size()) || row >= int(cells_.size()))
        return;
    const int selected = detail_->selectedRow;
    if (selected >= 0 && selected < int(cells_.size()))
        cells_[size_t(selected)]->nm_setHightlighted(false);
    cells_[size_t(row)]->nm_setHightlighted(true);
    // Every accepted tap bumps the token, which discards any day records still on their way.
    ++detailToken_;
    // Tapping the selected row again deselects it: the slice highlight is removed and the list
    // closes.
    if (row == selected) {
        detail_->selectedRow = -1;
        pie_->removeHightlight();
        showOrHideCategoryDetailView(false);
        return;
    }
    detail_->selectedRow = row;
    const NMStatisticBarModel bar = pie_->values()[size_t(row)];
    pie_->highlightChartAtIndex(row);
    pie_->updateInfoColor(bar.color);
    showOrHideCategoryDetailView(true);
    // Only the answer for the row still selected under this request lands.
    const quint64 token = detailToken_;
    // Until the detail view has a width of its own, the card width minus 64 is used, which is the
    // same width setDetailProgress gives the detail view.
    const double width = detail_->layoutWidth() > 0 ? detail_->layoutWidth() : cardFrame().width() - 64;
    const bool landscape = NMBasePresentNavController::nm_isLandScape();
    QPointer<NMStatistcPieChartDisplayView> weak(this);
    dataSource->getFormatedByDayWithTagTitle(
        bar.key, pie_->dateMode(), pie_->status(), [weak, token, row, width, landscape](const NMStatsDataSource::DayRecords &days) {
            auto content = std::make_shared<NMStatisticDetailView::Content>(NMStatisticDetailView::prepare(days, width, landscape));
            runOnMainThread([weak, token, row, content] {
                // The answer lands only if the view still exists, no newer tap or close has bumped
                // the token, and this row is still selected.
                if (!weak || weak->detailToken_ != token || weak->detail_->selectedRow != row)
                    return;
                weak->detail_->setContent(*content);
            });
        });
}

void NMStatistcPieChartDisplayView::setDetailProgress(double p)
{
    detailProgress_ = p;
    const QRect card = cardFrame();
    const QRect in(card.x() + 64, card.y(), card.width() - 64, card.height());
    // The detail view covers the card except a 64 px strip on the left and is pushed right by
    // width × (1 - p). With width 300 and p = 0.5 it sits 150 px to the right; at p = 1 it is in
    // place.
    detail_->setGeometry(in.translated(int(std::lround(in.width() * (1 - p))), 0));
}

void NMStatistcPieChartDisplayView::showOrHideCategoryDetailView(bool show)
{
    // A second request while the list moves is dropped, except a close during the opening:
    // a reload or a new direction must not leave the old group's list on screen.
    if (!detail_ || (detail_->animating && (show || !opening_)))
        return;
    detail_->animating = true;
    opening_ = show;
    if (show) {
        // An open request while the list is already showing just releases the animating flag.
        if (detail_->showing) {
            detail_->animating = false;
            return;
        }
        // The old content is cleared before the slide, so the previous group's days never show
        // during the opening.
        detail_->clear();
        setDetailProgress(0);
        detail_->show();
        detail_->raise();
        for (size_t i = 0; i < cells_.size(); ++i)
            if (int(i) != detail_->selectedRow)
                cells_[i]->nm_setHightlighted(false);
        // Starting from the current progress lets a slide pick up from wherever the list stands.
        auto anim = BasicAnimation::make(detailProgress_, 1.0, 0.25, TimingCurve::EaseInEaseOut);
        anim->setUpdateHandler([this](double p) { setDetailProgress(p); });
        anim->setCompletion([this](bool finished) {
            if (!finished)
                return; // turned into a close
            opening_ = false;
            detail_->animating = false;
            detail_->showing = true;
        });
        AnimationManager::shared().add(this, kPieSlide, anim);
        return;
    }
    // Closing puts every row back to its normal look before the slide.
    for (NMStatisticOverviewCell *cell : cells_)
        cell->resetNormalStatus();
    auto anim = BasicAnimation::make(detailProgress_, 0.0, 0.25, TimingCurve::EaseInEaseOut);
    anim->setUpdateHandler([this](double p) { setDetailProgress(p); });
    // The close finishes whether or not it ran to the end. It hides the list, clears the selection
    // and bumps the token, so late day records are dropped.
    anim->setCompletion([this](bool) {
        detail_->hide();
        detail_->animating = false;
        detail_->showing = false;
        detail_->selectedRow = -1;
        ++detailToken_;
    });
    AnimationManager::shared().add(this, kPieSlide, anim);
}

void NMStatistcPieChartDisplayView::updateDateWithDateData(const QVariantMap &data)
{
    // The data is stored and passed to the chart only; nothing is reloaded here.
    customDateData_ = data;
    pieChartView()->setCustomData(data);
}

void NMStatistcPieChartDisplayView::updateLayoutWithSize(const QSize &size)
{
    // Before chartInit the child widgets do not exist, so the size is ignored.
    if (!initialised_)
        return;
    resize(size);
}

void NMStatistcPieChartDisplayView::resizeEvent(QResizeEvent *)
{
    if (!initialised_)
        return;
    pie_->setGeometry(pieChartViewDownFrame());
    card_->setGeometry(cardFrame());
    table_->setGeometry(card_->rect());
    clipToCard(table_);
    // Rows first: closing the list below puts them back to their normal look.
    reloadRows();
    // Passing the selected row takes didSelectRow's same-row path, which clears the selection and
    // closes the list.
    if (detail_->selectedRow >= 0)
        didSelectRow(detail_->selectedRow);
    if (emptyFace_->showing())
        emptyFace_->move(cardFrame().center().x() - 50, cardFrame().center().y() - 50);
    if (detail_->isVisible())
        setDetailProgress(detailProgress_);
}
