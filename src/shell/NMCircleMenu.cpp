/*
 * Builds the confirmation overlay from a blur layer, a wrapped message label and a layer of round
 * buttons. Each of the three layers gets a FadeScaleEffect, so one alpha fades them together. The
 * constructor places the circle's centre from the centre button, then setupSubviews creates the
 * children with every button parked on the origin frame. open chains two AnimationManager
 * animations, out past the radius by kOvershoot and then back, plus a spring on the message's
 * scale. close pulls the buttons into the origin while fading out. isOpening_ and isClosed_ change
 * only when the last animation of a run finishes.
 */
#include "NMCircleMenu.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "NMBlurEffectView.h"
#include "FontExtensions.h"
#include "Label.h"
#include "NMIconImages.h"
#include "NMSpringLayerAnimation.h"
#include "ThemeManager.h"
#include "ViewExtensions.h"

#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
const QString kMenuKey = QStringLiteral("menuAni");
// messageScale reads the label's value under this same key, so the spring and the reported scale
// share one entry.
const QString kMessageKey = QStringLiteral("opa_ani");
// Sine of 45 degrees, the sideways share of the radius for a button placed 45 degrees off
// vertical.
constexpr double kSin45 = 0.7071;
constexpr double kEdgeMargin = 10; // between the open buttons and the menu's sides

// Opacity and a scale about the centre, for a widget and its children.
class FadeScaleEffect : public QGraphicsEffect {
public:
    explicit FadeScaleEffect(QObject *parent) : QGraphicsEffect(parent) {}
    void setOpacity(double o)
    {
        opacity_ = o;
        update();
    }
    void setScale(double s)
    {
        scale_ = s;
        updateBoundingRect();
        update();
    }
    QRectF boundingRectFor(const QRectF &rect) const override
    {
        // Growth per side is half the extra scale, so scale 1.2 widens each side by 10% of the
        // width. Shrinking needs no extra room, so the factor stops at 0.
        const double grow = std::max(0.0, scale_ - 1) * 0.5;
        return rect.adjusted(-rect.width() * grow, -rect.height() * grow, rect.width() * grow, rect.height() * grow);
    }

protected:
    void draw(QPainter *painter) override
    {
        // A fully transparent effect skips fetching and drawing the source.
        if (opacity_ <= 0)
            return;
        QPoint offset;
        // NoPad takes the source at its own size, and offset says where it goes in logical
        // coordinates.
        const QPixmap pm = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->save();
        painter->setOpacity(painter->opacity() * opacity_);
        // Scales about the source's centre by moving that centre to the origin, scaling, and
        // moving it back.
        if (scale_ != 1) {
            const QPointF c = sourceBoundingRect(Qt::LogicalCoordinates).center();
            painter->translate(c);
            painter->scale(scale_, scale_);
            painter->translate(-c);
        }
        painter->drawPixmap(offset, pm);
        painter->restore();
    }

private:
    double opacity_ = 1;
    double scale_ = 1;
};

// A round image button: white rounded background with a soft shadow, the image in black.
class CircleButton : public QAbstractButton {
public:
    CircleButton(const QString &imageName, double size, QWidget *parent)
        : QAbstractButton(parent), imageName_(imageName), size_(size)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The corner radius follows the size, so a 54 button gets a radius of about 9.7.
        const double radius = size_ * 0.18;
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath shadow;
        // The shadow is shifted down 1 and half a pixel larger, and it is drawn first, so the
        // white face covers all of it but a thin rim below.
        shadow.addRoundedRect(r.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
        p.fillPath(shadow, QColor(0, 0, 0, 38));
        QPainterPath face;
        face.addRoundedRect(r, radius, radius);
        p.fillPath(face, Qt::white);
        // The opacity is set after the face is filled, so pressing dims only the icon.
        if (isDown())
            p.setOpacity(0.5);
        const QSizeF icon(size_ * 0.45, size_ * 0.45);
        // The icon is 45% of the button, about 24.3 for a 54 button, centred on the face. A null
        // pixmap leaves the face blank.
        const QPixmap pm = NMIconImages::image(imageName_, icon, Qt::black);
        if (!pm.isNull())
            p.drawPixmap(QRectF(QPointF(r.center().x() - icon.width() / 2, r.center().y() - icon.height() / 2), icon),
                         pm, QRectF(pm.rect()));
    }

private:
    QString imageName_;
    double size_;
};

FadeScaleEffect *fadeOf(QWidget *w)
{
    // The effect is parented to the widget and starts at opacity 0, so the widget and its children
    // stay invisible until setAlpha raises them.
    auto *e = new FadeScaleEffect(w);
    e->setOpacity(0);
    w->setGraphicsEffect(e);
    return e;
}
} // namespace

NMCircleMenu::NMCircleMenu(QWidget *parent) : QWidget(parent) {}

