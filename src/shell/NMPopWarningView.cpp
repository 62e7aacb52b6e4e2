#include "NMPopWarningView.h"

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "LabelExtensions.h"
#include "SpringAnimation.h"
#include "ThemeManager.h"
#include "ViewShaker.h"
#include "WidgetOpacity.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>

namespace nm {

namespace {
constexpr double kIconDrop = 16;
constexpr double kTextDrop = 32;
constexpr double kDamping = 1.0;
constexpr double kVelocity = 10;

void setOpacity(QWidget *w, double alpha)
{
    nm_setWidgetOpacity(w, alpha);
}
} // namespace

NMPopWarningView::NMPopWarningView(QWidget *parent) : QWidget(parent)
{
    iconImageView();
    desLabel();
    setIcon(0, kIconDrop);
    setText(0, kTextDrop);
}

QLabel *NMPopWarningView::iconImageView()
{
    if (!icon_) {
        icon_ = new QLabel(this);
        icon_->setAlignment(Qt::AlignCenter);
        icon_->setScaledContents(true);
    }
    return icon_;
}

Label *NMPopWarningView::desLabel()
{
    if (!label_)
        label_ = nm_labelWithFontSize(18, dk_commonTextColor(), 0, Qt::AlignCenter, QString(), this);
    return label_;
}

void NMPopWarningView::setIcon(double alpha, double offset)
{
    iconAlpha_ = alpha;
    iconOffset_ = offset;
    setOpacity(icon_, alpha);
    layoutParts();
}

void NMPopWarningView::setText(double alpha, double offset)
{
    textAlpha_ = alpha;
    textOffset_ = offset;
    setOpacity(label_, alpha);
    layoutParts();
}

void NMPopWarningView::layoutParts()
{
    if (!icon_ || !label_)
        return;
    const int w = std::max(0, width() - 30);
    const int h = int(label_->sizeThatFits(QSizeF(w, 1e6)).height());
    const double bottomInset = DeviceProfile::current().safeAreaInsets().bottom();
    const double centreY = height() / 2.0 + 16 - bottomInset;
    label_->setGeometry(15, int(centreY - h / 2.0 + textOffset_), w, h);
    const double textTop = centreY - h / 2.0;
    icon_->setGeometry(int(width() / 2.0 - 16), int(textTop - 10 - 32 + iconOffset_), 32, 32);
}

void NMPopWarningView::resizeEvent(QResizeEvent *) { layoutParts(); }

bool NMPopWarningView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void NMPopWarningView::showInView(QWidget *view)
{
    if (!view)
        return;
    auto &am = AnimationManager::shared();
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    setParent(view);
    view->installEventFilter(this);
    setGeometry(view->rect());
    background_ = dk_popupBackgroundColor().current(); // resolved once, for this showing
    bgAlpha_ = 0;
    shaken_ = false;
    setIcon(0, kIconDrop);
    setText(0, kTextDrop);
    show();
    raise();

    QPointer<NMPopWarningView> self(this);
    auto icon = SpringAnimation::make(0, 1, kDuration, kDamping, kVelocity);
    icon->setDelay(kIconDelay);
    icon->setUpdateHandler([self](double t) { if (self) self->setIcon(t, kIconDrop * (1 - t)); });
    am.add(icon_, QStringLiteral("showAni"), icon);

    auto text = SpringAnimation::make(0, 1, kDuration, kDamping, kVelocity);
    text->setDelay(kTextDelay);
    text->setUpdateHandler([self](double t) {
        if (!self)
            return;
        self->setText(t, kTextDrop * (1 - t));
        self->bgAlpha_ = t;
        self->update();
    });
    text->setCompletion([self](bool finished) {
        if (!self || !finished)
            return; // interrupted: no shake
        self->shaken_ = true;
        ViewShaker(self).shake();
    });
    am.add(label_, QStringLiteral("showAni"), text);
}

void NMPopWarningView::dismiss()
{
    if (!parentWidget())
        return;
    auto &am = AnimationManager::shared();
    QPointer<NMPopWarningView> self(this);
    const double iconFrom = iconAlpha_, textFrom = textAlpha_, bgFrom = bgAlpha_;
    auto icon = SpringAnimation::make(0, 1, kDuration, kDamping, kVelocity);
    icon->setUpdateHandler([self, iconFrom](double t) {
        if (self) self->setIcon(iconFrom * (1 - t), kIconDrop * t);
    });
    am.add(icon_, QStringLiteral("showAni"), icon);

    auto text = SpringAnimation::make(0, 1, kDuration, kDamping, kVelocity);
    text->setDelay(0.15);
    text->setUpdateHandler([self, textFrom, bgFrom](double t) {
        if (!self)
            return;
        self->setText(textFrom * (1 - t), kTextDrop * t);
        self->bgAlpha_ = bgFrom * (1 - t);
        self->update();
    });
    text->setCompletion([self](bool finished) {
        if (!self || !finished)
            return; // interrupted: stays in its superview
        if (self->parentWidget())
            self->parentWidget()->removeEventFilter(self);
        self->hide();
        self->setParent(nullptr);
    });
    am.add(label_, QStringLiteral("showAni"), text);
}

void NMPopWarningView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor c = background_;
    c.setAlphaF(c.alphaF() * bgAlpha_);
    p.fillRect(rect(), c);
}

} // namespace nm
