/*
 * Hosts the budget feature as one container controller that embeds either the main screen, when a
 * total is already set, or the setting screen. Embedded views are tagged with a property, and a
 * filter on the container's view keeps every tagged child the container's size on each resize. The
 * setting screen's confirm calls showMainScreen, which embeds a main screen and then hides the
 * setting screen and schedules it and its view for deletion. Registration adds a factory for this
 * screen and the shared budget transition under fixed names.
 */
#include "NQBudgetViewController.h"

#include "ColorExtensions.h"
#include "NMScreenRegistry.h"
#include "NQBudgetMainViewController.h"
#include "NQBudgetPresenter.h"
#include "NQBudgetSettingViewController.h"
#include "NQBudgetTransition.h"
#include "PickerSetters.h"

#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
// Keeps the embedded screen's view the size of the container's.
class FillFilter : public QObject {
public:
    FillFilter(QWidget *container, QObject *parent) : QObject(parent), container_(container) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only direct children that embed tagged are resized.
        if (watched == container_ && event->type() == QEvent::Resize)
            for (QObject *o : container_->children())
                if (auto *w = qobject_cast<QWidget *>(o); w && w->property("budgetChild").toBool())
                    w->setGeometry(container_->rect());
        // Returns false, so the container still handles its own resize.
        return false;
    }

private:
    QWidget *container_;
};
} // namespace

NQBudgetViewController::NQBudgetViewController(QObject *parent) : NMBaseController(parent) {}

void NQBudgetViewController::registerScreen()
{
    NMScreenRegistry::registerScreen(QStringLiteral("NQBudgetViewController"),
                                     [](const QVariantMap &) { return new NQBudgetViewController; });
    NQBudgetTransition &t = NQBudgetTransition::shared();
    // The one shared transition object fills both delegate arguments.
    NMScreenRegistry::registerTransition(QStringLiteral("NQBudgetTransition"), &t, &t);
}

void NQBudgetViewController::setupSubviews()
{
    dk_setBackgroundColorPicker(view(), nq_viewGaryColorPicker());
    // The filter is parented to the controller, so it is deleted along with it.
    view()->installEventFilter(new FillFilter(view(), this));
    // The choice is made once, at setup; later changes happen only through showMainScreen.
    if (NQBudgetPresenter::isBudgetAlreadySet()) {
        mainVC_ = new NQBudgetMainViewController(this);
        embed(mainVC_);
    } else {
        settingVC_ = new NQBudgetSettingViewController(this);
        settingVC_->onConfirm = [this] { showMainScreen(); };
        embed(settingVC_);
    }
}

void NQBudgetViewController::embed(ViewController *child)
{
    QWidget *v = child->view();
    v->setProperty("budgetChild", true);
    v->setParent(view());
    // Sized here because the filter acts only on later resizes of the container.
    v->setGeometry(view()->rect());
    v->show();
}

void NQBudgetViewController::showMainScreen()
{
    // A second call does nothing, so there is never more than one main screen.
    if (mainVC_)
        return;
    mainVC_ = new NQBudgetMainViewController(this);
    embed(mainVC_);
    if (settingVC_) {
        // Hidden at once, since deleteLater takes effect only when control returns to the event
        // loop.
        settingVC_->view()->hide();
        settingVC_->deleteLater();
        // The view is scheduled on its own, because embed reparented it to the container's view.
        settingVC_->view()->deleteLater();
        settingVC_ = nullptr;
    }
}

NQBudgetCategoryCell *NQBudgetViewController::lastestSelectedCell() const
{
    // Null until a main screen exists, e.g. while the setting screen is shown.
    return mainVC_ ? mainVC_->lastestSelectedCell() : nullptr;
}

QWidget *NQBudgetViewController::fadeOutBackItem()
{
    return mainVC_ ? mainVC_->backItem() : nullptr;
}

} // namespace nm