NMCircleMenu::NMCircleMenu(const QString &message, int buttonCount, double buttonSize,
                           const QStringList &buttonImageNames, QAbstractButton *centerButton, double hypotenuse,
                           const QRectF &frame, QWidget *parent)
    : QWidget(parent), buttonCount_(std::max(0, buttonCount)), buttonSize_(buttonSize), hypotenuse_(hypotenuse),
      message_(message), centerButton_(centerButton)
{
    setGeometry(frame.toRect());
    centerX_ = width() / 2.0;
    if (centerButton) {
        // The centre button's place in the menu's coordinates (both usually share one screen view).
        QPointF topLeft = centerButton->geometry().topLeft();
        // The top-left is mapped through window coordinates into the menu's only when both widgets
        // share a window. Otherwise the button's geometry in its own parent is used as it stands.
        if (parent && centerButton->parentWidget() && centerButton->window() == parent->window())
            topLeft = QPointF(centerButton->mapTo(centerButton->window(), QPoint()) -
                              parent->mapTo(parent->window(), QPoint())) -
                      frame.topLeft();
        // The buttons open around the centre button, as near to its middle as the menu's
        // edges allow at their farthest (the overshoot), and close into its middle.
        const double reach = kSin45 * (hypotenuse + kOvershoot) + buttonSize / 2 + kEdgeMargin;
        const double mid = topLeft.x() + centerButton->width() / 2.0;
        // A menu wider than twice the reach clamps the button's middle into [reach, width -
        // reach]. At width 375 that range is about 107.7 to 267.3. Narrower menus use their own
        // middle.
        centerX_ = width() > 2 * reach ? std::clamp(mid, reach, width() - reach) : width() / 2.0;
        // The origin is a button-sized square centred on the centre button's middle and level with
        // its top. Buttons start and close here.
        origin_ = QRectF(QPointF(mid - buttonSize / 2, topLeft.y()), QSizeF(buttonSize, buttonSize));
        centerY_ = topLeft.y() + centerButton->height() / 2.0;
        // While the menu exists, tapping the centre button opens or closes it.
        connect(centerButton, &QAbstractButton::clicked, this, &NMCircleMenu::toggle);
    }
    setupSubviews(buttonImageNames);
}

void NMCircleMenu::setupSubviews(const QStringList &imageNames)
{
    // The Normal theme gets the light blur and every other theme the dark one.
    blurView_ = nm_addBlurEffect(this, ThemeManager::sharedInstance().themeVersion() == ThemeVersion::Normal
                                           ? NMBlurEffectView::ExtraLight
                                           : NMBlurEffectView::Dark);
    fades_ << fadeOf(blurView_);

    messageLabel_ = new Label(this);
    messageLabel_->setTextColorPicker(dk_commonTextColor());
    messageLabel_->setTextAlignment(Qt::AlignCenter);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setFont(nm_normalFontWithSize(17));
    messageLabel_->setLineSpacing(3);
    messageLabel_->setText(message_);
    // Text wraps 30 in from each side. The label is then padded by 30 in width and 20 in height,
    // and it is never wider than the menu.
    const QSizeF fit = messageLabel_->sizeThatFits(QSizeF(width() - 60, height()));
    const QSizeF size(std::min(fit.width() + 30, double(width())), fit.height() + 20);
    // Centred over the circle, inside the menu.
    const double left = std::clamp(centerX_ - size.width() / 2, 0.0, width() - size.width());
    // The label's bottom edge sits the hypotenuse plus 25 above the origin frame's top.
    messageLabel_->setGeometry(QRectF(left, origin_.y() - hypotenuse_ - size.height() - 25,
                                      size.width(), size.height())
                                   .toRect());
    fades_ << fadeOf(messageLabel_);

    menu_ = new QWidget(this);
    menu_->setGeometry(rect());
    // The button layer stays hidden until setAlpha raises the alpha above 0.01.
    menu_->hide();
    fades_ << fadeOf(menu_);
    for (int tag = 1; tag <= buttonCount_; ++tag) {
        // Tags beyond the supplied names fall back to the first name.
        const QString name = tag - 1 < imageNames.size() ? imageNames[tag - 1] : imageNames.value(0);
        auto *b = new CircleButton(name, buttonSize_, menu_);
        // Every button starts on the origin frame, so opening grows them out of the centre button.
        b->setGeometry(origin_.toRect());
        // The tag is captured by value, so each button reports its own 1-based number, and only
        // when a handler is set.
        connect(b, &QAbstractButton::clicked, this, [this, tag] {
            if (didTapItemsHandler_)
                didTapItemsHandler_(this, tag);
        });
        buttons_ << b;
    }
}

double NMCircleMenu::messageScale() const
{
    return messageLabel_ ? AnimationManager::shared().value(messageLabel_, kMessageKey, 1.0) : 1.0;
}

