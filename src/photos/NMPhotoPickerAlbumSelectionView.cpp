/*
 * Shows the picker's title label with a chevron after it, and re-lays them out whenever the title
 * or the size changes. A left press fades both to kPressedAlpha. A release inside the view calls
 * didTapHandler with the state before the click, then toggles isOpened and fades back. A release
 * outside the view, or one with no title, only fades back. alpha_ holds the animation's current
 * value, so each fade starts from where the last one stands.
 */
#include "NMPhotoPickerAlbumSelectionView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "FlatGlyphButton.h"
#include "FontExtensions.h"
#include "Label.h"
#include "PickerSetters.h"
#include "ThemeManager.h"
#include "ViewExtensions.h"
#include "WidgetOpacity.h"

#include <QMouseEvent>

using namespace nm;

namespace {
// Every fade of this view is added under this single key.
const QString kAlbumFadeKey = QStringLiteral("selectionFade");
// Puts the title's centre 9.5 px left of the view's centre; the chevron follows the title after a
// gap of kArrowGap.
constexpr double kTitleOffset = -9.5;
constexpr double kArrowGap = 1.5;
constexpr int kArrowSide = 16;
} // namespace

NMPhotoPickerAlbumSelectionView::NMPhotoPickerAlbumSelectionView(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("albumSelectionView"));
    // The default empty frame is invalid, which leaves the geometry to the parent's layout.
    if (frame.isValid())
        setGeometry(frame);
    setCursor(Qt::PointingHandCursor);

    titleLabel_ = new Label(this);
    titleLabel_->setFont(nm_normalFontWithSize(18));
    titleLabel_->setTextAlignment(Qt::AlignCenter);
    titleLabel_->setUserInteractionEnabled(false);
    dk_setTextColorPicker(titleLabel_, dk_commonTextColor());

    // The chevron's tint is taken once for the version shown now.
    const QColor tint = dk_normalBackButtonColor().current();
    QColor highlighted = tint;
    highlighted.setAlphaF(0.35f);
    arrowButton_ = nm_flatButtonWithTarget({}, QRect(0, 0, kArrowSide, kArrowSide), FlatGlyphButton::DownChevron, tint,
                                           highlighted, this);
    // Clicks pass through the chevron, so this view's own press and release handling covers it
    // too.
    arrowButton_->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrowButton_->setFocusPolicy(Qt::NoFocus);

    // An empty title hides the label and the chevron until a real title is set.
    setTitle(QString());
}

QSize NMPhotoPickerAlbumSelectionView::sizeHint() const
{
    // As wide as the space it is given: the title stays centred in the bar.
    return parentWidget() ? QSize(parentWidget()->width(), 44) : QSize(175, 44);
}

void NMPhotoPickerAlbumSelectionView::setTitle(const QString &title)
{
    title_ = title;
    titleLabel_->setText(title);
    const bool empty = title.isEmpty();
    titleLabel_->setVisible(!empty);
    arrowButton_->setVisible(!empty);
    layoutContent();
}

void NMPhotoPickerAlbumSelectionView::setIsOpened(bool opened)
{
    isOpened_ = opened;
    arrowButton_->setGlyphType(opened ? FlatGlyphButton::UpChevron : FlatGlyphButton::DownChevron, true);
}

void NMPhotoPickerAlbumSelectionView::setTextColor(const QColor &color)
{
    textColor_ = color;
    dk_setTextColorPicker(titleLabel_, ColorPicker::constant(color));
    // Once the theme binding is removed, the chevron keeps the fixed colour in both versions, just
    // as the title does.
    ThemeManager::sharedInstance().unbind(arrowButton_, QStringLiteral("tint"));
    arrowButton_->setTintColor(color);
}

void NMPhotoPickerAlbumSelectionView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void NMPhotoPickerAlbumSelectionView::layoutContent()
{
    const QSize text = titleLabel_->sizeHint();
    // Caps the label at the view's width minus the chevron and 4 px, never below 0. For example,
    // width 175 and text 200 give w 155, cx 78, x 1, and the chevron at 158.
    const int w = std::min(text.width(), std::max(0, width() - kArrowSide - 4));
    const double cx = width() / 2.0 + kTitleOffset;
    const int x = int(std::lround(cx - w / 2.0));
    const int y = int(std::lround((height() - text.height()) / 2.0));
    titleLabel_->setGeometry(x, y, w, text.height());
    arrowButton_->move(int(std::lround(x + w + kArrowGap)), int(std::lround((height() - kArrowSide) / 2.0)));
}

void NMPhotoPickerAlbumSelectionView::applyAlpha(double alpha)
{
    alpha_ = alpha;
    nm_setWidgetOpacity(titleLabel_, alpha);
    nm_setWidgetOpacity(arrowButton_, alpha);
}

void NMPhotoPickerAlbumSelectionView::fadeTo(double alpha)
{
    // From where the fade stands now.
    auto a = BasicAnimation::make(alpha_, alpha, kFadeDuration, TimingCurve::EaseInEaseOut);
    // Animation ticks that arrive after the view is destroyed do nothing.
    QPointer<NMPhotoPickerAlbumSelectionView> self(this);
    a->setUpdateHandler([self](double v) {
        if (self)
            self->applyAlpha(v);
    });
    AnimationManager::shared().add(this, kAlbumFadeKey, a);
}

void NMPhotoPickerAlbumSelectionView::mousePressEvent(QMouseEvent *event)
{
    // Other buttons go to the base handler and leave pressed_ unset.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    fadeTo(kPressedAlpha);
    event->accept();
}

void NMPhotoPickerAlbumSelectionView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!pressed_ || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    event->accept();
    // A release outside the bounds counts as a cancel: no handler call and no toggle.
    if (!rect().contains(event->position().toPoint())) {
        touchesCancelled();
        return;
    }
    // With no title the chevron is hidden, so the click only fades back.
    if (arrowButton_->isHidden()) {
        fadeTo(1);
        return;
    }
    const bool was = isOpened_;
    QPointer<NMPhotoPickerAlbumSelectionView> self(this);
    if (didTapHandler)
        didTapHandler(was);
    // The handler may destroy this view, and the guard stops any use of it afterwards.
    if (!self)
        return;
    setIsOpened(!was);
    fadeTo(1);
}

void NMPhotoPickerAlbumSelectionView::touchesCancelled()
{
    fadeTo(1);
}
