/*
 * A row whose top view is dragged left to reveal action buttons behind it. setRightButtons stacks
 * the buttons under the top view and parks them off-screen. Once the cell has a width, applyLayout
 * lines them up at its right edge and records their starting x. While the pan changes, panHandler
 * moves the top view, and handlePanningButtons spreads the buttons in proportion or pins the first
 * one to the top view. At the end it snaps open to -W or closed. animate records the geometry
 * before and after a set of changes and interpolates between them. A confirming button's first tap
 * shows a confirmation text instead of acting.
 */
#include "NMSwipeCell.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "FeedbackExtensions.h"
#include "Glossmer.h"
#include "NMActionButton.h"
#include "NMIconImages.h"
#include "NMSwipeCellDelegate.h"
#include "PanGestureRecognizer.h"
#include "PickerSetters.h"

#include <QPainter>
#include <QResizeEvent>

namespace nm {

namespace {
// Key of the running move animation; animate replaces it and a live drag removes it.
const QString kMoveKey = QStringLiteral("swipeAni");
} // namespace

NMSwipeCell::NMSwipeCell(QWidget *parent) : QWidget(parent)
{
    // White by day, the cells' night colour at night; subclasses restyle it.
    top_ = new QWidget(this);
    dk_setBackgroundColorPicker(top_, dk_cellBackgroundColor());
    pan_ = new PanGestureRecognizer(top_);
    pan_->setHandler([this](GestureRecognizer *) { panHandler(); });
    // The pan begins only for a drag at least as horizontal as vertical: a translation of (30, 10)
    // begins, (10, 30) does not.
    pan_->shouldBegin = [this](GestureRecognizer *) {
        const QPointF t = pan_->translationInView(parentWidget() ? parentWidget() : this);
        return std::abs(t.y()) <= std::abs(t.x());
    };
    // Runs alongside another pan only while that pan's vertical velocity is at most 0.2; any other
    // recognizer always.
    pan_->shouldRecognizeSimultaneously = [](GestureRecognizer *, GestureRecognizer *other) {
        if (auto *p = qobject_cast<PanGestureRecognizer *>(other))
            return std::abs(p->velocityInView().y()) <= 0.2;
        return true;
    };
}

NMSwipeCell::~NMSwipeCell()
{
    // Move animations capture this in their handlers, so all of them are dropped here.
    AnimationManager::shared().removeAll(this);
}

void NMSwipeCell::addActionButtons(const QList<NMActionButton *> &buttons, double width, int)
{
    setRightButtons(buttons);
    // The third argument is ignored; a width of 0 or less falls back to 60.
    buttonWidth_ = width > 0 ? width : 60;
    applyLayout();
}

void NMSwipeCell::addActionButtons(const QList<NMActionButton *> &buttons, int position)
{
    addActionButtons(buttons, 60, position);
}

void NMSwipeCell::setRightButtons(const QList<NMActionButton *> &buttons)
{
    // Buttons from the old list that are absent from the new one are deleted later; kept ones are
    // reused.
    for (NMActionButton *b : std::as_const(buttons_))
        if (!buttons.contains(b))
            b->deleteLater();
    // Makes the next applyLayout lay out the new set.
    layoutApplied_ = false;
    buttons_ = buttons;
    // Stacking from last to first leaves the order top view, button 0, button 1, …, so the first
    // button lies directly beneath the top view.
    for (int i = buttons_.size() - 1; i >= 0; --i) {
        NMActionButton *b = buttons_[i];
        b->setParent(this);
        // A reused button would otherwise end up connected to buttonTapped twice.
        QObject::disconnect(b, &QAbstractButton::clicked, this, nullptr);
        connect(b, &QAbstractButton::clicked, this, [this, b] { buttonTapped(b); });
        // Parked far off to the right until applyLayout places it.
        b->move(5000, 0);
        b->show();
        b->stackUnder(top_);
    }
}

void NMSwipeCell::applyLayout()
{
    // Runs once per button set, and not while the cell has no width; panHandler calls it again
    // then.
    if (layoutApplied_ || width() <= 0)
        return;
    const double c = width();
    top_->setGeometry(0, 0, int(contentWidth()), height());
    startingX_.clear();
    for (int i = 0; i < buttons_.size(); ++i) {
        NMActionButton *b = buttons_[i];
        if (i == 0) {
            // The first button spans the whole cell width with its content left-aligned (inset 5),
            // so it can fill the row when pinned; every button starts at x = c, just past the
            // right edge.
            b->setGeometry(int(c), 0, int(c), height());
            b->setLeftAligned(true, 5);
        } else {
            b->setGeometry(int(c), 0, int(buttonWidth_), height());
        }
        startingX_ << c;
    }
    layoutApplied_ = true;
}

void NMSwipeCell::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // After the first layout only the height follows, so the top view keeps its swipe offset and
    // width.
    if (!layoutApplied_)
        applyLayout();
    else
        top_->resize(top_->width(), height());
}

