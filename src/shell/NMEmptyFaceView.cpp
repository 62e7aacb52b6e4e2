#include "NMEmptyFaceView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FontExtensions.h"
#include "Label.h"
#include "ObjectHandlerExtensions.h"
#include "PickerSetters.h"
#include "WidgetOpacity.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>

namespace nm {

namespace {
const QString kStrokeKey = QStringLiteral("strokeEndAnimation");
const QString kOpacityKey = QStringLiteral("opacityAnimation");
const QString kTipKey = QStringLiteral("tipAnimation");
const ColorPicker kGrey = ColorPicker::constant(QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3));
} // namespace

// Paints the face at the view's place and carries the tip label; covers the view's parent.
class NMEmptyFaceView::Layer : public QWidget {
public:
    explicit Layer(NMEmptyFaceView *face, QWidget *parent) : QWidget(parent), face_(face)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!face_)
            return;
        QPainter p(this);
        QWidget *host = parentWidget() ? parentWidget() : face_.data();
        p.translate(face_->mapTo(host, QPoint()) - pos());
        face_->face_.paint(p);
        face_->mouth_.paint(p);
        face_->leftEye_.paint(p);
        face_->rightEye_.paint(p);
    }

private:
    QPointer<NMEmptyFaceView> face_;
};

NMEmptyFaceView::NMEmptyFaceView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    face_.strokeColorPicker = kGrey;
    face_.lineWidth = 3;
    leftEye_.fillColorPicker = kGrey;
    rightEye_.fillColorPicker = kGrey;
    mouth_.strokeColorPicker = kGrey;
    mouth_.lineWidth = 3;
    mouth_.lineJoin = Qt::RoundJoin;
    tipLabel_ = new Label;
    tipLabel_->setFont(nm_normalFontWithSize(17));
    tipLabel_->setTextColorPicker(dk_dimTextColor());
    tipLabel_->setNumberOfLines(0);
    tipLabel_->setTextAlignment(Qt::AlignCenter);
    nm_setGlossmerKey(tipLabel_, QStringLiteral("none_data_for_statistic"));
    tipLabel_->sizeToFit();
    tipLabel_->setGraphicsEffect(new QGraphicsOpacityEffect(tipLabel_));
    tipLabel_->hide();
    dk_followTheme(this);
}

NMEmptyFaceView::~NMEmptyFaceView()
{
    if (layer_)
        delete layer_.data(); // takes the tip label along
    delete tipLabel_.data();
}

void NMEmptyFaceView::setTipText(const QString &text)
{
    tipLabel_->setText(text);
    tipLabel_->setLineSpacing(7.5);
    const qreal width = DeviceProfile::current().windowSize().width() - 80;
    // As tall as the text needs (the view's height does not cut it; a taller tip lifts the face).
    const QSizeF fit = tipLabel_->sizeThatFits({width, 0});
    tipLabel_->resize(int(std::ceil(fit.width())), int(std::ceil(fit.height())));
    if (showing_)
        setTipOffset(tipDy_, tipOpacity_);
}

qreal NMEmptyFaceView::lift() const
{
    return tipLabel_->height() > height() ? tipLabel_->height() - height() : 0;
}

QRectF NMEmptyFaceView::tipFrame() const
{
    const qreal w = width(), h = height();
    const QSizeF s(tipLabel_->size());
    return {w / 2 - s.width() / 2, h + 15 - lift() + tipDy_, s.width(), s.height()};
}

qreal NMEmptyFaceView::tipOpacity() const
{
    return tipOpacity_;
}

void NMEmptyFaceView::ensureLayer()
{
    if (layer_)
        return;
    QWidget *host = parentWidget() ? parentWidget() : this;
    layer_ = new Layer(this, host);
    tipLabel_->setParent(layer_);
    host->installEventFilter(this);
    installEventFilter(this);
    followView();
}

void NMEmptyFaceView::followView()
{
    if (!layer_)
        return;
    QWidget *host = layer_->parentWidget();
    layer_->setGeometry(host->rect());
    // Follows the view's own shown state, not an ancestor's: a screen hidden for a transition
    // (and grabbed for its picture) keeps the face, and shows it unchanged when it comes back.
    layer_->setVisible(!isHidden() || host == this);
    layer_->raise();
    const QPoint origin = host == this ? QPoint() : pos();
    tipLabel_->move((tipFrame().topLeft() + origin).toPoint());
    layer_->update();
}

