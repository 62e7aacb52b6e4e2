/*
 * Shows a stack of ViewControllers as a centred popup or a bottom sheet over a host widget.
 * presentInView builds the Overlay (dim and event catcher), the Container (sheet with bar, title
 * and content area) and the gesture recognizers, then animates the dim and the slide-in on
 * AnimationManager. layoutAll is the single geometry pass: it fits the title, sizes the container
 * from the top screen's content size, shifts it down by offset_ and places the incoming and
 * outgoing screens by transition_. A push or pop first finishes any running transition, then
 * slides for 0.35 s. The state runs Idle, Presenting, Presented, Dismissing, Dismissed, and the
 * dismiss animation ends by deleting the controller.
 */
#include "PopupController.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "EngineSpringAnimation.h"
#include "PanGestureRecognizer.h"
#include "SpringAnimation.h"
#include "TapGestureRecognizer.h"
#include "ThemeManager.h"
#include "WindowHost.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace nm {

namespace {
// Dynamic property on a screen holding its preferred size in the popup.
const char *const kSizeProperty = "contentSizeInPopup";
// Slide-in, slide-out, the drag and the drag's spring-back all drive the offset under this one
// key.
const QString kOffsetKey = QStringLiteral("popupOffset");
const QString kDimKey = QStringLiteral("popupDim");
const QString kTransitionKey = QStringLiteral("popupTransition");
} // namespace

// Covers the host: paints the dim and holds the container and the drag handle.
class PopupController::Overlay : public QWidget {
public:
    Overlay(PopupController *owner, QWidget *host) : QWidget(host), owner_(owner)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        // Watches the host's resizes to keep the overlay covering the host and to lay everything
        // out again.
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            if (owner_)
                owner_->layoutAll();
        }
        // Returns false so the host still receives the event.
        return false;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!owner_ || owner_->dim_ <= 0)
            return;
        QPainter p(this);
        // Maps dim_ (0..1) to alpha; for example, 0.4 gives 102.
        p.fillRect(rect(), QColor(0, 0, 0, qBound(0, int(owner_->dim_ * 255 + 0.5), 255)));
    }
    // Presses on the dim are accepted so they never reach the widgets beneath.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); } // nothing reaches the host
    void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }

private:
    QPointer<PopupController> owner_;
};

// The sheet: background, rounded corners, navigation bar and the content area.
class PopupController::Container : public QWidget {
public:
    Container(PopupController *owner, QWidget *parent) : QWidget(parent), owner_(owner)
    {
        content = new QWidget(this);
        content->setObjectName(QStringLiteral("popupContentArea"));
    }
    QWidget *content;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double r = owner_->cornerRadius_;
        QPainterPath path;
        const QRectF rc = rect();
        if (owner_->style_ == Style::BottomSheet) {
            // Top corners only: the sheet stands on the bottom edge.
            path.addRoundedRect(rc.adjusted(0, 0, 0, r), r, r);
            path = path.intersected([&] { QPainterPath c; c.addRect(rc); return c; }());
        } else {
            path.addRoundedRect(rc, r, r);
        }
        // Resolved at paint time; the "popupBackground" binding made in presentInView repaints the
        // container on each theme change.
        p.fillPath(path, owner_->background_.current());
    }
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }

private:
    PopupController *owner_;
};

PopupController::PopupController(ViewController *rootContent, QObject *parent) : QObject(parent)
{
    if (rootContent) {
        // Adopted before stacking, so popupControllerOf already works for the root screen.
        adopt(rootContent);
        stack_.push_back(rootContent);
    }
}

void PopupController::adopt(ViewController *content)
{
    // Takes ownership only of parentless screens; this ownership later decides whether a popped
    // screen is deleted or only detached.
    if (!content->parent())
        content->setParent(this);
    content->setProperty("nm_popupController", QVariant::fromValue<QObject *>(this));
}

PopupController *PopupController::popupControllerOf(const ViewController *content)
{
    if (!content)
        return nullptr;
    // Null for a screen that was never adopted.
    return qobject_cast<PopupController *>(content->property("nm_popupController").value<QObject *>());
}

PopupController::~PopupController()
{
    // Stops this controller's animations so none of their handlers runs on a deleted object.
    AnimationManager::shared().removeAll(this);
    // The overlay is a child of the host, not of this controller, so it is deleted explicitly.
    if (overlay_)
        delete overlay_.data();
}