void NMSwipeCell::paintEvent(QPaintEvent *)
{
    // At alpha 0 (row closed) nothing is drawn.
    if (shadowAlpha_ <= 0)
        return;
    // The inner shadow lies under the top view and shows where it has moved away.
    QPainter p(this);
    p.setOpacity(shadowAlpha_);
    const QPixmap pm = NMIconImages::innerShadow();
    {
        const QRectF target = rect();
        // The image's 10-wide left strip is stretched down the left edge and its 5-high top strip
        // across the rest; source rects are scaled by devicePixelRatio to address image pixels.
        p.drawPixmap(QRectF(target.left(), target.top(), 10, target.height()), pm,
                     QRectF(0, 0, 10 * pm.devicePixelRatio(), 20 * pm.devicePixelRatio()));
        p.drawPixmap(QRectF(target.left() + 10, target.top(), target.width() - 10, 5), pm,
                     QRectF(10 * pm.devicePixelRatio(), 0, 10 * pm.devicePixelRatio(), 5 * pm.devicePixelRatio()));
    }
}

void NMSwipeCell::showRightButtons()
{
    for (auto *b : std::as_const(buttons_))
        b->show();
}

void NMSwipeCell::hideRightButtons()
{
    for (auto *b : std::as_const(buttons_))
        b->hide();
}

void NMSwipeCell::enableSwipe(bool on)
{
    pan_->setEnabled(on);
}

NMSwipeCell::Frame NMSwipeCell::capture() const
{
    Frame f;
    f.top = top_->geometry();
    for (auto *b : buttons_)
        f.buttonX << b->x();
    return f;
}

void NMSwipeCell::apply(const Frame &f)
{
    top_->setGeometry(f.top.toRect());
    // Only buttons present in both the frame and the current list are moved.
    for (int i = 0; i < buttons_.size() && i < f.buttonX.size(); ++i)
        buttons_[i]->move(int(std::round(f.buttonX[i])), buttons_[i]->y());
}

void NMSwipeCell::animate(double duration, const std::function<void()> &changes)
{
    auto &am = AnimationManager::shared();
    // A running move ends where it was going before new changes start.
    if (auto running = am.animation(this, kMoveKey)) {
        running->setUpdateHandler({});
        running->finish(true);
        am.remove(this, kMoveKey);
    }
    const Frame from = capture();
    // Changes run at once so the target frame can be read; with a duration of 0 or less they
    // simply stay applied.
    changes();
    const Frame to = capture();
    if (duration <= 0)
        return;
    // The views go back to `from`, and the animation carries them to `to`.
    apply(from);
    auto a = BasicAnimation::make(0, 1, duration, TimingCurve::EaseOut);
    a->setUpdateHandler([this, from, to](double t) {
        Frame f;
        f.top = lerp(from.top, to.top, t);
        for (int i = 0; i < from.buttonX.size() && i < to.buttonX.size(); ++i)
            f.buttonX << lerp(from.buttonX[i], to.buttonX[i], t);
        apply(f);
    });
    // On a normal finish the exact target frame is applied, free of interpolation rounding.
    a->setCompletion([this, to](bool finished) {
        if (finished)
            apply(to);
    });
    am.add(this, kMoveKey, a);
}

void NMSwipeCell::revealButtonsWithTopViewWithOffset(double x, int)
{
    const int n = buttons_.size();
    for (int i = 0; i < n; ++i) {
        const double start = i < startingX_.size() ? startingX_[i] : width();
        // For n = 2, start 375, x = -120: button 0 moves to 375 - 60 = 315 and the last one to
        // 255; clearing the text also drops a pending confirmation.
        const double nx = i == n - 1 ? start + x : start + (x / n) * (i + 1);
        buttons_[i]->move(int(std::round(nx)), buttons_[i]->y());
        buttons_[i]->setText(QString());
    }
}

void NMSwipeCell::pinButtonToTopViewWithOffset(double x, int)
{
    if (buttons_.isEmpty())
        return;
    const double start = startingX_.isEmpty() ? width() : startingX_[0];
    buttons_[0]->move(int(std::round(start + x)), buttons_[0]->y());
}

void NMSwipeCell::handlePanningButtons(double x, int direction)
{
    // Crossing into or out of "beyond" animates the switch over 0.3 s; staying on the same side
    // moves the buttons directly.
    const bool beyond = std::abs(x) > rightButtonsTotalWidth();
    const bool pinned = pinned_;
    if (!beyond && !pinned)
        revealButtonsWithTopViewWithOffset(x, direction);
    else if (!beyond && pinned)
        animate(0.3, [&] { revealButtonsWithTopViewWithOffset(x, direction); });
    else if (beyond && pinned)
        pinButtonToTopViewWithOffset(x, direction);
    else
        animate(0.3, [&] { pinButtonToTopViewWithOffset(x, direction); });
    pinned_ = beyond;
}

