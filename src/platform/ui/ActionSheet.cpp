/*
 * A widget that covers its host, dims it and offers choices. It appears as a bottom sheet that
 * slides in or, once showFromRect has set an anchor, as a popover beside that rectangle that fades
 * in. State moves Idle, Showing, Shown, Dismissing, Dismissed, and progress_ (0 ... 1), driven by
 * AnimationManager, sets both the dim and the panel's position or opacity. panelRect, buttonRect
 * and buttonAt are recomputed from buttons_, cancelIndex_ and progress_ on every call, and both
 * painting and hit testing use them. Dismissal hides the widget, schedules its deletion and then
 * calls handler_ with the chosen index, so each sheet is used once.
 */
#include "ActionSheet.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace nm {

namespace {
const QString kSlideKey = QStringLiteral("sheetAni");
// Shared by all sheets; zero makes every show and dismissal instant.
double gDuration = 0.3;
constexpr double kDimAlpha = 0.4;
constexpr double kTitleHeight = 44;

const ColorPicker kPanel(QColor(0xFFFFFF), QColor(0x2C2C2E));
const ColorPicker kPressed(QColor(0xE5E5EA), QColor(0x3A3A3C));
const ColorPicker kSeparator(QColor(0xDCDCDF), QColor(0x48484A));
const ColorPicker kText(QColor(0x333333), QColor(0xFFFFFF));
const ColorPicker kTitleText(QColor(0x8F8E94), QColor(0x98989F));
const QColor kDestructive(0xFF3B30);
} // namespace

double ActionSheet::animationDuration()
{
    return gDuration;
}

void ActionSheet::setAnimationDuration(double seconds)
{
    // Negative values become 0.
    gDuration = std::max(0.0, seconds);
}

ActionSheet::ActionSheet(const QString &title, QWidget *parent) : QWidget(parent), title_(title)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    hide();
}

int ActionSheet::addButton(const QString &title, Style style)
{
    if (style == Style::Cancel) {
        // Only one Cancel button is allowed; a second returns -1 and is not added.
        if (cancelIndex_ >= 0)
            return -1;
        cancelIndex_ = int(buttons_.size());
    }
    buttons_.push_back({title, style});
    update();
    return int(buttons_.size()) - 1;
}

QString ActionSheet::buttonTitle(int index) const
{
    return index >= 0 && index < int(buttons_.size()) ? buttons_[size_t(index)].title : QString();
}

double ActionSheet::titleHeight() const
{
    return title_.isEmpty() ? 0 : kTitleHeight;
}

double ActionSheet::groupHeight() const
{
    // The cancel row is not part of the group; for example, a title plus three buttons, one of
    // them Cancel, gives 44 + 2 * kRowHeight.
    const int rows = int(buttons_.size()) - (cancelIndex_ >= 0 ? 1 : 0);
    return titleHeight() + rows * kRowHeight;
}

QRectF ActionSheet::panelRect() const
{
    double h = groupHeight();
    if (cancelIndex_ >= 0)
        h += (h > 0 ? kMargin : 0) + kRowHeight;
    if (anchor_.isValid()) {
        // The popover is at most kPopoverWidth wide and no wider than the host minus margins; it
        // is centred on the anchor but kept inside the margins.
        const double w = std::min(kPopoverWidth, width() - 2 * kMargin);
        const double x = std::clamp(anchor_.center().x() - w / 2, kMargin, std::max(kMargin, width() - kMargin - w));
        // Placed below the anchor when it fits above the bottom margin, otherwise above it, never
        // higher than the top margin.
        const bool below = anchor_.bottom() + 1 + kMargin + h <= height() - kMargin;
        const double y = below ? anchor_.bottom() + 1 + kMargin : std::max(kMargin, anchor_.top() - kMargin - h);
        return {x, y, w, h};
    }
    const double w = width() - 2 * kMargin;
    const double restY = height() - kMargin - h;
    // Out of sight at progress 0: below the bottom edge.
    const double y = restY + (1 - progress_) * (h + kMargin);
    return {kMargin, y, w, h};
}

QRectF ActionSheet::buttonRect(int index) const
{
    if (index < 0 || index >= int(buttons_.size()))
        return {};
    const QRectF panel = panelRect();
    if (index == cancelIndex_)
        return {panel.left(), panel.bottom() - kRowHeight, panel.width(), kRowHeight};
    // Buttons added after Cancel move up one row; [A, Cancel, B] puts B in row 1.
    const int row = index - (cancelIndex_ >= 0 && index > cancelIndex_ ? 1 : 0);
    return {panel.left(), panel.top() + titleHeight() + row * kRowHeight, panel.width(), kRowHeight};
}

int ActionSheet::buttonAt(const QPointF &p) const
{
    for (int i = 0; i < int(buttons_.size()); ++i)
        if (buttonRect(i).contains(p))
            return i;
    return -1;
}

QFont ActionSheet::rowFont() const
{
    QFont f = QApplication::font();
    f.setPixelSize(18);
    return f;
}

void ActionSheet::showInView(QWidget *host)
{
    // Showing starts only from Idle; after a dismissal the widget is deleted, so each sheet shows
    // once.
    if (!host || state_ != State::Idle)
        return;
    host_ = host;
    // Reparented onto the host, with the host's resizes filtered, so the overlay keeps covering
    // it.
    setParent(host);
    host->installEventFilter(this);
    setGeometry(host->rect());
    state_ = State::Showing;
    show();
    raise();
    setFocus();
    // The sheet counts as Shown only when the slide-in finishes.
    animateTo(1, [this] { state_ = State::Shown; });
}