void PopupController::setContentSizeInPopup(ViewController *content, const QSizeF &size)
{
    if (content)
        content->setProperty(kSizeProperty, size);
}

QSizeF PopupController::contentSizeInPopup(ViewController *content)
{
    if (!content)
        return {};
    const QVariant v = content->property(kSizeProperty);
    // An explicit size wins; otherwise the view's sizeHint is used.
    if (v.isValid())
        return v.toSizeF();
    return content->view()->sizeHint();
}

QWidget *PopupController::containerView() const
{
    return container_;
}

QWidget *PopupController::navigationBar() const
{
    return bar_;
}

void PopupController::setContainerBackgroundColorPicker(const ColorPicker &picker)
{
    background_ = picker;
    if (container_)
        container_->update();
}

void PopupController::setCornerRadius(double r)
{
    cornerRadius_ = r;
    if (container_)
        container_->update();
}

PopupController::BarAppearance &PopupController::appearance()
{
    // One appearance shared by every popup; presentInView reads its font and colour, so changes
    // apply to popups presented afterwards.
    static BarAppearance look;
    return look;
}

void PopupController::tintBarItem(QWidget *item)
{
    const QColor tint = appearance().tintColor;
    // Only items that already carry a tintColor property are retinted, so plain widgets get no new
    // dynamic property.
    if (tint.isValid() && item->property("tintColor").isValid())
        item->setProperty("tintColor", tint);
}

void PopupController::setBarAppearance(const BarAppearance &appearance)
{
    PopupController::appearance() = appearance;
}

PopupController::BarAppearance PopupController::barAppearance()
{
    return appearance();
}

void PopupController::setNavigationBarHidden(bool hidden)
{
    barHidden_ = hidden;
    layoutAll();
}

void PopupController::setTitleFont(const QFont &font)
{
    // title_ exists only after presentInView, which sets the font from the appearance; before that
    // the call does nothing.
    if (!title_)
        return;
    titleFont_ = font;
    fitTitle();
}

void PopupController::setTitleColorPicker(const ColorPicker &picker)
{
    titleColor_ = picker;
    bindTitleColor(picker);
}

void PopupController::bindTitleColor(const ColorPicker &picker)
{
    // Before presentation nothing is bound here, but setTitleColorPicker still keeps the picker
    // for presentInView.
    if (!title_ || picker.isNull())
        return;
    ThemeManager::sharedInstance().bind(title_, QStringLiteral("popupTitle"), [this, picker](ThemeVersion v) {
        QPalette pal = title_->palette();
        pal.setColor(QPalette::WindowText, picker.color(v));
        title_->setPalette(pal);
    });
}

void PopupController::fitTitle()
{
    if (!title_)
        return;
    const QString &text = titleText_;
    const int width = title_->width();
    QFont font = titleFont_;
    // Falls back to 16 px when the font was given in points rather than pixels.
    const int base = font.pixelSize() > 0 ? font.pixelSize() : 16;
    const auto sized = [&font](int px) {
        QFont f = font;
        f.setPixelSize(px);
        return f;
    };
    title_->setWordWrap(false);
    // One line, a little smaller at most; then two lines in a taller bar; then one elided line.
    const auto settle = [this](double barHeight) {
        if (barHeight == barHeight_)
            return;
        barHeight_ = barHeight;
        if (!layingOut_)
            layoutAll();
    };
    // First pass is one line, shrinking from the base size down to kTitleMinOneLine; a base
    // already below that limit is the only size tried.
    for (int px = base; px >= std::min(base, kTitleMinOneLine); --px) {
        if (QFontMetricsF(sized(px)).horizontalAdvance(text) <= width) {
            title_->setFont(sized(px));
            title_->setText(text);
            settle(kNavigationBarHeight);
            return;
        }
    }
    // Second pass wraps the text down to kTitleMinSize and accepts a result within two line
    // spacings. The bar then grows to the text height plus margins on both sides, never below the
    // standard height.
    for (int px = std::min(base, kTitleMinOneLine); px >= kTitleMinSize; --px) {
        const QFontMetrics m(sized(px));
        const QRect r = m.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text);
        if (r.width() <= width && r.height() <= 2 * m.lineSpacing()) {
            title_->setFont(sized(px));
            title_->setWordWrap(true);
            title_->setText(text);
            settle(std::max(kNavigationBarHeight, double(r.height() + 2 * kTitleWrappedMargin)));
            return;
        }
    }
    // When nothing fits, the title becomes one elided line at the smallest size.
    const QFont smallest = sized(kTitleMinSize);
    title_->setFont(smallest);
    title_->setText(QFontMetrics(smallest).elidedText(text, Qt::ElideRight, width));
    settle(kNavigationBarHeight);
}

