/*
 * Shows a full-screen category detail: a scroll area holding a 200-high info header, then one row
 * per record or an empty face. It sits over a blurred snapshot backdrop, with a back button at the
 * top right. Vertical drags scroll through a pan recognizer. Meanwhile the viewport's raw mouse
 * events drive shrink-to-dismiss: with the list at its top, dragging down, or right when the press
 * was more than 30 points from the left edge, swaps the list for a scaled picture of it. Reaching
 * 0.8 calls dragDismissAction; releasing earlier springs back to 1. Two notifications move the
 * info view to its end or start position.
 */
#include "NQBudgetDetailOfCategory.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "Glossmer.h"
#include "NMBlurEffectView.h"
#include "Label.h"
#include "NMEmptyFaceView.h"
#include "NMUsefulUtil.h"
#include "NQBudgetCategoryDetailCell.h"
#include "NQBudgetDetailOfCategoryInfoView.h"
#include "NQBudgetIconButton.h"
#include "PickerSetters.h"
#include "NQBudgetTransition.h"
#include "NotificationCenter.h"
#include "PanGestureRecognizer.h"
#include "ThemeManager.h"
#include "WidgetRendering.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <memory>

namespace nm {

namespace {
// The info header's height, placed below the top safe-area inset.
constexpr int kHeader = 200;

// The list while it is dragged: its picture, scaled about the centre with rounded corners.
class DragCover : public QWidget {
public:
    DragCover(const QPixmap &picture, QWidget *parent) : QWidget(parent), picture_(picture)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setScale(double s)
    {
        scale_ = s;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF size = QSizeF(this->size()) * scale_;
        const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        // The corner radius grows as the picture shrinks. At scale 0.8 it is 0.2 × 15 × 5 × 1.08 =
        // 16.2; at 1 it is zero.
        const double radius = (1 - scale_) * 15 * 5 * 1.08;
        QPainterPath clip;
        clip.addRoundedRect(target, radius, radius);
        p.setClipPath(clip);
        p.drawPixmap(target, picture_, QRectF(picture_.rect()));
    }

private:
    QPixmap picture_;
    double scale_ = 1;
};

// A plain card-coloured row.
class CardRow : public QWidget {
public:
    explicit CardRow(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), nq_cardBGColorPicker().current());
    }
};
} // namespace

NQBudgetDetailOfCategory::NQBudgetDetailOfCategory(QWidget *parent) : QWidget(parent)
{
    tableView_ = new QScrollArea(this);
    tableView_->setObjectName(QStringLiteral("budgetDetailList"));
    tableView_->setFrameShape(QFrame::NoFrame);
    tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget;
    // Both the content and the viewport are card-coloured, so a short list shows no different
    // colour below its last row.
    dk_setBackgroundColorPicker(content_, nq_cardBGColorPicker());
    dk_setBackgroundColorPicker(tableView_->viewport(), nq_cardBGColorPicker());
    tableView_->setWidget(content_);
    infoView_ = new NQBudgetDetailOfCategoryInfoView(content_);
    blankRow_ = new CardRow(content_);
    // The filter sees the viewport's mouse events for the shrink and never consumes them, so
    // scrolling still receives them.
    tableView_->viewport()->installEventFilter(this);
    // A drag scrolls the list unless it is shrinking it (at its top); the shrinking follows the
    // viewport's own mouse events, which the scrolling leaves through.
    auto *pan = new PanGestureRecognizer(tableView_);
    pan->setNm_name(QStringLiteral("budgetDetailList"));
    pan->setCancelsTouchesInView(false);
    // The pan begins only for mostly vertical movement; for example, a translation of (12, 5) does
    // not begin it.
    pan->shouldBegin = [pan, this](GestureRecognizer *) {
        const QPointF t = pan->translationInView(tableView_);
        return std::abs(t.y()) >= std::abs(t.x());
    };
    // Shared so the offset recorded at Began survives between handler calls.
    auto startValue = std::make_shared<int>(0);
    pan->setHandler([pan, startValue, this](GestureRecognizer *g) {
        QScrollBar *bar = tableView_->verticalScrollBar();
        if (g->state() == GestureRecognizer::State::Began)
            *startValue = bar->value();
        // The list scrolls by the opposite of the translation from where it started; dragging down
        // 40 points scrolls up 40. It does not scroll while the drag cover is shown.
        if (g->isActive() && !dragCover_)
            bar->setValue(*startValue - int(std::lround(pan->translationInView(tableView_).y())));
    });
    backButton_ = new NQBudgetIconButton(QStringLiteral("icon_expand_selected"), nq_secondaryTextColorPicker(), this);
    backButton_->setObjectName(QStringLiteral("budgetDetailBackButton"));
    backButton_->setContentInsets(QMargins(16, 12, 16, 12));
    connect(backButton_, &QAbstractButton::clicked, this, [this] {
        if (backAction)
            backAction();
    });
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, QString::fromLatin1(kNMBudgetCategoryCellStartAnimationNotification),
                       [this](const Notification &) { infoView_->toEndPosition(); });
    center.addObserver(this, QString::fromLatin1(kNMBudgetCategoryDetailStartToCellAnimationNotification),
                       [this](const Notification &) { didReceiveStartToCellAnimationNotification(); });
}

