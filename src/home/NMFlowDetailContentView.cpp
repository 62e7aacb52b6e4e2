/*
 * Builds and animates the record detail card. It holds a head of icon, tag, amount, day and time;
 * a scroll view with the record's photo and remark; a blurred top bar; and three large action
 * buttons that spring up from below the bottom edge. setLayout fills the labels from a record,
 * lays out the scroll content and puts the head in its start position, and
 * setSubviewsToEndPosition then moves everything into place. On the phone the start position uses
 * the tapped row's sizes and is shifted and transparent; the pad lays the head out directly at
 * full opacity. Once the user drags or wheels, the large buttons fade into small twins in the top
 * bar that forward their clicks to them.
 */
#include "NMFlowDetailContentView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "ControlExtensions.h"
#include "DeviceProfile.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "ImageButton.h"
#include "Label.h"
#include "LabelExtensions.h"
#include "NMAmount.h"
#include "NMBlurEffectView.h"
#include "NMDateUtil.h"
#include "NMFlowDetailImageView.h"
#include "NMIconImages.h"
#include "NMScrollView.h"
#include "NMUsefulUtil.h"
#include "PickerSetters.h"
#include "SpringAnimation.h"
#include "ThemeManager.h"
#include "ViewExtensions.h"
#include "WidgetOpacity.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {

// %1 is the button index, so each large button's spring has its own key and can be cancelled on
// its own.
const QString kMenuAnimation = QStringLiteral("detailMenuAni%1");
const QString kTopMenuAnimation = QStringLiteral("detailTopMenuAni");

// A button of the card: a template icon tinted by theme, on a rounded plate when asked.
class DetailButton : public ImageButton {
public:
    explicit DetailButton(QWidget *parent) : ImageButton(parent) {}
    QColor plate;

protected:
    // The plate, when valid, is filled as a rectangle with 3 px corners before ImageButton draws
    // the icon over it.
    void paintEvent(QPaintEvent *event) override
    {
        if (plate.isValid()) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 3, 3);
            p.fillPath(path, plate);
        }
        ImageButton::paintEvent(event);
    }
};

// Black at 55% over the photo, with the photo's corners.
class DimView : public QWidget {
public:
    explicit DimView(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), NMFlowDetailImageView::kCornerRadius, NMFlowDetailImageView::kCornerRadius);
        // 55% of 255 rounds to an alpha of 140.
        p.fillPath(path, QColor(0, 0, 0, int(std::lround(255 * 0.55))));
    }
};

// The card's scroll view: a wheel turn counts as a drag of the user.
class DetailScrollView : public NMScrollView {
public:
    using NMScrollView::NMScrollView;
    // True only while a wheel event is being handled, so scrollViewDidScroll treats offset changes
    // signalled inside it like a drag.
    bool wheeling = false;

protected:
    void wheelEvent(QWheelEvent *e) override
    {
        wheeling = true;
        NMScrollView::wheelEvent(e);
        wheeling = false;
    }
};

ColorPicker tintForImage(const QString &name)
{
    // Delete uses the delete colour in both slots, cancel uses a fixed pair, and any other name
    // uses the shared circle icon colour.
    if (name == QLatin1String("icon_delete"))
        return ColorPicker(nm_deleteColor(), nm_deleteColor());
    if (name == QLatin1String("icon_cancel"))
        return ColorPicker(QColor(0x4B, 0x4B, 0x50), QColor(Qt::white)); // "icon_cancel" / "icon_cancel_white"
    return dk_circleIconColor();
}

// A linear blend: t = 0 gives a and t = 1 gives b, so 0.5 between 100 and 200 gives 150.
qreal mix(qreal a, qreal b, qreal t) { return a + (b - a) * t; }

} // namespace

namespace {
bool isPad() { return DeviceProfile::current().isPad(); }
// The pad's side margin: the head, the photo and the remark share it.
constexpr qreal kPadSide = 53;
// The side margin of the photo and the remark.
qreal contentSide() { return isPad() ? kPadSide : 15; }
} // namespace

