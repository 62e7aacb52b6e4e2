/*
 * Shows one page of the photo pager. A thumbnail appears first, and a screen-sized preview follows
 * when requested; both are drawn through a PhotoZoomState that double-click, wheel, pinch and pan
 * change. The preview's handlers check a generation counter, which cancelRequest and setModel
 * bump, so answers to an abandoned request change nothing. A failure that was neither a download
 * nor a cancel marks the page unreadable and shows the text from setUnreadableMessage. Every zoom
 * change repaints and calls the scroll handler. Animations run in the shared AnimationManager
 * under this cell's keys, so a new gesture can stop a running one.
 */
#include "PhotoPagingCell.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "PanGestureRecognizer.h"
#include "TapGestureRecognizer.h"
#include "TimingCurve.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <QtMath>

namespace nm {
namespace {

// Keys under which this cell's animations are kept in the AnimationManager; removing by key stops
// the running one.
const QString kZoomAnimation = QStringLiteral("zoomAni");
const QString kLoadingAnimation = QStringLiteral("loadingAni");
// Length of a zoom animation, in the same unit as the loading spinner's 1.0 per turn.
constexpr double kZoomDuration = 0.3;
// One wheel notch (120) zooms by 2^(1/4).
constexpr double kWheelNotchesPerDoubling = 4.0;
// Page size used for the preview target while the cell has no size yet, for example before its
// first layout.
const QSize kDefaultPageSize(375, 667);

} // namespace

PhotoPagingCell::PhotoPagingCell(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    pan_ = new PanGestureRecognizer(this);
    pan_->shouldBegin = [this](GestureRecognizer *) {
        // When zoomed, a drag in any scrollable direction starts a pan, sideways included.
        if (zoom_.isZoomed())
            return zoom_.canScrollHorizontally() || zoom_.canScrollVertically();
        // At zoom 1 only a photo taller than the page scrolls, and only by a vertical drag:
        // a sideways drag belongs to the pager.
        const QPointF t = pan_->translationInView(this);
        return zoom_.canScrollVertically() && qAbs(t.y()) > qAbs(t.x());
    };
    pan_->setHandler([this](GestureRecognizer *) {
        // On Began, a running zoom animation is stopped and the last translation reset. The
        // handler applies only the change since the previous call, not the total translation.
        if (pan_->state() == GestureRecognizer::State::Began) {
            AnimationManager::shared().remove(this, kZoomAnimation);
            lastPan_ = {};
        }
        if (!pan_->isActive())
            return;
        const QPointF t = pan_->translationInView(this);
        const QPointF delta = t - lastPan_;
        lastPan_ = t;
        // Only when panBy reports a change is the page repainted and the scroll handler told.
        if (zoom_.panBy(delta))
            zoomChanged();
    });
    tap_ = new TapGestureRecognizer(this);
    // Touches are not cancelled when a tap is recognised, so the view's other handlers still
    // receive them.
    tap_->setCancelsTouchesInView(false);
    tap_->setHandler([this](GestureRecognizer *) {
        if (tap_->state() == GestureRecognizer::State::Ended && tapHandler_)
            tapHandler_();
    });
}

PhotoPagingCell::~PhotoPagingCell()
{
    // Both the preview and the thumbnail requests are cancelled, so no answer is delivered for a
    // destroyed cell.
    cancelRequest();
    if (thumbRequestID_ != kPhotoInvalidImageRequestID)
        PhotoModel::cancelRequest(thumbRequestID_);
}

void PhotoPagingCell::setModel(const PhotoModel::Ptr &model)
{
    // cancelRequest bumps the generation, so a preview answer for the previous photo is ignored
    // even if it is already queued.
    cancelRequest();
    if (thumbRequestID_ != kPhotoInvalidImageRequestID)
        PhotoModel::cancelRequest(thumbRequestID_);
    thumbRequestID_ = kPhotoInvalidImageRequestID;
    model_ = model;
    hdImage_ = QImage();
    thumbImage_ = QImage();
    downloading_ = false;
    unreadable_ = false;
    progress_ = 0;
    AnimationManager::shared().remove(this, kZoomAnimation);
    // Zoom returns to scale 1 with no offset, so a reused cell starts the new photo unzoomed.
    zoom_.reset();
    showThumbnail();
    layoutImage();
    update();
}

void PhotoPagingCell::showThumbnail()
{
    if (!model_)
        return;
    // A thumbnail or preview that the model already holds is shown at once; a thumbnail is
    // requested only when it has neither.
    thumbImage_ = model_->thumbPhoto();
    if (thumbImage_.isNull())
        thumbImage_ = model_->previewPhoto();
    if (!thumbImage_.isNull())
        return;
    QPointer<PhotoPagingCell> self(this);
    thumbRequestID_ = model_->requestThumbImage([self](const QImage &image, const PhotoModel::Ptr &model) {
        // The model check drops a thumbnail that arrives for a photo this cell no longer shows.
        if (!self || self->model_ != model)
            return;
        self->thumbRequestID_ = kPhotoInvalidImageRequestID;
        self->thumbImage_ = image;
        self->layoutImage();
        self->update();
    });
}

void PhotoPagingCell::setUnreadableMessage(const QString &text, const QColor &color)
{
    unreadableText_ = text;
    unreadableColor_ = color;
    update();
}

void PhotoPagingCell::requestHighDefinitionImage()
{
    // Nothing is requested while the preview is loaded, the photo has proved unreadable, or a
    // request is already running.
    if (!model_ || !hdImage_.isNull() || unreadable_ || requestID_ != kPhotoInvalidImageRequestID)
        return;
    // current() is true only while the cell exists and no cancelRequest or setModel has run since
    // this point, so every handler below ignores late answers.
    const quint64 generation = generation_;
    QPointer<PhotoPagingCell> self(this);
    auto current = [self, generation] { return self && self->generation_ == generation; };
    requestID_ = model_->requestPreviewImage(
        highDefinitionTargetSize(),
        [self, current](PhotoImageRequestID, const PhotoModel::Ptr &) {
            if (!current())
                return;
            self->downloading_ = true;
            self->progress_ = 0;
            self->update();
        },
        [self, current](double progress, const PhotoModel::Ptr &) {
            if (!current())
                return;
            self->progress_ = progress;
            self->update();
        },
        [self, current](const QImage &image, const PhotoModel::Ptr &, const QVariantMap &) {
            if (!current())
                return;
            // Read before clearing: only a preview that needed a download fires the iCloud
            // handler.
            const bool downloaded = self->downloading_;
            self->requestID_ = kPhotoInvalidImageRequestID;
            self->downloading_ = false;
            self->hdImage_ = image;
            self->layoutImage();
            self->setLoading(false);
            if (downloaded && self->iCloudCompletedHandler_)
                self->iCloudCompletedHandler_(self.data());
            // self is checked again because the iCloud handler runs first and the cell may not
            // outlive it.
            if (self && self->imageCompletedHandler_)
                self->imageCompletedHandler_();
        },
        [self, current](const QVariantMap &info, const PhotoModel::Ptr &) {
            if (!current())
                return;
            // A failure counts as a download if one had started or the result says the photo is in
            // the cloud. Unreadable is set only for a failure that is neither a download nor a
            // cancel. For example, a broken file reports an error with neither flag, so the page
            // turns unreadable and the handler fires.
            const bool download = self->downloading_ || info.value(QLatin1String(kPhotoImageResultIsInCloudKey)).toBool();
            self->requestID_ = kPhotoInvalidImageRequestID;
            self->downloading_ = false;
            self->progress_ = 0;
            self->unreadable_ = !download && !info.value(QLatin1String(kPhotoImageCancelledKey)).toBool();
            self->setLoading(false);
            if (self->unreadable_ && self->unreadableHandler_)
                self->unreadableHandler_();
        });
    // The spinner starts only if the library returned an ID; handlers are queued, so no answer can
    // have cleared requestID_ yet.
    setLoading(requestID_ != kPhotoInvalidImageRequestID);
}

void PhotoPagingCell::setLoading(bool loading)
{
    // The loading animation repeats from 0 to 1 forever and only drives the spinner's angle. A
    // call while it is already running adds nothing.
    if (loading && !AnimationManager::shared().isAnimating(this, kLoadingAnimation)) {
        auto turn = BasicAnimation::make(0, 1, 1.0, TimingCurve::Linear);
        turn->setRepeatCount(Animation::kForever);
        QPointer<PhotoPagingCell> self(this);
        turn->setUpdateHandler([self](double) {
            if (self && self->showsLoading())
                self->update();
        });
        AnimationManager::shared().add(this, kLoadingAnimation, turn);
    } else if (!loading) {
        AnimationManager::shared().remove(this, kLoadingAnimation);
    }
    update();
}

void PhotoPagingCell::cancelRequest()
{
    // Bumping the generation first turns every handler of the request being cancelled into a
    // no-op, including a cancelled download's queued null answer.
    ++generation_;
    if (requestID_ != kPhotoInvalidImageRequestID)
        PhotoModel::cancelRequest(requestID_);
    requestID_ = kPhotoInvalidImageRequestID;
    setLoading(false);
    if (downloading_) {
        downloading_ = false;
        progress_ = 0;
        update();
    }
}

void PhotoPagingCell::resetZoomScale()
{
    AnimationManager::shared().remove(this, kZoomAnimation);
    // Returns early when already at rest, so the scroll handler is not called when nothing
    // changed.
    if (!zoom_.isZoomed() && zoom_.offset().isNull())
        return;
    zoom_.reset();
    zoomChanged();
}

void PhotoPagingCell::refreshImageSize()
{
    layoutImage();
    update();
}

void PhotoPagingCell::setZoomScale(qreal scale, QPointF anchor, bool animated)
{
    // The target is computed on a copy, so the animated path can run from the current state to it.
    PhotoZoomState target = zoom_;
    target.zoomAbout(scale, anchor);
    if (animated) {
        animateTo(target);
        return;
    }
    AnimationManager::shared().remove(this, kZoomAnimation);
    zoom_ = target;
    zoomChanged();
}

QSizeF PhotoPagingCell::imageAspectSize() const
{
    // The asset's pixel size is preferred because it is known before any image loads. Otherwise
    // the shown image's size is used, or an empty size when there is none.
    if (model_ && model_->asset().pixelWidth > 0 && model_->asset().pixelHeight > 0)
        return QSizeF(model_->asset().pixelWidth, model_->asset().pixelHeight);
    const QImage shown = displayedImage();
    return shown.isNull() ? QSizeF() : QSizeF(shown.size());
}

QSize PhotoPagingCell::highDefinitionTargetSize() const
{
    const QSizeF page = size().isEmpty() ? QSizeF(kDefaultPageSize) : QSizeF(size());
    return PhotoModel::screenImageSize(imageAspectSize(), page, devicePixelRatioF());
}

qint64 PhotoPagingCell::heldImageBytes() const
{
    return thumbImage_.sizeInBytes() + hdImage_.sizeInBytes();
}

void PhotoPagingCell::layoutImage()
{
    zoom_.setViewport(size());
    // The base size is the photo fitted to the page width, recomputed on resize and whenever a new
    // image or model arrives.
    zoom_.setBaseSize(PhotoZoomState::fitToWidth(imageAspectSize(), size()));
}

void PhotoPagingCell::animateTo(const PhotoZoomState &target)
{
    const PhotoZoomState start = zoom_;
    auto animation = BasicAnimation::make(0, 1, kZoomDuration, TimingCurve::EaseOut);
    QPointer<PhotoPagingCell> self(this);
    animation->setUpdateHandler([self, start, target](double t) {
        if (!self)
            return;
        // Each tick rebuilds the state from the fixed start and target, so no tick depends on the
        // one before it.
        self->zoom_ = start.interpolated(target, t);
        self->zoomChanged();
    });
    AnimationManager::shared().add(this, kZoomAnimation, animation);
}

void PhotoPagingCell::zoomChanged()
{
    update();
    if (scrollHandler_)
        scrollHandler_();
}

void PhotoPagingCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QImage image = displayedImage();
    if (!image.isNull() && !unreadable_) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(zoom_.imageRect(), image);
    }
    if (unreadable_ && !unreadableText_.isEmpty()) {
        p.setPen(unreadableColor_);
        p.drawText(rect().adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap, unreadableText_);
    }
    if (showsLoading()) {
        // Nothing to show yet: a quarter arc turning on a faint ring.
        const QRectF ring(width() / 2.0 - 15, height() / 2.0 - 15, 30, 30);
        const QColor c = unreadableColor_.isValid() ? unreadableColor_ : QColor(Qt::gray);
        // The loading animation's value runs from 0 to 1, and 0 when it is not running. The
        // quarter arc starts at twelve o'clock and moves clockwise one full turn per cycle.
        const double turn = AnimationManager::shared().value(this, kLoadingAnimation, 0);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(c.red(), c.green(), c.blue(), 50), 3));
        p.drawEllipse(ring);
        p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(ring, int(90 * 16 - turn * 360 * 16), -90 * 16);
    }
    if (downloading_) {
        // Download progress: a ring in the middle of the page.
        const QRectF ring(width() / 2.0 - 15, height() / 2.0 - 15, 30, 30);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, 90), 3));
        p.drawEllipse(ring);
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree from three o'clock; a start of 90 × 16 with a
        // negative span draws clockwise from the top. For example, progress 0.25 gives a span of
        // −1440, a quarter ring.
        p.drawArc(ring, 90 * 16, -qRound(qBound(0.0, progress_, 1.0) * 360 * 16));
    }
}

