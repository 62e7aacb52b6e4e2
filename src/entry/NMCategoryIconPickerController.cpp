/*
 * Shows the category icons as square cells painted by one widget inside a scroll area and hands
 * the chosen name back. The controller's itemRect() and indexAt() are the geometry that both the
 * grid's painting and its hit tests use, so cells follow the scroll area's width and are empty
 * until setupSubviews() has run. A release over a cell calls didSelectItem(), which gives
 * feedback, passes the name to willDismissHandler and pops the screen. A long press instead shows
 * a LiftedIcon child over the pressed cell until the gesture ends; the grid keeps that state and
 * the controller reads it back through liftedIndex() and liftedView().
 */
#include "NMCategoryIconPickerController.h"

#include "ColorExtensions.h"
#include "FeedbackExtensions.h"
#include "Glossmer.h"
#include "NMIconImages.h"
#include "LongPressGestureRecognizer.h"
#include "ScreenExtensions.h"
#include "ThemeManager.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

using namespace nm;

namespace {
// One icon on the picker's background at the centre of rect (grid coordinates).
void paintIcon(QPainter &p, const QRectF &rect, const QString &name, ThemeVersion v)
{
    const QPixmap icon =
        NMIconImages::image(name, QSizeF(34, 34), dk_categoryColor().color(v), NMIconImages::Unknown::GeneralCategory);
    // Offsetting by 17, half of the 34-point icon, centres it in the cell.
    p.drawPixmap(QPointF(rect.center().x() - 17, rect.center().y() - 17), icon);
}

// The icon a long press lifts: its cell in front of the grid over a grey shadow (opacity 0.4,
// radius 5) moved 5 points to the left. The view reaches past the cell by kMargin for the shadow.
class LiftedIcon : public QWidget {
public:
    static constexpr int kRadius = 5;
    static constexpr int kOffset = 5;
    // 10 on every side: a 75-wide cell gives an 95-wide view.
    static constexpr int kMargin = kRadius + kOffset;

    LiftedIcon(const QString &name, const QRect &cell, QWidget *parent) : QWidget(parent), name_(name)
    {
        // Presses and releases pass through to the grid beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(cell.adjusted(-kMargin, -kMargin, kMargin, kMargin));
    }
    // The view's rectangle shrunk by the margin gives back the cell.
    QRectF cellRect() const { return QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeVersion v = ThemeManager::sharedInstance().themeVersion();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF cell = cellRect();
        // Layers growing outwards add up to the full opacity over the shadow's core.
        QColor grey(128, 128, 128);
        // Six layers (k from 0 to 5) of alpha 0.4/6 each: the core lies under all six, totalling
        // 0.4, and a ring k out lies under 6 - k. The widest layer reaches 5 + 5 = 10 = kMargin to
        // the left, so it stays inside the view.
        grey.setAlphaF(0.4 / (kRadius + 1));
        for (int k = 0; k <= kRadius; ++k)
            p.fillRect(cell.translated(-kOffset, 0).adjusted(-k, -k, k, k), grey);
        // The cell is filled opaque over the shadow, so only the shadow's border shows.
        p.fillRect(cell, dk_setttingBackgroundColor().color(v));
        paintIcon(p, cell, name_, v);
    }

private:
    QString name_;
};

class IconGrid : public QWidget {
public:
    explicit IconGrid(NMCategoryIconPickerController *owner) : owner_(owner)
    {
        setCursor(Qt::PointingHandCursor);
        // A theme change repaints the grid and any lifted icon.
        ThemeManager::sharedInstance().bind(this, QStringLiteral("grid"), [this](ThemeVersion) {
            update();
            if (lifted_)
                lifted_->update();
        });
        // The icons do not move: a long press only lifts the pressed one until the release.
        auto *press = new LongPressGestureRecognizer(this);
        press->setHandler([this](GestureRecognizer *r) {
            // Began lifts the cell under the finger (none at -1), Changed keeps it, and every
            // other state drops it.
            if (r->state() == GestureRecognizer::State::Began)
                lift(owner_->indexAt(r->locationInView(this)));
            else if (r->state() != GestureRecognizer::State::Changed)
                drop();
        });
    }
    ~IconGrid() override { drop(); }

    // The QPointer turns null once the view is deleted, which reads as -1.
    int liftedIndex() const { return lifted_ ? liftedIndex_ : -1; }
    QWidget *liftedView() const { return lifted_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeVersion v = ThemeManager::sharedInstance().themeVersion();
        QPainter p(this);
        p.fillRect(rect(), dk_setttingBackgroundColor().color(v));
        const QStringList &names = NMCategoryIconPickerController::iconNameList();
        for (int i = 0; i < names.size(); ++i)
            paintIcon(p, owner_->itemRect(i), names[i], v);
    }
    // Accepting the press makes this widget receive the release.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The cell under the release point is chosen, not the pressed one; a release outside every
        // cell chooses nothing.
        const int i = owner_->indexAt(e->position());
        if (i >= 0)
            owner_->didSelectItem(i);
    }

private:
    void lift(int index)
    {
        // Dropped first, so at most one lifted view exists.
        drop();
        if (index < 0)
            return;
        liftedIndex_ = index;
        lifted_ = new LiftedIcon(NMCategoryIconPickerController::iconNameList()[index],
                                 owner_->itemRect(index).toAlignedRect(), this);
        lifted_->show();
        lifted_->raise();
    }
    void drop()
    {
        // Deleting through a null QPointer does nothing.
        delete lifted_;
        liftedIndex_ = -1;
    }