QSizeF NMFlowDetailContentView::sizeForLayout() const
{
    // On the pad this is the view's own size once it has one; on the phone, or before the pad's
    // first resize, it is the window's size.
    if (isPad() && !size().isEmpty())
        return QSizeF(size());
    return QSizeF(DeviceProfile::current().windowSize());
}

NMFlowDetailContentView::NMFlowDetailContentView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    const bool night = ThemeManager::sharedInstance().isNight();

    // Back to front: scroll view, top bar, head, buttons.
    auto *scroll = new DetailScrollView(this);
    scroll_ = scroll;
    scroll_->setObjectName(QStringLiteral("detailScrollView"));
    thumb_ = new NMFlowDetailImageView(scroll_->contentView());
    thumb_->setObjectName(QStringLiteral("detailPhoto"));
    // Taps reach the photo through the scroll view, so drags on it scroll.
    thumb_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The photo starts transparent; the start and end positions set its opacity.
    nm_setWidgetOpacity(thumb_, 0);
    remark_ = nm_labelWithFontSize(18, nm_commonTextColor(), QStringLiteral("Let me know you"), scroll_->contentView());
    remark_->setObjectName(QStringLiteral("detailRemark"));
    remark_->setNumberOfLines(0);
    remark_->setTextAlignment(Qt::AlignJustify | Qt::AlignTop);
    dk_setBackgroundColorPicker(remark_, dk_backgroundColor());
    dk_setTextColorPicker(remark_, dk_commonTextColor());
    connect(scroll_, &NMScrollView::contentOffsetChanged, this, [this] { scrollViewDidScroll(); });
    connect(scroll_, &NMScrollView::tapped, this, [this](const QPointF &pos) {
        const QPointF inContent = scroll_->contentView()->mapFrom(scroll_, pos);
        if (!thumb_->image().isNull() && thumb_->geometry().contains(inContent.toPoint()))
            didTapImage();
    });
    // The dim layer exists only at night; dayOrNightUpdate rebuilds it when the theme changes.
    if (night)
        dim_ = new DimView(thumb_);

    topMenu_ = new QWidget(this);
    topMenu_->setObjectName(QStringLiteral("detailTopMenu"));
    topMenu_->setAttribute(Qt::WA_TransparentForMouseEvents);
    blur_ = nm_addBlurEffect(topMenu_, night ? NMBlurEffectView::Dark : NMBlurEffectView::Light);
    // The blur starts clear, and scrollViewDidScroll sets it from the offset.
    nm_setWidgetOpacity(blur_, 0);

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("detailIcon"));
    icon_->setAlignment(Qt::AlignCenter);
    number_ = new Label(QStringLiteral("0.00"), this);
    number_->setObjectName(QStringLiteral("detailNumber"));
    number_->setFont(nm_numberFontWithSize(28));
    number_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    day_ = nm_labelWithFontSize(10, nm_commonTextColor(), NMLocalizedString(QStringLiteral("today")), this);
    day_->setObjectName(QStringLiteral("detailDay"));
    dk_setTextColorPicker(day_, dk_dimTextColor());
    tag_ = nm_labelWithFontSize(17, nm_commonTextColor(), QStringLiteral("Fine"), this);
    tag_->setObjectName(QStringLiteral("detailTag"));
    dk_setTextColorPicker(tag_, dk_commonTextColor());
    nm_enablePopoverFullContent(tag_, 1);
    time_ = new Label(QStringLiteral("1979"), this);
    time_->setObjectName(QStringLiteral("detailTime"));
    time_->setFont(nm_normalFontWithSize(10));
    time_->setLineBreakMode(Qt::ElideNone);
    dk_setTextColorPicker(time_, dk_dimTextColor());

    // Index 0 is delete, 1 edit and 2 cancel. The small twins and the rise offsets in
    // largeButtonFrame use the same order.
    const QStringList images{QStringLiteral("icon_delete"), QStringLiteral("icon_edit"), QStringLiteral("icon_cancel")};
    const QStringList names{QStringLiteral("detailDelete"), QStringLiteral("detailEdit"), QStringLiteral("detailCancel")};
    for (int i = 0; i < 3; ++i) {
        large_[size_t(i)] = createAButtonWithImageNamed(images[i], true, this);
        large_[size_t(i)]->setObjectName(names[i]);
    }
    // The large buttons start 50 below the bottom edge until showMenu raises them.
    setMenuElemetsToDismissPosition();

    // light is true for every theme version except Night.
    ThemeManager::sharedInstance().bind(this, QStringLiteral("NMFlowDetailContentView"), [this](ThemeVersion v) {
        dayOrNightUpdate(v != ThemeVersion::Night);
    });
}

