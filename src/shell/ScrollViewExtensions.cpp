/*
 * Provides scroll-view helpers built on Qt scroll bars, dynamic properties and event filters. They
 * cover an animated scroll to top, a flag stored on the widget, and a fade of a view once
 * scrolling passes an offset. They also register a header on a scroll view together with an
 * optional additional view, which a filter keeps placed above the content. State lives in the
 * properties nm_header, additionalView, nm_autoFadeTarget and multiScrollViewsDisable rather than
 * in any object of its own.
 */
#include "ScrollViewExtensions.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QScrollBar>

namespace nm {

void nm_scrollToTop(QAbstractScrollArea *scrollView, bool animated)
{
    if (!scrollView)
        return;
    QScrollBar *bar = scrollView->verticalScrollBar();
    if (!animated) {
        // Removes a running animated scroll first, so it cannot pull the bar back off the top.
        AnimationManager::shared().remove(scrollView, QStringLiteral("nm_scrollToTop"));
        bar->setValue(bar->minimum());
        return;
    }
    // The guard skips updates if the scroll bar is destroyed while the animation runs.
    QPointer<QScrollBar> b(bar);
    // Runs 0.3 s from the current value to the bar's minimum; each step truncates to an int.
    auto a = BasicAnimation::make(bar->value(), bar->minimum(), 0.3, TimingCurve::EaseInEaseOut);
    a->setUpdateHandler([b](double v) {
        if (b)
            b->setValue(int(v));
    });
    AnimationManager::shared().add(scrollView, QStringLiteral("nm_scrollToTop"), a);
}

void setMultiScrollViewsDisable(QWidget *scrollView, bool disable)
{
    // Stored as a dynamic property; multiScrollViewsDisable reads it back, giving false when it is
    // unset or the widget is null.
    if (scrollView)
        scrollView->setProperty("multiScrollViewsDisable", disable);
}

bool multiScrollViewsDisable(const QWidget *scrollView)
{
    return scrollView && scrollView->property("multiScrollViewsDisable").toBool();
}

void nm_autoFadeView(QAbstractScrollArea *scrollView, QWidget *view, qreal offsetY)
{
    if (!scrollView || !view)
        return;
    auto *effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(1);
    view->setGraphicsEffect(effect);
    // Records the last target, so repeated scroll events on the same side of the offset do not
    // restart the fade.
    view->setProperty("nm_autoFadeTarget", 1.0);
    QPointer<QGraphicsOpacityEffect> fade(effect);
    // With view as context, the connection ends when view is destroyed.
    QObject::connect(scrollView->verticalScrollBar(), &QScrollBar::valueChanged, view, [fade, view, offsetY](int y) {
        // Only strictly past offsetY fades out; e.g. with offsetY 100, value 101 targets 0 and
        // value 100 targets 1.
        const double target = y > offsetY ? 0 : 1;
        if (!fade || view->property("nm_autoFadeTarget").toDouble() == target)
            return;
        view->setProperty("nm_autoFadeTarget", target);
        // Each fade starts from the current opacity, so a reversal mid-fade carries on from where
        // it is.
        auto a = BasicAnimation::make(fade->opacity(), target, 0.55, TimingCurve::EaseInEaseOut);
        a->setUpdateHandler([fade](double v) {
            if (fade)
                fade->setOpacity(v);
        });
        AnimationManager::shared().add(view, QStringLiteral("nm_autoFade"), a);
    });
}

namespace {
// Keeps the additional view at the scroll view's size, its bottom on the content's top.
class HeaderFollower : public QObject {
public:
    // Parented to additional, so the follower is destroyed with the additional view.
    HeaderFollower(QWidget *scrollView, QWidget *additional, QWidget *content)
        : QObject(additional), scrollView_(scrollView), additional_(additional), content_(content)
    {
        scrollView->installEventFilter(this);
        // When content is the scroll view itself, only the scroll view is watched and the top is
        // taken as 0.
        if (content && content != scrollView)
            content->installEventFilter(this);
        place();
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            place();
        return false;
    }

private:
    void place()
    {
        if (!scrollView_ || !additional_)
            return;
        const int top = content_ && content_ != scrollView_ ? content_->y() : 0;
        // Same size as the scroll view, with its bottom on content's top; e.g. content at y 50 in
        // a 600-high scroll view gives y -550, so only its bottom 50 points fall inside.
        additional_->setGeometry(0, top - scrollView_->height(), scrollView_->width(), scrollView_->height());
    }
    QPointer<QWidget> scrollView_;
    QWidget *additional_;
    QPointer<QWidget> content_;
};

QWidget *additionalViewOf(const QWidget *header)
{
    // A missing property, or an object that is not a widget, yields null.
    return header ? qobject_cast<QWidget *>(header->property("additionalView").value<QObject *>()) : nullptr;
}
} // namespace

void setNm_header(QWidget *scrollView, QWidget *header, QWidget *content)
{
    if (!scrollView)
        return;
    QWidget *old = nm_header(scrollView);
    // Setting the same header again does nothing, so it is not hidden and deleted.
    if (old == header)
        return;
    if (old) {
        // The old header and its additional view are scheduled for deletion, not just detached.
        if (QWidget *oldAdditional = additionalViewOf(old)) {
            oldAdditional->hide();
            oldAdditional->deleteLater();
        }
        old->hide();
        old->deleteLater();
    }
    if (header) {
        header->setParent(scrollView);
        // Lowered so the header sits behind the scroll view's other children.
        header->lower();
        header->show();
        if (QWidget *additional = additionalViewOf(header)) {
            additional->setParent(scrollView);
            additional->lower();
            additional->show();
            new HeaderFollower(scrollView, additional, content);
        }
    }
    // Only a QObject pointer is stored; nm_header checks that it is still a child before returning
    // it.
    scrollView->setProperty("nm_header", QVariant::fromValue<QObject *>(header));
}

QWidget *nm_header(const QWidget *scrollView)
{
    if (!scrollView)
        return nullptr;
    // The header goes with the scroll view's children; a deleted one is no longer found.
    QObject *header = scrollView->property("nm_header").value<QObject *>();
    // A header that was deleted or moved to another parent fails the children check and yields
    // null.
    return header && scrollView->children().contains(header) ? static_cast<QWidget *>(header) : nullptr;
}

} // namespace nm