// A hidden bar counts as zero height for both the container and the content.
double PopupController::navigationBarHeight() const { return barHidden_ ? 0 : barHeight_; }

void PopupController::setLeftBarItem(QWidget *item)
{
    // The controller owns its left item: a replaced one is deleted, but setting the same item
    // again keeps it.
    if (leftItem_ && leftItem_ != item)
        leftItem_->deleteLater();
    leftItem_ = item;
    if (item && bar_) {
        item->setParent(bar_);
        tintBarItem(item);
        item->show();
    }
    layoutAll();
}

ViewController *PopupController::topViewController() const
{
    return stack_.empty() ? nullptr : stack_.back().data();
}

QSizeF PopupController::contentSizeFor(ViewController *content) const
{
    return contentSizeInPopup(content);
}

QRectF PopupController::containerRestFrame() const
{
    if (!host_)
        return {};
    const QSizeF cs = contentSizeFor(topViewController());
    // During a push or pop, the content height moves between heightFrom_ and heightTo_ by
    // transition_. At rest it reads the top screen's size directly, so later size changes still
    // apply.
    double h = lerp(heightFrom_, heightTo_, transition_);
    if (transition_ >= 1)
        h = cs.height();
    const double ch = h + navigationBarHeight();
    const double w = cs.width();
    const QRectF hr = host_->rect();
    if (style_ == Style::BottomSheet)
        return QRectF((hr.width() - w) / 2, hr.height() - ch, w, ch);
    return QRectF((hr.width() - w) / 2, (hr.height() - ch) / 2, w, ch);
}

void PopupController::layoutAll()
{
    if (!overlay_ || !container_)
        return;
    // layingOut_ stops fitTitle's height change from calling layoutAll back.
    layingOut_ = true;
    // The title's lines, at the width it will have, decide the bar's height.
    const int containerWidth = int(std::round(contentSizeFor(topViewController()).width()));
    // The title is first given its width from the content width minus 60 px on each side, because
    // the container is not placed yet; fitTitle runs again once the real geometry is set.
    title_->resize(qMax(0, containerWidth - 120), title_->height());
    fitTitle();
    const QRectF rest = containerRestFrame();
    // A positive offset_ pushes the container below its rest frame, as in the slide-in, the
    // dismiss and a drag.
    const QRectF frame = rest.translated(0, offset_);
    container_->setGeometry(frame.toRect());
    const double barH = navigationBarHeight();
    bar_->setVisible(!barHidden_);
    bar_->setGeometry(0, 0, container_->width(), int(barH));
    title_->setGeometry(60, 0, qMax(0, container_->width() - 120), int(barH));
    fitTitle();
    layingOut_ = false;
    if (leftItem_)
        leftItem_->move(15, int((barH - leftItem_->height()) / 2));
    QWidget *area = container_->content;
    area->setGeometry(0, int(barH), container_->width(), container_->height() - int(barH));
    const int w = area->width();
    auto place = [&](ViewController *vc, double x) {
        if (!vc)
            return;
        const QSizeF s = contentSizeFor(vc);
        vc->view()->setGeometry(int(std::round(x)), 0, int(std::round(s.width())), int(std::round(s.height())));
    };
    ViewController *top = topViewController();
    if (outgoing_ && transition_ < 1) {
        const double t = transition_;
        // On a push, the new top comes in from the right edge while the old screen leaves to the
        // left; a pop mirrors both moves.
        if (!popping_) {
            place(top, lerp(w, 0, t));
            place(outgoing_, lerp(0, -w, t));
        } else {
            place(top, lerp(-w, 0, t));
            place(outgoing_, lerp(0, w, t));
        }
    } else {
        place(top, 0);
    }
    if (handle_) {
        // The handle stays centred just above the container's top and follows it while it slides.
        handle_->move(int(std::round((overlay_->width() - handle_->width()) / 2.0)),
                      int(std::round(frame.top() - handle_->height())));
        handle_->raise();
    }
}