NMFlowDetailContentView::~NMFlowDetailContentView() = default;

QAbstractButton *NMFlowDetailContentView::createAButtonWithImageNamed(const QString &imageName,
                                                                      bool shouldShowCornerRadius, QWidget *parent)
{
    auto *button = new DetailButton(parent);
    // Large buttons are kLargeButtonSize square with a plate; small ones are kSmallButtonSize with
    // none. Each icon is drawn 22×22 in black and tinted through its picker.
    const qreal side = shouldShowCornerRadius ? kLargeButtonSize : kSmallButtonSize;
    button->resize(int(side), int(side));
    button->setImageSize(QSizeF(22, 22));
    button->setImage(NMIconImages::image(imageName, QSizeF(22, 22), Qt::black), true);
    dk_setTintColorPicker(button, tintForImage(imageName));
    // The plate colour is read once here; dayOrNightUpdate refreshes it only for the large
    // buttons.
    if (shouldShowCornerRadius)
        button->plate = dk_detailEditColor().current();
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    nm_addTouchAnimations(button);
    button->show();
    return button;
}

QList<QAbstractButton *> NMFlowDetailContentView::smallButtons() const
{
    QList<QAbstractButton *> list;
    // Entries stay null until showTopMenu creates the twins, so before that the list is empty.
    for (QAbstractButton *b : small_)
        if (b)
            list.append(b);
    return list;
}

QList<QWidget *> NMFlowDetailContentView::headViews() const
{
    QList<QWidget *> views{icon_, number_, day_, tag_, time_};
    for (QAbstractButton *b : small_)
        if (b)
            views.append(b);
    return views;
}

// ---- Showing a record

void NMFlowDetailContentView::setLayout(const NMHomeFlowCellLayoutPtr &layout)
{
    // A layout without a record leaves the card as it was.
    if (!layout || !layout->model)
        return;
    layout_ = layout;
    const NMSingleRecordModel &record = *layout->model;
    const QString iconName = record.categoryModel ? record.categoryModel->iconName : QString();
    // An empty icon name draws "general", and an unknown one falls back to the general category
    // icon.
    icon_->setPixmap(NMIconImages::image(iconName.isEmpty() ? QStringLiteral("general") : iconName, QSizeF(24, 24),
                                         dk_dimTextColor().current(), NMIconImages::Unknown::GeneralCategory));
    tag_->setText(record.getDisplayTitle());
    if (record.createdTime.isValid()) {
        time_->setText(NMDateUtil::nm_friendlyDateStringFromDate(record.createdTime));
        // When nm_isDateInDifferentDay holds, the day shows the date as yyyy/MM/dd. Otherwise it
        // shows the localized "today" in upper case.
        day_->setText(NMDateUtil::nm_isDateInDifferentDay(record.createdTime)
                          ? NMDateUtil::nm_dateStringFromDate(record.createdTime, QStringLiteral("yyyy/MM/dd"))
                          : NMLocalizedString(QStringLiteral("today")).toUpper());
    } else {
        // Without a creation time, the time reads 00:00 and the day shows the current date.
        time_->setText(QStringLiteral("00:00"));
        day_->setText(NMDateUtil::nm_dateStringFromDate(QDateTime::currentDateTime(), QStringLiteral("yyyy/MM/dd")));
    }
    remark_->setText(record.remark);
    nm_setNumber(number_, NMAmount::groupedText(record.cents()), record.positive);
    day_->sizeToFit();
    setSubviewsStartPosition();

    // Must be set before layoutContent, which picks the remark's layout from it.
    hasRemark_ = !record.remark.isEmpty();
    if (isPad()) {
        orientationDidChange();
        // An offset of minus the top inset is the scrolled-to-top position: with a safe top of 44
        // the inset is 194 and the offset is -194.
        scroll_->setContentOffset(QPointF(0, -scroll_->contentInset().top()));
        scrollViewDidScroll();
        return;
    }
    layoutContent();
    scroll_->setContentOffset(QPointF(0, -scroll_->contentInset().top()));
    scrollViewDidScroll();
}

