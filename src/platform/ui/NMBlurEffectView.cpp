/*
 * Paints a frosted background for a widget. grabBehind renders into an image what the ancestors
 * and the lower siblings paint beneath the view. soften shrinks that image to a quarter, then
 * blurs, saturates and tints it. paintEvent caches the result in blurred_ until dirty_ is set
 * again. dirty_ is set on resize, move, show, theme changes and refresh(), and by animationsTicked
 * when a running animation target lies behind the view. The file-wide grabbing flag makes every
 * blur view paint nothing while a grab runs, so no grab captures a blur's output.
 */
#include "NMBlurEffectView.h"

#include "AnimationManager.h"
#include "ImageBlur.h"
#include "ThemeManager.h"
#include "WidgetRendering.h"

#include <QGraphicsEffect>

#include <QPainter>

namespace nm {

namespace {
constexpr qreal kBlurRadius = 5;
constexpr qreal kSaturation = 1.8;
// Set while the picture behind a blur is rendered: blurs met on the way paint nothing.
bool grabbing = false;

// A widget's own background is drawn only when it fills it (windows always do).
QWidget::RenderFlags backgroundFlag(const QWidget *w)
{
    // Otherwise only the widget's own painting is taken, not a background it does not fill.
    return w->isWindow() || w->autoFillBackground() ? QWidget::DrawWindowBackground : QWidget::RenderFlags();
}

// Paints into image what lies behind w, whose top-left lands at offset.
void renderBehind(QImage &image, const QWidget *w, const QPoint &offset)
{
    QWidget *parent = w->parentWidget();
    if (!parent)
        return;
    const bool parentOpaque = parent->isWindow() || parent->autoFillBackground()
                              || parent->testAttribute(Qt::WA_OpaquePaintEvent);
    if (!parentOpaque)
        renderBehind(image, parent, offset - w->pos());
    const QRect area = w->geometry();
    nm_render(parent, &image, offset, QRegion(area), backgroundFlag(parent));
    for (QObject *o : parent->children()) {
        if (o == w)
            break; // children() is in stacking order, bottom first
        auto *sibling = qobject_cast<QWidget *>(o);
        if (!sibling || !sibling->isVisible() || sibling->isWindow())
            continue;
        const QRect overlap = area & sibling->geometry();
        if (overlap.isEmpty())
            continue;
        // Only the part of the sibling that overlaps w is painted, with its children, placed
        // relative to w's top-left.
        nm_render(sibling, &image, offset + overlap.topLeft() - area.topLeft(),
                  QRegion(overlap.translated(-sibling->pos())), backgroundFlag(sibling) | QWidget::DrawChildren);
    }
}
} // namespace

QImage NMBlurEffectView::soften(const QImage &behind, const QSize &size, int style)
{
    // A quarter-size picture, blurred, more saturated, under the style's veil.
    const int w = size.width() / 4, h = size.height() / 4;
    // A view under 4 pixels in either dimension gives a null image, and paintEvent then draws the
    // tint alone.
    if (w <= 0 || h <= 0)
        return {};
    QImage work = behind.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                      .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    work.setDevicePixelRatio(1);
    boxBlurImage(work, kBlurRadius);
    saturateImage(work, kSaturation);
    QImage out = work.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.fillRect(out.rect(), tintColor(style));
    return out;
}

NMBlurEffectView::NMBlurEffectView(int style, QWidget *parent) : QWidget(parent), style_(style)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // On each animation tick the view checks whether something behind it moved.
    connect(&AnimationManager::shared(), &AnimationManager::ticked, this, &NMBlurEffectView::animationsTicked);
    ThemeManager::sharedInstance().bind(this, QStringLiteral("blurBehind"), [this](ThemeVersion) { refresh(); });
}

void NMBlurEffectView::refresh()
{
    dirty_ = true;
    update();
}

void NMBlurEffectView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resized, moved or newly shown view covers a different area behind, so the picture is taken
    // again at the next paint.
    dirty_ = true;
}

void NMBlurEffectView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    dirty_ = true;
}

void NMBlurEffectView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    dirty_ = true;
}

bool NMBlurEffectView::liesBehind(const QObject *object) const
{
    const QWidget *w = qobject_cast<const QWidget *>(object);
    if (!w && qobject_cast<const QGraphicsEffect *>(object))
        w = qobject_cast<const QWidget *>(object->parent());
    if (!w || w == this || isAncestorOf(w) || w->isAncestorOf(this) || w->window() != window())
        return false;
    // At the level where w's branch and this view's branch meet, w's branch must come first.
    for (const QWidget *c = this; c->parentWidget(); c = c->parentWidget()) {
        const QWidget *level = c->parentWidget();
        if (!level->isAncestorOf(w))
            continue;
        const QWidget *branch = w;
        while (branch->parentWidget() != level)
            branch = branch->parentWidget();
        const QObjectList &order = level->children();
        return order.indexOf(const_cast<QWidget *>(branch)) < order.indexOf(const_cast<QWidget *>(c));
    }
    return false;
}

void NMBlurEffectView::animationsTicked()
{
    // An already dirty or hidden view has nothing to gain from checking.
    if (dirty_ || !isVisible())
        return;
    for (QObject *target : AnimationManager::shared().runningTargets()) {
        if (liesBehind(target)) {
            refresh();
            return;
        }
    }
}

QColor NMBlurEffectView::tintColor(int style)
{
    switch (style) {
    case Dark:
        return QColor(0x12, 0x13, 0x15, 165);
    case Light:
        return QColor(255, 255, 255, 80);
    default:
        return QColor(255, 255, 255, 185);
    }
}

QImage NMBlurEffectView::grabBehind(const QWidget *view, qreal pixelRatio)
{
    const QSize px = (QSizeF(view->size()) * pixelRatio).toSize();
    if (px.isEmpty())
        return {};
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    // Nested grabs leave the flag set; only the outermost call clears it.
    const bool outer = !grabbing;
    grabbing = true;
    renderBehind(image, view, QPoint());
    if (outer)
        grabbing = false;
    return image;
}

void NMBlurEffectView::paintEvent(QPaintEvent *)
{
    // A blur met while a grab runs paints nothing, so it never shows up in the picture behind
    // another blur.
    if (grabbing)
        return;
    QPainter p(this);
    if (dirty_ || blurred_.isNull()) {
        // The picture is softened at a quarter of its size in points, so one pixel a point
        // is more than enough whatever the screen's scale.
        const QImage behind = grabBehind(this, 1.0);
        blurred_ = behind.isNull() ? QImage() : soften(behind, size(), style_);
        dirty_ = false;
        // Counts each time the picture behind is taken again.
        ++blurCount_;
    }
    const QImage &blurred = blurred_;
    if (blurred.isNull()) {
        p.fillRect(rect(), tintColor(style_));
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(rect()), blurred);
}

} // namespace nm
