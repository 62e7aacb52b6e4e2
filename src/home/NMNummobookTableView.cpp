/*
 * A scroll view drawn as a receipt: a painted top and torn end enclose rows whose y positions and
 * heights are cached from the data source, and cells are reused from a pool as rows scroll in and
 * out. dataList_ holds one layout per record, built from the database when a model is set. Insert,
 * update and delete edit that list, reload, and then slide rows from their previous y positions
 * using a shared interpolation factor. A tap maps to a row and goes to the data source unless a
 * delete is running. A separate shadow view lives in the parent widget, follows the theme and
 * hides during the launch animation.
 */
#include "NMNummobookTableView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "Database.h"
#include "ImageExtensions.h"
#include "NMCashierReceiptView.h"
#include "Label.h"
#include "NMHomeFlowCell.h"
#include "NotificationCenter.h"
#include "ThemeManager.h"
#include "ViewExtensions.h"
#include "ViewShaker.h"
#include "WidgetRendering.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
const QString kRowsAnimation = QStringLiteral("rowsAni");
const QString kFadeInAnimation = QStringLiteral("fadeInAni");
const QString kSlideAnimation = QStringLiteral("hAni");

// A painted picture that follows the theme (receipt top, torn end, mouth shadow).
class PaintedView : public QWidget {
public:
    using Painter = std::function<void(QPainter &, const QRectF &, bool night)>;
    PaintedView(Painter painter, QWidget *parent) : QWidget(parent), painter_(std::move(painter))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        ThemeManager::sharedInstance().bind(this, QStringLiteral("PaintedView"), [this](ThemeVersion) { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The night flag is read at each paint, and the theme binding only triggers a repaint.
        painter_(p, rect(), ThemeManager::sharedInstance().isNight());
    }

private:
    Painter painter_;
};

QColor paperColor(bool night) { return night ? QColor(0x07, 0x07, 0x07) : QColor(Qt::white); }

void paintReceiptTop(QPainter &p, const QRectF &r, bool night)
{
    const qreal m = NMHomeFlowCell::paperMargin();
    // The paper is inset by paperMargin on both sides, and the shadow image is then drawn over the
    // whole rect.
    p.fillRect(QRectF(m, 0, r.width() - 2 * m, r.height()), paperColor(night));
    const ImagePicker shadow = nm_posShadowImagePicker();
    (night ? shadow.night() : shadow.day()).draw(p, r);
}

void paintReceiptEnd(QPainter &p, const QRectF &r, bool night)
{
    const ImagePicker footer = nm_posFooterImagePicker();
    (night ? footer.night() : footer.day()).draw(p, r);
}

void paintMouthShadow(QPainter &p, const QRectF &r, bool night)
{
    // A vertical gradient runs from translucent black at the top to clear at the bottom; it is
    // darker at night (alpha 200 instead of 90).
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, night ? QColor(0, 0, 0, 200) : QColor(0, 0, 0, 90));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(r, g);
}
} // namespace

NMNummobookTableView::NMNummobookTableView(const QRect &frame, QWidget *parent) : NMScrollView(parent)
{
    setGeometry(frame);
    headerView_ = new PaintedView(paintReceiptTop, contentView());
    footerView_ = new PaintedView(paintReceiptEnd, contentView());
    // Taps are ignored while deleting_ is set, because the deleted row is already gone from
    // dataList_ while the row positions are still the old ones.
    connect(this, &NMScrollView::tapped, this, [this](const QPointF &pos) {
        if (deleting_ || !dataSource_)
            return;
        const int row = rowAt(pos);
        if (row >= 0)
            dataSource_->didSelectRow(this, row);
    });
    auto &center = NotificationCenter::defaultCenter();
    // The shadow may not exist yet, since it is created lazily by the theme handler.
    center.addObserver(this, QStringLiteral("kLaunchAnimationWillStartNotification"), [this](const Notification &) {
        if (shadowImageView_)
            shadowImageView_->setVisible(false);
    });
    center.addObserver(this, QStringLiteral("kLaunchAnimationDidEndNotification"), [this](const Notification &) {
        if (shadowImageView_)
            shadowImageView_->setVisible(true);
    });
    center.addObserver(this, QStringLiteral("kTagTitleNameDidChangeNotification"),
                       [this](const Notification &n) { customTagNameDidChange(n.object.toMap()); });
    ThemeManager::sharedInstance().bind(this, QStringLiteral("NMNummobookTableView"),
                                        [this](ThemeVersion) { nightVersionThemeChanging(); });
    // No data source is set yet, so this uses dataList_ (empty here) to place the header and
    // footer and set the content height.
    computeRows();
}

