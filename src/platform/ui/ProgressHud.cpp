#include "ProgressHud.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "WindowHost.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace nm {

namespace {
// The HUD lives as a child of its container; the pointer clears when the container takes it along.
QPointer<ProgressHud> &slot()
{
    static QPointer<ProgressHud> hud;
    return hud;
}
const QString kSpinKey = QStringLiteral("hudSpin");
const QString kFadeKey = QStringLiteral("hudFade");
constexpr int kImageSize = 28;
constexpr int kMaxTextWidth = 200;
} // namespace

ProgressHud &ProgressHud::shared()
{
    auto &hud = slot();
    if (!hud)
        hud = new ProgressHud;
    return *hud;
}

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
    if (config().font == QFont())
        config().font = QApplication::font();
    hide();
}

void ProgressHud::setImages(const QPixmap &info, const QPixmap &success, const QPixmap &error)
{
    config().info = info;
    config().success = success;
    config().error = error;
}

double ProgressHud::displayDuration(const QString &text)
{
    return std::clamp(1.5 + 0.06 * text.size(), 1.5, 5.0);
}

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
    if (parentWidget() != container) {
        if (parentWidget())
            parentWidget()->removeEventFilter(this);
        setParent(container);
        if (container)
            container->installEventFilter(this);
    }
    if (container)
        setGeometry(container->rect());
    // Toasts let every click through; loading swallows them.
    setAttribute(Qt::WA_TransparentForMouseEvents, config().maskType == MaskType::None);
    shownKind_ = kind_;
    shownStatus_ = status_;
    raise();
    show();
    fadeTo(1);
    update();
}

void ProgressHud::fadeTo(double target)
{
    auto &clock = AnimationManager::shared();
    if (opacity_ == target && !clock.isAnimating(this, kFadeKey))
        return;
    auto fade = BasicAnimation::make(opacity_, target, kFadeDuration, TimingCurve::EaseOut);
    fade->setUpdateHandler([this](double v) {
        opacity_ = v;
        update();
    });
    if (target == 0) {
        fade->setCompletion([this](bool finished) {
            if (finished)
                hide();
        });
    }
    clock.add(this, kFadeKey, fade);
}

bool ProgressHud::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded && isVisible())
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

void ProgressHud::showMessage(Kind kind, const QString &status)
{
    auto &clock = AnimationManager::shared();
    clock.remove(this, kSpinKey);
    if (hideTimer_)
        clock.cancel(hideTimer_);
    kind_ = kind;
    status_ = status;
    attach();
    hideTimer_ = clock.after(this, displayDuration(status), [this] {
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
    attach();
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
    if (kind_ == Kind::None)
        return;
    kind_ = Kind::None;
    status_.clear();
    // Fades out showing what it showed; clicks reach the screen at once.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    fadeTo(0);
}

QRectF ProgressHud::cardRect() const
{
    const QFontMetrics fm(config().font);
    QSizeF content(0, 0);
    const bool hasImage = shownKind_ != Kind::None;
    if (hasImage)
        content = QSizeF(kImageSize, kImageSize);
    if (!shownStatus_.isEmpty()) {
        const QRect text = fm.boundingRect(QRect(0, 0, kMaxTextWidth, 1000), Qt::AlignCenter | Qt::TextWordWrap,
                                           shownStatus_);
        content.setWidth(std::max<qreal>(content.width(), text.width()));
        content.setHeight(content.height() + (hasImage ? 8 : 0) + text.height());
    }
    const QSizeF card(std::max<qreal>(content.width() + 32, 100), std::max<qreal>(content.height() + 32, 100 * 0.9));
    QRectF r(QPointF(), shownStatus_.isEmpty() ? QSizeF(100, 100) : card);
    r.moveCenter(QRectF(rect()).center());
    return r;
}

void ProgressHud::paintEvent(QPaintEvent *)
{
    if (shownKind_ == Kind::None || opacity_ <= 0)
        return;
    QPainter p(this);
    p.setOpacity(opacity_);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    QPainterPath path;
    path.addRoundedRect(card, 14, 14);
    const Config &c = config();
    p.fillPath(path, c.background);
    if (c.border.isValid() && c.borderWidth > 0) {
        p.setPen(QPen(c.border, c.borderWidth));
        p.drawPath(path);
    }
    const QFontMetrics fm(config().font);
    QRectF textRect;
    if (!shownStatus_.isEmpty()) {
        const QRect text = fm.boundingRect(QRect(0, 0, kMaxTextWidth, 1000), Qt::AlignCenter | Qt::TextWordWrap,
                                           shownStatus_);
        textRect = QRectF(card.left() + 16, card.bottom() - 16 - text.height(), card.width() - 32, text.height());
    }
    const qreal imageTop = shownStatus_.isEmpty() ? card.center().y() - kImageSize / 2.0 : card.top() + 16;
    const QRectF imageRect(card.center().x() - kImageSize / 2.0, imageTop, kImageSize, kImageSize);
    if (shownKind_ == Kind::Loading) {
        const double angle = AnimationManager::shared().value(this, kSpinKey, 0);
        QPen pen(c.foreground, 3, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawArc(imageRect.adjusted(2, 2, -2, -2), int(-angle * 16), 270 * 16);
    } else {
        const QPixmap &image = shownKind_ == Kind::Info ? c.info : shownKind_ == Kind::Success ? c.success : c.error;
        if (!image.isNull())
            p.drawPixmap(imageRect, image, QRectF(QPointF(), image.size()));
    }
    if (!shownStatus_.isEmpty()) {
        p.setFont(c.font);
        p.setPen(c.foreground);
        p.drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, shownStatus_);
    }
}

} // namespace nm
