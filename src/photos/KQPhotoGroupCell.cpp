/*
 * Runs one browser page. A PhotoZoomState holds scale and offset, image_ holds what is shown and
 * fadeFrom_ an image fading out. setItem resets the zoom, then shows the item's large image, or
 * its thumb while loadLargeImage decodes on a shared queue. A decode result is applied on the GUI
 * thread only if no later setItem or destruction cancelled it. Wheel, pinch and pan change zoom_
 * directly, toggleZoom and scrollToTop animate it, and paintEvent draws zoom_'s rect or the
 * transition frame.
 */
#include "KQPhotoGroupCell.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "PanGestureRecognizer.h"
#include "ScrollViewExtensions.h"
#include "SharedQueues.h"

#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <QtMath>

namespace nm {

namespace {

// Animations run through AnimationManager per widget under these keys. Removing a key stops a
// running zoom or fade before zoom_ is changed directly.
const QString kZoomKey = QStringLiteral("zoomAni");
const QString kFadeKey = QStringLiteral("contentsAni");
constexpr double kZoomDuration = 0.3;
constexpr double kFadeDuration = 0.55;
// One wheel notch (120) zooms by 2^(1/4).
constexpr double kWheelNotchesPerDoubling = 4.0;

SerialQueue &decodeQueue()
{
    return sharedQueue(QStringLiteral("com.nummo.photo.browser"));
}

} // namespace

KQPhotoGroupCell::KQPhotoGroupCell(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMultiScrollViewsDisable(this, true);
    pan_ = new PanGestureRecognizer(this);
    pan_->setNm_name(QStringLiteral("KQPhotoGroupCell"));
    // Only a drag that moves the photo belongs to the page; the others page or close.
    pan_->shouldBegin = [this](GestureRecognizer *) { return canPan(pan_->translationInView(this)); };
    // Pan deltas are applied step by step. lastPan_ holds the translation already applied, and it
    // is reset when a gesture begins. A translation of (10,0) then (25,0) therefore pans by 10
    // then by 15.
    pan_->setHandler([this](GestureRecognizer *) {
        if (pan_->state() == GestureRecognizer::State::Began) {
            // A running zoom animation would overwrite zoom_ on its next frame, so a starting pan
            // stops it.
            AnimationManager::shared().remove(this, kZoomKey);
            lastPan_ = {};
        }
        if (!pan_->isActive())
            return;
        const QPointF t = pan_->translationInView(this);
        if (zoom_.panBy(t - lastPan_))
            update();
        lastPan_ = t;
    });
}

KQPhotoGroupCell::~KQPhotoGroupCell()
{
    // Clearing the alive flag lets a queued decode skip its work and drops any result still on its
    // way back.
    cancelLoad();
}

void KQPhotoGroupCell::setItem(const KQPhotoGroupItem::Ptr &item)
{
    if (item == item_)
        return;
    // The old item's decode is cancelled first, so its result can never land on this page once it
    // shows the new item.
    cancelLoad();
    item_ = item;
    AnimationManager::shared().remove(this, kZoomKey);
    zoom_.reset();
    large_ = false;
    if (!item) {
        AnimationManager::shared().remove(this, kFadeKey);
        image_ = QImage();
        fadeFrom_ = QImage();
        layoutImage();
        update();
        return;
    }
    if (!item->largeImage().isNull()) {
        large_ = true;
        // Fades only when the item has a thumb view and something was already on screen.
        showImage(item->largeImage(), item->thumbView() && !image_.isNull());
    } else {
        // An image already on the page stays until the decode replaces it; only an empty page
        // takes the item's thumb.
        if (image_.isNull())
            image_ = item->thumbImage();
        loadLargeImage();
    }
    layoutImage();
    update();
}

void KQPhotoGroupCell::showThumbImage(const KQPhotoGroupItem::Ptr &item)
{
    if (!item)
        return;
    image_ = item->thumbImage();
    large_ = false;
    zoom_.setBaseSize(PhotoZoomState::fitToWidth(QSizeF(item->largeImageSize()), size()));
    update();
}

QSize KQPhotoGroupCell::largeImageTargetSize() const
{
    if (!item_)
        return {};
    const QSizeF full = item_->largeImageSize();
    const QSizeF page = size();
    if (full.isEmpty() || page.isEmpty())
        return full.toSize();
    // With scale 3 and ratio 2 the factor is 6. A fitted size of 400×300 on a 400×800 page gives
    // 2400×1800. Its area, 4.32M, is under the cap of 400·800·36 = 11.52M, so a 4000×3000 photo
    // decodes at 2400×1800.
    const qreal factor = PhotoZoomState::kMaximumScale * devicePixelRatioF();
    // The deepest zoom of the laid-out photo, held to the pixels of 3 × the page ...
    QSizeF target = PhotoZoomState::fitToWidth(full, page) * factor;
    const qreal most = page.width() * page.height() * factor * factor;
    const qreal area = target.width() * target.height();
    // Scaling both sides by the square root of most/area brings the area down to the cap and keeps
    // the aspect ratio. This bites for tall photos whose fitted height far exceeds the page.
    if (area > most)
        target *= qSqrt(most / area);
    // ... and never beyond the photo itself.
    if (target.width() > full.width() || target.height() > full.height())
        target = full;
    return {qMax(1, qFloor(target.width())), qMax(1, qFloor(target.height()))};
}

void KQPhotoGroupCell::loadLargeImage()
{
    if (!item_ || !item_->canLoadLargeImage())
        return;
    // Each load gets its own flag. The completion also checks that loading_ is still this flag, so
    // only the newest load's result is applied.
    auto alive = std::make_shared<std::atomic_bool>(true);
    loading_ = alive;
    const KQPhotoGroupItem::Ptr item = item_;
    const QSize target = largeImageTargetSize();
    QPointer<KQPhotoGroupCell> self(this);
    // The worker gets the item and target by value and never reads the widget's members.
    decodeQueue().async([self, alive, item, target] {
        if (!*alive)
            return; // paged away before its turn
        QImage image = item->loadLargeImage(target);
        QMetaObject::invokeMethod(
            self.data(),
            [self, alive, image = std::move(image)] {
                if (!self || !*alive || self->loading_ != alive)
                    return;
                // The flag is dropped before the null check, so a failed decode also ends
                // isLoading().
                self->loading_.reset();
                if (image.isNull())
                    return;
                self->large_ = true;
                self->showImage(image, bool(self->item_->thumbView()));
            },
            Qt::QueuedConnection);
    });
}

void KQPhotoGroupCell::cancelLoad()
{
    if (loading_)
        *loading_ = false;
    loading_.reset();
}

void KQPhotoGroupCell::showImage(const QImage &image, bool fade)
{
    auto &am = AnimationManager::shared();
    am.remove(this, kFadeKey);
    // fadeFrom_ keeps the old image until the fade completes; paintEvent draws it under the new
    // image at opacity t.
    if (fade && !image_.isNull()) {
        fadeFrom_ = image_;
        auto animation = BasicAnimation::make(0, 1, kFadeDuration, TimingCurve::EaseOut);
        QPointer<KQPhotoGroupCell> self(this);
        animation->setUpdateHandler([self](double) {
            if (self)
                self->update();
        });
        animation->setCompletion([self](bool) {
            if (self)
                self->fadeFrom_ = QImage();
        });
        image_ = image;
        am.add(this, kFadeKey, animation);
    } else {
        fadeFrom_ = QImage();
        image_ = image;
    }
    update();
}

void KQPhotoGroupCell::layoutImage()
{
    zoom_.setViewport(size());
    zoom_.setBaseSize(item_ ? PhotoZoomState::fitToWidth(QSizeF(item_->largeImageSize()), size()) : QSizeF());
}

bool KQPhotoGroupCell::canPan(QPointF delta) const
{
    // No pan while nothing is shown or while the browser drives a transition frame.
    if (image_.isNull() || transition_)
        return false;
    PhotoZoomState moved = zoom_;
    // The drag is tried on a copy, so asking does not move the photo.
    return moved.panBy(delta);
}

void KQPhotoGroupCell::toggleZoom(QPointF point)
{
    if (image_.isNull())
        return;
    PhotoZoomState target = zoom_;
    if (zoom_.isZoomed())
        target.reset();
    else
        target.zoomToCenter(PhotoZoomState::kMaximumScale, point);
    animateZoom(target);
}

void KQPhotoGroupCell::resetZoom()
{
    AnimationManager::shared().remove(this, kZoomKey);
    zoom_.reset();
    update();
}

void KQPhotoGroupCell::scrollToTop(bool animated)
{
    PhotoZoomState target = zoom_;
    // Only the vertical offset goes to 0; the scale and horizontal offset stay.
    target.setScaleAndOffset(zoom_.scale(), QPointF(zoom_.offset().x(), 0));
    if (animated) {
        animateZoom(target);
    } else {
        AnimationManager::shared().remove(this, kZoomKey);
        zoom_ = target;
        update();
    }
}

void KQPhotoGroupCell::animateZoom(const PhotoZoomState &target)
{
    // Interpolates from the state at the start towards target; the wheel, pinch, pan and reset
    // paths remove this key before writing zoom_ themselves.
    const PhotoZoomState start = zoom_;
    auto animation = BasicAnimation::make(0, 1, kZoomDuration, TimingCurve::EaseOut);
    QPointer<KQPhotoGroupCell> self(this);
    animation->setUpdateHandler([self, start, target](double t) {
        if (!self)
            return;
        self->zoom_ = start.interpolated(target, t);
        self->update();
    });
    AnimationManager::shared().add(this, kZoomKey, animation);
}

void KQPhotoGroupCell::setTransitionFrame(const QRectF &clip, const QRectF &image)
{
    transition_ = true;
    transitionClip_ = clip;
    transitionImage_ = image;
    update();
}

void KQPhotoGroupCell::clearTransitionFrame()
{
    transition_ = false;
    update();
}

void KQPhotoGroupCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF frame = zoom_.imageRect();
    // A transition replaces the layout's rect with the frame set from outside and clips to
    // transitionClip_.
    if (transition_) {
        p.setClipRect(transitionClip_);
        frame = transitionImage_;
    }
    if (frame.isEmpty() || (image_.isNull() && !item_))
        return;
    // The half-transparent white shows under the photo, and alone while no image has loaded.
    p.fillRect(frame, QColor(255, 255, 255, 128));
    // 1.0 stands for "no fade running". Mid-fade the old image is drawn opaque and the new one at
    // opacity t, so t = 0.25 shows a quarter of the new photo.
    const double t = AnimationManager::shared().value(this, kFadeKey, 1.0);
    if (!fadeFrom_.isNull() && t < 1.0) {
        p.drawImage(frame, fadeFrom_);
        p.setOpacity(t);
    }
    if (!image_.isNull())
        p.drawImage(frame, image_);
}

void KQPhotoGroupCell::resizeEvent(QResizeEvent *)
{
    layoutImage();
}

void KQPhotoGroupCell::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0 || image_.isNull() || transition_)
        return QWidget::wheelEvent(event);
    AnimationManager::shared().remove(this, kZoomKey);
    // A delta of 480 gives 2^(480/120/4) = 2, doubling the scale about the cursor; −240 divides it
    // by √2.
    zoom_.zoomAbout(zoom_.scale() * qPow(2.0, delta / 120.0 / kWheelNotchesPerDoubling), event->position());
    update();
    event->accept();
}

bool KQPhotoGroupCell::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture && !image_.isNull()) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            AnimationManager::shared().remove(this, kZoomKey);
            // The pinch value is a relative change, so 0.1 turns scale 2 into 2.2 about the
            // gesture's position.
            zoom_.zoomAbout(zoom_.scale() * (1.0 + gesture->value()), gesture->position());
            update();
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace nm
