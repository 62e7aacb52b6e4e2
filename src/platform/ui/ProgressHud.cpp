/*
 * Shows one shared card over a container widget, either a toast (an image, text and an optional
 * underlined action title) or a loading spinner. showMessage and showLoading set the pending kind,
 * text and action, then attach reparents the HUD, copies them into the shown* fields that layout
 * and painting read, and fades in. dismiss clears the pending fields but leaves the shown* ones,
 * so the fade-out still draws the old card. For a toast with an action, a sibling
 * ProgressHudActionArea shaped like the card takes the clicks. Fading, spinning and the auto-hide
 * timer all run on the AnimationManager's clock.
 */
#include "ProgressHud.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "WindowHost.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace nm {

namespace {
// The HUD lives as a child of its container; the pointer clears when the container takes it along.
QPointer<ProgressHud> &slot()
{
    // A QPointer, so it turns null when the container deletes the HUD, and shared() then builds a
    // new one.
    static QPointer<ProgressHud> hud;
    return hud;
}
const QString kSpinKey = QStringLiteral("hudSpin");
const QString kFadeKey = QStringLiteral("hudFade");
constexpr int kImageSize = 28;
constexpr int kMaxTextWidth = 200;
constexpr int kActionGap = 6;
constexpr qreal kCardRadius = 14;
// A click on the card this soon after the toast appeared was meant for what lay below.
constexpr double kActionArmDelay = 0.5;
// Around the title's text, the part of the card that still runs the action.
constexpr int kActionMargin = 4;

// The card's click area: a sibling above the HUD, which itself lets every click through (a mask
// on the HUD would clip its card too). It has the card's rounded shape.
class ProgressHudActionArea : public QWidget {
public:
    // updateClickArea sets all three right after construction; the event handlers call them
    // without checking.
    std::function<void(QMouseEvent *)> pressed, released;
    std::function<bool(const QPoint &)> onAction;