void PopupController::updateTitle()
{
    if (!title_)
        return;
    // The title follows the top screen and is empty when the stack is empty.
    titleText_ = topViewController() ? topViewController()->title() : QString();
    fitTitle();
}

void PopupController::setOffset(double offset)
{
    offset_ = offset;
    layoutAll();
}

namespace {
// Every controller ever presented, in order; QPointer turns deleted ones into nulls.
std::vector<QPointer<PopupController>> &shownPopups()
{
    static std::vector<QPointer<PopupController>> popups;
    return popups;
}
} // namespace

PopupController *PopupController::topmostIn(const QWidget *window)
{
    auto &popups = shownPopups();
    // Deleted controllers are purged before the search.
    std::erase_if(popups, [](const QPointer<PopupController> &p) { return !p; });
    // Searching newest first means the most recently presented popup in that window wins.
    for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
        PopupController *p = *it;
        if (p->isPresented() && p->host_ && window && (p->host_ == window || window->isAncestorOf(p->host_)))
            return p;
    }
    return nullptr;
}

bool PopupController::performBackAction()
{
    if (!isPresented())
        return false;
    // The top screen may consume escape itself. Otherwise a stacked screen is popped, or the root
    // is dismissed, and true is returned in every presented case.
    if (ViewController *top = topViewController(); top && top->escapePressed())
        return true;
    if (stack_.size() > 1)
        popViewController(true);
    else
        dismiss();
    return true;
}

bool PopupController::performReturnAction()
{
    // Only a fully presented popup forwards return; while presenting or dismissing it is ignored.
    ViewController *top = state_ == State::Presented ? topViewController() : nullptr;
    return top && top->returnPressed();
}

void PopupController::presentInView(QWidget *host, std::function<void()> completion)
{
    // A popup is presented only from Idle and only with at least one screen.
    if (!host || state_ != State::Idle || stack_.empty())
        return;
    host_ = host;
    shownPopups().emplace_back(this);
    // A parentless controller takes the host as its parent, so it is deleted with the host.
    if (!parent())
        setParent(host);
    overlay_ = new Overlay(this, host);
    container_ = new Container(this, overlay_);
    bar_ = new QWidget(container_);
    bar_->setObjectName(QStringLiteral("popupNavigationBar"));
    title_ = new QLabel(bar_);
    title_->setAlignment(Qt::AlignCenter);
    QFont f = title_->font();
    f.setBold(true);
    f.setPixelSize(16);
    const BarAppearance &look = appearance();
    // The appearance font is used only when it differs from a default QFont; otherwise the bold 16
    // px font is used.
    titleFont_ = look.titleFont == QFont() ? f : look.titleFont;
    title_->setFont(titleFont_);
    // The colour follows the appearance while the popup shows.
    bindTitleColor(!titleColor_.isNull() ? titleColor_ : look.titleColor);
    if (leftItem_) {
        leftItem_->setParent(bar_);
        tintBarItem(leftItem_);
        leftItem_->show();
    }
    if (handle_) {
        handle_->setParent(overlay_);
        handle_->show();
    }
    ThemeManager::sharedInstance().bind(container_, QStringLiteral("popupBackground"),
                                        [this](ThemeVersion) { container_->update(); });

    // Every stacked view moves into the content area hidden; only the top one is shown.
    for (auto &c : stack_) {
        if (c) {
            c->view()->setParent(container_->content);
            c->view()->hide();
        }
    }
    ViewController *top = topViewController();
    top->viewWillAppear(true);
    top->view()->show();
    updateTitle();

    pan_ = new PanGestureRecognizer(container_);
    pan_->setHandler([this](GestureRecognizer *) { handlePan(); });
    tap_ = new TapGestureRecognizer(overlay_);
    tap_->setCancelsTouchesInView(false);
    // The tap counts only when the press lands on the overlay itself, not on the sheet or its
    // children. Because it does not cancel touches, controls inside the sheet still work.
    tap_->shouldReceiveTouch = [this](GestureRecognizer *, QWidget *pressed) {
        return pressed == overlay_.data();
    };
    tap_->setHandler([this](GestureRecognizer *g) {
        if (g->state() != GestureRecognizer::State::Ended || !backgroundTapDismisses)
            return;
        // A tap inside the container's frame never dismisses.
        if (!container_->geometry().contains(g->locationInView(overlay_).toPoint()))
            dismiss();
    });

    state_ = State::Presenting;
    const QRectF rest = containerRestFrame();
    // The start offset puts the container's top at the overlay's bottom edge; for example, overlay
    // height 800 and rest top 500 give an offset of 300.
    const double startOffset = overlay_->height() - rest.top();
    offset_ = startOffset;
    layoutAll();
    overlay_->show();
    overlay_->raise();

    auto &am = AnimationManager::shared();
    auto dim = BasicAnimation::make(0, dimAlpha_, 0.3, TimingCurve::EaseOut);
    dim->setUpdateHandler([this](double v) {
        dim_ = v;
        if (overlay_)
            overlay_->update();
    });
    am.add(this, kDimKey, dim);
    auto slide = SpringAnimation::make(startOffset, 0, 0.45, 1.0, 0);
    slide->setUpdateHandler([this](double v) { setOffset(v); });
    slide->setCompletion([this, completion](bool) {
        // A dismiss started during the slide-in changes the state, so this completion then does
        // not mark the popup presented.
        if (state_ != State::Presenting)
            return;
        state_ = State::Presented;
        if (auto *t = topViewController())
            t->viewDidAppear(true);
        if (completion)
            completion();
        emit didPresent();
    });
    am.add(this, kOffsetKey, slide);
    emit stackChanged(stackCount());
}