NQBudgetDetailOfCategory::~NQBudgetDetailOfCategory()
{
    // Removing the observers keeps notifications from reaching a destroyed view.
    NotificationCenter::defaultCenter().removeObservers(this);
}

void NQBudgetDetailOfCategory::setElementsPosition(const NQBudgetCategoryCellsPositionInfo &position)
{
    position_ = position;
    // hasPosition_ guards the use of position_ in the start-to-cell handler.
    hasPosition_ = true;
    infoView_->setElementsPosition(position, NMUsefulUtil::nm_safeAresInsetsTop());
}

void NQBudgetDetailOfCategory::scrollToTop()
{
    tableView_->verticalScrollBar()->setValue(tableView_->verticalScrollBar()->minimum());
}

void NQBudgetDetailOfCategory::didReceiveStartToCellAnimationNotification()
{
    // Brings the list back to its top and unshrunk, with rows and the empty box hidden, so only
    // the header remains to animate back into the row.
    scrollToTop();
    removeDragCover();
    infoView_->toStartPosition();
    for (NQBudgetCategoryDetailCell *cell : cells_)
        cell->hide();
    if (emptyBox_)
        emptyBox_->hide();
    if (hasPosition_) {
        backButton_->setImageName(QStringLiteral("icon_expand"));
        // expandBtnFrame's y comes from the row's coordinates and is used here as is; x is
        // right-aligned to this view.
        backButton_->move(width() - backButton_->width(), int(std::lround(position_.expandBtnFrame.y())));
    }
}

void NQBudgetDetailOfCategory::removeDragCover()
{
    if (!dragCover_)
        return;
    tableView_->show();
    // Deleted at once. A pending spring-back holds it through a QPointer and then skips it.
    delete dragCover_;
    dragCover_ = nullptr;
}