QRectF NMCircleMenu::buttonFrame(int tag, double r) const
{
    // An r of 0 stands for the resting radius.
    if (r == 0)
        r = hypotenuse_;
    const double h = buttonSize_ / 2;
    // Two buttons sit left and right of centerX_ by kSin45 * r, with their tops r above the centre
    // button's middle. With r = 88 that is about 62.2 to either side.
    if (buttonCount_ == 2) {
        const double x = tag == 1 ? centerX_ - kSin45 * r - h : centerX_ + kSin45 * r - h;
        return {x, centerY_ - r, buttonSize_, buttonSize_};
    }
    // Other counts centre on (width / 2, width / 2), not on the centre button. Angles are in
    // degrees anticlockwise from the right, with y flipped for the screen, so 135 for the first of
    // four buttons lands upper left.
    const double cx = width() / 2.0;
    // Other counts: around (width / 2, width / 2), numbered from the upper left, clockwise.
    static const std::vector<std::vector<double>> kAngles = {
        {}, {90}, {}, {150, 30, 270}, {135, 45, -45, -135}, {162, 90, 18, -54, -126}, {150, 90, 30, -30, -90, -150}};
    // A count of 0, a count of 7 or more, or a tag outside 1..count falls back to the origin
    // frame.
    if (buttonCount_ >= int(kAngles.size()) || kAngles[size_t(buttonCount_)].empty() || tag < 1 ||
        tag > buttonCount_)
        return origin_;
    const double a = kAngles[size_t(buttonCount_)][size_t(tag - 1)] * M_PI / 180;
    const QPointF c(cx + r * std::cos(a), cx - r * std::sin(a));
    return {c.x() - h, c.y() - h, buttonSize_, buttonSize_};
}

void NMCircleMenu::setAlpha(double a)
{
    alpha_ = a;
    // The blur, message and button layers all take the same opacity.
    for (QGraphicsEffect *e : std::as_const(fades_))
        static_cast<FadeScaleEffect *>(e)->setOpacity(a);
    // Transparent buttons take no clicks.
    if (menu_)
        menu_->setVisible(a > 0.01);
}

void NMCircleMenu::animate(double duration, int curve, double r, double alpha, std::function<void()> done)
{
    QList<QRectF> from, to;
    // Each run starts from the buttons' current frames, so a new run picks up wherever the last
    // one left them.
    for (int i = 0; i < buttons_.size(); ++i) {
        from << QRectF(buttons_[i]->geometry());
        to << (r < 0 ? origin_ : buttonFrame(i + 1, r));
    }
    // Alpha likewise starts from its current value, not from 0 or 1.
    const double alphaFrom = alpha_;
    auto a = BasicAnimation::make(0, 1, duration, TimingCurve(curve));
    a->setUpdateHandler([this, from, to, alphaFrom, alpha](double t) {
        for (int i = 0; i < buttons_.size(); ++i)
            buttons_[i]->setGeometry(lerp(from[i], to[i], t).toRect());
        setAlpha(lerp(alphaFrom, alpha, t));
    });
    a->setCompletion([done = std::move(done)](bool finished) {
        // done runs only when the completion reports finished. Otherwise the state flags keep
        // their old values.
        if (finished)
            done();
    });
    AnimationManager::shared().add(this, kMenuKey, a);
}

void NMCircleMenu::open()
{
    // Once fully open, repeated calls do nothing.
    if (isOpening_)
        return;
    isInProcessing_ = true;
    if (messageLabel_) {
        auto spring = NMSpringLayerAnimation::sharedAnimManager().createSpringAnima(kMessageKey, 0.25, 0.3, 1.0,
                                                                                    0.85, 1.0);
        // This cast relies on setupSubviews having given the label a FadeScaleEffect through
        // fadeOf.
        auto *effect = static_cast<FadeScaleEffect *>(messageLabel_->graphicsEffect());
        spring->setUpdateHandler([effect](double s) { effect->setScale(s); });
        AnimationManager::shared().add(messageLabel_, kMessageKey, spring);
    }
    // First the buttons run 0.3 s out to hypotenuse + kOvershoot, then 0.1 s back to the
    // hypotenuse. With 88 they overshoot to 100 and settle at 88. Alpha reaches 1 in the first
    // phase.
    animate(kOpenDuration, int(TimingCurve::Default), hypotenuse_ + kOvershoot, 1, [this] {
        animate(kSettleDuration, int(TimingCurve::Default), hypotenuse_, 1, [this] {
            isOpening_ = true;
            isClosed_ = false;
            isInProcessing_ = false;
        });
    });
}

void NMCircleMenu::close()
{
    // A new menu starts closed, so close before open does nothing.
    if (isClosed_)
        return;
    isInProcessing_ = true;
    // An r of -1 sends the buttons back to the origin. An alpha of 0 also hides the button layer,
    // so it stops taking clicks.
    animate(kCloseDuration, int(TimingCurve::EaseIn), -1, 0, [this] {
        isClosed_ = true;
        isOpening_ = false;
        isInProcessing_ = false;
        // The close completion runs last, after the flags are set.
        if (closeCompletion_)
            closeCompletion_(this);
    });
}

void NMCircleMenu::toggle()
{
    // The choice depends on isClosed_, which changes only when a close finishes.
    if (isClosed_)
        open();
    else
        close();
}

void NMCircleMenu::mousePressEvent(QMouseEvent *e)
{
    e->accept(); // the screen behind takes no clicks while the menu covers it
}

void NMCircleMenu::mouseReleaseEvent(QMouseEvent *e)
{
    // Releases are swallowed as well, matching presses.
    e->accept();
}

} // namespace nm
