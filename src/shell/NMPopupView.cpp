/*
 * Lays out and animates a bottom sheet over a full-screen overlay that is dimmed in paintEvent.
 * contentRect_ holds the sheet's size at rest, and center_ plus contentTy_ give its current place.
 * The handle's place comes from arrowTop_ plus arrowTy_. Every spring, tween and drag writes those
 * fields and then calls layoutSheet, which moves the sheet, the filler below it and the handle
 * together. show() springs both translations from the sheet's height down to 0, and dismiss()
 * springs the centre off the bottom edge. The pan moves the centre directly and, on release,
 * either dismisses or springs back. Each animation is registered in AnimationManager under this
 * view and a key, so the pan can remove running springs and the destructor can remove all of them.
 */
#include "NMPopupView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "EngineSpringAnimation.h"
#include "FeedbackExtensions.h"
#include "NMDragArrowView.h"
#include "PanGestureRecognizer.h"
#include "PickerSetters.h"
#include "TapGestureRecognizer.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace nm {

namespace {
// Keys of this view's animations in AnimationManager: pan removes the content and arrow springs by
// key to take the sheet from a running spring, and show removes the frame animation.
const QString kDimKey = QStringLiteral("dimAni");
const QString kContentKey = QStringLiteral("contentAni");
const QString kArrowKey = QStringLiteral("arrowAni");
const QString kFrameKey = QStringLiteral("frameAni");
// Dim alpha when fully shown; paintEvent turns 0.35 into 0.35 * 255 + 0.5 = 89.75, drawn with
// alpha 89.
constexpr double kDimmed = 0.35;
constexpr double kDimDuration = 0.4; // the engine's default tween length

// The sheet: fills its rounded-top shape with a themed colour.
class SheetView : public QWidget {
public:
    explicit SheetView(QWidget *parent) : QWidget(parent) { dk_followTheme(this); }
    ColorPicker picker = dk_popupBackgroundColor();
    double radius = 20;

protected:
    // The rounded rect reaches radius below the bottom edge and is then clipped to the widget, so
    // only the top corners are round; for 375 x 455 and radius 20 the path is 375 x 475, cut back
    // to 455.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r = rect();
        path.addRoundedRect(r.adjusted(0, 0, 0, radius), radius, radius);
        QPainterPath clip;
        clip.addRect(r);
        p.fillPath(path.intersected(clip), picker.current());
    }
};

// Paints the strip that layoutSheet places from the sheet's bottom down past the window edge, in
// the sheet's colour, so a sheet raised by a drag (up to 100 points) leaves no gap at the bottom.
class FillerView : public QWidget {
public:
    explicit FillerView(QWidget *parent) : QWidget(parent) { dk_followTheme(this); }
    ColorPicker picker = dk_popupBackgroundColor();

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), picker.current());
    }
};
} // namespace

// Fills the window; with no system background, only paintEvent's dim is drawn, so at dim 0 the
// screen beneath shows through.
NMPopupView::NMPopupView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(QRect(QPoint(0, 0), DeviceProfile::current().windowSize()));
    setupViews();
    setupGesture();
}

NMPopupView::~NMPopupView()
{
    // The springs' handlers capture this, so they are removed before the view goes away.
    AnimationManager::shared().removeAll(this);
}

QSizeF NMPopupView::screenSize() const
{
    return QSizeF(DeviceProfile::current().windowSize());
}

// Creates the default SheetView on first use; setupViews and setupGesture both go through here, so
// the pan recognizer is attached to the content present at construction.
QWidget *NMPopupView::contentView()
{
    if (!content_) {
        auto *sheet = new SheetView(this);
        content_ = sheet;
    }
    return content_;
}

// The old content is deleted through deleteLater, not at once. The new view is reparented, masked
// to the rounded top at the current rest size and placed; a null view only clears content_, and
// layoutSheet then skips the sheet.
void NMPopupView::setContentView(QWidget *view)
{
    if (content_ == view)
        return;
    if (content_)
        content_->deleteLater();
    content_ = view;
    if (view) {
        view->setParent(this);
        view->show();
        updateContentViewRadius(QRectF(QPointF(0, 0), contentRect_.size()));
        layoutSheet();
    }
}

