/*
 * Shows an icon label and a text label on a sheet that covers its parent, and springs them in and
 * out. showInView reparents the sheet, watches the new parent's resizes, resets the state and
 * starts two delayed springs keyed on the icon and the label. The text's spring also raises the
 * background alpha, and when it finishes the sheet shakes once. dismiss runs reverse springs from
 * the current alphas, and its completion hides and unparents the sheet. layoutParts places both
 * parts from the content rectangle, the scroll offset and the animated offsets, and every setter
 * calls it. The scroll offset stays within 0 and maximumScrollOffset.
 */
#include "NMPopWarningView.h"

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "LabelExtensions.h"
#include "PanGestureRecognizer.h"
#include "PickerSetters.h"
#include "SpringAnimation.h"
#include "ThemeManager.h"
#include "ViewShaker.h"
#include "WidgetOpacity.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
constexpr double kIconDrop = 16;
constexpr double kTextDrop = 32;
constexpr double kDamping = 1.0;
constexpr double kVelocity = 10;
constexpr int kIconSide = 32;
constexpr int kIconGap = 10;
// The room kept above the icon and below the text when they do not fit centred.
constexpr int kEdge = 20;

void setOpacity(QWidget *w, double alpha)
{
    nm_setWidgetOpacity(w, alpha);
}
} // namespace

NMPopWarningView::NMPopWarningView(QWidget *parent) : QWidget(parent)
{
    content_ = new QWidget(this);
    content_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The sheet is painted in the colour of the theme shown now.
    dk_followTheme(this);
    // A drag scrolls a text taller than the sheet; it comes before the drags of the views
    // around (a popup's drag to close), and leaves them every other drag.
    auto *pan = new PanGestureRecognizer(this);
    pan->setNm_name(QStringLiteral("warningScroll"));
    // The pan starts only while the text overflows, so on a text that fits the drags go to the
    // views around the sheet.
    pan->shouldBegin = [this](GestureRecognizer *) { return maximumScrollOffset() > 0; };
    pan->setHandler([this, pan](GestureRecognizer *g) {
        // The offset at the start of the drag is the base: starting at 40 and dragging 15 down
        // gives 25.
        if (g->state() == GestureRecognizer::State::Began)
            dragStartOffset_ = scroll_;
        if (g->isActive())
            setScrollOffset(dragStartOffset_ - int(std::lround(pan->translationInView(this).y())));
    });
    // Both parts are created up front so layoutParts can place them; the two calls below start
    // them hidden and lowered.
    iconImageView();
    desLabel();
    setIcon(0, kIconDrop);
    setText(0, kTextDrop);
}

QLabel *NMPopWarningView::iconImageView()
{
    if (!icon_) {
        icon_ = new QLabel(content_);
        icon_->setAlignment(Qt::AlignCenter);
        icon_->setScaledContents(true);
    }
    return icon_;
}

