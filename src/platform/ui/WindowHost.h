#pragma once
// The content of the app's window: shows the root screen and, stacked over it, the screens
// presented from it. The latest host made (or made key) is the key window. It runs at most one
// screen transition at a time, and turns Escape into the back action of what is on top: an
// overlay first (a drop-down list, browser or panel laid over a screen, which joins the
// overlay stack while it shows), then an open popup or sheet, then the screen on top: pop
// when its stack holds more than one screen, else dismiss when it was presented.

#include "ViewController.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace nm {

class ViewController;
class TransitionContext;

class WindowHost : public QWidget {
    Q_OBJECT
public:
    explicit WindowHost(QWidget *parent = nullptr);
    ~WindowHost() override;

    static WindowHost *keyWindow();
    void makeKey();

    // Shows root (adopting it when it has no QObject parent); replaces the earlier root.
    void setRootViewController(ViewController *root);
    ViewController *rootViewController() const { return root_; }

    // The screen on top: the last presented screen, else the root.
    ViewController *topPresentedViewController() const;

    bool isTransitioning() const { return bool(transition_); }
    std::shared_ptr<TransitionContext> currentTransition() const { return transition_; }
    // Ending a transition places the presented screens again: the window may have changed size meanwhile.
    void setCurrentTransition(std::shared_ptr<TransitionContext> context);

    // The back action Escape runs; true when something was closed, popped or dismissed.
    bool performBackAction();

    // The overlay stack. view joins on top (again on top when it was in already); close runs
    // when Escape reaches it, after it has left the stack. An overlay leaves when removed or
    // when its view is destroyed. Only overlays inside a host count for that host.
    static void addOverlay(QWidget *view, std::function<void()> close);
    static void removeOverlay(QWidget *view);
    // The top-most overlay inside this host, or null.
    QWidget *topmostOverlay() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void placePresentedScreens();

    QPointer<ViewController> root_;
    std::shared_ptr<TransitionContext> transition_;
};

} // namespace nm
