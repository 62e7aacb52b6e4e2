/*
 * Slides a 76-point black bar with a text field and an OK button up from the bottom edge of its
 * parent, and back down when editing ends. show() places the bar just below the parent and
 * animates it up. finish() (Return or OK) and keyboardWillDismiss() (Escape or lost focus) both go
 * through slideOut(). Only the finish path hands the captured text to finishedHandler, and only
 * after the slide ends. showing_ and closing_ let slideOut() run once per showing, and show()
 * removes any "slide" animation still running before starting its own.
 */
#include "NMEditTagView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "FontExtensions.h"

#include <QKeyEvent>

using namespace nm;

namespace {
// Height of the bar in points; each slide travels exactly this far.
constexpr int kBarHeight = 76;
}

NMEditTagView::NMEditTagView(const QRect &frame, QWidget *parentView, std::function<void(const QString &)> handler)
    : QWidget(parentView), finishedHandler(std::move(handler)), parentView_(parentView)
{
    // This frame only holds until show(), which lays the bar out again from the parent's size.
    setGeometry(frame);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    input_ = new QLineEdit(this);
    input_->setFrame(false);
    input_->setFont(nm_normalFontWithSize(16));
    input_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; selection-background-color: %2; }")
                              .arg(nm_commonTextColor_night().name(), nm_dimTextColor().name()));
    // Lets eventFilter() see Escape and focus loss on the field.
    input_->installEventFilter(this);
    connect(input_, &QLineEdit::returnPressed, this, &NMEditTagView::finish);

    completionButton_ = new QPushButton(QStringLiteral("OK"), this);
    completionButton_->setFlat(true);
    completionButton_->setFocusPolicy(Qt::NoFocus);
    completionButton_->setCursor(Qt::PointingHandCursor);
    completionButton_->setFont(nm_normalFontWithSize(16));
    completionButton_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                                         .arg(nm_commonTextColor_night().name()));
    connect(completionButton_, &QPushButton::clicked, this, &NMEditTagView::finish);
    hide();
}

void NMEditTagView::showWithText(const QString &text)
{
    if (!parentView_)
        return;
    setInputText(text);
    show();
}

void NMEditTagView::show()
{
    if (!parentView_)
        return;
    // Drops a slide-out still running so it cannot move the bar while it slides in.
    AnimationManager::shared().remove(this, QStringLiteral("slide"));
    showing_ = true;
    closing_ = false;
    const int w = parentView_->width(), h = parentView_->height();
    // Starts just below the parent's bottom edge. With a 375-wide parent, the field is 270 wide at
    // x 15 and OK sits at x 295, y 34.
    setGeometry(0, h, w, kBarHeight);
    input_->setGeometry(15, 10, w - 30 - 65 - 10, 32);
    completionButton_->setGeometry(w - 15 - 65, kBarHeight - 10 - 32, 65, 32);
    QWidget::show();
    raise();
    input_->setFocus(Qt::OtherFocusReason);
    auto anim = BasicAnimation::make(h, h - kBarHeight, 0.25, TimingCurve::EaseOut);
    anim->setUpdateHandler([this](double y) { move(0, int(y)); });
    AnimationManager::shared().add(this, QStringLiteral("slide"), anim);
}

void NMEditTagView::slideOut(std::function<void()> done)
{
    // Ignores calls while hidden or already closing, so Return followed by a click hands the text
    // over once.
    if (!showing_ || closing_)
        return;
    closing_ = true;
    // closing_ is set first, so the FocusOut this causes queues no second dismiss.
    input_->clearFocus();
    // Without a parent, the bar slides down by its own height from where it is.
    const int h = parentView_ ? parentView_->height() : y() + kBarHeight;
    auto anim = BasicAnimation::make(y(), h, 0.25, TimingCurve::EaseOut);
    anim->setUpdateHandler([this](double y) { move(0, int(y)); });
    anim->setCompletion([this, done](bool) {
        showing_ = false;
        closing_ = false;
        hide();
        if (done)
            done();
    });
    AnimationManager::shared().add(this, QStringLiteral("slide"), anim);
}

void NMEditTagView::finish()
{
    // The text is taken now; the handler gets it only after the bar has slid out.
    const QString text = input_->text();
    slideOut([this, text] {
        if (finishedHandler)
            finishedHandler(text);
    });
}

void NMEditTagView::keyboardWillDismiss() { slideOut({}); }

bool NMEditTagView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == input_) {
        // Escape is consumed, so the field never sees it.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            keyboardWillDismiss();
            return true;
        }
        // The check waits one turn of the event loop, so a focus loss that is undone before then
        // leaves the bar open.
        if (event->type() == QEvent::FocusOut && showing_ && !closing_)
            QMetaObject::invokeMethod(this, [this] { if (!input_->hasFocus()) keyboardWillDismiss(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}