void NMFlowDetailContentView::orientationDidChange()
{
    // Only the pad relays out here, and only once a record is shown.
    if (!isPad() || !layout_ || !layout_->model)
        return;
    layoutContent();
    if (topMenuIsShowed_)
        fixTagLabel();
    placePadHead();
}

void NMFlowDetailContentView::layoutContent()
{
    const NMSingleRecordModel &record = *layout_->model;
    const QSizeF S = sizeForLayout();
    // Fits the photo and remark to the layout size and sets the content height and insets. The
    // photo's pixel size is read first, the frame is computed from it, and the photo is then
    // decoded at the frame size times the device scale.
    const int safeTop = NMUsefulUtil::nm_safeAresInsetsTop();
    // The photo, decoded at the size it is shown.
    const QByteArray bytes = record.firstImageAsset ? record.firstImageAsset->storedData() : QByteArray();
    const QSize pixels = NMFlowDetailImageView::imageSize(bytes);
    QImage photo;
    if (pixels.isValid() && !pixels.isEmpty()) {
        updateImageViewFrame(pixels);
        photo = NMFlowDetailImageView::decodeScaled(bytes, thumb_->size(), DeviceProfile::current().scale());
    }
    // No readable photo leaves an empty photo view of size 0, so the remark moves up to y 10.
    if (photo.isNull()) {
        thumb_->setImage(QImage());
        thumb_->setGeometry(0, 0, 0, 0);
    } else {
        thumb_->setImage(photo);
    }
    if (dim_)
        dim_->setGeometry(thumb_->rect());

    scroll_->setGeometry(0, 0, int(S.width()), int(S.height()));
    // Equals the top bar's height set in resizeEvent, so content at rest begins just below the
    // bar.
    const int topInset = safeTop + 150;
    scroll_->setContentInset(QMargins(0, topInset, 0, NMUsefulUtil::nm_safeAreaInsets().bottom()));

    qreal contentHeight = 0;
    if (hasRemark_) {
        nm_setLineSpacing(remark_, 10);
        remark_->setTextAlignment(Qt::AlignJustify | Qt::AlignTop);
        const qreal side = contentSide();
        const qreal w = S.width() - 2 * side;
        const qreal h = std::ceil(remark_->sizeThatFits(QSizeF(w, 1e6)).height());
        remarkFrame_ = QRectF(side, thumb_->height() + 10, w, h);
        contentHeight = remarkFrame_.bottom() + 15;
        // A remark that fits without scrolling still gets content one pixel taller than the
        // visible part. With a safe top of 44 and a height of 800, the inset is 194 and the
        // content becomes 607.
        if (contentHeight + topInset <= S.height())
            contentHeight = S.height() - topInset + 1; // always scrolls
        remark_->show();
        // The phone's remark rises into place with the end position; the pad's stays.
        remarkShift_ = isPad() ? 0 : kRemarkShift;
    } else {
        remarkFrame_ = QRectF(contentSide(), thumb_->height() + 10, S.width() - 2 * contentSide(), 0);
        // bottom() + 1 because a QRect's bottom is inclusive; with no photo the content is just
        // the 15 px margin.
        contentHeight = thumb_->geometry().bottom() + 1 + 15;
        if (thumb_->height() == 0)
            contentHeight = 15;
        remark_->hide();
        remarkShift_ = 0;
    }
    // On the phone the remark starts kRemarkShift lower, and setSubviewsToEndPosition puts it at
    // remarkFrame_.
    remark_->setGeometry(remarkFrame_.translated(0, remarkShift_).toRect());
    scroll_->setContentHeight(contentHeight);
}