NMNummobookTableView::~NMNummobookTableView()
{
    // The shadow is created without a parent and later reparented to the table's parent, so it is
    // not a child of the table and is deleted here.
    delete shadowImageView_;
}

qreal NMNummobookTableView::rowWidth() const
{
    // Rows are narrower than the table by paperMargin on each side: a width of 375 with a margin
    // of 10 gives 355.
    return width() - 2 * NMHomeFlowCell::paperMargin();
}

std::shared_ptr<NMHomeFlowCellLayout> NMNummobookTableView::makeLayout(const NMSingleRecordModel &record) const
{
    auto layout = std::make_shared<NMHomeFlowCellLayout>();
    layout->calculate(record, rowWidth());
    return layout;
}

void NMNummobookTableView::setNummobookModel(const std::optional<NMNummoModel> &model)
{
    nummobookModel_ = model;
    // The list is cleared first, so a nullopt model or a missing database leaves it empty. Nothing
    // is laid out here; the view changes only at the next reloadData.
    dataList_.clear();
    if (!model)
        return;
    db::Database *database = db::Database::defaultDatabase();
    if (!database)
        return;
    const auto records = model->fetchRecords(*database).all();
    dataList_.reserve(records.size());
    for (const auto &record : records)
        dataList_.push_back(makeLayout(record));
}

// ---- Rows

void NMNummobookTableView::computeRows()
{
    // Without a data source, the row count comes from dataList_ and every row gets the default
    // kCellHeight.
    const int n = dataSource_ ? dataSource_->numberOfRows(this) : int(dataList_.size());
    rowY_.assign(size_t(std::max(0, n)), 0);
    rowH_.assign(size_t(std::max(0, n)), 0);
    // Rows stack below the header. With header H and heights 80 and 100, rowY_ is H and H+80, the
    // footer sits at H+180, and the content height is H+180 plus the footer height.
    qreal y = kHeaderHeight;
    for (int i = 0; i < n; ++i) {
        rowY_[size_t(i)] = y;
        rowH_[size_t(i)] = dataSource_ ? dataSource_->heightForRow(this, i) : NMHomeFlowCellLayout::kCellHeight;
        y += rowH_[size_t(i)];
    }
    headerView_->setGeometry(0, 0, width(), int(kHeaderHeight));
    footerView_->setGeometry(0, int(std::lround(y)), width(), int(kFooterHeight));
    setContentHeight(y + kFooterHeight);
}

QRectF NMNummobookTableView::rectForRow(int row) const
{
    if (row < 0 || row >= numberOfRows())
        return {};
    return QRectF(0, rowY_[size_t(row)], width(), rowH_[size_t(row)]);
}