Label *NMPopWarningView::desLabel()
{
    if (!label_)
        label_ = nm_labelWithFontSize(18, dk_commonTextColor(), 0, Qt::AlignCenter, QString(), content_);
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

QColor NMPopWarningView::backgroundColor() const { return dk_popupBackgroundColor().current(); }

void NMPopWarningView::setReservedMargins(const QMargins &margins)
{
    reserved_ = margins;
    layoutParts();
}

QRect NMPopWarningView::contentRect() const { return rect().marginsRemoved(reserved_); }

int NMPopWarningView::contentHeight() const
{
    // The text is 15 points in from each side, matching the x of 15 used in layoutParts.
    const int w = std::max(0, contentRect().width() - 30);
    return kIconSide + kIconGap + int(label_->sizeThatFits(QSizeF(w, 1e6)).height());
}

int NMPopWarningView::maximumScrollOffset() const
{
    // With a 200-point text, 32 + 10 + 200 + 40 = 282 against a 250-point content area gives a
    // maximum offset of 32.
    return std::max(0, contentHeight() + 2 * kEdge - contentRect().height());
}

void NMPopWarningView::setScrollOffset(int offset)
{
    scroll_ = std::clamp(offset, 0, maximumScrollOffset());
    layoutParts();
    update();
}

void NMPopWarningView::layoutParts()
{
    // Both parts must exist before anything can be placed.
    if (!icon_ || !label_)
        return;
    const QRect area = contentRect();
    content_->setGeometry(area);
    const int w = std::max(0, area.width() - 30);
    const int h = int(label_->sizeThatFits(QSizeF(w, 1e6)).height());
    // The text's centre 16 points below the sheet's, raised by the bottom inset; moved down
    // when the icon would leave the sheet at the top, up when the text would leave it at the
    // bottom, and from the top edge on when both do (then it scrolls).
    const double bottomInset = DeviceProfile::current().safeAreaInsets().bottom();
    // The target centre in content coordinates: 16 below the sheet's middle, raised by the bottom
    // inset and shifted by the reserved top margin.
    const double centreY = height() / 2.0 + 16 - bottomInset - area.top();
    const double lowest = area.height() - kEdge - h;
    const double highest = kEdge + kIconSide + kIconGap;
    scroll_ = std::clamp(scroll_, 0, maximumScrollOffset());
    // Sheet and area 300 high, no inset or margins: a 40-point text gives centre top 146, within
    // lowest 240 and highest 62, so 146. A 300-point text gives top 62, and at the maximum offset
    // of 82 it reaches -20, which ends 20 above the bottom.
    const double textTop = std::max(std::min(centreY - h / 2.0, lowest), highest) - scroll_;
    label_->setGeometry(15, int(textTop + textOffset_), w, h);
    // The icon is centred and sits a gap and its own height above the text's top, plus its own
    // animated drop.
    icon_->setGeometry(int(area.width() / 2.0 - kIconSide / 2.0), int(textTop - kIconGap - kIconSide + iconOffset_), kIconSide,
                       kIconSide);
}

void NMPopWarningView::resizeEvent(QResizeEvent *) { layoutParts(); }

bool NMPopWarningView::eventFilter(QObject *watched, QEvent *event)
{
    // The sheet keeps covering the parent whenever the parent resizes.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void NMPopWarningView::showInView(QWidget *view)
{
    if (!view)
        return;
    auto &am = AnimationManager::shared();
    // The filter is moved from the old parent first, so that parent's resizes no longer move the
    // sheet.
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    setParent(view);
    view->installEventFilter(this);
    setGeometry(view->rect());
    // Everything is reset so each show starts from a hidden, lowered and unscrolled state.
    bgAlpha_ = 0;
    scroll_ = 0;
    shaken_ = false;
    setIcon(0, kIconDrop);
    setText(0, kTextDrop);
    show();
    raise();

    QPointer<NMPopWarningView> self(this);
    auto icon = SpringAnimation::make(0, 1, kDuration, kDamping, kVelocity);
    // The icon starts after kIconDelay and the text after kTextDelay, so the text follows the
    // icon.
    icon->setDelay(kIconDelay);
    icon->setUpdateHandler([self](double t) { if (self) self->setIcon(t, kIconDrop * (1 - t)); });
    am.add(icon_, QStringLiteral("showAni"), icon);

    auto text = SpringAnimation::make(0, 1, kDuration, kDamping, kVelocity);
    text->setDelay(kTextDelay);
    text->setUpdateHandler([self](double t) {
        if (!self)
            return;
        self->setText(t, kTextDrop * (1 - t));
        // The background alpha follows the text's progress.
        self->bgAlpha_ = t;
        self->update();
    });
    // The shake runs only when the text's spring finishes rather than being interrupted.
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
    // Starting values are captured so the fade-out starts from wherever showing left off, for
    // example from an icon alpha of 0.4 down to 0.
    const double iconFrom = iconAlpha_, textFrom = textAlpha_, bgFrom = bgAlpha_;
    auto icon = SpringAnimation::make(0, 1, kDuration, kDamping, kVelocity);
    icon->setUpdateHandler([self, iconFrom](double t) {
        if (self) self->setIcon(iconFrom * (1 - t), kIconDrop * t);
    });
    am.add(icon_, QStringLiteral("showAni"), icon);

    auto text = SpringAnimation::make(0, 1, kDuration, kDamping, kVelocity);
    // The text leaves 0.15 s after the icon.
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
        // The sheet is hidden and unparented but not deleted, so it can be shown again.
        if (self->parentWidget())
            self->parentWidget()->removeEventFilter(self);
        self->hide();
        self->setParent(nullptr);
    });
    am.add(label_, QStringLiteral("showAni"), text);
}

void NMPopWarningView::wheelEvent(QWheelEvent *event)
{
    // Without overflow the wheel goes to the base class and can reach the views around.
    if (maximumScrollOffset() == 0)
        return QWidget::wheelEvent(event);
    // A 120-unit wheel notch without pixel deltas scrolls 40 pixels; turning the wheel up lowers
    // the offset.
    const QPoint d = event->pixelDelta().isNull() ? event->angleDelta() / 3 : event->pixelDelta();
    setScrollOffset(scroll_ - d.y());
    event->accept();
}

void NMPopWarningView::mousePressEvent(QMouseEvent *event)
{
    // The sheet takes the touches on it: nothing under it reacts.
    event->accept();
}

void NMPopWarningView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor c = backgroundColor();
    // The theme colour's own alpha is scaled by the animated background alpha.
    c.setAlphaF(c.alphaF() * bgAlpha_);
    p.fillRect(rect(), c);
    const int most = maximumScrollOffset();
    if (most == 0)
        return;
    // A thin bar at the right edge: the text goes on beyond the sheet.
    const QRect area = contentRect().adjusted(0, 4, 0, -4);
    // Fraction of the content that fits: 250 / 282 is about 0.89; the bar is at least 24 long.
    const double shown = double(contentRect().height()) / (contentHeight() + 2 * kEdge);
    const double length = std::max(24.0, area.height() * shown);
    // The bar moves linearly from the area's top to its bottom less its length as the offset goes
    // from 0 to the maximum.
    const double top = area.top() + (area.height() - length) * scroll_ / most;
    QColor bar = dk_dimTextColor().current();
    // The bar fades together with the text.
    bar.setAlphaF(0.6 * textAlpha_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(bar);
    p.drawRoundedRect(QRectF(area.right() - 5, top, 3, length), 1.5, 1.5);
}

} // namespace nm
