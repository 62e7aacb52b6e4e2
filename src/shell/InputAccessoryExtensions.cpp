/*
 * Builds a bar with Cancel and done buttons for a text-input widget and keeps it at the bottom of
 * that widget's window while the widget has focus. nm_inputViewWithDoneButton makes the two
 * buttons, wires their click actions, schedules any earlier bar for deletion and stores the new
 * AccessoryBar on the input as a dynamic property, which nm_inputAccessoryView reads back. The bar
 * follows the input's focus events and the application's focus changes to show or hide itself, and
 * follows its window's resizes to stay pinned to the bottom edge. When the input is destroyed the
 * bar deletes itself.
 */
#include "InputAccessoryExtensions.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "PickerSetters.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

namespace nm {

namespace {
// Dynamic property on the input holding its bar as a QObject pointer; each new bar overwrites it.
constexpr const char *kAccessoryProperty = "nm_inputAccessoryView";
constexpr int kBarHeight = 44;

// Width is the title's advance plus 8 and height is the bar's; the bar's resizeEvent later
// positions the button and stretches it to the bar's height.
QPushButton *plainButton(const QString &title, QWidget *bar)
{
    auto *b = new QPushButton(title, bar);
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus); // a tap on the bar keeps the input editing
    b->setFont(nm_normalFontWithSize(16));
    b->setCursor(Qt::PointingHandCursor);
    dk_setTitleColorPicker(b, dk_commonTextColor());
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0 2px; }"));
    b->resize(b->fontMetrics().horizontalAdvance(title) + 8, kBarHeight);
    return b;
}

// Lays the bar out and shows it at the bottom of the input's window while the input has focus.
class AccessoryBar : public QWidget {
public:
    AccessoryBar(QWidget *input, QPushButton *cancel, QPushButton *done)
        : input_(input), cancel_(cancel), done_(done)
    {
        setObjectName(QStringLiteral("inputAccessoryBar"));
        // The buttons are created without a parent and adopted here, so the bar owns them and
        // deletes them with itself.
        cancel->setParent(this);
        done->setParent(this);
        separator_ = new QWidget(this);
        dk_setBackgroundColorPicker(separator_, dk_separatorDarkColor());
        dk_setBackgroundColorPicker(this, dk_backgroundColor());
        // The filter receives the input's focus events; eventFilter tells them apart from window
        // resizes by the watched object.
        input->installEventFilter(this);
        // Without this the bar would stay in the window after its input is gone.
        connect(input, &QObject::destroyed, this, &QObject::deleteLater);
        // Focus that moves without a focus-out event (cleared focus, another window) hides it.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (input_ && now == input_)
                appear();
            else if (isVisible())
                hide();
        });
        // Starts hidden so it appears only with focus; an input that already has focus shows it at
        // once.
        hide();
        if (input->hasFocus())
            appear();
    }

    // Over the bottom of the input's window (made its child on first use).
    void appear()
    {
        QWidget *window = input_->window();
        // A top-level input has no surrounding window to host the bar, so the bar stays hidden.
        if (window == input_)
            return;
        // Reparents on first use, or when the input has moved to another window; the old window's
        // filter is removed so its resizes no longer move the bar.
        if (parentWidget() != window) {
            if (parentWidget())
                parentWidget()->removeEventFilter(this);
            setParent(window);
            window->installEventFilter(this);
        }
        // Placed before showing so it never flashes at a stale position; raise keeps it above
        // siblings added later.
        place();
        raise();
        show();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Events from the input switch visibility; Resize events from any other watched object
        // (the host window) re-pin the bar.
        if (watched == input_ && input_) {
            if (event->type() == QEvent::FocusIn)
                appear();
            else if (event->type() == QEvent::FocusOut) {
                hide();
            }
        } else if (event->type() == QEvent::Resize) {
            place();
        }
        // Never consumes an event, so the input and the window still handle each one themselves.
        return false;
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Done sits 15 from the right edge and Cancel 25 to the left of Done. Example: a bar 375
        // wide with Done 40 wide puts Done at x 320; a Cancel 30 wide then sits at x 265.
        done_->move(width() - 15 - done_->width(), 0);
        done_->resize(done_->width(), height());
        cancel_->move(done_->x() - 25 - cancel_->width(), 0);
        cancel_->resize(cancel_->width(), height());
        separator_->setGeometry(0, 0, width(), 1); // a hairline: the design's 0.5 rounded to whole points
    }

private:
    void place()
    {
        QWidget *w = parentWidget();
        // Full window width along its bottom 44 pixels; a 375×667 window gives (0, 623, 375, 44).
        setGeometry(0, w->height() - kBarHeight, w->width(), kBarHeight);
    }

    // QPointer so a destroyed input reads as null in the focus lambda and the filter.
    QPointer<QWidget> input_;
    QPushButton *cancel_;
    QPushButton *done_;
    QWidget *separator_ = nullptr;
};
} // namespace

bool nm_answersInputAccessoryView(const QWidget *view)
{
    return qobject_cast<const QLineEdit *>(view) || qobject_cast<const QTextEdit *>(view)
           || qobject_cast<const QPlainTextEdit *>(view) || qobject_cast<const QAbstractSpinBox *>(view);
}

QWidget *nm_inputViewWithDoneButton(QWidget *view, std::function<void()> doneAction,
                                    std::function<void()> cancelAction, const QString &title)
{
    // Views that take no text input get no bar, and nothing on them changes.
    if (!view || !nm_answersInputAccessoryView(view))
        return nullptr;
    auto &glossmer = Glossmer::sharedInstance();
    QPushButton *cancel = plainButton(glossmer.localizedStringForKey(QStringLiteral("cancel")), nullptr);
    QPushButton *done =
        plainButton(title.isEmpty() ? glossmer.localizedStringForKey(QStringLiteral("done")) : title, nullptr);
    QPointer<QWidget> input(view);
    // Captures the input through a QPointer, so the fallback (clear focus and hide the bar) is
    // skipped once the input is gone.
    QObject::connect(cancel, &QPushButton::clicked, cancel, [input, cancelAction] {
        if (cancelAction)
            cancelAction();
        else if (input) {
            input->clearFocus(); // resigns first responder
            if (QWidget *bar = nm_inputAccessoryView(input))
                bar->hide();
        }
    });
    // Without a doneAction the done button does nothing when clicked.
    if (doneAction)
        QObject::connect(done, &QPushButton::clicked, done, [doneAction] { doneAction(); });
    // Deleted later rather than at once, so an old bar still inside event delivery is not
    // destroyed mid-call.
    if (QWidget *old = nm_inputAccessoryView(view))
        old->deleteLater();
    auto *bar = new AccessoryBar(view, cancel, done);
    view->setProperty(kAccessoryProperty, QVariant::fromValue(static_cast<QObject *>(bar)));
    // Clears the property only while it still names this bar, so deleting a replaced bar leaves
    // the newer one registered.
    QObject::connect(bar, &QObject::destroyed, view, [input](QObject *gone) {
        if (input && input->property(kAccessoryProperty).value<QObject *>() == gone)
            input->setProperty(kAccessoryProperty, QVariant());
    });
    return bar;
}

QWidget *nm_inputViewWithDoneButton(QWidget *view, std::function<void()> doneAction, const QString &title)
{
    return nm_inputViewWithDoneButton(view, std::move(doneAction), {}, title);
}

QWidget *nm_inputAccessoryView(const QWidget *view)
{
    // A property holding no widget yields null through qobject_cast.
    return view ? qobject_cast<QWidget *>(view->property(kAccessoryProperty).value<QObject *>()) : nullptr;
}

} // namespace nm