    NMCategoryIconPickerController *owner_;
    QPointer<QWidget> lifted_;
    int liftedIndex_ = -1;
};
} // namespace

const QStringList &NMCategoryIconPickerController::iconNameList()
{
    static const QStringList names{
        "general", "food", "drinks", "groceries", "shopping", "car", "personal", "travel", "entertain", "social",
        "transport", "mobile", "housing", "tickets", "computer", "gifts", "books", "medical", "app_store", "transfer",
        "icon_cate_afternoon_tea", "icon_cate_alipay", "icon_cate_art", "icon_cate_camping", "icon_cate_clothing",
        "icon_cate_commodity", "icon_cate_credit", "icon_cate_donation", "icon_cate_education", "icon_cate_electric",
        "icon_cate_env", "icon_cate_festival", "icon_cate_fitness", "icon_cate_handy", "icon_cate_interest",
        "icon_cate_investment", "icon_cate_jewelry", "icon_cate_kid", "icon_cate_lottery", "icon_cate_makeup",
        "icon_cate_moment", "icon_cate_music", "icon_cate_office", "icon_cate_other", "icon_cate_parking",
        "icon_cate_pension", "icon_cate_pet", "icon_cate_photograph", "icon_cate_plane", "icon_cate_plant",
        "icon_cate_privacy", "icon_cate_redpacket", "icon_cate_repair", "icon_cate_robot", "icon_cate_sport",
        "icon_cate_toy", "icon_cate_watch", "icon_cate_wechat",
    };
    return names;
}

NMCategoryIconPickerController::NMCategoryIconPickerController(QObject *parent) : NMBaseController(parent) {}

QRectF NMCategoryIconPickerController::itemRect(int i) const
{
    // side is width / 5; the field counts icons per row. Width 375 gives side 75, so item 7
    // (column 2, row 1) is (150, 75, 75, 75). With no scroll area side is 0 and every rect is
    // empty.
    const qreal side = collectionView_ ? collectionView_->width() / qreal(itemsPerColumn_) : 0;
    return QRectF((i % itemsPerColumn_) * side, (i / itemsPerColumn_) * side, side, side);
}

int NMCategoryIconPickerController::indexAt(const QPointF &point) const
{
    const int n = int(iconNameList().size());
    // The first cell containing the point wins, so a point on a shared edge goes to the lower
    // index.
    for (int i = 0; i < n; ++i)
        if (itemRect(i).contains(point))
            return i;
    return -1;
}

int NMCategoryIconPickerController::liftedIndex() const
{
    // The cast relies on the scroll area's widget being the IconGrid set in setupSubviews().
    auto *grid = collectionView_ ? static_cast<IconGrid *>(collectionView_->widget()) : nullptr;
    return grid ? grid->liftedIndex() : -1;
}

QWidget *NMCategoryIconPickerController::liftedView() const
{
    auto *grid = collectionView_ ? static_cast<IconGrid *>(collectionView_->widget()) : nullptr;
    return grid ? grid->liftedView() : nullptr;
}

void NMCategoryIconPickerController::setupSubviews()
{
    QWidget *v = view();
    itemsPerColumn_ = 5;
    QWidget *bar = nm_setupBarScreen(this, NMLocalizedString(QStringLiteral("icons_title")));
    closeButton_ = nm_addBarButton(this, FlatGlyphButton::Close, true, [this] { dismiss(); });
    closeButton_->setObjectName(QStringLiteral("closeButton"));

    collectionView_ = new QScrollArea(v);
    collectionView_->setObjectName(QStringLiteral("iconGrid"));
    collectionView_->setFrameShape(QFrame::NoFrame);
    collectionView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    collectionView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not resizable: the grid's size is set by the layout below.
    collectionView_->setWidgetResizable(false);
    collectionView_->viewport()->setAutoFillBackground(false);
    auto *grid = new IconGrid(this);
    collectionView_->setWidget(grid);

    nm_layoutOnResize(this, {v}, [this, bar, grid] {
        QWidget *v = view();
        const int top = bar->geometry().bottom() + 1;
        collectionView_->setGeometry(0, top, v->width(), std::max(0, v->height() - top));
        const int n = int(iconNameList().size());
        // Height ends at the last cell's bottom: 58 icons five a row make 12 rows, 900 points at a
        // width of 375.
        grid->resize(collectionView_->width(), int(itemRect(n - 1).bottom() + 1));
        // Raised so the scroll area never covers the bar.
        bar->raise();
    });
}

void NMCategoryIconPickerController::didSelectItem(int index)
{
    const QStringList &names = iconNameList();
    if (index < 0 || index >= names.size())
        return;
    nm_peekFeedback();
    // The handler runs before the pop, so the editor has the name before it shows again.
    if (willDismissHandler)
        willDismissHandler(names[index]);
    dismiss();
}

void NMCategoryIconPickerController::dismiss() { nm_popAction(this); }

bool NMCategoryIconPickerController::escapePressed()
{
    // Escape closes the picker; true marks the key handled.
    dismiss();
    return true;
}