void NQBudgetDetailOfCategory::setBackdrop(const QPixmap &snapshot)
{
    if (snapshot.isNull()) {
        backdrop_ = QPixmap();
        return;
    }
    // A cheap blur: down to an eighth and back up smoothly, under the theme's veil.
    const QImage small = snapshot.toImage().scaled(snapshot.size() / 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage blurred = small.scaled(snapshot.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(&blurred);
    const bool night = ThemeManager::sharedInstance().themeVersion() == ThemeVersion::Night;
    // The blur view's tint for the current theme is painted over the blurred picture.
    p.fillRect(blurred.rect(), NMBlurEffectView::tintColor(night ? NMBlurEffectView::Dark : NMBlurEffectView::Light));
    p.end();
    backdrop_ = QPixmap::fromImage(blurred);
    update();
}

void NQBudgetDetailOfCategory::loadUIModel(const NQBudgetDetailOfCategoryUIModel &model)
{
    model_ = model;
    infoView_->setModel(model);
    // Every load deletes all old rows and builds new ones. cellImages, and the cellHeights used by
    // layoutContent, need an entry for each record.
    qDeleteAll(cells_);
    cells_.clear();
    for (size_t i = 0; i < model.dataList.size(); ++i) {
        auto *cell = new NQBudgetCategoryDetailCell(content_);
        cell->setObjectName(QStringLiteral("budgetDetailRow%1").arg(i));
        cell->setRecord(model.dataList[i], model.cellImages[i]);
        cell->show();
        cells_ << cell;
    }
    if (model.dataList.empty()) {
        // The empty box and face are created once and reused on later empty loads.
        if (!emptyBox_) {
            emptyBox_ = new QWidget(content_);
            emptyFace_ = new NMEmptyFaceView(emptyBox_);
            emptyFace_->setTipText(Glossmer::sharedInstance().localizedStringForKey(QStringLiteral("none_data_for_statistic")));
        }
        emptyBox_->show();
    } else if (emptyBox_) {
        emptyBox_->hide();
    }
    layoutContent();
    if (emptyFace_ && model.dataList.empty())
        emptyFace_->show();
}

void NQBudgetDetailOfCategory::resizeEvent(QResizeEvent *)
{
    tableView_->setGeometry(rect());
    // A 56×48 button below the top safe inset, raised so it stays above the list.
    backButton_->setGeometry(width() - 56, NMUsefulUtil::nm_safeAresInsetsTop(), 56, 48);
    backButton_->raise();
    layoutContent();
}

void NQBudgetDetailOfCategory::layoutContent()
{
    const int W = width();
    const int top = NMUsefulUtil::nm_safeAresInsetsTop();
    infoView_->setGeometry(0, top, W, kHeader);
    int y = top + kHeader;
    // Before any model is loaded, a blank 84-high card row fills the space under the header.
    blankRow_->setVisible(!model_);
    if (!model_) {
        blankRow_->setGeometry(0, y, W, 84);
        y += 84;
    } else if (model_->dataList.empty() && emptyBox_) {
        emptyBox_->setGeometry(0, y, W, 400);
        emptyFace_->setGeometry((W - 100) / 2, 150, 100, 100);
        y += 400;
    }
    for (int i = 0; i < cells_.size(); ++i) {
        // Heights are rounded up; for example, 60.2 takes 61 points.
        const int h = int(std::ceil(model_->cellHeights[size_t(i)]));
        cells_[i]->setGeometry(0, y, W, h);
        y += h;
    }
    // The content is at least as tall as the view, plus the bottom safe inset after the last row.
    content_->resize(W, std::max(y + NMUsefulUtil::nm_safeAreaInsets().bottom(), height()));
}

void NQBudgetDetailOfCategory::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The backdrop is stretched over the whole view; without one, the view is filled with the
    // plain grey.
    if (!backdrop_.isNull())
        p.drawPixmap(rect(), backdrop_);
    else
        p.fillRect(rect(), nq_viewGaryColorPicker().current());
}

bool NQBudgetDetailOfCategory::eventFilter(QObject *watched, QEvent *event)
{
    // Only viewport events are examined, and every event passes on unconsumed.
    if (watched != tableView_->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton)
            dragBegan(tableView_->viewport()->mapTo(this, e->position()));
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (dragging_)
            dragMoved(tableView_->viewport()->mapTo(this, e->position()));
        break;
    }
    case QEvent::MouseButtonRelease:
        if (dragging_)
            dragEnded();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void NQBudgetDetailOfCategory::dragBegan(const QPointF &at)
{
    start_ = at;
    // Only presses more than 30 points from the left edge may shrink by horizontal movement.
    isHorizontal_ = at.x() > 30;
    dragging_ = true;
}

void NQBudgetDetailOfCategory::applyScale(double s)
{
    scale_ = s;
    // The first call swaps the list for its picture at the same geometry and raises the back
    // button above the cover.
    if (!dragCover_) {
        dragCover_ = new DragCover(nm_grab(tableView_), this);
        dragCover_->setGeometry(tableView_->geometry());
        dragCover_->show();
        backButton_->raise();
        tableView_->hide();
    }
    static_cast<DragCover *>(dragCover_)->setScale(s);
}

void NQBudgetDetailOfCategory::dragMoved(const QPointF &at)
{
    // Once dismissal has started, further moves are ignored.
    if (isDismiss_)
        return;
    QScrollBar *bar = tableView_->verticalScrollBar();
    if (bar->value() > bar->minimum() && !dragCover_) {
        start_ = at; // a scrolled list scrolls; shrinking counts from where it reached its top
        return;
    }
    const double dx = at.x() - start_.x();
    const double dy = at.y() - start_.y();
    // For example, with height 800 and a drag of 100 down, s = 700 / 800 = 0.875. With width 400,
    // dx 60 and dy 10 on a horizontal press, s = 340 / 400 = 0.85.
    double s = isHorizontal_ && dx > dy ? (width() - dx) / width() : (height() - dy) / height();
    s = std::min(s, 1.0);
    // The limit is 0.8f widened to double, which is slightly above 0.8, and the scale is pinned
    // there.
    if (s <= double(0.8f)) {
        s = double(0.8f);
        isDismiss_ = true;
        applyScale(s);
        QPointer<NQBudgetDetailOfCategory> self(this);
        // The handler runs shortly afterwards through the animation manager and is skipped if the
        // view is gone by then.
        AnimationManager::shared().after(this, 0.01, [self] {
            if (self && self->dragDismissAction)
                self->dragDismissAction();
        });
        return;
    }
    // Without a cover an unshrunk drag changes nothing. With a cover, scale 1 is applied to it.
    if (s >= 1 && !dragCover_)
        return;
    applyScale(s);
}

void NQBudgetDetailOfCategory::dragEnded()
{
    dragging_ = false;
    // Nothing springs back once dismissal has begun or when no shrink happened.
    if (isDismiss_ || !dragCover_)
        return;
    const double old = scale_;
    // scale_ takes its end value at once, while the cover animates from the old value.
    scale_ = 1;
    QPointer<DragCover> cover(static_cast<DragCover *>(dragCover_));
    QPointer<NQBudgetDetailOfCategory> self(this);
    auto a = BasicAnimation::make(old, 1.0, 0.2, TimingCurve::EaseOut);
    a->setUpdateHandler([cover](double v) {
        if (cover)
            cover->setScale(v);
    });
    a->setCompletion([cover, self](bool) {
        if (!self)
            return;
        self->tableView_->show();
        if (cover)
            cover->deleteLater();
        // dragCover_ is cleared only if it still points at this cover, so a cover created after it
        // is kept.
        if (self->dragCover_ == cover.data())
            self->dragCover_ = nullptr;
    });
    // Stored under "springBack" in AnimationManager for this view.
    AnimationManager::shared().add(this, QStringLiteral("springBack"), a);
}

} // namespace nm
