/*
 * Provides set-up helpers for screens with their own bar: background and title, bar and wide
 * buttons whose actions are tied to another object's lifetime, a resize-driven layout hook, and
 * the erase warning with its confirming tick. The warning and the tick share the same bottom
 * constants, so the warning's reserved margin leaves room for the tick that
 * nm_showEraseConfirmButton places.
 */
#include "ScreenExtensions.h"

#include "ColorExtensions.h"
#include "FlatGlyphButton.h"
#include "NMIconImages.h"
#include "NMPopWarningView.h"
#include "NMReverseChangeButton.h"
#include "NMUsefulUtil.h"
#include "PickerSetters.h"
#include "ViewController.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace nm {

void nm_setScreenBackground(ViewController *self, const ColorPicker &picker)
{
    // The base controller binds the same role: this one takes its place.
    dk_setBackgroundColorPicker(self->view(), picker);
}

QWidget *nm_setupBarScreen(ViewController *self, const QString &title)
{
    nm_setScreenBackground(self, dk_setttingBackgroundColor());
    nm_setTitle(self, title);
    return nm_navBar(self);
}

FlatGlyphButton *nm_addBarButton(ViewController *self, int buttonType, bool rightTop, std::function<void()> action)
{
    // The QPointer turns null once the screen is destroyed, so a click after that does nothing.
    QPointer<ViewController> guard(self);
    auto guarded = [guard, action = std::move(action)] {
        if (guard && action)
            action();
    };
    // The button gets the guarded wrapper, never the bare action.
    return nm_addFlatButtonWithTarget(nm_navBar(self), guarded, buttonType, nm_shouldAdjustMarginTop(self), rightTop);
}

NMReverseChangeButton *nm_addWideButton(QWidget *parent, const QString &objectName, const QString &title,
                                        QObject *context, std::function<void()> action)
{
    auto *button = new NMReverseChangeButton(parent);
    button->setObjectName(objectName);
    button->titleLabel()->setText(title);
    button->setCornerRadius(8);
    // With context as receiver, Qt drops the connection when context is destroyed, so action stops
    // running.
    QObject::connect(button, &QAbstractButton::clicked, context, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

namespace {
// Parented to owner, so the filter and its layout function are destroyed with it.
class ResizeLayout : public QObject {
public:
    ResizeLayout(QObject *owner, const QList<QWidget *> &views, std::function<void()> layout)
        : QObject(owner), layout_(std::move(layout))
    {
        for (QWidget *v : views)
            if (v)
                v->installEventFilter(this);
        // Runs once at construction, so the views are laid out before any resize arrives.
        layout_();
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Resize)
            layout_();
        // Returning false passes the resize on to the view as usual.
        return false;
    }

private:
    std::function<void()> layout_;
};
} // namespace

void nm_layoutOnResize(QObject *owner, const QList<QWidget *> &views, std::function<void()> layout)
{
    new ResizeLayout(owner, views, std::move(layout));
}

namespace {
// The erase tick: its side and its distance from the bottom of the view (above the safe area).
constexpr int kEraseTickSide = 44;
constexpr int kEraseTickBottom = 25;
} // namespace

void nm_showEraseWarning(NMPopWarningView *warning, const QString &text, QWidget *view)
{
    // Empty text leaves the warning untouched and unshown.
    if (text.isEmpty())
        return;
    warning->desLabel()->setText(text);
    // Line spacing only: a spaced-out warning reads badly.
    warning->desLabel()->setLineSpacing(7);
    // The warning sign is tinted the same red as the tick.
    warning->iconImageView()->setPixmap(
        NMIconImages::image(QStringLiteral("icon_warning"), QSizeF(32, 32), QColor(255, 80, 80)));
    // The text keeps clear of the tick under it (nm_showEraseConfirmButton).
    warning->setReservedMargins(QMargins(0, 0, 0, kEraseTickBottom + kEraseTickSide + NMUsefulUtil::nm_safeAreaInsets().bottom()));
    warning->showInView(view);
}

FlatGlyphButton *nm_makeEraseConfirmButton(std::function<void()> action)
{
    FlatGlyphButton *button = nm_flatButtonWithTarget(std::move(action), QRect(0, 0, 32, 32), FlatGlyphButton::Check,
                                                      QColor(255, 80, 80), QColor::fromRgbF(0.5, 0.5, 0.5));
    button->setLineRadius(0.5);
    button->setLineThickness(1.0);
    return button;
}

void nm_showEraseConfirmButton(FlatGlyphButton *button, QWidget *view)
{
    button->setParent(view);
    // The filter is owned by button, so it lives as long as the tick; it also runs at once to
    // place the tick.
    nm_layoutOnResize(button, {view}, [button, view] {
        // E.g. view height 800 and a safe inset of 34 give a bottom of 800 - 25 - 34 = 741, so the
        // 44-point tick sits at y 697, centred horizontally.
        const int bottom = view->height() - kEraseTickBottom - NMUsefulUtil::nm_safeAreaInsets().bottom();
        button->setGeometry((view->width() - kEraseTickSide) / 2, bottom - kEraseTickSide, kEraseTickSide, kEraseTickSide);
    });
    // Hidden first so nm_showWithDelay can reveal it after 0.75 s; raise keeps it above its
    // siblings.
    button->hide();
    button->raise();
    nm_showWithDelay(button, 0.75);
}

} // namespace nm
