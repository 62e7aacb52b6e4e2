/*
 * Draws one line of text right-aligned with a horizontal scroll offset, and fades whichever edge
 * has text running past it into the edge colour. Setting new text resets the offset to 0, which
 * shows the end. Dragging and the wheel move the offset through scrollBy(), clamped to how far the
 * text overflows. The edge colour animates under AnimationManager's "edgeColor" key.
 */
#include "NMExpressionLabel.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

using namespace nm;

namespace {
// Width of each edge fade in pixels.
constexpr qreal kFade = 18;
}

NMExpressionLabel::NMExpressionLabel(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void NMExpressionLabel::setText(const QString &text)
{
    // The same text keeps the reader's scroll position.
    if (text == text_)
        return;
    text_ = text;
    scroll_ = 0;
    update();
}

void NMExpressionLabel::setFont(const QFont &font)
{
    font_ = font;
    update();
}

void NMExpressionLabel::setTextColor(const QColor &color)
{
    textColor_ = color;
    update();
}

void NMExpressionLabel::updateColor(const QColor &color, bool animated)
{
    // The first colour, or an unanimated one, is set at once and stops any running fade.
    if (!animated || !edge_.isValid()) {
        AnimationManager::shared().remove(this, QStringLiteral("edgeColor"));
        edge_ = color;
        update();
        return;
    }
    const QColor from = edge_;
    auto anim = BasicAnimation::make(0, 1, 0.25, TimingCurve::EaseOut);
    // Blends from the colour at call time, so a new call picks up midway.
    anim->setUpdateHandler([this, from, color](double t) {
        edge_ = lerp(from, color, t);
        update();
    });
    AnimationManager::shared().add(this, QStringLiteral("edgeColor"), anim);
}

void NMExpressionLabel::setAlpha(qreal alpha)
{
    alpha_ = alpha;
    // A near-invisible label lets clicks through to what lies below it.
    setAttribute(Qt::WA_TransparentForMouseEvents, alpha <= 0.01);
    update();
}

qreal NMExpressionLabel::maxScrollOffset() const
{
    const qreal w = QFontMetricsF(font_).horizontalAdvance(text_);
    // E.g. text 300 wide in a 200-wide label can scroll back 100; text that fits gives 0.
    return std::max<qreal>(0, w - width());
}

void NMExpressionLabel::scrollBy(qreal dx)
{
    scroll_ = std::clamp(scroll_ + dx, qreal(0), maxScrollOffset());
    update();
}

void NMExpressionLabel::paintEvent(QPaintEvent *)
{
    if (alpha_ <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(alpha_);
    p.setFont(font_);
    p.setPen(textColor_);
    const qreal textW = QFontMetricsF(font_).horizontalAdvance(text_);
    // With those numbers, x is -100 at offset 0, hiding the start; at offset 100, x is 0 and the
    // end runs past the right edge.
    const qreal x = width() - textW + scroll_;
    p.drawText(QRectF(x, 0, textW + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
    if (!edge_.isValid())
        return;
    // Fades at the edges where text runs on beyond them.
    QColor clear = edge_;
    clear.setAlpha(0);
    if (x < 0) {
        QLinearGradient g(0, 0, kFade, 0);
        g.setColorAt(0, edge_);
        g.setColorAt(1, clear);
        p.fillRect(QRectF(0, 0, kFade, height()), g);
    }
    if (scroll_ > 0) {
        QLinearGradient g(width() - kFade, 0, width(), 0);
        g.setColorAt(0, clear);
        g.setColorAt(1, edge_);
        p.fillRect(QRectF(width() - kFade, 0, kFade, height()), g);
    }
}

void NMExpressionLabel::mousePressEvent(QMouseEvent *e) { lastX_ = e->position().x(); }

void NMExpressionLabel::mouseMoveEvent(QMouseEvent *e)
{
    // Dragging right raises the offset, revealing earlier text.
    scrollBy(e->position().x() - lastX_);
    lastX_ = e->position().x();
}

void NMExpressionLabel::wheelEvent(QWheelEvent *e)
{
    const QPoint d = e->angleDelta();
    // The larger axis wins; one 120-unit notch scrolls 30 pixels.
    scrollBy((std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y()) / 4.0);
    e->accept();
}
