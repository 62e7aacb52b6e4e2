#pragma once
// A popup controller: shows a stack of content widgets in a container over a dimmed host, either
// as a bottom sheet standing on the host's bottom edge or as a centred form. The container has a
// navigation bar (a left item slot and the top screen's title) above the content. Screens
// without a QObject parent are adopted and deleted when popped or when the popup goes away.
//
//   auto *popup = new PopupController(screen);                  // screen: a ViewController
//   PopupController::setContentSizeInPopup(screen, {w, h});      // size of the content area
//   popup->setStyle(PopupController::Style::BottomSheet);
//   popup->presentInViewController(presenter);                  // or presentInView(widget)
//   popup->pushViewController(next, true);   popup->popViewController(true);
//   popup->dismissWithCompletion([] { ... });
//
// Bottom sheets can be dragged down by their container: dragHandler gets the offset, a release
// at dismissDragDistance (150) or more dismisses, a shorter one springs back. A drag handle
// widget (setDragHandle) floats above the container, centred, its bottom on the container's top
// edge (a 13-point handle sits 13 points above it). A tap on the dimmed area
// dismisses when backgroundTapDismisses is on. Dismissing while dismissed or dismissing does
// nothing. Motion runs on the AnimationManager's clock. The controller deletes itself (and its
// overlay with the content widgets) after it has been dismissed.

#include "ColorPicker.h"
#include "ViewController.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;

namespace nm {

class PanGestureRecognizer;
class TapGestureRecognizer;

class PopupController : public QObject {
    Q_OBJECT
public:
    enum class Style { FormSheet, BottomSheet };
    enum class State { Idle, Presenting, Presented, Dismissing, Dismissed };

    explicit PopupController(ViewController *rootContent, QObject *parent = nullptr);
    ~PopupController() override;

    // The size a screen asks for in the popup (its "contentSizeInPopup" property); without it
    // the size hint of its view.
    static void setContentSizeInPopup(ViewController *content, const QSizeF &size);
    static QSizeF contentSizeInPopup(ViewController *content);
    // The popup that shows a screen (null when none).
    static PopupController *popupControllerOf(const ViewController *content);
    // The popup shown last over window (or a widget inside it) that is still up, else null.
    static PopupController *topmostIn(const QWidget *window);
    // Escape: the top screen's own handling, else pop one screen of the popup's stack, else
    // dismiss. True when the popup took it.
    bool performBackAction();
    // Return or Enter: the top screen's own handling; true when it took it.
    bool performReturnAction();

    Style style() const { return style_; }
    void setStyle(Style s) { style_ = s; }
    State state() const { return state_; }
    bool isPresented() const { return state_ == State::Presenting || state_ == State::Presented; }

    // The container of the navigation bar and the content; painted with the background picker
    // and the corner radius (a bottom sheet rounds its top corners only).
    QWidget *containerView() const;
    void setContainerBackgroundColorPicker(const ColorPicker &picker);
    ColorPicker containerBackgroundColorPicker() const { return background_; }
    void setCornerRadius(double r);
    double cornerRadius() const { return cornerRadius_; }
    // Alpha of the black dim over the host when shown (0.5).
    void setDimAlpha(double a) { dimAlpha_ = a; }

    // Navigation bar.
    // The look every popup's bar takes when it is presented (unset parts keep the defaults:
    // bold 16 title, the title picker). An explicit setTitleColorPicker wins over the colour.
    // A title too wide for the bar shrinks a little, then takes two lines, then is elided.
    struct BarAppearance {
        QFont titleFont;
        ColorPicker titleColor; // followed while the popup shows
        QColor tintColor; // of a left bar item with a "tintColor" property
    };
    static void setBarAppearance(const BarAppearance &appearance);
    static BarAppearance barAppearance();
    QWidget *navigationBar() const;
    static constexpr double kNavigationBarHeight = 44;
    // The bar's height now: kNavigationBarHeight, taller while the title takes two lines (as
    // much room above and below them as a one-line title has); 0 while it is hidden.
    double navigationBarHeight() const;
    void setNavigationBarHidden(bool hidden);
    bool navigationBarHidden() const { return barHidden_; }
    void setTitleFont(const QFont &font);
    void setTitleColorPicker(const ColorPicker &picker);
    // The widget shown at the left of the bar (owned by the bar).
    void setLeftBarItem(QWidget *item);
    QWidget *leftBarItem() const { return leftItem_; }