void NMFlowDetailContentView::updateImageViewFrame(const QSize &imagePixels)
{
    // The width fills between the side margins, and the height keeps the aspect ratio and is
    // floored. On a phone 375 wide, w is 345, and a 4000×3000 photo gives h = floor(258.75) = 258.
    // A height over the layout height by at most one pixel is clamped to it.
    const QSizeF S = sizeForLayout();
    const qreal w = S.width() - 2 * contentSide();
    qreal h = std::floor(w * imagePixels.height() / qreal(imagePixels.width()));
    if (h > S.height() && h - S.height() <= 1)
        h = S.height();
    thumb_->setGeometry(QRectF(contentSide(), 0, w, h).toRect());
}

// ---- Positions

void NMFlowDetailContentView::placePadHead()
{
    // The pad head: the icon is 28×28 at (53, 33) with the tag beside it, centred on it; the
    // amount spans below; the time is right-aligned under the amount with the day 3 px to its
    // left.
    const QSizeF S = sizeForLayout();
    constexpr qreal kSide = kPadSide;
    iconFrame_ = QRectF(kSide, 33, 28, 28);
    QSizeF tagSize = tag_->sizeThatFits(QSizeF(std::max<qreal>(0, S.width() - iconFrame_.right() - 5 - kSide), 100));
    // While the top bar shows, the tag is capped at the width less 170, the same cap fixTagLabel
    // applies.
    if (topMenuIsShowed_)
        tagSize.setWidth(std::min(tagSize.width(), std::max<qreal>(0, S.width() - 170)));
    tagFrame_ = QRectF(QPointF(iconFrame_.right() + 5, iconFrame_.center().y() - tagSize.height() / 2), tagSize);
    const qreal numberHeight = std::ceil(number_->sizeThatFits(QSizeF(S.width() - 2 * kSide, 100)).height());
    numberFrame_ = QRectF(kSide, iconFrame_.bottom() + 5, std::max<qreal>(0, S.width() - 2 * kSide), numberHeight);
    const QSizeF timeSize = time_->sizeThatFits(QSizeF(300, 100));
    timeFrame_ = QRectF(QPointF(S.width() - kSide - timeSize.width(), numberFrame_.bottom() + 5), timeSize);
    const QSizeF daySize = day_->sizeThatFits(QSizeF(300, 100));
    dayFrame_ = QRectF(QPointF(timeFrame_.x() - 3 - daySize.width(), numberFrame_.bottom() + 5), daySize);
    placeHead();
    placeSmallButtons();
}

