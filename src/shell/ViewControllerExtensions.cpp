/*
 * Navigation helpers for ViewController screens: most screens are made by class name through
 * NMScreenRegistry, given a transitioning delegate and a navigation delegate, then pushed or
 * presented. Every registry make call is checked, so an unknown name does nothing. Before a new
 * navigation stack is presented, the delegate of self's own stack is cleared. The bar helpers find
 * their widgets by object name ("nm_navBar", "nm_titleLabel"), so repeated calls reuse them, and a
 * TopPin child keeps bar and title laid out as the parent resizes.
 */
#include "ViewControllerExtensions.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "NMBaseNavigationController.h"
#include "NMBasePresentNavController.h"
#include "NMCommonToggleTransition.h"
#include "NMDetailCalculatorToggleTransition.h"
#include "NMHomeCalculatorToggleTransition.h"
#include "NMScreenRegistry.h"
#include "PhoneWindow.h"
#include "PickerSetters.h"
#include "ThemeManager.h"
#include "WindowHost.h"

#include <QLabel>

namespace nm {

namespace {
// Any device the profile does not report as a pad takes the phone paths below.
bool isPhone()
{
    return !DeviceProfile::current().isPad();
}

void themedBackground(QWidget *w, ColorPicker picker)
{
    // Needed for the Window palette colour to be painted; the theme binding writes that colour for
    // each theme version.
    w->setAutoFillBackground(true);
    ThemeManager::sharedInstance().bind(w, QStringLiteral("backgroundColor"), [w, picker](ThemeVersion v) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, picker.color(v));
        w->setPalette(pal);
    });
}
} // namespace

ViewController *currentViewController()
{
    WindowHost *host = WindowHost::keyWindow();
    ViewController *c = host ? host->rootViewController() : nullptr;
    // Descends while a step is possible: a presented screen wins over a stack's top, and a stack
    // with no top or a plain screen ends the walk. Null when there is no key window or root.
    while (c) {
        if (c->presentedViewController()) {
            c = c->presentedViewController();
        } else if (auto *nav = qobject_cast<NavigationController *>(c)) {
            if (!nav->topViewController())
                break;
            c = nav->topViewController();
        } else {
            break;
        }
    }
    return c;
}

void nm_pushViewController(ViewController *self, ViewController *controller, bool animated)
{
    NavigationController *nav = self->navigationController();
    // self may itself be the navigation controller when no stack encloses it.
    if (!nav)
        nav = qobject_cast<NavigationController *>(self);
    if (!nav)
        return;
    // The pushed screen and the stack both use the one shared common toggle transition.
    controller->setTransitioningDelegate(&NMCommonToggleTransition::shared());
    nav->setDelegate(&NMCommonToggleTransition::shared());
    nav->pushViewController(controller, animated);
}

void pushDetailBudgetViewController(ViewController *self, ViewController *controller)
{
    NavigationController *nav = self->navigationController();
    if (!nav)
        return;
    // Both delegates are looked up in the registry under the same name "NQBudgetTransition", and
    // the push is always animated.
    controller->setTransitioningDelegate(NMScreenRegistry::transitioningDelegate(QStringLiteral("NQBudgetTransition")));
    nav->setDelegate(NMScreenRegistry::navigationDelegate(QStringLiteral("NQBudgetTransition")));
    nav->pushViewController(controller, true);
}

void pushSettingViewController(ViewController *self)
{
    ViewController *settings = NMScreenRegistry::make(QStringLiteral("NMSettingController"));
    if (!settings)
        return;
    if (NavigationController *nav = self->navigationController())
        nav->setDelegate(nullptr);
    auto *nav = NMBaseNavigationController::navigationControllerWithRootController(settings, true);
    // Automatic style here, unlike the full-screen presentations below.
    nav->setModalPresentationStyle(ModalPresentationStyle::Automatic);
    self->presentViewController(nav, true);
}