bool NMEmptyFaceView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == this || (layer_ && watched == layer_->parentWidget()))
            followView();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void NMEmptyFaceView::setTipOffset(qreal dy, qreal opacity)
{
    tipDy_ = dy;
    tipOpacity_ = opacity;
    // A fade while it moves; fully shown it is drawn plainly (an opaque effect drops it from
    // renders of the window).
    nm_setWidgetOpacity(tipLabel_, opacity);
    followView();
}

void NMEmptyFaceView::buildPaths()
{
    const qreal w = width(), h = height(), b = lift();
    QPainterPath eye;
    eye.addEllipse(QPointF(0.3 * w, 0.3 * h - b), 5, 5);
    leftEye_.path = eye;
    QPainterPath eye2;
    eye2.addEllipse(QPointF(w - 0.3 * w, 0.3 * h - b), 5, 5);
    rightEye_.path = eye2;
    QPainterPath smile;
    smile.moveTo(10, 0.9 * h - b);
    smile.quadTo(QPointF(0.5 * w, 0.5 * h - b), QPointF(w - 10, 0.9 * h - b));
    mouth_.path = smile;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, -b, w, h), 20, 20);
    face_.path = outline;
}

void NMEmptyFaceView::animateDrawing(qreal ShapeLayer::*stroke, double eyesFrom, double eyesTo)
{
    // The outline and the smile stroke in (strokeEnd) or away (strokeStart) from 0 to 1; the
    // eyes fade. A new drawing replaces the running one under the same keys.
    auto &am = AnimationManager::shared();
    QPointer<NMEmptyFaceView> self(this);
    auto strokeAnimation = BasicAnimation::make(0, 1, kDuration, TimingCurve::EaseInEaseOut);
    strokeAnimation->setUpdateHandler([self, stroke](double v) {
        if (!self)
            return;
        self->face_.*stroke = self->mouth_.*stroke = v;
        if (self->layer_)
            self->layer_->update();
    });
    auto eyes = BasicAnimation::make(eyesFrom, eyesTo, kDuration, TimingCurve::EaseInEaseOut);
    eyes->setUpdateHandler([self](double v) {
        if (self)
            self->leftEye_.opacity = self->rightEye_.opacity = v;
    });
    am.add(this, kStrokeKey, strokeAnimation);
    am.add(this, kOpacityKey, eyes);
}

void NMEmptyFaceView::show()
{
    if (showing_)
        return;
    showing_ = true;
    QWidget::show();
    ensureLayer();
    buildPaths();
    auto &am = AnimationManager::shared();
    face_.strokeStart = mouth_.strokeStart = 0;
    leftEye_.opacity = rightEye_.opacity = 0;
    animateDrawing(&ShapeLayer::strokeEnd, 0, 1);
    QPointer<NMEmptyFaceView> self(this);
    // The tip starts one height lower and transparent, and rises into place.
    tipLabel_->show();
    const qreal drop = tipLabel_->height();
    setTipOffset(drop, 0);
    auto tip = BasicAnimation::make(1, 0, kDuration, TimingCurve::EaseInEaseOut);
    tip->setUpdateHandler([self, drop](double v) {
        if (self)
            self->setTipOffset(drop * v, 1 - v);
    });
    am.add(this, kTipKey, tip);
}

void NMEmptyFaceView::hide()
{
    if (!showing_)
        return;
    showing_ = false;
    auto &am = AnimationManager::shared();
    QPointer<NMEmptyFaceView> self(this);
    face_.strokeEnd = mouth_.strokeEnd = 1;
    animateDrawing(&ShapeLayer::strokeStart, 1, 0);
    const qreal drop = tipLabel_->height();
    const qreal from = tipOpacity_;
    auto tip = BasicAnimation::make(0, 1, kDuration, TimingCurve::EaseInEaseOut);
    tip->setUpdateHandler([self, drop, from](double v) {
        if (self)
            self->setTipOffset(drop * v, from * (1 - v));
    });
    tip->setCompletion([self](bool finished) {
        // Back to its place, out of the view.
        if (self && finished) {
            self->tipLabel_->hide();
            self->setTipOffset(0, 0);
        }
    });
    am.add(this, kTipKey, tip);
}

} // namespace nm