void NMFlowDetailContentView::setSubviewsStartPosition()
{
    // The pad shows the head unshifted and opaque at once, with no start state to animate from.
    endPosition_ = false;
    if (isPad()) {
        for (QWidget *w : QList<QWidget *>{icon_, tag_, number_, time_, thumb_, scroll_, day_, topMenu_})
            nm_setWidgetOpacity(w, 1);
        headShift_ = 0;
        remarkShift_ = 0;
        placePadHead();
        return;
    }
    const QSizeF S = sizeForLayout();
    const int safeTop = NMUsefulUtil::nm_safeAresInsetsTop();
    for (QWidget *w : QList<QWidget *>{icon_, tag_, number_, time_, thumb_, scroll_, day_, topMenu_})
        nm_setWidgetOpacity(w, 0);

    const QSizeF timeSize = time_->sizeThatFits(QSizeF(300, 100));
    // Sizes from the tapped row where it left them.
    QSizeF tagSize = layout_ ? layout_->originalFrame().tagLabelFrame.size() : QSizeF();
    if (tagSize.isEmpty())
        tagSize = tag_->sizeThatFits(QSizeF(S.width() - 90, 100));
    qreal numberHeight = layout_ ? layout_->originalFrame().numberLabelFrame.height() : 0;
    if (numberHeight <= 0)
        numberHeight = std::ceil(number_->sizeThatFits(QSizeF(S.width() - 30, 100)).height());

    // The tag sits at x 44 (a 15 margin, the 24 icon and a 5 gap), 20 below the safe top, and the
    // 24 px icon is centred on it.
    tagFrame_ = QRectF(QPointF(15 + 24 + 5, safeTop + 20), tagSize);
    iconFrame_ = QRectF(15, tagFrame_.center().y() - 12, 24, 24);
    numberFrame_ = QRectF(15, tagFrame_.bottom() + 10, S.width() - 30, numberHeight);
    timeFrame_ = QRectF(QPointF(S.width() - timeSize.width() - 15, numberFrame_.bottom() + 10), timeSize);
    const QSizeF daySize = day_->sizeThatFits(QSizeF(300, 100));
    dayFrame_ = QRectF(QPointF(timeFrame_.x() - 5 - daySize.width(), timeFrame_.y()), daySize);
    if (topMenuIsShowed_)
        fixTagLabel();
    // The head starts kHeadShift away and transparent; the end position moves it to 0 and opaque.
    setHeadShift(kHeadShift, 0);
}

void NMFlowDetailContentView::setSubviewsToEndPosition()
{
    endPosition_ = true;
    // Also shows the photo, the scroll view and the top bar that the phone's start position hid.
    for (QWidget *w : QList<QWidget *>{thumb_, scroll_, day_, icon_, number_, tag_, time_, topMenu_})
        nm_setWidgetOpacity(w, 1);
    remarkShift_ = 0;
    if (hasRemark_)
        remark_->setGeometry(remarkFrame_.toRect());
    setHeadShift(0, 1);
    if (topMenuIsShowed_) {
        fixTagLabel();
        placeHead();
    }
}

void NMFlowDetailContentView::setHeadShift(qreal shift, qreal alpha)
{
    // The frames are kept unshifted, and the shift is added only when placing, so one number moves
    // the whole head.
    headShift_ = shift;
    placeHead();
    for (QWidget *w : headViews())
        nm_setWidgetOpacity(w, alpha);
}

void NMFlowDetailContentView::placeHead()
{
    const QPointF d(0, headShift_);
    icon_->setGeometry(iconFrame_.translated(d).toRect());
    // Text labels use toAlignedRect, which rounds outward, so fractional sizes are not cut down;
    // the icon and amount round to the nearest pixel.
    tag_->setGeometry(tagFrame_.translated(d).toAlignedRect());
    number_->setGeometry(numberFrame_.translated(d).toRect());
    time_->setGeometry(timeFrame_.translated(d).toAlignedRect());
    day_->setGeometry(dayFrame_.translated(d).toAlignedRect());
}

void NMFlowDetailContentView::fixTagLabel()
{
    // Only ever narrows the tag, and does nothing while the view is 170 wide or less.
    const qreal maxWidth = width() - 170;
    if (maxWidth > 0 && tagFrame_.width() > maxWidth)
        tagFrame_.setWidth(maxWidth);
}

// ---- Buttons