// Default rest frame: full width, 455 high, flush with the bottom; the 13-high handle sits right
// above it. On an 812-high window the sheet spans y 357 to 812 and the handle top is 344. Raising
// the content and the handle after the filler is made keeps the filler beneath them.
void NMPopupView::setupViews()
{
    const QSizeF s = screenSize();
    contentH_ = 455;
    QWidget *content = contentView();
    contentRect_ = QRectF(0, s.height() - contentH_, s.width(), contentH_);
    defCenter_ = center_ = contentRect_.center();
    updateContentViewRadius(QRectF(QPointF(0, 0), contentRect_.size()));
    arrow_ = new NMDragArrowView(QRectF(0, s.height() - contentH_ - 13, 40, 13), this);
    arrowTop_ = s.height() - contentH_ - 13;
    stipules_ = new FillerView(this);
    content->raise();
    arrow_->raise();
    layoutSheet();
}

// Insets the sheet 1.5% on each side: on a 375-wide window x is 5.625 and the width 363.75. The
// translations go back to 0 so the sheet lies at rest until show sets them again.
void NMPopupView::setupContentHeight(double h)
{
    const QSizeF s = screenSize();
    contentH_ = h;
    contentTy_ = 0;
    arrowTy_ = 0;
    contentRect_ = QRectF(s.width() * 0.015, s.height() - h, s.width() * 0.97, h);
    defCenter_ = center_ = contentRect_.center();
    arrowTop_ = s.height() - h - 13;
    updateContentViewRadius(QRectF(QPointF(0, 0), contentRect_.size()));
    layoutSheet();
}

// Same top-only rounding as SheetView with a fixed radius of 20, applied as a polygon mask to
// content that does not paint its own shape.
void NMPopupView::updateContentViewRadius(const QRectF &rect)
{
    if (!content_ || dynamic_cast<SheetView *>(content_.data()))
        return; // the app's own sheet paints its rounded top itself
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(0, 0, 0, 20), 20, 20);
    QPainterPath clip;
    clip.addRect(rect);
    content_->setMask(QRegion(path.intersected(clip).toFillPolygon().toPolygon()));
}

// The sheet has its rest size, centred on center_ and pushed down by contentTy_. The handle is
// centred on the sheet horizontally, but its height comes only from arrowTop_ + arrowTy_, so
// springs that move center_ must also move arrowTy_.
void NMPopupView::layoutSheet()
{
    const QSizeF size = contentRect_.size();
    const QRectF frame(center_ - QPointF(size.width() / 2, size.height() / 2) + QPointF(0, contentTy_),
                       size);
    if (content_)
        content_->setGeometry(frame.toRect());
    stipules_->setGeometry(QRectF(frame.left(), frame.bottom(), frame.width(), height()).toRect());
    arrow_->setHandleFrame(QRectF(frame.center().x() - 20, arrowTop_ + arrowTy_, 40, 13));
}

void NMPopupView::setContentCenter(QPointF c)
{
    center_ = c;
    layoutSheet();
}

// A constant picker replaces the themed one on the sheet and on the filler; the static_cast holds
// because setupViews always creates stipules_ as a FillerView.
void NMPopupView::setContentBackgroundColor(const QColor &color)
{
    const ColorPicker picker = ColorPicker::constant(color);
    if (auto *sheet = dynamic_cast<SheetView *>(content_.data())) {
        sheet->picker = picker;
        sheet->update();
    } else if (content_) {
        dk_setBackgroundColorPicker(content_, picker);
    }
    static_cast<FillerView *>(stipules_)->picker = picker;
    stipules_->update();
}

// The owner adds the overlay after it is constructed, so it is sized to the window again on each
// reparenting.
bool NMPopupView::event(QEvent *e)
{
    if (e->type() == QEvent::ParentChange)
        setGeometry(QRect(QPoint(0, 0), DeviceProfile::current().windowSize()));
    return QWidget::event(e);
}

void NMPopupView::paintEvent(QPaintEvent *)
{
    if (dim_ <= 0)
        return;
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, qBound(0, int(dim_ * 255 + 0.5), 255)));
}

// The tap is on the whole overlay, with touch cancelling off; the pan is on the content view and
// asks shouldRecognizeSimultaneously whether it may run alongside other pans.
void NMPopupView::setupGesture()
{
    tap_ = new TapGestureRecognizer(this);
    tap_->setCancelsTouchesInView(false);
    tap_->setHandler([this](GestureRecognizer *g) {
        if (g->state() == GestureRecognizer::State::Ended)
            tapped();
    });
    pan_ = new PanGestureRecognizer(contentView());
    pan_->setHandler([this](GestureRecognizer *) { pan(); });
    pan_->shouldRecognizeSimultaneously = [this](GestureRecognizer *self, GestureRecognizer *other) {
        return shouldRecognizeSimultaneously(self, other);
    };
}

