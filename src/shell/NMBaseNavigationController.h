#pragma once
// The app's navigation stack: themed background and a full-screen swipe back: a rightward drag
// that starts anywhere on a pushed screen pops it interactively (never the root screen, never
// while a push or pop runs, not when fullScreenEnabled is off).

#include "NavigationController.h"

#include "PanGestureRecognizer.h"

#include <QPointer>

namespace nm {

class PanGestureRecognizer;

class NMBaseNavigationController : public NavigationController {
    Q_OBJECT
public:
    explicit NMBaseNavigationController(ViewController *root = nullptr, QObject *parent = nullptr);

    static NMBaseNavigationController *navigationControllerWithRootController(ViewController *root, bool navBarHidden);

    bool fullScreenEnabled() const { return fullScreenEnabled_; }
    void setFullScreenEnabled(bool enabled);
    PanGestureRecognizer *fullScreenGes() const { return fullScreenGes_; }

    // Whether a pan with this translation may start the swipe back.
    bool gestureRecognizerShouldBegin(QPointF translation) const;
    // The swipe back's handling (translation and velocity in points).
    void handleNavigationTransition(int state, QPointF translation, QPointF velocity);

protected:
    void viewDidLoad() override;

private:
    bool fullScreenEnabled_ = false;
    QPointer<PanGestureRecognizer> fullScreenGes_;
};

} // namespace nm