QRectF NMFlowDetailContentView::largeButtonFrame(int index, bool shown) const
{
    // The buttons are centred. Shown, their tops sit 170, 120 and 70 above the bottom, delete
    // highest; hidden, they sit 50 below it. With a height of 800, delete is at 630 shown and 850
    // hidden.
    static constexpr qreal kShownOffset[3] = {170, 120, 70};
    const qreal x = (width() - kLargeButtonSize) / 2;
    const qreal y = shown ? height() - kShownOffset[index] : height() + 50;
    return QRectF(x, y, kLargeButtonSize, kLargeButtonSize);
}

void NMFlowDetailContentView::placeButtons()
{
    for (int i = 0; i < 3; ++i) {
        const QRectF hidden = largeButtonFrame(i, false), shown = largeButtonFrame(i, true);
        // Each button blends between its hidden y and shown y by its own progress in shown_.
        const qreal t = shown_[size_t(i)];
        large_[size_t(i)]->setGeometry(QRectF(hidden.x(), mix(hidden.y(), shown.y(), t), hidden.width(),
                                              hidden.height())
                                           .toRect());
    }
}

void NMFlowDetailContentView::setMenuElemetsToShowPosition()
{
    shown_ = {1, 1, 1};
    placeButtons();
}

void NMFlowDetailContentView::setMenuElemetsToDismissPosition()
{
    shown_ = {0, 0, 0};
    placeButtons();
}

void NMFlowDetailContentView::showMenu()
{
    // Running menu springs are cancelled and the buttons restart from hidden. The first rises
    // after 0.3 s and each next one 0.2 s later.
    for (int i = 0; i < 3; ++i)
        AnimationManager::shared().remove(this, kMenuAnimation.arg(i));
    setMenuElemetsToDismissPosition();
    for (int i = 0; i < 3; ++i) {
        auto anim = SpringAnimation::make(0, 1, double(0.55f), 3.3, 10.3);
        anim->setDelay(0.3 + 0.2 * i);
        anim->setUpdateHandler([this, i](double v) {
            shown_[size_t(i)] = v;
            placeButtons();
        });
        AnimationManager::shared().add(this, kMenuAnimation.arg(i), anim);
    }
}

void NMFlowDetailContentView::didmissMenu()
{
    for (int i = 0; i < 3; ++i)
        AnimationManager::shared().remove(this, kMenuAnimation.arg(i));
    setMenuElemetsToShowPosition();
    // One spring under index 0's key lowers all three buttons together after 0.1 s, starting from
    // the shown position.
    auto anim = SpringAnimation::make(1, 0, 0.25, 3.3, 10.3);
    anim->setDelay(0.1);
    anim->setUpdateHandler([this](double v) {
        shown_ = {v, v, v};
        placeButtons();
    });
    AnimationManager::shared().add(this, kMenuAnimation.arg(0), anim);
}

// ---- Top bar

void NMFlowDetailContentView::setBlurAlpha(qreal alpha) { nm_setWidgetOpacity(blur_, std::clamp<qreal>(alpha, 0, 1)); }

void NMFlowDetailContentView::scrollViewDidScroll()
{
    const qreal top = scroll_->contentInset().top();
    const qreal y = scroll_->contentOffset().y();
    // The blur follows how far the content has scrolled under the bar. At rest the offset is -top
    // and the alpha is 0; with a top of 194, an offset of -97 gives 0.5; at or past 0 the alpha is
    // 1.
    setBlurAlpha(y < 0 && top > 0 ? (top - std::abs(y)) / top : 1);
    if (topMenuIsShowed_)
        return;
    const bool userMoved = scroll_->isDragging() || static_cast<DetailScrollView *>(scroll_)->wheeling;
    // Only scrolls made by the user count, not the offsets setLayout sets. Once shown, the top
    // menu stays, since nothing in this file clears topMenuIsShowed_.
    if (userMoved && top + scroll_->contentHeight() > height()) {
        topMenuIsShowed_ = true;
        showTopMenu();
    }
}

