/*
 * Hosts the root screen and, above it, the chain of presented screens in one window widget, and
 * records the newest host as the key window. A process-wide overlay list pairs views with close
 * callbacks. A back action closes, in order, the newest overlay inside this host, a popup,
 * whatever the visible screen handles, a pushed screen, then a dismissable presented one.
 * Presented screens are placed again on resize when no transition runs, and once when
 * setCurrentTransition clears one.
 */
#include "WindowHost.h"

#include "TransitionCanvas.h"

#include "PopupController.h"

#include "NavigationController.h"
#include "TransitionContext.h"
#include "ViewController.h"

#include <QKeyEvent>

#include <algorithm>
#include <vector>

namespace nm {

namespace {
QPointer<WindowHost> &keyHost()
{
    static QPointer<WindowHost> host;
    return host;
}

struct Overlay {
    QPointer<QWidget> view;
    std::function<void()> close;
};

// Entries whose view was destroyed are dropped on every access, so callers never see a dead view.
std::vector<Overlay> &overlays()
{
    static std::vector<Overlay> list;
    std::erase_if(list, [](const Overlay &o) { return !o.view; });
    return list;
}
} // namespace

void WindowHost::addOverlay(QWidget *view, std::function<void()> close)
{
    if (!view)
        return;
    // Adding a view twice replaces its entry and moves it to the end as the newest.
    removeOverlay(view);
    overlays().push_back({view, std::move(close)});
}

void WindowHost::removeOverlay(QWidget *view)
{
    std::erase_if(overlays(), [view](const Overlay &o) { return o.view == view; });
}

QWidget *WindowHost::topmostOverlay() const
{
    auto &list = overlays();
    // Scans newest first. Only overlays inside this host count.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (isAncestorOf(it->view))
            return it->view;
    return nullptr;
}

WindowHost::WindowHost(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("windowHost"));
    setFocusPolicy(Qt::StrongFocus);
    // Every new host becomes the key window.
    makeKey();
}

WindowHost::~WindowHost()
{
    // Screens torn down below must not find a host that is half destroyed.
    if (keyHost() == this)
        keyHost() = nullptr;
    // A running transition ends while this is still a host: its completion reaches back here.
    qDeleteAll(findChildren<TransitionCanvas *>(Qt::FindDirectChildrenOnly));
    transition_.reset();
    // Only a root the host adopted is deleted. A root with another parent stays with it.
    if (root_ && root_->parent() == this)
        delete root_.data();
}

WindowHost *WindowHost::keyWindow()
{
    return keyHost();
}

void WindowHost::makeKey()
{
    keyHost() = this;
}

void WindowHost::setRootViewController(ViewController *root)
{
    if (root_ == root)
        return;
    // The old root gets its disappear calls and is hidden before the new one shows. It is deleted
    // later only if the host owns it.
    if (root_) {
        root_->beginAppearanceTransition(false, false);
        if (root_->view_)
            root_->view_->hide();
        root_->endAppearanceTransition();
        if (root_->parent() == this)
            root_->deleteLater();
    }
    root_ = root;
    if (!root_)
        return;
    // A root without a parent is adopted, so the host owns it.
    if (!root_->parent())
        root_->setParent(this);
    QWidget *view = root_->view();
    root_->beginAppearanceTransition(true, false);
    view->setParent(this);
    view->setGeometry(rect());
    // Lowered so that views of presented screens stay above the root.
    view->lower();
    view->show();
    root_->endAppearanceTransition();
}

ViewController *WindowHost::topPresentedViewController() const
{
    ViewController *c = root_;
    while (c && c->presentedViewController())
        c = c->presentedViewController();
    return c;
}

void WindowHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!root_)
        return;
    if (root_->view_)
        root_->view_->setGeometry(rect());
    // Presented screens follow the window (a resized or turned pad window); a running transition
    // places its own views and they are placed again when it ends.
    if (!isTransitioning())
        placePresentedScreens();
}

void WindowHost::setCurrentTransition(std::shared_ptr<TransitionContext> context)
{
    // Only the change from a running transition to none places the screens again.
    const bool ended = transition_ && !context;
    transition_ = std::move(context);
    if (ended)
        placePresentedScreens();
}

void WindowHost::placePresentedScreens()
{
    for (ViewController *c = root_ ? root_->presented_ : nullptr; c; c = c->presented_)
        c->placePresentedView(this);
}

bool WindowHost::performBackAction()
{
    // The top-most thing closes first: an overlay, a popup or sheet, then a presented screen,
    // then a pushed one.
    if (QWidget *overlay = topmostOverlay()) {
        auto &list = overlays();
        auto it = std::find_if(list.begin(), list.end(), [overlay](const Overlay &o) { return o.view == overlay; });
        // The callback is taken and its entry erased before the call, so a close that adds or
        // removes overlays cannot upset this iterator.
        std::function<void()> close = std::move(it->close);
        list.erase(it);
        if (close)
            close();
        return true;
    }
    if (PopupController *popup = PopupController::topmostIn(this))
        return popup->performBackAction();
    // While a transition runs nothing closes, and the action reports unhandled.
    if (isTransitioning())
        return false;
    ViewController *top = topPresentedViewController();
    if (!top)
        return false;
    ViewController *visible = top;
    // For a navigation controller, Escape is offered to its top pushed screen first.
    if (auto *nav = qobject_cast<NavigationController *>(top))
        visible = nav->topViewController() ? nav->topViewController() : top;
    if (visible->escapePressed())
        return true;
    if (auto *nav = qobject_cast<NavigationController *>(top); nav && nav->viewControllers().size() > 1) {
        // A pop during a push or pop transition is refused and reported unhandled.
        if (nav->isTransitioning())
            return false;
        nav->popViewController(true);
        return true;
    }
    // A screen that is modal in presentation stays open on Escape.
    if (top->isPresented() && !top->isModalInPresentation()) {
        top->dismissViewController(true);
        return true;
    }
    return false;
}

void WindowHost::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape is accepted even when nothing closed, so it never reaches a parent widget.
        performBackAction();
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier) || enter) {
        // Only a popup on top of everything, and only when its screen has a default.
        PopupController *popup = topmostOverlay() ? nullptr : PopupController::topmostIn(this);
        if (popup && popup->performReturnAction()) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace nm
