/*
 * Keeps one process-wide backdrop widget over the key window's top safe-area strip and fades it in
 * or out through the shared AnimationManager under kFadeKey. The add path creates the backdrop on
 * first use, moves it onto the current key window and starts a fade-in. The remove path cancels
 * any running fade under the same key, then fades out and detaches it from its window. The
 * backdrop re-pins its geometry from an event filter on its parent, so it keeps the window's width
 * across resizes.
 */
#include "WindowExtensions.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "NMUsefulUtil.h"
#include "PickerSetters.h"
#include "WindowHost.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>

namespace nm {

namespace {

class StatusBarBackdrop : public QWidget {
public:
    StatusBarBackdrop() { setAttribute(Qt::WA_TransparentForMouseEvents, true); }
    // Painter opacity of the fill, 0 to 1. The fade changes only this value, and the widget itself
    // stays shown.
    qreal opacity = 1;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(opacity);
        p.fillRect(rect(), palette().color(QPalette::Window));
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only resizes of the current parent re-pin the strip, and the event is still passed on.
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            pin();
        return QWidget::eventFilter(watched, event);
    }

public:
    void pin()
    {
        // The height is the safe-area top inset, so with an inset of 0 the strip has no height.
        if (parentWidget())
            setGeometry(0, 0, parentWidget()->width(), NMUsefulUtil::nm_safeAreaInsets().top());
    }
    void attach(QWidget *window)
    {
        // The filter on the old window is removed before reparenting, so that window's resizes
        // stop moving the backdrop.
        if (parentWidget() != window) {
            if (parentWidget())
                parentWidget()->removeEventFilter(this);
            setParent(window);
            window->installEventFilter(this);
        }
        pin();
        // Raising again on every add keeps the strip above content added to the window since the
        // last add.
        raise();
        show();
    }
    void setOpacityValue(qreal value)
    {
        opacity = value;
        update();
    }
};

// Owned here while detached; a window that goes away takes the attached one with it.
QPointer<StatusBarBackdrop> gBackdrop;
const QString kFadeKey = QStringLiteral("statusBarFade");

} // namespace

void nm_addStatusBarBackgroundViewWithDKColorPicker(const ColorPicker &picker, bool animated)
{
    WindowHost *window = WindowHost::keyWindow();
    if (!window)
        return;
    if (!gBackdrop) {
        gBackdrop = new StatusBarBackdrop;
        dk_setBackgroundColorPicker(gBackdrop, picker);
    }
    StatusBarBackdrop *backdrop = gBackdrop;
    auto &am = AnimationManager::shared();
    // Cancelling first stops a fade-out that is still running from detaching the backdrop after
    // this add has reattached it.
    am.remove(backdrop, kFadeKey);
    backdrop->attach(window);
    if (!animated) {
        backdrop->setOpacityValue(1);
        return;
    }
    backdrop->setOpacityValue(0);
    auto fade = BasicAnimation::make(0, 1, float(0.55), TimingCurve::EaseInEaseOut);
    fade->setUpdateHandler([backdrop](double v) { backdrop->setOpacityValue(v); });
    am.add(backdrop, kFadeKey, fade);
}

void nm_removeStatusBarBackgroundViewWithAnimated(bool animated)
{
    StatusBarBackdrop *backdrop = gBackdrop;
    if (!backdrop)
        return;
    auto detach = [backdrop] {
        if (backdrop->parentWidget())
            backdrop->parentWidget()->removeEventFilter(backdrop);
        backdrop->hide();
        backdrop->setParent(nullptr);
    };
    auto &am = AnimationManager::shared();
    am.remove(backdrop, kFadeKey);
    if (!animated) {
        detach();
        return;
    }
    // Starts from the current opacity, so removing during a fade-in continues from the value
    // already reached.
    auto fade = BasicAnimation::make(backdrop->opacity, 0, float(0.55), TimingCurve::EaseInEaseOut);
    fade->setUpdateHandler([backdrop](double v) { backdrop->setOpacityValue(v); });
    // Detaches only when the fade finished; a fade cut short, for example by a new add removing
    // it, leaves the backdrop attached.
    fade->setCompletion([detach](bool finished) {
        if (finished)
            detach();
    });
    am.add(backdrop, kFadeKey, fade);
}

QWidget *nm_statusBarBackgroundView() { return gBackdrop; }

qreal nm_statusBarBackgroundOpacity() { return gBackdrop ? gBackdrop->opacity : 0; }

} // namespace nm