void NMFlowDetailContentView::showTopMenu()
{
    const QStringList images{QStringLiteral("icon_delete"), QStringLiteral("icon_edit"), QStringLiteral("icon_cancel")};
    const QStringList names{QStringLiteral("detailSmallDelete"), QStringLiteral("detailSmallEdit"),
                            QStringLiteral("detailSmallCancel")};
    for (int i = 0; i < 3; ++i) {
        // Over the bar rather than in it, so the bar itself lets drags through to the content.
        QAbstractButton *small = createAButtonWithImageNamed(images[i], false, this);
        small->setObjectName(names[i]);
        QAbstractButton *large = large_[size_t(i)];
        // The small twin clicks the large one, so the screen's actions run unchanged.
        connect(small, &QAbstractButton::clicked, large, [large] { large->click(); });
        small_[size_t(i)] = small;
        nm_setWidgetOpacity(small, 0);
        // The large buttons take no more clicks once they fade.
        large->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The small buttons start 20 low and slide up as they fade in, while the large ones fade out
    // over 0.25 s; at the end the large buttons are hidden.
    smallShift_ = 20;
    placeSmallButtons();
    fixTagLabel();
    placeHead();
    auto anim = BasicAnimation::make(0, 1, 0.25);
    anim->setUpdateHandler([this](double v) {
        smallShift_ = 20 * (1 - v);
        placeSmallButtons();
        for (int i = 0; i < 3; ++i) {
            nm_setWidgetOpacity(large_[size_t(i)], 1 - v);
            nm_setWidgetOpacity(small_[size_t(i)], v);
        }
    });
    anim->setCompletion([this](bool) {
        for (QAbstractButton *large : large_)
            large->hide();
    });
    AnimationManager::shared().add(this, kTopMenuAnimation, anim);
}

void NMFlowDetailContentView::placeSmallButtons()
{
    // Before showTopMenu there are no small buttons to place.
    if (!small_[0])
        return;
    // Laid out right to left from 15 inside the top bar's right edge, cancel rightmost, 10 apart,
    // centred on the tag plus the slide offset.
    const qreal cy = tagFrame_.center().y() + smallShift_;
    qreal right = topMenu_->width() - 15;
    for (int i = 2; i >= 0; --i) {
        QAbstractButton *b = small_[size_t(i)];
        b->setGeometry(QRectF(right - kSmallButtonSize, cy - kSmallButtonSize / 2, kSmallButtonSize, kSmallButtonSize)
                           .toRect());
        right -= kSmallButtonSize + 10;
    }
}

// ---- Theme and taps

void NMFlowDetailContentView::dayOrNightUpdate(bool light)
{
    // The old dim layer is deleted, and a new one sized to the photo is made only for night.
    for (QAbstractButton *b : large_) {
        static_cast<DetailButton *>(b)->plate = dk_detailEditColor().current();
        b->update();
    }
    delete dim_;
    if (!light) {
        dim_ = new DimView(thumb_);
        dim_->setGeometry(thumb_->rect());
        dim_->show();
    }
}

void NMFlowDetailContentView::didTapImage()
{
    if (didTapImageHanlder_)
        didTapImageHanlder_(thumb_);
}

void NMFlowDetailContentView::resizeEvent(QResizeEvent *)
{
    // The top bar is kept as tall as the scroll view's top inset, safe top plus 150.
    topMenu_->setGeometry(0, 0, width(), NMUsefulUtil::nm_safeAresInsetsTop() + 150);
    placeButtons();
    placeSmallButtons();
    if (isPad() && layout_) {
        // The content keeps its place, within the new extent.
        const qreal y = scroll_->contentOffset().y();
        orientationDidChange();
        scroll_->setContentOffset(QPointF(0, y));
        scrollViewDidScroll();
    }
}

} // namespace nm