void NMSwipeCell::panHandler()
{
    // Lays the buttons out at the first pan if no layout has happened yet.
    applyLayout();
    const double W = rightButtonsTotalWidth();
    const double C = width();
    switch (pan_->state()) {
    case GestureRecognizer::State::Began:
        startingPoint_ = top_->pos();
        break;
    case GestureRecognizer::State::Changed: {
        const double t = pan_->translationInView(this).x();
        const double s = startingPoint_.x();
        // From rest (s = 0) a left drag has negative translation; from an offset start, the
        // translation must exceed the start x.
        swipingLeft_ = s == 0 ? t < 0 : t > s;
        if (!swipingLeft_ || buttons_.isEmpty())
            return;
        double x = t + s;
        showRightButtons();
        if (delegate_)
            delegate_->swipingLeftForCell(this);
        // Any distance past W becomes -W; with W = 120, x = -150 becomes -120.
        if (std::abs(x) > W)
            x = -W;
        // Buttons follow only when the pan started closed or fully open.
        if (s == 0 || std::abs(s) == W)
            handlePanningButtons(x, 0);
        double e = 0;
        // A top view narrower than the cell is widened as it moves: C = 375, content 355, x = -50
        // gives e = 20.
        if (contentWidth() < C)
            e = std::min(C - contentWidth(), -x);
        x = std::min(x, 0.0);
        // The finger takes over from any running move.
        AnimationManager::shared().remove(this, kMoveKey);
        top_->setGeometry(QRectF(x, startingPoint_.y(), contentWidth() + e, top_->height()).toRect());
        if (x == 0)
            resetTopContentViewToDefault();
        else if (x >= -20)
            setTopContentViewLayerProgress(std::min(x / -20, 1.0));
        break;
    }
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled: {
        const double x0 = top_->x();
        if (swipingLeft_ && buttons_.isEmpty())
            return;
        double target = 0;
        double e = 0;
        // Opens when dragged past half the buttons' width: W = 120, x0 = -70 opens.
        const bool open = swipingLeft_ && std::abs(x0) > W / 2;
        if (open) {
            target = -W;
            if (contentWidth() < C)
                e = C - contentWidth();
        }
        revealed_ = open;
        pinned_ = false;
        if (target <= -20) {
            setTopContentViewLayerProgress(1);
        } else {
            resetTopContentViewToDefault();
            setTopContentViewLayerProgress(0);
        }
        const QRectF to(target, top_->y(), contentWidth() + e, top_->height());
        animate(0.3, [&] {
            revealButtonsWithTopViewWithOffset(open ? -W : 0, 0);
            top_->setGeometry(to.toRect());
        });
        break;
    }
    default:
        break;
    }
}

void NMSwipeCell::resetContainerView()
{
    resetTopContentViewToDefault();
    setTopContentViewLayerProgress(0);
    animate(0.2, [&] {
        top_->move(0, top_->y());
        revealButtonsWithTopViewWithOffset(0, 0);
    });
    pinned_ = false;
}

void NMSwipeCell::completePinToTopViewAnimation()
{
    // A revealed row slides fully off to the left, otherwise off to the right.
    const double target = revealed_ ? -width() : width();
    animate(0.3, [&] {
        pinButtonToTopViewWithOffset(target, 0);
        top_->move(int(target), top_->y());
    });
}

void NMSwipeCell::setTopContentViewLayerProgress(double p)
{
    if (p == 1.0)
        nm_peekFeedback();
    // Full progress also gives a haptic peek.
    shadowAlpha_ = 0.25 * p;
    update();
}

void NMSwipeCell::resetTopContentViewToDefault()
{
    // The top view carries no shadow of its own; nothing else to reset.
}

void NMSwipeCell::buttonTapped(NMActionButton *button)
{
    // The first tap shows the confirmation in red and pushes the offset to -(W + 1), just beyond
    // W, with pinned_ cleared so the first button animates into its pinned place.
    if (button->shouldConfirm() && button->text().isEmpty()) {
        button->setText(Glossmer::sharedInstance().localizedStringForKey(QStringLiteral("confirm_delete")));
        button->setTitleColor(QColor(0xFF, 0x3B, 0x30));
        const double W = rightButtonsTotalWidth();
        pinned_ = false;
        handlePanningButtons(-(W + 1), 0);
        return;
    }
    // A second tap, once the text is set, runs the handler with the button and this cell.
    if (button->handler())
        button->handler()(button, this);
}

} // namespace nm
