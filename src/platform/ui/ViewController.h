#pragma once
// A screen: a controller that owns one view (made on first use by loadView, then viewDidLoad),
// gets appear and disappear calls, and presents other screens over itself.
//
// Ownership: a controller pushed or presented without a QObject parent is adopted by the stack
// or the presentation and deleted after it is popped or dismissed; one with a parent stays with
// its parent. Presented views live in the WindowHost above the screen that presented them.
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace nm {

class NavigationController;
class TransitioningDelegate;
class TransitionContext;
class WindowHost;

enum class ModalPresentationStyle { FullScreen = 0, PageSheet = 1, Automatic = -2 };

class ViewController : public QObject {
    Q_OBJECT
public:
    explicit ViewController(QObject *parent = nullptr);
    ~ViewController() override;

    // The view, loaded on first use.
    QWidget *view();
    bool isViewLoaded() const { return !view_.isNull(); }

    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);

    // Portrait (2) unless a screen says otherwise.
    virtual int supportedInterfaceOrientations() const { return 2; }

    QString title() const { return title_; }
    void setTitle(const QString &title) { title_ = title; }

    // Containment: the navigation controller (or other container) holding this screen.
    ViewController *parentViewController() const { return parentController_; }
    NavigationController *navigationController() const;

    // Presentation.
    ViewController *presentedViewController() const { return presented_; }
    // The screen that presented this one or one of its containers.
    ViewController *presentingViewController() const;
    bool isPresented() const { return presentingViewController() != nullptr; }
    ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }
    // Automatic counts as a sheet, as on the phone.
    bool isPresentedAsSheet() const;
    TransitioningDelegate *transitioningDelegate() const { return transitioningDelegate_; }
    void setTransitioningDelegate(TransitioningDelegate *delegate) { transitioningDelegate_ = delegate; }
    // A sheet that is modal in presentation cannot be dragged away.
    bool isModalInPresentation() const { return modalInPresentation_; }
    void setModalInPresentation(bool modal) { modalInPresentation_ = modal; }

    void presentViewController(ViewController *controller, bool animated, std::function<void()> completion = {});
    // Dismisses what this screen presented, or, when it presented nothing, this screen itself.
    void dismissViewController(bool animated, std::function<void()> completion = {});

    // Escape pressed while this is the screen the user sees; true when handled.
    virtual bool escapePressed() { return false; }
    // Return or Enter reached the window while this is the top screen of a popup; true when
    // handled (a card with one closing button closes).
    virtual bool returnPressed() { return false; }

    // Appearance calls, forwarded to the child that shows (containers override childForAppearance).
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // The window this screen shows in (the key window when it is not shown yet).
    WindowHost *windowHost() const;

protected:
    // Makes the view; the default is a plain widget.
    virtual void loadView();
    virtual void viewDidLoad() {}
    void setView(QWidget *view);
    virtual ViewController *childForAppearance() const { return nullptr; }

private:
    friend class NavigationController;
    friend class WindowHost;
    ViewController *presentationRoot();
    // Places this presented screen's view (and its dim view) for the host's size now.
    void placePresentedView(QWidget *host);
    // focusWasInside: the keyboard focus was not in this screen (in the dismissed one, or the
    // window's own), and comes back to where it was before the presentation (else this screen).
    void finishDismissal(ViewController *target, bool didComplete, bool animated, bool focusWasInside,
                         const std::function<void()> &completion);

    QPointer<QWidget> view_;
    QString title_;
    QPointer<ViewController> parentController_;
    QPointer<ViewController> presented_;
    QPointer<ViewController> presenting_;
    QPointer<QWidget> dimView_;
    // What had the keys when this screen was presented; it gets them back when the screen goes.
    QPointer<QWidget> focusBeforePresentation_;
    TransitioningDelegate *transitioningDelegate_ = nullptr;
    ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::Automatic;
    bool modalInPresentation_ = false;
    bool adoptedByPresentation_ = false;
    bool loading_ = false;
    int appearance_ = 0; // 0 none, 1 appearing, 2 disappearing
    bool appearanceAnimated_ = false;
};

} // namespace nm