    // Paints nothing (empty paintEvent, no system background): the card seen under it is painted
    // by the HUD.
    explicit ProgressHudActionArea(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("progressHudAction"));
        setAttribute(Qt::WA_NoSystemBackground);
        // Tracking makes mouseMoveEvent arrive with no button held, so the cursor changes on hover
        // over the action title.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent *) override {}
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        pressed(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        released(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        event->accept();
        setCursor(onAction(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // Accepted so a double click on the card never reaches the widgets below.
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
};

// Wraps at kMaxTextWidth; 1000 only bounds the height. Empty text gives an empty rect without
// measuring.
QRect wrappedTextRect(const QFontMetrics &fm, const QString &text)
{
    return text.isEmpty() ? QRect()
                          : fm.boundingRect(QRect(0, 0, kMaxTextWidth, 1000), Qt::AlignCenter | Qt::TextWordWrap, text);
}
} // namespace

// Created without a parent and hidden; attach gives it its container.
ProgressHud &ProgressHud::shared()
{
    auto &hud = slot();
    if (!hud)
        hud = new ProgressHud;
    return *hud;
}

// The destructor also deletes the action area. Deleting a null pointer does nothing. The next
// shared() starts again with a default Config.
void ProgressHud::resetShared()
{
    delete slot().data();
    config() = Config{};
}

ProgressHud::Config &ProgressHud::config()
{
    static Config c;
    return c;
}

ProgressHud::ProgressHud() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("progressHud"));
    setAttribute(Qt::WA_TranslucentBackground, true);
    // A default-constructed QFont means no font was configured, so the application font is used.
    if (config().font == QFont())
        config().font = QApplication::font();
    hide();
}

// The action area is a child of the container, not of the HUD, so it must be deleted here.
ProgressHud::~ProgressHud()
{
    delete actionArea_.data();
}

void ProgressHud::setImages(const QPixmap &info, const QPixmap &success, const QPixmap &error)
{
    config().info = info;
    config().success = success;
    config().error = error;
}

// 1.5 s plus 0.06 s per character, clamped to 1.5–5 s: 20 characters give 2.7 s, and 59 or more
// give 5 s.
double ProgressHud::displayDuration(const QString &text)
{
    return std::clamp(1.5 + 0.06 * text.size(), 1.5, 5.0);
}

// A configured container first, then the key WindowHost, then the active window.
QWidget *ProgressHud::targetContainer() const
{
    if (config().container)
        return config().container;
    if (WindowHost *host = WindowHost::keyWindow())
        return host;
    return QApplication::activeWindow();
}

void ProgressHud::attach()
{
    QWidget *container = targetContainer();
    // The event filter moves with the parent, so resizes and new children are watched only on the
    // current container.
    if (parentWidget() != container) {
        if (parentWidget())
            parentWidget()->removeEventFilter(this);
        setParent(container);
        if (container)
            container->installEventFilter(this);
    }
    if (container)
        setGeometry(container->rect());
    // Toasts let every click through (a toast with an action takes those on its card);
    // loading swallows them.
    setAttribute(Qt::WA_TransparentForMouseEvents, config().maskType == MaskType::None);
    // From here on, painting and hit tests read these copies, not the pending fields.
    shownKind_ = kind_;
    shownStatus_ = status_;
    shownActionTitle_ = actionTitle_;
    // Starts the kActionArmDelay window in which card presses are ignored.
    shownAt_ = AnimationManager::shared().now();
    cardPressed_ = false;
    raise();
    show();
    // Runs after the geometry is set, so cardRect is centred in the new size.
    updateClickArea();
    fadeTo(1);
    update();
}

void ProgressHud::fadeTo(double target)
{
    auto &clock = AnimationManager::shared();
    // When a fade is running or opacity differs, a new fade starts from the current opacity, so
    // reversing halfway stays smooth.
    if (opacity_ == target && !clock.isAnimating(this, kFadeKey))
        return;
    auto fade = BasicAnimation::make(opacity_, target, kFadeDuration, TimingCurve::EaseOut);
    fade->setUpdateHandler([this](double v) {
        opacity_ = v;
        update();
    });
    if (target == 0) {
        // Hides only after a completed fade-out, so a fade cut short by a later fade-in leaves the
        // HUD shown.
        fade->setCompletion([this](bool finished) {
            if (finished)
                hide();
        });
    }
    clock.add(this, kFadeKey, fade);
}

void ProgressHud::updateClickArea()
{
    // With no action, nothing shown or no container, there is nothing to click.
    if (!action_ || kind_ == Kind::None || !parentWidget()) {
        if (actionArea_)
            actionArea_->hide();
        return;
    }
    auto *area = static_cast<ProgressHudActionArea *>(actionArea_.data());
    if (!area) {
        area = new ProgressHudActionArea(parentWidget());
        // Area coordinates are mapped into the shared parent, then shifted by the HUD's position
        // to get HUD coordinates.
        const auto hudPoint = [this, area](const QPoint &p) { return QPointF(area->mapTo(parentWidget(), p) - pos()); };
        area->onAction = [this, hudPoint](const QPoint &p) { return isOnAction(hudPoint(p)); };
        area->pressed = [this](QMouseEvent *event) {
            // A press arms the click only with the left button and at least 0.5 s after the toast
            // appeared.
            cardPressed_ = event->button() == Qt::LeftButton
                           && AnimationManager::shared().now() - shownAt_ >= kActionArmDelay;
        };
        area->released = [this, area, hudPoint](QMouseEvent *event) {
            // Every release clears the arm, whatever happens next.
            const bool pressed = std::exchange(cardPressed_, false);
            const QPoint at = event->position().toPoint();
            if (!pressed || event->button() != Qt::LeftButton || !area->rect().contains(at) || !action_)
                return;
            // A click on the card outside the action title only dismisses.
            if (!isOnAction(hudPoint(at))) {
                dismiss();
                return;
            }
            // Taken out first because dismiss clears action_. It runs after the dismiss, so it may
            // show a new message.
            const std::function<void()> action = std::move(action_);
            dismiss();
            action();
        };
        actionArea_ = area;
    } else if (area->parentWidget() != parentWidget()) {
        area->setParent(parentWidget());
    }
    const QRectF card = cardRect();
    // The card is in HUD coordinates and the area is a sibling, so it is shifted by the HUD's
    // position.
    area->setGeometry(card.toAlignedRect().translated(pos()));
    QPainterPath shape;
    shape.addRoundedRect(card.translated(-card.toAlignedRect().topLeft()), kCardRadius, kCardRadius);
    // The path is moved to the area's own origin so the mask matches its rounded corners.
    area->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    area->show();
    area->raise();
}

bool ProgressHud::eventFilter(QObject *watched, QEvent *event)
{
    // A resize refits the HUD and the click area. A child added later would stack above them, so
    // both are raised again.
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            updateClickArea();
        }
        if (event->type() == QEvent::ChildAdded && isVisible()) {
            raise();
            if (actionArea_ && actionArea_->isVisible())
                actionArea_->raise();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ProgressHud::showMessage(Kind kind, const QString &status)
{
    showMessage(kind, status, QString(), {});
}

void ProgressHud::showMessage(Kind kind, const QString &status, const QString &actionTitle,
                              std::function<void()> action)
{
    auto &clock = AnimationManager::shared();
    // Stops a spinner left by showLoading and a pending auto-hide from an earlier toast.
    clock.remove(this, kSpinKey);
    if (hideTimer_)
        clock.cancel(hideTimer_);
    kind_ = kind;
    status_ = status;
    // An action needs both a callable and a non-empty title; otherwise both are dropped.
    const bool hasAction = action && !actionTitle.isEmpty();
    actionTitle_ = hasAction ? actionTitle : QString();
    action_ = hasAction ? std::move(action) : std::function<void()>();
    attach();
    // The reading time counts the action title too: "Saved" plus " Undo" is 10 characters, giving
    // 2.1 s.
    const QString read = hasAction ? status + QLatin1Char(' ') + actionTitle : status;
    hideTimer_ = clock.after(this, displayDuration(read), [this] {
        // Zeroed before dismiss so dismiss does not cancel a timer that has already fired.
        hideTimer_ = 0;
        dismiss();
    });
}

void ProgressHud::showLoading(const QString &status)
{
    auto &clock = AnimationManager::shared();
    if (hideTimer_) {
        clock.cancel(hideTimer_);
        hideTimer_ = 0;
    }
    kind_ = Kind::Loading;
    status_ = status;
    actionTitle_.clear();
    action_ = {};
    attach();
    // Left running on a repeated showLoading so the spinner's angle does not jump. It turns 0 to
    // 360 once a second.
    if (!clock.isAnimating(this, kSpinKey)) {
        auto spin = BasicAnimation::make(0, 360, 1.0, TimingCurve::Linear);
        spin->setRepeatCount(Animation::kForever);
        spin->setUpdateHandler([this](double) { update(); });
        clock.add(this, kSpinKey, spin);
    }
}

void ProgressHud::dismiss()
{
    auto &clock = AnimationManager::shared();
    clock.remove(this, kSpinKey);
    if (hideTimer_) {
        clock.cancel(hideTimer_);
        hideTimer_ = 0;
    }
    // The timers are always cleared, but with nothing shown there is nothing to fade.
    if (kind_ == Kind::None)
        return;
    kind_ = Kind::None;
    status_.clear();
    actionTitle_.clear();
    action_ = {};
    cardPressed_ = false;
    // Fades out showing what it showed; clicks reach the screen at once.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // kind_ is None now, so this hides the click area.
    updateClickArea();
    fadeTo(0);
}

QRectF ProgressHud::cardRect() const
{
    const QFontMetrics fm(config().font);
    QSizeF content(0, 0);
    // Every shown kind has an image slot (the spinner for loading).
    const bool hasImage = shownKind_ != Kind::None;
    if (hasImage)
        content = QSizeF(kImageSize, kImageSize);
    const auto addLine = [&](const QString &line, int gap) {
        if (line.isEmpty())
            return;
        const QRect text = wrappedTextRect(fm, line);
        content.setWidth(std::max<qreal>(content.width(), text.width()));
        // The gap is added only below something already there. For the image and one 20-px line:
        // 28 + 8 + 20 = 56, and the card is max(56 + 32, 90) = 90 tall.
        content.setHeight(content.height() + (content.height() > 0 ? gap : 0) + text.height());
    };
    addLine(shownStatus_, 8);
    addLine(shownActionTitle_, kActionGap);
    const QSizeF card(std::max<qreal>(content.width() + 32, 100), std::max<qreal>(content.height() + 32, 100 * 0.9));
    // A card with no text at all is a 100×100 square.
    QRectF r(QPointF(), shownStatus_.isEmpty() && shownActionTitle_.isEmpty() ? QSizeF(100, 100) : card);
    r.moveCenter(QRectF(rect()).center());
    return r;
}

ProgressHud::Layout ProgressHud::layout() const
{
    Layout l;
    l.card = cardRect();
    const QFontMetrics fm(config().font);
    // Laid out from the bottom: the action's title, then the text above it.
    qreal bottom = l.card.bottom() - 16;
    if (!shownActionTitle_.isEmpty()) {
        const QRect action = wrappedTextRect(fm, shownActionTitle_);
        l.action = QRectF(l.card.left() + 16, bottom - action.height(), l.card.width() - 32, action.height());
        bottom = l.action.top() - kActionGap;
    }
    if (!shownStatus_.isEmpty()) {
        const QRect text = wrappedTextRect(fm, shownStatus_);
        l.text = QRectF(l.card.left() + 16, bottom - text.height(), l.card.width() - 32, text.height());
    }
    return l;
}

bool ProgressHud::isOnAction(const QPointF &point) const
{
    const QRectF action = actionRect();
    return !action.isEmpty() && action.adjusted(-kActionMargin, -kActionMargin, kActionMargin, kActionMargin).contains(point);
}

QRectF ProgressHud::actionRect() const
{
    if (shownActionTitle_.isEmpty())
        return {};
    // Only the title's own text, not the line it is centred on.
    const QRectF line = layout().action;
    // A short title is as wide as its own text, so clicks to its sides are not on the action; a
    // wrapped title keeps the line width.
    const qreal width = std::min(line.width(), qreal(QFontMetrics(config().font).horizontalAdvance(shownActionTitle_)));
    return QRectF(line.center().x() - width / 2, line.top(), width, line.height());
}

void ProgressHud::paintEvent(QPaintEvent *)
{
    if (shownKind_ == Kind::None || opacity_ <= 0)
        return;
    QPainter p(this);
    p.setOpacity(opacity_);
    p.setRenderHint(QPainter::Antialiasing);
    const Layout l = layout();
    const QRectF &card = l.card;
    QPainterPath path;
    path.addRoundedRect(card, kCardRadius, kCardRadius);
    const Config &c = config();
    p.fillPath(path, c.background);
    if (c.border.isValid() && c.borderWidth > 0) {
        p.setPen(QPen(c.border, c.borderWidth));
        p.drawPath(path);
    }
    // With no text the image is centred; otherwise it sits 16 px below the card's top.
    const qreal imageTop = shownStatus_.isEmpty() && shownActionTitle_.isEmpty()
                               ? card.center().y() - kImageSize / 2.0
                               : card.top() + 16;
    const QRectF imageRect(card.center().x() - kImageSize / 2.0, imageTop, kImageSize, kImageSize);
    if (shownKind_ == Kind::Loading) {
        const double angle = AnimationManager::shared().value(this, kSpinKey, 0);
        QPen pen(c.foreground, 3, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // Qt arc angles are in sixteenths of a degree. The 270° arc's start moves by -angle, so it
        // turns clockwise.
        p.drawArc(imageRect.adjusted(2, 2, -2, -2), int(-angle * 16), 270 * 16);
    } else {
        // Any kind other than Info or Success draws the error image.
        const QPixmap &image = shownKind_ == Kind::Info ? c.info : shownKind_ == Kind::Success ? c.success : c.error;
        if (!image.isNull())
            p.drawPixmap(imageRect, image, QRectF(QPointF(), image.size()));
    }
    if (!shownStatus_.isEmpty()) {
        p.setFont(c.font);
        p.setPen(c.foreground);
        p.drawText(l.text, Qt::AlignCenter | Qt::TextWordWrap, shownStatus_);
    }
    if (!shownActionTitle_.isEmpty()) {
        QFont font = c.font;
        font.setUnderline(true);
        p.setFont(font);
        // The action title takes the border colour when one is set, else the text colour.
        p.setPen(c.border.isValid() ? c.border : c.foreground);
        p.drawText(l.action, Qt::AlignCenter | Qt::TextWordWrap, shownActionTitle_);
    }
}

} // namespace nm
