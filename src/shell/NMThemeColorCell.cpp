/*
 * Paints one theme tile from a colour or a scaled picture, with a dark press cover and a springing
 * choice mark on top. setHighlighted and setSelected record the new state and start an animation
 * on the shared AnimationManager under a fixed key. coverAlpha and markScale read those animations
 * back for paintEvent, and coverShown_ and markShown_ keep the layers drawn until they have
 * animated out. A mouse press drives the highlight, and a release inside the tile emits clicked.
 */
#include "NMThemeColorCell.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ImageExtensions.h"
#include "NMIconImages.h"
#include "NMSpringLayerAnimation.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace nm {

namespace {
const QString kCoverKey = QStringLiteral("coverAlpha");
const QString kMarkKey = QStringLiteral("sc");
constexpr double kCoverAlpha = 0.55;
constexpr double kCoverDuration = 0.15;
} // namespace

NMThemeColorCell::NMThemeColorCell(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

NMThemeColorCell::NMThemeColorCell(const QRect &frame, QWidget *parent) : NMThemeColorCell(parent)
{
    setGeometry(frame);
}

NMThemeColorCell::~NMThemeColorCell() { AnimationManager::shared().removeAll(this); }

// A fully transparent colour hides the fill and lets clicks through, but keeps the previous
// color_, which color() still reports.
void NMThemeColorCell::setColor(const QColor &color)
{
    const bool clear = color.alpha() == 0;
    setAttribute(Qt::WA_TransparentForMouseEvents, clear);
    if (!clear)
        color_ = color;
    colorShown_ = !clear;
    imageShown_ = false;
    update();
}

void NMThemeColorCell::setCustomImage(const QImage &image)
{
    image_ = image;
    // Drops the cached pixmap so the next paint rescales the new picture.
    scaled_ = QPixmap();
    imageShown_ = true;
    colorShown_ = false;
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    update();
}

void NMThemeColorCell::animate(const QString &key, std::shared_ptr<Animation> animation)
{
    animation->setUpdateHandler([this](double) { update(); });
    AnimationManager::shared().add(this, key, std::move(animation));
}

double NMThemeColorCell::coverAlpha() const
{
    if (!coverShown_)
        return 0;
    return AnimationManager::shared().value(this, kCoverKey, highlighted_ ? 1.0 : 0.0);
}

void NMThemeColorCell::setHighlighted(bool highlighted)
{
    if (highlighted == highlighted_)
        return;
    // Starting from the alpha drawn now lets a release in mid-fade reverse from that point instead
    // of jumping to 1 or 0.
    const double from = coverAlpha();
    highlighted_ = highlighted;
    coverShown_ = true;
    auto a = BasicAnimation::make(from, highlighted ? 1.0 : 0.0, kCoverDuration);
    if (!highlighted)
        a->setCompletion([this](bool finished) {
            if (finished && !highlighted_) {
                coverShown_ = false;
                update();
            }
        });
    animate(kCoverKey, a);
}

double NMThemeColorCell::markScale() const
{
    if (!markShown_)
        return 0;
    return AnimationManager::shared().value(this, kMarkKey, selected_ ? 1.0 : 0.0);
}

void NMThemeColorCell::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    // A mark that was never shown has nothing to shrink, so a deselect before any select starts no
    // spring.
    if (!selected && !markShown_)
        return;
    markShown_ = true;
    auto spring = NMSpringLayerAnimation::sharedAnimManager().createSpringAnima(kMarkKey, 0.55, selected ? 0.3 : 1.0, 1.0,
                                                                               selected ? 0.0 : 1.0, selected ? 1.0 : 0.0);
    animate(kMarkKey, spring);
}

QRectF NMThemeColorCell::markRect() const
{
    const qreal side = std::min(width(), height());
    // For an 80×60 tile the square is 60 wide at x = 20, flush with the right edge.
    return QRectF(std::abs(height() - width()), 0, side, side);
}

void NMThemeColorCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF r = rect();
    if (imageShown_ && !image_.isNull()) {
        const qreal dpr = p.device()->devicePixelRatioF();
        // Rescaled only when the device-pixel size changes; a 60×60 tile at ratio 2 needs a
        // 120×120 pixmap.
        if (scaled_.isNull() || scaled_.size() != (QSizeF(size()) * dpr).toSize())
            scaled_ = nm_aspectFillPixmap(image_, size(), dpr);
        p.drawPixmap(r, scaled_, QRectF(scaled_.rect()));
    } else if (colorShown_) {
        p.fillRect(r, color_);
    }

    const double cover = coverAlpha();
    if (cover > 0)
        p.fillRect(r, QColor::fromRgbF(0, 0, 0, float(kCoverAlpha * std::clamp(cover, 0.0, 1.0))));

    const double scale = markScale();
    if (scale > 0.001) {
        const QRectF mark = markRect();
        p.save();
        // Scaled about the mark's top-right corner.
        p.translate(mark.topRight());
        p.scale(scale, scale);
        p.translate(-mark.topRight());
        // A white check on a dark disc in the corner, legible on every colour and picture.
        const qreal side = std::round(mark.width() * 0.34);
        const QRectF badge(mark.right() - side - 4, mark.top() + 4, side, side);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawEllipse(badge.adjusted(1, 1, -1, -1));
        const QPixmap check = NMIconImages::image(QStringLiteral("theme_choose"), badge.size(), Qt::white);
        if (!check.isNull())
            p.drawPixmap(badge, check, QRectF(check.rect()));
        p.restore();
    }
}

void NMThemeColorCell::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    setHighlighted(true);
}

void NMThemeColorCell::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(e);
    setHighlighted(false);
    // Dragging off the tile before the release cancels the click but still clears the highlight.
    if (rect().contains(e->position().toPoint()))
        emit clicked();
}

} // namespace nm