    // Presents over host (a widget that covers the window); completion after the slide-in.
    void presentInView(QWidget *host, std::function<void()> completion = {});
    // Presents over the window of presenter (its WindowHost, else its view's window).
    void presentInViewController(ViewController *presenter, std::function<void()> completion = {});
    void pushViewController(ViewController *content, bool animated);
    void popViewController(bool animated);
    int stackCount() const { return int(stack_.size()); }
    ViewController *topViewController() const;
    const std::vector<QPointer<ViewController>> &viewControllers() const { return stack_; }

    void dismiss() { dismissWithCompletion({}); }
    void dismissWithCompletion(std::function<void()> completion);

    // Drag to dismiss (bottom sheet).
    void setDragHandle(QWidget *handle);
    QWidget *dragHandle() const { return handle_; }
    std::function<void(double offset)> dragHandler;
    double dismissDragDistance = 150;
    bool backgroundTapDismisses = true;
    // The container's current downward offset (drag, slide-in and slide-out).
    double containerOffset() const { return offset_; }
    PanGestureRecognizer *panGestureRecognizer() const { return pan_; }

    // Where the container sits at rest, in the host's coordinates.
    QRectF containerRestFrame() const;

signals:
    void stackChanged(int count);
    void willDismiss();
    void didDismiss();
    void didPresent();

private:
    class Overlay;
    class Container;
    friend class Overlay;
    friend class Container;
    static BarAppearance &appearance();
    static void tintBarItem(QWidget *item);
    void layoutAll();
    QSizeF contentSizeFor(ViewController *content) const;
    void adopt(ViewController *content);
    static QWidget *viewOf(ViewController *c) { return c ? c->view() : nullptr; }
    void updateTitle();
    void bindTitleColor(const ColorPicker &picker);
    void fitTitle();
    static constexpr int kTitleMinOneLine = 14; // px, smallest one-line title before wrapping
    static constexpr int kTitleMinSize = 11;    // px, smallest title
    static constexpr int kTitleWrappedMargin = 12; // px above and below a two-line title
    void handlePan();
    void setOffset(double offset);
    void runTransition(ViewController *incoming, bool animated);
    void finishTransitionNow();

    Style style_ = Style::FormSheet;
    State state_ = State::Idle;
    QPointer<QWidget> host_;
    QPointer<Overlay> overlay_;
    Container *container_ = nullptr;
    QWidget *bar_ = nullptr;
    QLabel *title_ = nullptr;
    double barHeight_ = kNavigationBarHeight; // for the title's lines
    bool layingOut_ = false;
    QPointer<QWidget> leftItem_;
    QPointer<QWidget> handle_;
    std::vector<QPointer<ViewController>> stack_;
    QPointer<ViewController> outgoing_; // screen leaving during a push or pop
    ColorPicker background_ = ColorPicker::constant(Qt::white);
    ColorPicker titleColor_;
    QFont titleFont_;
    QString titleText_;
    double cornerRadius_ = 0;
    double dimAlpha_ = 0.5;
    double dim_ = 0;            // current dim alpha
    double offset_ = 0;         // container's downward offset
    double transition_ = 1;     // push/pop progress 0..1
    bool popping_ = false;
    double heightFrom_ = 0;     // content height animation
    double heightTo_ = 0;
    bool barHidden_ = false;
    PanGestureRecognizer *pan_ = nullptr;
    TapGestureRecognizer *tap_ = nullptr;
    std::vector<std::function<void()>> dismissCompletions_;
};

} // namespace nm
