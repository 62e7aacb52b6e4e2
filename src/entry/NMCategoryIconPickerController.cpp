#include "NMCategoryIconPickerController.h"

#include "ColorExtensions.h"
#include "FeedbackExtensions.h"
#include "Glossmer.h"
#include "NMIconImages.h"
#include "ThemeManager.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

using namespace nm;

namespace {
class IconGrid : public QWidget {
public:
    explicit IconGrid(NMCategoryIconPickerController *owner) : owner_(owner)
    {
        setCursor(Qt::PointingHandCursor);
        ThemeManager::sharedInstance().bind(this, QStringLiteral("grid"), [this](ThemeVersion) { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeVersion v = ThemeManager::sharedInstance().themeVersion();
        QPainter p(this);
        p.fillRect(rect(), dk_setttingBackgroundColor().color(v));
        const QStringList &names = NMCategoryIconPickerController::iconNameList();
        for (int i = 0; i < names.size(); ++i) {
            const QRectF r = owner_->itemRect(i);
            const QPixmap icon = NMIconImages::image(names[i], QSizeF(34, 34), dk_categoryColor().color(v),
                                                     NMIconImages::Unknown::GeneralCategory);
            p.drawPixmap(QPointF(r.center().x() - 17, r.center().y() - 17), icon);
        }
    }
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        const int n = int(NMCategoryIconPickerController::iconNameList().size());
        for (int i = 0; i < n; ++i)
            if (owner_->itemRect(i).contains(e->position())) {
                owner_->didSelectItem(i);
                return;
            }
    }

private:
    NMCategoryIconPickerController *owner_;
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
    const qreal side = collectionView_ ? collectionView_->width() / qreal(itemsPerColumn_) : 0;
    return QRectF((i % itemsPerColumn_) * side, (i / itemsPerColumn_) * side, side, side);
}

void NMCategoryIconPickerController::setupSubviews()
{
    QWidget *v = view();
    QPointer<QWidget> guard(v);
    ThemeManager::sharedInstance().bind(v, QStringLiteral("backgroundColor"), [guard](ThemeVersion version) {
        if (!guard)
            return;
        QPalette pal = guard->palette();
        pal.setColor(QPalette::Window, dk_setttingBackgroundColor().color(version));
        guard->setPalette(pal);
        guard->setAutoFillBackground(true);
    });
    itemsPerColumn_ = 5;
    nm_setTitle(this, NMLocalizedString(QStringLiteral("icons_title")));
    QPointer<NMCategoryIconPickerController> self(this);
    QWidget *bar = nm_navBar(this);
    closeButton_ = nm_addRightTopButtonWithTarget(bar, [self] {
        if (self)
            self->dismiss();
    }, FlatGlyphButton::Close, nm_shouldAdjustMarginTop(this));
    closeButton_->setObjectName(QStringLiteral("closeButton"));

    collectionView_ = new QScrollArea(v);
    collectionView_->setObjectName(QStringLiteral("iconGrid"));
    collectionView_->setFrameShape(QFrame::NoFrame);
    collectionView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    collectionView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    collectionView_->setWidgetResizable(false);
    collectionView_->viewport()->setAutoFillBackground(false);
    auto *grid = new IconGrid(this);
    collectionView_->setWidget(grid);

    class Layout : public QObject {
    public:
        Layout(NMCategoryIconPickerController *owner, QWidget *bar, QWidget *grid) : QObject(owner), owner_(owner), bar_(bar), grid_(grid)
        {
            owner->view()->installEventFilter(this);
            apply();
        }
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Resize)
                apply();
            return false;
        }
        void apply()
        {
            QWidget *v = owner_->view();
            const int top = bar_->geometry().bottom() + 1;
            owner_->collectionView()->setGeometry(0, top, v->width(), std::max(0, v->height() - top));
            const int n = int(NMCategoryIconPickerController::iconNameList().size());
            grid_->resize(owner_->collectionView()->width(), int(owner_->itemRect(n - 1).bottom() + 1));
            bar_->raise();
        }
        NMCategoryIconPickerController *owner_;
        QWidget *bar_;
        QWidget *grid_;
    };
    new Layout(this, bar, grid);
}

void NMCategoryIconPickerController::didSelectItem(int index)
{
    const QStringList &names = iconNameList();
    if (index < 0 || index >= names.size())
        return;
    nm_peekFeedback();
    if (willDismissHandler)
        willDismissHandler(names[index]);
    dismiss();
}

void NMCategoryIconPickerController::dismiss() { nm_popAction(this); }

bool NMCategoryIconPickerController::escapePressed()
{
    dismiss();
    return true;
}