void PhotoPagingCell::resizeEvent(QResizeEvent *)
{
    layoutImage();
}

void PhotoPagingCell::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || displayedImage().isNull())
        return QWidget::mouseDoubleClickEvent(event);
    PhotoZoomState target = zoom_;
    // A double click on a zoomed page returns to scale 1; otherwise it zooms to the deepest scale
    // centred on the clicked point.
    if (zoom_.isZoomed())
        target.reset();
    else
        target.zoomToCenter(PhotoZoomState::kMaximumScale, event->position());
    animateTo(target);
    event->accept();
}

void PhotoPagingCell::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0 || displayedImage().isNull())
        return QWidget::wheelEvent(event);
    AnimationManager::shared().remove(this, kZoomAnimation);
    // Negative deltas shrink: −120 gives 2^(−1/4) ≈ 0.84. Four notches double or halve the scale,
    // and a finer trackpad delta of 30 gives 2^(1/16).
    const qreal factor = qPow(2.0, delta / 120.0 / kWheelNotchesPerDoubling);
    zoom_.zoomAbout(zoom_.scale() * factor, event->position());
    zoomChanged();
    event->accept();
}

bool PhotoPagingCell::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && !displayedImage().isNull()) {
            AnimationManager::shared().remove(this, kZoomAnimation);
            // The pinch value is the change since the last event, so the scale is multiplied by 1
            // + value. For example, 0.05 grows it by 5% about the gesture's position.
            zoom_.zoomAbout(zoom_.scale() * (1.0 + gesture->value()), gesture->position());
            zoomChanged();
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace nm