void presentCalculatorControllerWithRecord(ViewController *self, const QVariant &record, QWidget *topView,
                                           QWidget *bottomView, bool animated, std::function<void()> completion)
{
    const QVariantMap args{{QStringLiteral("record"), record}};
    // Pads present the pad entry screen full screen with no custom transition; topView and
    // bottomView are used only on phones.
    if (!isPhone()) {
        ViewController *entry = NMScreenRegistry::make(QStringLiteral("IPadKeepAccountsController"), args);
        if (!entry)
            return;
        entry->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
        self->presentViewController(entry, animated, std::move(completion));
        return;
    }
    ViewController *entry = NMScreenRegistry::make(QStringLiteral("NMKeepAccountsController"), args);
    if (!entry)
        return;
    // The shared transition keeps topView and bottomView between calls, so each presentation
    // overwrites the views left by the previous one.
    auto &transition = NMHomeCalculatorToggleTransition::shared();
    transition.setTopView(topView);
    transition.setBottomView(bottomView);
    entry->setTransitioningDelegate(&transition);
    entry->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    self->presentViewController(entry, animated, std::move(completion));
}

void presentCalculatorControllerFromFDCWithRecord(ViewController *self, const QVariant &record,
                                                  const QVariant &cellRecord, bool animated,
                                                  std::function<void()> completion)
{
    // Unlike the variant above, the cell record goes in too, and the screen name is picked by
    // device before a single make call.
    const QVariantMap args{{QStringLiteral("record"), record}, {QStringLiteral("cellRecord"), cellRecord}};
    const QString name = isPhone() ? QStringLiteral("NMKeepAccountsController") : QStringLiteral("IPadKeepAccountsController");
    ViewController *entry = NMScreenRegistry::make(name, args);
    if (!entry)
        return;
    // On pads the entry keeps its default transition.
    if (isPhone())
        entry->setTransitioningDelegate(&NMDetailCalculatorToggleTransition::shared());
    entry->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    self->presentViewController(entry, animated, std::move(completion));
}

namespace {
// Shared by the statistic and budget screens: the screen is wrapped in a present-nav controller
// with its bar hidden and shown full screen.
void presentFeature(ViewController *self, const QString &className)
{
    ViewController *screen = NMScreenRegistry::make(className);
    if (!screen)
        return;
    if (NavigationController *nav = self->navigationController())
        nav->setDelegate(nullptr);
    auto *nav = new NMBasePresentNavController(screen);
    nav->setNavigationBarHidden(true);
    nav->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    self->presentViewController(nav, true);
}
} // namespace

void presentStatisticController(ViewController *self)
{
    presentFeature(self, QStringLiteral("NMStatisticController"));
}

void presentBudgetController(ViewController *self)
{
    presentFeature(self, QStringLiteral("NQBudgetViewController"));
}

void pushDetailControllerWithLayout(ViewController *self, const QVariant &layout, const QVariant &model,
                                    std::function<void()>)
{
    NavigationController *nav = self->navigationController();
    if (!nav)
        return;
    ViewController *detail = NMScreenRegistry::make(
        QStringLiteral("NMFlowDetailController"), {{QStringLiteral("layout"), layout}, {QStringLiteral("model"), model}});
    if (!detail)
        return;
    // On pads the stack keeps whatever delegate it already had.
    if (isPhone()) {
        detail->setTransitioningDelegate(
            NMScreenRegistry::transitioningDelegate(QStringLiteral("NMHomeDetailToggleTransition")));
        nav->setDelegate(NMScreenRegistry::navigationDelegate(QStringLiteral("NMHomeDetailToggleTransition")));
    }
    nav->pushViewController(detail, true);
}

void nm_popAction(ViewController *self)
{
    NavigationController *nav = self->navigationController();
    if (!nav)
        nav = qobject_cast<NavigationController *>(self);
    // A stack holding only its root cannot pop, so that case falls through to dismissal; with no
    // stack and no presentation nothing happens.
    if (nav && nav->viewControllers().size() > 1) {
        nav->popViewController(true);
        return;
    }
    if (self->isPresented())
        self->dismissViewController(true);
}