void PopupController::pushViewController(ViewController *content, bool animated)
{
    if (!content)
        return;
    ViewController *old = topViewController();
    // The old height is read before the push so the height can animate from it.
    const double oldH = old ? contentSizeFor(old).height() : 0;
    adopt(content);
    stack_.push_back(content);
    // Before presentation only the stack changes; presentInView attaches the views later.
    if (!container_) { // not shown yet
        emit stackChanged(stackCount());
        return;
    }
    // Any running transition ends first, so outgoing_ and the height range belong to this push.
    finishTransitionNow();
    if (old)
        old->viewWillDisappear(animated);
    content->viewWillAppear(animated);
    content->view()->setParent(container_->content);
    content->view()->show();
    updateTitle();
    outgoing_ = old;
    popping_ = false;
    heightFrom_ = oldH;
    heightTo_ = contentSizeFor(content).height();
    // The first screen on an empty stack appears without animation.
    runTransition(content, animated && old);
    emit stackChanged(stackCount());
}

void PopupController::popViewController(bool animated)
{
    if (stack_.size() <= 1)
        return;
    QPointer<ViewController> old = stack_.back();
    stack_.pop_back();
    if (!container_) {
        // Before presentation, a popped screen is deleted only when the controller owns it.
        if (old && old->parent() == this)
            old->deleteLater();
        emit stackChanged(stackCount());
        return;
    }
    finishTransitionNow();
    ViewController *top = topViewController();
    if (old)
        old->viewWillDisappear(animated);
    if (top) {
        top->viewWillAppear(animated);
        top->view()->show();
    }
    updateTitle();
    outgoing_ = old;
    popping_ = true;
    heightFrom_ = old ? contentSizeFor(old).height() : 0;
    heightTo_ = contentSizeFor(top).height();
    runTransition(top, animated);
    emit stackChanged(stackCount());
}

void PopupController::runTransition(ViewController *incoming, bool animated)
{
    // The incoming screen slides in over 0.35 s; a popped screen leaves and is released.
    QPointer<ViewController> in = incoming;
    // finish is shared by the instant and the animated paths. in is a QPointer because the screen
    // may be deleted during the slide.
    auto finish = [this, in] {
        transition_ = 1;
        if (outgoing_) {
            outgoing_->view()->hide();
            outgoing_->viewDidDisappear(true);
            // An owned popped screen is deleted; otherwise its view is detached from the container
            // and the screen stays with its owner.
            if (popping_) {
                if (outgoing_->parent() == this)
                    outgoing_->deleteLater();
                else
                    outgoing_->view()->setParent(nullptr);
            }
        }
        if (in)
            in->viewDidAppear(true);
        // Cleared before layoutAll so that pass places only the top screen, at rest.
        outgoing_ = nullptr;
        layoutAll();
    };
    if (!animated) {
        finish();
        return;
    }
    auto t = BasicAnimation::make(0, 1, 0.35, TimingCurve::EaseInEaseOut);
    t->setUpdateHandler([this](double v) {
        transition_ = v;
        layoutAll();
    });
    // finish runs whatever the completion's flag is.
    t->setCompletion([finish](bool) { finish(); });
    AnimationManager::shared().add(this, kTransitionKey, t);
}