// Only taps outside the sheet close it; with no content a tap does nothing.
void NMPopupView::tapped()
{
    const QPointF at = tap_->locationInView(this);
    if (content_ && !content_->geometry().contains(at.toPoint()))
        dismiss();
}

// Joins the sheet's pan only to a pan inside a scroll area within the content. The walk up the
// parents stops at content_. The drag must also point more down than sideways, and the scroll area
// must be at its top. A translation of (5, 30) with scroll value 0 gives true; (30, 5), a drag
// upward, or scroll value 40 gives false.
bool NMPopupView::shouldRecognizeSimultaneously(GestureRecognizer *self, GestureRecognizer *other) const
{
    if (self != pan_ || !other)
        return false;
    QAbstractScrollArea *scroll = nullptr;
    for (QWidget *w = other->view(); w && !scroll; w = w->parentWidget()) {
        scroll = qobject_cast<QAbstractScrollArea *>(w);
        if (w == content_)
            break;
    }
    if (!scroll)
        return false;
    const QPointF t = pan_->translationInView(const_cast<NMPopupView *>(this));
    if (std::abs(t.y()) <= std::abs(t.x()) || t.y() < 0)
        return false;
    return scroll->verticalScrollBar()->value() <= 0;
}

// With no parent nothing happens. animating_ blocks the pan until the handle's spring completes.
// The frame tween is removed so an unfinished full-screen change stops resizing the sheet. center_
// goes back to the rest centre, undoing the off-screen centre a previous dismiss left behind.
void NMPopupView::show()
{
    if (!parentWidget())
        return;
    animating_ = true;
    isShowed_ = true;
    nm_peekFeedback();
    auto &am = AnimationManager::shared();
    am.remove(this, kFrameKey);
    if (needDimBackground()) {
        auto dim = BasicAnimation::make(0, kDimmed, kDimDuration, TimingCurve::EaseOut);
        dim->setUpdateHandler([this](double v) {
            dim_ = v;
            update();
        });
        am.add(this, kDimKey, dim);
    } else {
        dim_ = 0;
    }
    center_ = defCenter_;
    // Both items start one sheet height lower, so the first layout draws the sheet just below the
    // bottom edge before the springs bring them up to 0.
    contentTy_ = contentRect_.height();
    arrowTy_ = contentRect_.height();
    layoutSheet();
    QWidget::show();
    raise();

    auto sheet = EngineSpringAnimation::make(contentTy_, 0);
    sheet->setUpdateHandler([this](double v) {
        contentTy_ = v;
        layoutSheet();
    });
    am.add(this, kContentKey, sheet);
    auto handle = EngineSpringAnimation::make(arrowTy_, 0);
    handle->setUpdateHandler([this](double v) {
        arrowTy_ = v;
        layoutSheet();
    });
    handle->setCompletion([this](bool) { animating_ = false; });
    am.add(this, kArrowKey, handle);
}

// Springs the centre to screen height + contentH_, e.g. 812 + 455 = 1267, which puts the 455-high
// sheet's top at 1039.5, below the edge. The handle goes 478 below its rest top, from 344 to 822.
// The sheet's completion hides the view and unparents it only if the spring finished. The handle's
// completion runs didDismissHandler whether or not its spring finished.
void NMPopupView::dismiss()
{
    if (!isShowed_)
        return; // closing or closed already: the handlers never run twice
    if (willDismissHandler)
        willDismissHandler();
    animating_ = true;
    isShowed_ = false;
    auto &am = AnimationManager::shared();
    if (needDimBackground()) {
        auto dim = BasicAnimation::make(dim_, 0, kDimDuration, TimingCurve::EaseOut);
        dim->setUpdateHandler([this](double v) {
            dim_ = v;
            update();
        });
        am.add(this, kDimKey, dim);
    }
    // Both springs must end before the view may go away, so that the handle's completion runs.
    auto pending = std::make_shared<int>(2);
    auto settle = [this, pending] {
        if (--*pending == 0 && !parentWidget() && deletesOnRemoval)
            deleteLater();
    };
    const QSizeF s = screenSize();
    auto sheet = EngineSpringAnimation::make(center_.y(), s.height() + contentH_);
    sheet->setUpdateHandler([this](double v) { setContentCenter(QPointF(defCenter_.x(), v)); });
    sheet->setCompletion([this, settle](bool finished) {
        if (finished) {
            hide();
            setParent(nullptr);
        }
        animating_ = false;
        arrow_->setProgress(0);
        settle();
    });
    am.add(this, kContentKey, sheet);
    auto handle = EngineSpringAnimation::make(arrowTy_, contentH_ + 13 + 10);
    handle->setUpdateHandler([this](double v) {
        arrowTy_ = v;
        layoutSheet();
    });
    handle->setCompletion([this, settle](bool) {
        if (didDismissHandler)
            didDismissHandler();
        settle();
    });
    am.add(this, kArrowKey, handle);
}

