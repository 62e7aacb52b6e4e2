#pragma once
// A stack of screens: the top one fills the view. Pushes and pops run the delegate's animator
// when it gives one, else a standard slide. A drag can drive a pop interactively through
// beginInteractivePop / updateInteractivePop / endInteractivePop (the standard slide follows
// the finger; with a delegate animator the pop just runs).

#include "ViewController.h"
#include "ViewControllerTransitioning.h"

#include <QList>

namespace nm {

class NavigationController : public ViewController {
    Q_OBJECT
public:
    explicit NavigationController(ViewController *root = nullptr, QObject *parent = nullptr);
    ~NavigationController() override;

    QList<ViewController *> viewControllers() const;
    ViewController *topViewController() const;
    // The top screen, or what it presented.
    ViewController *visibleViewController() const;

    void pushViewController(ViewController *controller, bool animated);
    ViewController *popViewController(bool animated);
    void popToRootViewController(bool animated);

    NavigationControllerDelegate *delegate() const { return delegate_; }
    void setDelegate(NavigationControllerDelegate *delegate) { delegate_ = delegate; }

    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden) { barHidden_ = hidden; }

    bool isTransitioning() const { return transitioning_; }

    // Interactive pop: begin returns false when nothing can pop or a transition runs.
    bool beginInteractivePop();
    void updateInteractivePop(double progress);
    void endInteractivePop(bool finish);
    bool isInteractivelyPopping() const { return bool(interactivePop_); }

protected:
    void loadView() override;
    ViewController *childForAppearance() const override { return topViewController(); }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class PopInteraction;
    void embed(ViewController *controller);
    void layoutChildren();
    void runOperation(NavigationOperation operation, ViewController *from, ViewController *to, bool animated,
                      bool interactive);

    QList<QPointer<ViewController>> stack_;
    NavigationControllerDelegate *delegate_ = nullptr;
    bool barHidden_ = true;
    bool transitioning_ = false;
    std::shared_ptr<PopInteraction> interactivePop_;
};

} // namespace nm