void PopupController::finishTransitionNow()
{
    // A push or pop still running ends where it was going before the next one starts.
    auto &am = AnimationManager::shared();
    if (auto running = am.animation(this, kTransitionKey))
        running->finish(true);
    am.remove(this, kTransitionKey);
}

void PopupController::presentInViewController(ViewController *presenter,
                                              std::function<void()> completion)
{
    if (!presenter)
        return;
    // Uses the presenter's window host when it has one, else its view's top-level window.
    QWidget *host = presenter->windowHost();
    if (!host)
        host = presenter->view()->window();
    presentInView(host, std::move(completion));
}

void PopupController::dismissWithCompletion(std::function<void()> completion)
{
    if (state_ == State::Dismissing || state_ == State::Dismissed)
        return;
    // A popup never presented is dismissed at once, and the completion runs synchronously with no
    // animation.
    if (state_ == State::Idle) {
        state_ = State::Dismissed;
        if (completion)
            completion();
        return;
    }
    state_ = State::Dismissing;
    // Completions are queued and run after the slide-out.
    if (completion)
        dismissCompletions_.push_back(std::move(completion));
    if (auto *t = topViewController())
        t->viewWillDisappear(true);
    emit willDismiss();
    auto &am = AnimationManager::shared();
    // The dim fades from its current value, so a dismiss during presentation continues smoothly.
    auto dim = BasicAnimation::make(dim_, 0, 0.25, TimingCurve::EaseOut);
    dim->setUpdateHandler([this](double v) {
        dim_ = v;
        if (overlay_)
            overlay_->update();
    });
    am.add(this, kDimKey, dim);
    // Slides the container's top 33 px past the overlay's bottom edge; with no overlay the end
    // offset is 0.
    const double end = overlay_ ? overlay_->height() - containerRestFrame().top() + 13 + 20 : 0;
    auto slide = BasicAnimation::make(offset_, end, 0.25, TimingCurve::EaseIn);
    slide->setUpdateHandler([this](double v) { setOffset(v); });
    slide->setCompletion([this](bool) {
        state_ = State::Dismissed;
        if (overlay_)
            overlay_->hide();
        if (auto *t = topViewController())
            t->viewDidDisappear(true);
        // The list is moved out first, so it is already empty while the completions run.
        auto completions = std::move(dismissCompletions_);
        for (auto &c : completions)
            c();
        emit didDismiss();
        if (overlay_)
            overlay_->deleteLater();
        // The controller deletes itself once dismissed.
        deleteLater();
    });
    am.add(this, kOffsetKey, slide);
}

void PopupController::setDragHandle(QWidget *handle)
{
    // A replaced handle is deleted; setting the same handle again keeps it.
    if (handle_ && handle_ != handle)
        handle_->deleteLater();
    handle_ = handle;
    if (handle && overlay_) {
        handle->setParent(overlay_);
        handle->show();
    }
    layoutAll();
}

void PopupController::handlePan()
{
    // Drag works only on a bottom sheet, and only once it is fully presented.
    if (style_ != Style::BottomSheet || state_ != State::Presented)
        return;
    // d is the vertical distance from the press, positive downward.
    const double d = pan_->translationInView(overlay_).y();
    switch (pan_->state()) {
    case GestureRecognizer::State::Began:
    case GestureRecognizer::State::Changed:
        // The running offset animation, such as a spring-back, is dropped so the finger alone sets
        // the offset.
        AnimationManager::shared().remove(this, kOffsetKey);
        // The sheet cannot rise above its rest frame, while dragHandler receives the raw distance,
        // which may be negative.
        setOffset(std::max(0.0, d));
        if (dragHandler)
            dragHandler(d);
        break;
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled:
        // Only a release, not a cancel, can dismiss; with a threshold of 100, a release at 120
        // dismisses and one at 80 springs back.
        if (pan_->state() == GestureRecognizer::State::Ended && d >= dismissDragDistance) {
            dismiss();
            return;
        }
        if (dragHandler)
            dragHandler(0);
        {
            // Springs from the current offset back to the rest position.
            auto back = EngineSpringAnimation::make(offset_, 0);
            back->setUpdateHandler([this](double v) { setOffset(v); });
            AnimationManager::shared().add(this, kOffsetKey, back);
        }
        break;
    default:
        break;
    }
}

} // namespace nm