void NMNummobookTableView::layoutRows()
{
    const qreal top = contentOffset().y(), bottom = top + height();
    // During a move animation rowShift_ goes from 1 to 0, and a row whose layout has an old y is
    // placed at y + (old - y) * shift. A new y of 200, an old y of 300 and a shift of 0.4 give
    // 240. Rows with no old entry stay at their new y.
    auto positionOf = [this](int row) {
        qreal y = rowY_[size_t(row)];
        if (rowShift_ > 0 && row < int(dataList_.size())) {
            auto it = shiftFrom_.constFind(dataList_[size_t(row)].get());
            if (it != shiftFrom_.constEnd())
                y = y + (*it - y) * rowShift_;
        }
        return y;
    };
    // The first pass returns to the pool each visible cell whose row no longer exists or whose
    // animated span no longer overlaps the viewport.
    for (auto it = visible_.begin(); it != visible_.end();) {
        const int row = it.key();
        const bool keep = row < numberOfRows() && positionOf(row) + rowH_[size_t(row)] > top && positionOf(row) < bottom;
        if (!keep) {
            it.value()->hide();
            reusable_.append(it.value());
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    for (int row = 0; row < numberOfRows(); ++row) {
        const qreal y = positionOf(row);
        // Rows of height 0 and rows wholly outside [top, bottom) at their animated position get no
        // cell.
        if (y + rowH_[size_t(row)] <= top || y >= bottom || rowH_[size_t(row)] <= 0)
            continue;
        NMHomeFlowCell *cell = visible_.value(row);
        if (!cell) {
            // New cells come from the data source, which takes them from the pool through
            // dequeueReusableCell; a null cell leaves the row empty.
            cell = dataSource_ ? dataSource_->cellForRow(this, row) : nullptr;
            if (!cell)
                continue;
            visible_.insert(row, cell);
        }
        cell->setGeometry(0, int(std::lround(y)), width(), int(rowH_[size_t(row)]));
        cell->show();
    }
    // The footer is raised so that it stays above cells sliding past the end of the list.
    footerView_->raise();
}

NMHomeFlowCell *NMNummobookTableView::dequeueReusableCell()
{
    // The pool is used last-in first-out; fresh cells are children of contentView, like the rows.
    if (!reusable_.isEmpty())
        return reusable_.takeLast();
    auto *cell = new NMHomeFlowCell(contentView());
    return cell;
}

void NMNummobookTableView::reloadData()
{
    // Every visible cell goes back to the pool before the rows are recomputed, so layoutRows asks
    // the data source to configure each shown row again.
    for (NMHomeFlowCell *cell : std::as_const(visible_)) {
        cell->hide();
        reusable_.append(cell);
    }
    visible_.clear();
    computeRows();
    layoutRows();
}

void NMNummobookTableView::nm_reloadDataWithAnimated(bool animated)
{
    reloadData();
    if (animated)
        nm_updateContextAnimation(this);
}

// Only rows that currently have a cell on screen return one; any other row returns null.
NMHomeFlowCell *NMNummobookTableView::cellForRow(int row) const { return visible_.value(row); }

int NMNummobookTableView::rowForCell(const NMHomeFlowCell *cell) const
{
    for (auto it = visible_.constBegin(); it != visible_.constEnd(); ++it)
        if (it.value() == cell)
            return it.key();
    return -1;
}

int NMNummobookTableView::rowForRecord(const QString &md5) const
{
    for (size_t i = 0; i < dataList_.size(); ++i)
        if (dataList_[i]->model && dataList_[i]->model->md5 == md5)
            return int(i);
    return -1;
}

int NMNummobookTableView::rowAt(const QPointF &pos) const
{
    // pos is in viewport coordinates; adding the offset gives content coordinates. The test uses
    // the final rowY_, not the animated positions.
    const qreal y = pos.y() + contentOffset().y();
    for (int row = 0; row < numberOfRows(); ++row)
        if (y >= rowY_[size_t(row)] && y < rowY_[size_t(row)] + rowH_[size_t(row)])
            return row;
    return -1;
}

QList<NMHomeFlowCell *> NMNummobookTableView::visibleCells() const
{
    QList<NMHomeFlowCell *> cells;
    // QHash order is unspecified, so the keys are sorted to return cells from top to bottom.
    QList<int> rows = visible_.keys();
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        cells << visible_.value(row);
    return cells;
}

bool NMNummobookTableView::isAnimatingRows() const
{
    // deleting_ counts as animating for the whole delete, including the shake before any row
    // moves.
    return AnimationManager::shared().isAnimating(this, kRowsAnimation) || deleting_;
}

void NMNummobookTableView::animateFrom(const QHash<const NMHomeFlowCellLayout *, qreal> &oldY, QWidget *appearing)
{
    // Old positions are keyed by layout pointer, so they follow a record to its new index. A shift
    // of 1 draws the first frame at the old positions, which then ease to the new ones over 0.25
    // s.
    shiftFrom_ = oldY;
    rowShift_ = 1;
    auto anim = BasicAnimation::make(1, 0, 0.25, TimingCurve::EaseOut);
    anim->setUpdateHandler([this](double v) {
        rowShift_ = v;
        layoutRows();
    });
    // When the animation ends, the old positions are dropped, so later layouts use rowY_ alone.
    anim->setCompletion([this](bool) {
        rowShift_ = 0;
        shiftFrom_.clear();
        layoutRows();
    });
    AnimationManager::shared().add(this, kRowsAnimation, anim);
    if (appearing) {
        // The appearing cell fades in from 0 to 1 through an opacity effect, and completion
        // removes the effect.
        auto *effect = new QGraphicsOpacityEffect(appearing);
        effect->setOpacity(0);
        appearing->setGraphicsEffect(effect);
        QPointer<QWidget> target = appearing;
        auto fade = BasicAnimation::make(0, 1, 0.25, TimingCurve::EaseOut);
        // The effect is set only while it is still the widget's effect, since the cell is reused
        // and its effect may have been replaced or removed.
        fade->setUpdateHandler([effect, target](double v) {
            if (target && target->graphicsEffect() == effect)
                effect->setOpacity(v);
        });
        fade->setCompletion([target](bool) {
            if (target)
                target->setGraphicsEffect(nullptr);
        });
        AnimationManager::shared().add(appearing, kFadeInAnimation, fade);
    }
}

void NMNummobookTableView::insertARowWithModel(const std::optional<NMSingleRecordModel> &record, int index)
{
    if (!record)
        return;
    // An empty list forces index 0.
    if (dataList_.empty())
        index = 0;
    QHash<const NMHomeFlowCellLayout *, qreal> oldY;
    // Old positions are captured before the insert, while rowY_ still matches the old list.
    for (size_t i = 0; i < dataList_.size() && i < rowY_.size(); ++i)
        oldY.insert(dataList_[i].get(), rowY_[i]);
    auto layout = makeLayout(*record);
    // An out-of-range index appends: with 5 rows, index 9 or -1 becomes 5.
    const int at = index >= 0 && index <= int(dataList_.size()) ? index : int(dataList_.size());
    dataList_.insert(dataList_.begin() + at, layout);
    // The new row comes in from just above its place.
    oldY.insert(layout.get(), (at < int(rowY_.size()) ? rowY_[size_t(at)] : kHeaderHeight + at * layout->cellHeight) -
                                  layout->cellHeight * 0.5);
    // If rowY_[2] is 300 and the new cell is 80 high, inserting at 2 starts the row at 260, and it
    // slides to where reloadData puts it.
    reloadData();
    // If the new row is off screen, cellForRow gives null and nothing fades.
    animateFrom(oldY, cellForRow(at));
}

NMHomeFlowCell *NMNummobookTableView::targetCell(const QString &md5, int *row) const
{
    *row = -1;
    // With an id, the row is found by record, and the cell is returned only if it is visible.
    if (!md5.isEmpty()) {
        *row = rowForRecord(md5);
        return *row >= 0 ? cellForRow(*row) : nullptr;
    }
    // An empty id falls back to the data source's last selected cell. Its row is found among the
    // visible cells, or is -1 if the cell has been recycled.
    NMHomeFlowCell *cell = dataSource_ ? dataSource_->lastedSelectedCell() : nullptr;
    if (!cell)
        return nullptr;
    // A hidden last-selected cell is shown again before use.
    if (cell->isHidden())
        cell->show();
    *row = rowForCell(cell);
    return cell;
}

void NMNummobookTableView::updateARow(const QString &md5)
{
    int row = -1;
    NMHomeFlowCell *cell = targetCell(md5, &row);
    if (row < 0 || row >= int(dataList_.size()))
        return;
    const NMHomeFlowCellLayoutPtr old = dataList_[size_t(row)];
    // The in-memory record is used unless the database holds a stored copy under its md5, which
    // replaces it.
    std::optional<NMSingleRecordModel> record = old->model;
    if (db::Database *database = db::Database::defaultDatabase())
        if (auto stored = database->object<NMSingleRecordModel>(record->md5))
            record = stored;
    auto layout = makeLayout(*record);
    dataList_[size_t(row)] = layout;

    // A changed time moves the row to its newest-first place.
    int target = row;
    // The order is newest first by createdTime. The row moves up while it is newer than the row
    // above, and down while the row below is newer. For times 50, 40, 30, 20, with row 3 changed
    // to 45, the target goes 3, 2, 1 and stops below 50.
    auto newer = [](const NMSingleRecordModel &a, const NMSingleRecordModel &b) { return a.createdTime > b.createdTime; };
    while (target > 0 && newer(*record, *dataList_[size_t(target - 1)]->model))
        --target;
    while (target + 1 < int(dataList_.size()) && newer(*dataList_[size_t(target + 1)]->model, *record))
        ++target;
    if (target != row) {
        QHash<const NMHomeFlowCellLayout *, qreal> oldY;
        // dataList_[row] already holds the new layout here, so the moved row's old y is recorded
        // under the new layout and it slides from its old slot.
        for (size_t i = 0; i < dataList_.size() && i < rowY_.size(); ++i)
            oldY.insert(dataList_[i].get(), rowY_[i]);
        dataList_.erase(dataList_.begin() + row);
        dataList_.insert(dataList_.begin() + target, layout);
        reloadData();
        animateFrom(oldY, nullptr);
        return;
    }
    // Without a move, only a visible cell takes the new layout, and its remark label gets the
    // context animation.
    if (cell) {
        cell->setLayout(layout);
        nm_updateContextAnimation(cell->remarkLabel());
    }
}

void NMNummobookTableView::deleteARow(const QString &md5)
{
    // deleting_ is set first, so taps are ignored and isAnimatingRows is true throughout. Every
    // exit clears it; the animated path clears it in the slide's completion.
    deleting_ = true;
    int row = -1;
    NMHomeFlowCell *cell = targetCell(md5, &row);
    if (row < 0 || row >= int(dataList_.size())) {
        deleting_ = false;
        return;
    }
    QHash<const NMHomeFlowCellLayout *, qreal> oldY;
    for (size_t i = 0; i < dataList_.size() && i < rowY_.size(); ++i)
        oldY.insert(dataList_[i].get(), rowY_[i]);
    // The row leaves the list at once, but rowY_ keeps the old positions until the reload inside
    // the shake callback.
    dataList_.erase(dataList_.begin() + row);
    // With no visible cell, the row is removed by a plain reload with no animation.
    if (!cell) {
        reloadData();
        deleting_ = false;
        return;
    }
    // Guarded pointers are used because the callback runs after a 0.25 s shake, by which time the
    // table or cell may be destroyed.
    QPointer<NMNummobookTableView> self = this;
    QPointer<NMHomeFlowCell> shaken = cell;
    ViewShaker(cell).shake(0.25, [self, shaken, oldY] {
        if (!self)
            return;
        // The row slides up out of the paper while the rows below close the gap.
        QWidget *ghost = nullptr;
        if (shaken) {
            // The ghost is a snapshot of the cell, taken before reloadData returns the cell to the
            // pool, so the picture survives the cell's reuse.
            ghost = new QWidget(self->contentView());
            ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
            ghost->setGeometry(shaken->geometry());
            const QPixmap image = nm_grab(shaken);
            auto *label = new QLabel(ghost);
            label->setPixmap(image);
            label->setGeometry(ghost->rect());
            ghost->show();
        }
        // The removed layout is no longer in the list, so the animation only slides the rows below
        // up into the gap.
        self->reloadData();
        self->animateFrom(oldY, nullptr);
        if (!ghost) {
            self->deleting_ = false;
            return;
        }
        ghost->raise();
        const int startY = ghost->y();
        const qreal h = ghost->height();
        // The ghost moves up by 85% of its height over 0.28 s after a 0.05 s delay; with a height
        // of 80 it ends 68 points above its start.
        auto slide = BasicAnimation::make(0, -0.85 * h, 0.28, TimingCurve::EaseOut);
        slide->setDelay(0.05);
        QPointer<QWidget> g = ghost;
        slide->setUpdateHandler([g, startY](double v) {
            if (g)
                g->move(g->x(), startY + int(std::lround(v)));
        });
        // The ghost is deleted and the delete ends only when the slide completes.
        slide->setCompletion([self, g](bool) {
            if (g)
                g->deleteLater();
            if (self)
                self->deleting_ = false;
        });
        AnimationManager::shared().add(ghost, kSlideAnimation, slide);
    });
}

void NMNummobookTableView::deleteAndReload(const QString &md5)
{
    int row = -1;
    // Only the row is needed. The record is removed with no shake or slide, and the reload uses
    // the context animation instead.
    targetCell(md5, &row);
    if (row < 0 || row >= int(dataList_.size()))
        return;
    dataList_.erase(dataList_.begin() + row);
    nm_reloadDataWithAnimated(true);
}

// ---- Scrolling, theme, geometry

void NMNummobookTableView::scrollViewDidScroll()
{
    // The data source may adjust the offset and insets first, and layoutRows then places rows for
    // the adjusted offset.
    if (dataSource_)
        dataSource_->scrollViewDidScroll(this);
    layoutRows();
}

void NMNummobookTableView::resizeEvent(QResizeEvent *e)
{
    NMScrollView::resizeEvent(e);
    const qreal w = rowWidth();
    // Layouts are recalculated only when the row width changes, so a height-only resize keeps
    // them.
    for (auto &layout : dataList_)
        if (layout->cellMaxWidth != w)
            layout->calculate(layout->model, w);
    // The shadow spans the parent's width minus 2.5 on each side and is 12 high: a parent width of
    // 375 gives 370.
    if (shadowImageView_ && parentWidget())
        shadowImageView_->setGeometry(QRectF(2.5, -0.5, parentWidget()->width() - 5, 12).toRect());
    reloadData();
}

void NMNummobookTableView::attachShadow()
{
    // This creates the shadow if needed and moves it into the table's new parent; it runs on each
    // ParentChange.
    nightVersionThemeChanging();
    if (!parentWidget())
        return;
    shadowImageView_->setParent(parentWidget());
    shadowImageView_->setGeometry(QRectF(2.5, -0.5, parentWidget()->width() - 5, 12).toRect());
    shadowImageView_->show();
    shadowImageView_->raise();
}

bool NMNummobookTableView::event(QEvent *e)
{
    // The parent change is handled before the base class sees the event.
    if (e->type() == QEvent::ParentChange)
        attachShadow();
    return NMScrollView::event(e);
}

void NMNummobookTableView::changeEvent(QEvent *e)
{
    NMScrollView::changeEvent(e);
}

void NMNummobookTableView::nightVersionThemeChanging()
{
    if (!shadowImageView_) {
        shadowImageView_ = new PaintedView(paintMouthShadow, nullptr);
        shadowImageView_->resize(width(), 12);
    }
    // The shadow is visible only while the table has a parent and the receipt view is not
    // animating.
    shadowImageView_->setVisible(!NMCashierReceiptView::isAnimating() && parentWidget());
    shadowImageView_->update();
}

void NMNummobookTableView::customTagNameDidChange(const QVariantMap &info)
{
    // The old title and the tag match without regard to case; the new title is stored as given.
    const QString oldTitle = info.value(QStringLiteral("old")).toString().toLower();
    const QString newTitle = info.value(QStringLiteral("new")).toString();
    const QString tag = info.value(QStringLiteral("tag")).toString().toLower();
    db::Database *database = db::Database::defaultDatabase();
    if (!database || oldTitle.isEmpty())
        return;
    bool changed = false;
    for (auto &layout : dataList_) {
        // record refers to the layout's model itself, so a successful write updates the row in
        // place.
        NMSingleRecordModel &record = *layout->model;
        if (record.categoryTitle.toLower() != oldTitle || !record.categoryModel ||
            record.categoryModel->title.toLower() != tag)
            continue;
        // The stored record is read again inside the write, so that only its title changes and
        // what another writer (sync, the detail's edit) stored meanwhile stays.
        std::optional<NMSingleRecordModel> stored;
        const bool ok = database->write([&] {
            stored = database->object<NMSingleRecordModel>(record.md5);
            // If the record is gone or its title already differs, the write is cancelled and
            // stored is cleared, so the in-memory row stays unchanged.
            if (!stored || stored->categoryTitle.toLower() != oldTitle) {
                stored.reset();
                database->cancelWrite();
                return;
            }
            stored->categoryTitle = newTitle;
            if (!database->addOrUpdate(*stored)) {
                stored.reset();
                database->cancelWrite();
            }
        });
        // Only a committed write that kept its stored copy updates the row and recalculates its
        // layout.
        if (ok && stored) {
            record = *stored;
            layout->calculate(record, rowWidth());
            changed = true;
        }
    }
    // One reload follows all the changed rows.
    if (changed)
        reloadData();
}

} // namespace nm