// Ignored while show or dismiss is animating. While the finger moves, the running springs are
// removed and the sheet and handle follow the drag, capped at 100 points upward. The handle's
// progress is the drop over 150: 75 gives 0.5, and 150 or more gives 1. Release dismisses only at
// progress exactly 1; otherwise both items spring back to rest.
void NMPopupView::pan()
{
    if (animating_)
        return;
    auto &am = AnimationManager::shared();
    switch (pan_->state()) {
    case GestureRecognizer::State::Began:
        break;
    case GestureRecognizer::State::Changed: {
        const double t = std::max(pan_->translationInView(this).y(), -100.0);
        am.remove(this, kContentKey);
        am.remove(this, kArrowKey);
        center_ = defCenter_ + QPointF(0, t);
        arrowTy_ = t;
        layoutSheet();
        arrow_->setProgress(std::min(t, 150.0) / 150.0);
        break;
    }
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled:
    case GestureRecognizer::State::Failed: {
        if (arrow_->progress() == 1.0) {
            dismiss();
            return;
        }
        arrow_->setProgress(0);
        auto handle = EngineSpringAnimation::make(arrowTy_, 0);
        handle->setUpdateHandler([this](double v) {
            arrowTy_ = v;
            layoutSheet();
        });
        am.add(this, kArrowKey, handle);
        auto sheet = EngineSpringAnimation::make(center_.y(), defCenter_.y());
        sheet->setUpdateHandler([this](double v) { setContentCenter(QPointF(defCenter_.x(), v)); });
        am.add(this, kContentKey, sheet);
        break;
    }
    default:
        break;
    }
}

// Below the top safe inset plus 64 points down to the bottom: with an inset of 44 on an 812-high
// view, y is 108 and the height 704.
QRectF NMPopupView::fullScreenFrame() const
{
    const double t = DeviceProfile::current().safeAreaInsets().top();
    return QRectF(0, t + 64, width(), height() - (t + 64));
}

// A 0-to-1 spring blends from the current frame (current centre, rest size) to the full-screen
// frame, and its completion makes that frame the new rest. The handle's top and the mask switch at
// once to the larger size, e.g. 812 - 704 - 13 = 95, so the growing sheet is not clipped.
// completion runs only if the popup is still shown.
void NMPopupView::fullScreenWithCompletion(std::function<void(bool)> completion)
{
    const QRectF to = fullScreenFrame();
    arrowTop_ = screenSize().height() - to.height() - 13;
    updateContentViewRadius(QRectF(QPointF(0, 0), to.size()));
    const QRectF from(center_ - QPointF(contentRect_.width() / 2, contentRect_.height() / 2),
                      contentRect_.size());
    auto a = EngineSpringAnimation::make(0, 1);
    a->setUpdateHandler([this, from, to](double v) {
        const QRectF r = lerp(from, to, v);
        contentRect_ = r;
        center_ = r.center();
        layoutSheet();
    });
    a->setCompletion([this, to, completion](bool finished) {
        contentRect_ = to;
        defCenter_ = center_ = to.center();
        layoutSheet();
        if (isShowed_ && completion)
            completion(finished);
    });
    AnimationManager::shared().add(this, kFrameKey, a);
}

// Goes back to the full-width frame flush with the bottom, at contentH_ high. The larger mask is
// kept during the shrink and replaced only in the completion.
void NMPopupView::endFullScreenWithCompletion(std::function<void(bool)> completion)
{
    const QSizeF s = screenSize();
    arrowTop_ = s.height() - contentH_ - 13;
    const QRectF to(0, s.height() - contentH_, s.width(), contentH_);
    const QRectF from(center_ - QPointF(contentRect_.width() / 2, contentRect_.height() / 2),
                      contentRect_.size());
    auto a = EngineSpringAnimation::make(0, 1);
    a->setUpdateHandler([this, from, to](double v) {
        const QRectF r = lerp(from, to, v);
        contentRect_ = r;
        center_ = r.center();
        layoutSheet();
    });
    a->setCompletion([this, to, completion](bool finished) {
        contentRect_ = to;
        defCenter_ = center_ = to.center();
        updateContentViewRadius(QRectF(QPointF(0, 0), to.size()));
        layoutSheet();
        if (isShowed_ && completion)
            completion(finished);
    });
    AnimationManager::shared().add(this, kFrameKey, a);
}

} // namespace nm