namespace {
// Keeps a bar pinned to the top of its parent, and a title centred on its bar.
class TopPin : public QObject {
public:
    // Parented to bar, so it is deleted with it; it watches the parent for width changes and the
    // bar itself, and lays out once straight away.
    TopPin(QWidget *bar, int height) : QObject(bar), bar_(bar), height_(height)
    {
        bar->parentWidget()->installEventFilter(this);
        bar->installEventFilter(this);
        layout();
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            layout();
        // Returns false so the watched widgets still get their resize events.
        return false;
    }
    void layout()
    {
        // The bar spans the parent's width at a fixed height; the title sits in its bottom 44 px
        // with 64 px kept on each side, e.g. a 375-wide bar gives a title at x 64, width 247.
        bar_->setGeometry(0, 0, bar_->parentWidget()->width(), height_);
        // Direct children only, so the title is found only after nm_setTitle has moved it into the
        // bar.
        if (auto *title = bar_->findChild<QLabel *>(QStringLiteral("nm_titleLabel"), Qt::FindDirectChildrenOnly))
            title->setGeometry(64, height_ - 44, std::max(0, bar_->width() - 128), 44);
    }

private:
    QWidget *bar_;
    int height_;
};
} // namespace

QWidget *nm_navBar(ViewController *self)
{
    QWidget *view = self->view();
    auto *bar = view->findChild<QWidget *>(QStringLiteral("nm_navBar"), Qt::FindDirectChildrenOnly);
    if (bar)
        return bar;
    bar = new QWidget(view);
    bar->setObjectName(QStringLiteral("nm_navBar"));
    themedBackground(bar, dk_setttingBackgroundColor());
    // Presented screens get a plain 44 px bar; others add the top safe inset, e.g. an inset of 47
    // gives 91.
    const int height = self->isPresented() ? 44 : DeviceProfile::current().safeAreaInsets().top() + 44;
    // Owned by bar through its QObject parent, so no pointer is kept here.
    new TopPin(bar, height);
    bar->show();
    return bar;
}

QLabel *nm_titleLabel(ViewController *self)
{
    QWidget *view = self->view();
    // Searched recursively from the view, so a label already moved into the bar is found; a new
    // label has no parent until nm_setTitle places it.
    auto *label = view->findChild<QLabel *>(QStringLiteral("nm_titleLabel"));
    if (label)
        return label;
    label = new QLabel;
    label->setObjectName(QStringLiteral("nm_titleLabel"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(false);
    QFont font = appFont(16);
    font.setBold(true);
    label->setFont(font);
    ThemeManager::sharedInstance().bind(label, QStringLiteral("textColor"), [label](ThemeVersion v) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, dk_commonTextColor().color(v));
        label->setPalette(pal);
    });
    return label;
}

void nm_setTitle(ViewController *self, const QString &title)
{
    QLabel *label = nm_titleLabel(self);
    label->setText(title);
    // Only the first call reparents: the label goes into the bar, and the pin lays out again
    // because the title did not exist when it last ran.
    if (!label->parentWidget()) {
        QWidget *bar = nm_navBar(self);
        label->setParent(bar);
        if (auto *pin = bar->findChild<TopPin *>())
            pin->layout();
        label->show();
    }
}

bool nm_shouldAdjustMarginTop(ViewController *self)
{
    // Pushed and root screens always adjust; a presented screen adjusts only when its stack is
    // full screen, or when it has no stack at all.
    if (!self->isPresented())
        return true;
    if (NavigationController *nav = self->navigationController())
        return nav->modalPresentationStyle() == ModalPresentationStyle::FullScreen;
    return true;
}

void addBackgroundColorViewToTopSafeArea(ViewController *self)
{
    // Each call makes a new cover; there is no lookup of an earlier one.
    auto *cover = new QWidget(self->view());
    cover->setObjectName(QStringLiteral("topSafeAreaBackground"));
    themedBackground(cover, dk_backgroundColor());
    // Pinned with the top safe inset as its height, so it covers exactly the area above the
    // content; with no inset it is zero high.
    new TopPin(cover, DeviceProfile::current().safeAreaInsets().top());
    cover->show();
}

} // namespace nm