void ActionSheet::showFromRect(const QRect &anchor, QWidget *host)
{
    if (state_ != State::Idle)
        return;
    anchor_ = anchor;
    showInView(host);
}

void ActionSheet::dismissWithButtonIndex(int index)
{
    // A second dismissal, or one before showing, is ignored.
    if (state_ == State::Idle || state_ == State::Dismissing || state_ == State::Dismissed)
        return;
    state_ = State::Dismissing;
    pressed_ = -1;
    animateTo(0, [this, index] {
        state_ = State::Dismissed;
        hide();
        if (host_)
            host_->removeEventFilter(this);
        // The handler is copied before deleteLater; with no Cancel button, a dim tap or Escape
        // calls it with -1.
        const auto handler = handler_;
        deleteLater();
        if (handler)
            handler(index);
    });
}

void ActionSheet::animateTo(double target, std::function<void()> done)
{
    auto &am = AnimationManager::shared();
    if (gDuration <= 0) {
        // Any running slide is removed first so its updates cannot overwrite the instant progress.
        am.remove(this, kSlideKey);
        progress_ = target;
        update();
        done();
        return;
    }
    // Eases out while showing (rising progress) and in while dismissing.
    auto a = BasicAnimation::make(progress_, target, gDuration, target > progress_ ? TimingCurve::EaseOut
                                                                                     : TimingCurve::EaseIn);
    a->setUpdateHandler([this](double v) {
        progress_ = v;
        update();
    });
    a->setCompletion([done = std::move(done)](bool finished) {
        // done runs only when the animation reports it finished; one that ends unfinished leaves
        // the state where it was.
        if (finished)
            done();
    });
    am.add(this, kSlideKey, a);
}

void ActionSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At full progress the alpha is int(0.4 * 255 + 0.5) = 102.
    p.fillRect(rect(), QColor(0, 0, 0, qBound(0, int(kDimAlpha * progress_ * 255 + 0.5), 255)));

    const QRectF panel = panelRect();
    if (anchor_.isValid())
        p.setOpacity(progress_); // a popover fades where a sheet slides
    auto card = [&](const QRectF &r) {
        QPainterPath path;
        path.addRoundedRect(r, kCornerRadius, kCornerRadius);
        p.fillPath(path, kPanel.current());
    };
    const double group = groupHeight();
    if (group > 0)
        card({panel.left(), panel.top(), panel.width(), group});
    if (cancelIndex_ >= 0)
        card(buttonRect(cancelIndex_));

    if (!title_.isEmpty()) {
        QFont f = QApplication::font();
        f.setPixelSize(13);
        p.setFont(f);
        p.setPen(kTitleText.current());
        p.drawText(QRectF(panel.left() + 16, panel.top(), panel.width() - 32, kTitleHeight), Qt::AlignCenter,
                   p.fontMetrics().elidedText(title_, Qt::ElideRight, int(panel.width() - 32)));
    }
    p.setFont(rowFont());
    for (int i = 0; i < int(buttons_.size()); ++i) {
        const QRectF r = buttonRect(i);
        if (i == pressed_) {
            p.save();
            QPainterPath clip;
            // The highlight is clipped to its rounded card, so the first and last rows keep round
            // corners.
            clip.addRoundedRect(i == cancelIndex_ ? r : QRectF(panel.left(), panel.top(), panel.width(), group),
                                kCornerRadius, kCornerRadius);
            p.setClipPath(clip);
            p.fillRect(r, kPressed.current());
            p.restore();
        }
        // A separator goes above each group row except one that touches the top of the panel,
        // which happens when there is no title.
        if (i != cancelIndex_ && r.top() > panel.top() + 0.5) {
            p.setPen(QPen(kSeparator.current(), 0.5));
            p.drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.top()));
        }
        const Button &b = buttons_[size_t(i)];
        QFont f = rowFont();
        f.setWeight(b.style == Style::Cancel ? QFont::DemiBold : QFont::Normal);
        p.setFont(f);
        p.setPen(b.style == Style::Destructive ? kDestructive : kText.current());
        p.drawText(r.adjusted(16, 0, -16, 0), Qt::AlignCenter,
                   p.fontMetrics().elidedText(b.title, Qt::ElideRight, int(r.width() - 32)));
    }
}

void ActionSheet::mousePressEvent(QMouseEvent *e)
{
    e->accept(); // nothing reaches the host
    // Choices take taps once in place; the dim closes the sheet while it slides in too.
    pressed_ = state_ == State::Shown ? buttonAt(e->position()) : -1;
    update();
}

void ActionSheet::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    if (state_ != State::Shown && state_ != State::Showing)
        return;
    const int hit = buttonAt(e->position());
    const int pressed = pressed_;
    pressed_ = -1;
    update();
    // A choice is taken only when release lands on the pressed button; a release outside the panel
    // with nothing pressed cancels, and anything else does nothing.
    if (hit >= 0 && hit == pressed)
        dismissWithButtonIndex(hit);
    else if (pressed < 0 && !panelRect().contains(e->position()))
        dismissWithButtonIndex(cancelIndex_);
}

void ActionSheet::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        dismissWithButtonIndex(cancelIndex_);
        return;
    }
    QWidget::keyPressEvent(e);
}

bool ActionSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == host_ && event->type() == QEvent::Resize)
        setGeometry(host_->rect());
    // Returns false so the host still handles every event itself.
    return false;
}

} // namespace nm
