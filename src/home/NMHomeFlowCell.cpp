/*
 * Draws one home row and animates it for the detail transitions. setLayout fills the labels and
 * images from a precomputed layout and places them in content_, the paper area inset by the
 * receipt margins. The hidden progress hidden_ lifts the elements by up to 5 points and fades
 * them; thumbAlpha_ and remarkAlpha_ multiply in on top, so the thumbnail and the remark can fade
 * separately. Two keyed AnimationManager entries drive these values, and setLayout removes both
 * before showing a new record. Theme and language changes refresh the row, after a database check
 * that its record is still live.
 */
#include "NMHomeFlowCell.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "Database.h"
#include "FontExtensions.h"
#include "ImageExtensions.h"
#include "Label.h"
#include "LabelExtensions.h"
#include "NMAmount.h"
#include "NMDateUtil.h"
#include "NMIconImages.h"
#include "NotificationCenter.h"
#include "ObjectExtensions.h"
#include "PickerSetters.h"
#include "ThemeManager.h"
#include "ViewControllerExtensions.h"
#include "WidgetOpacity.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>

namespace nm {

namespace {
// Keys under which this cell's animations are registered, so setLayout can remove them.
const QString kElementsAnimation = QStringLiteral("elementsAni");
const QString kThumbAnimation = QStringLiteral("thumbAlphaAni");

void setOpacity(QWidget *w, qreal opacity)
{
    nm_setWidgetOpacity(w, opacity);
}

// A null image gives a null pixmap, which setLayout uses to hide the thumbnail.
QPixmap roundedThumb(const QImage &image, qreal radius)
{
    if (image.isNull())
        return {};
    const QSize size(34, 34);
    const qreal scale = 2;
    // 34 × 34 points at pixel ratio 2: a 68 × 68 backing, the size setLayout asks the record for.
    QPixmap pm(size * scale);
    pm.setDevicePixelRatio(scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    p.setClipPath(clip);
    // The photo covers the square (centred), so every thumbnail is a rounded square.
    QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size), Qt::KeepAspectRatioByExpanding);
    const QRectF target(QPointF((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2), fitted);
    p.drawImage(target, image);
    return pm;
}

// The line under a row. It paints its colour instead of filling an opaque background: Qt
// repaints an opaque widget on its own, outside the picture of a fading ancestor (the receipt
// under the calendar), which left a line of the faded list on screen.
class FlowCellSeparator : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), dk_separatorColorForCell().current()); }
};
} // namespace

qreal NMHomeFlowCell::paperMargin() { return nm_resizeablePadding(); }

NMHomeFlowCell::NMHomeFlowCell(QWidget *parent) : QWidget(parent)
{
    // The row itself takes no clicks, so they reach whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    content_ = new QWidget(this);
    content_->setAttribute(Qt::WA_NoSystemBackground);

    icon_ = new QLabel(content_);
    icon_->setAlignment(Qt::AlignCenter);
    thumb_ = new QLabel(content_);
    thumb_->setAlignment(Qt::AlignCenter);

    date_ = new Label(QStringLiteral("00:00"), content_);
    date_->setFont(nm_normalFontWithSize(10));
    date_->setLineBreakMode(Qt::ElideNone);
    dk_setTextColorPicker(date_, dk_dimTextColor());

    tag_ = nm_labelWithFontSize(17, nm_commonTextColor(), QStringLiteral("--"), content_);
    dk_setTextColorPicker(tag_, dk_commonTextColor());
    remark_ = nm_labelWithFontSize(12, nm_commonTextColor(), QString(), content_);
    dk_setTextColorPicker(remark_, dk_dimTextColor());

    number_ = new Label(QStringLiteral("0.00"), content_);
    number_->setFont(nm_numberFontWithSize(NMHomeFlowCellLayout::kNumberFontSize));
    number_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    number_->setAdjustsFontSizeToFitWidth(true);

    bottomLine_ = new FlowCellSeparator(content_);
    ThemeManager::sharedInstance().bind(bottomLine_, QStringLiteral("separator"),
                                        [line = bottomLine_](ThemeVersion) { line->update(); });

    ThemeManager::sharedInstance().bind(this, QStringLiteral("NMHomeFlowCell"),
                                        [this](ThemeVersion) { didChangeTheme(); });
    nm_setLanguageChangedHandler(date_, [this](QObject *, const QString &) { updateDateLabel(); });
}

// e.g. width 300 with margin 10: the paper spans x 10 to 290 (280 wide) and the line sits at its
// bottom, 274 wide, inset 3 on each side.
void NMHomeFlowCell::resizeEvent(QResizeEvent *)
{
    const qreal m = paperMargin();
    content_->setGeometry(QRectF(m, 0, width() - 2 * m, height()).toRect());
    bottomLine_->setGeometry(3, content_->height() - 1, content_->width() - 6, 1);
}

void NMHomeFlowCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool night = ThemeManager::sharedInstance().isNight();
    const qreal m = paperMargin();
    // Only the paper area is filled; the margins are left unpainted.
    p.fillRect(QRectF(m, 0, width() - 2 * m, height()), night ? QColor(0x07, 0x07, 0x07) : QColor(Qt::white));
}

QList<QWidget *> NMHomeFlowCell::elements() const
{
    return {icon_, thumb_, date_, tag_, remark_, number_};
}

void NMHomeFlowCell::placeElements(qreal hidden)
{
    if (!layout_)
        return;
    // Progress 0 leaves the layout frames as they are; 1 raises each by 5 points.
    const QPointF shift(0, -5 * hidden);
    icon_->setGeometry(layout_->iconFrame.translated(shift).toRect());
    thumb_->setGeometry(layout_->thumbImageViewFrame.translated(shift).toRect());
    // The date uses the outward-rounded rect so its fitted width from updateDateLabel is not cut
    // short.
    date_->setGeometry(layout_->dateLabelFrame.translated(shift).toAlignedRect());
    tag_->setGeometry(layout_->tagLabelFrame.translated(shift).toRect());
    remark_->setGeometry(layout_->remarkLabelFrame.translated(shift).toRect());
    number_->setGeometry(layout_->numberLabelFrame.translated(shift).toRect());
}

void NMHomeFlowCell::setElementsOpacity(qreal opacity)
{
    for (QWidget *w : elements())
        setOpacity(w, w == thumb_ ? opacity * thumbAlpha_ : w == remark_ ? opacity * remarkAlpha_ : opacity);
}

void NMHomeFlowCell::setThumbAlpha(qreal alpha)
{
    thumbAlpha_ = alpha;
    // Scaled by 1 − hidden_ so a hidden row stays hidden while the alpha changes.
    setOpacity(thumb_, alpha * (1 - hidden_));
}

void NMHomeFlowCell::setLayout(const NMHomeFlowCellLayoutPtr &layout)
{
    if (!layout)
        return;
    // Stops running animations so they cannot rewrite this row after it shows another record.
    AnimationManager::shared().remove(this, kElementsAnimation);
    AnimationManager::shared().remove(this, kThumbAnimation);
    hidden_ = 0;
    remarkAlpha_ = 1;
    layout_ = layout;
    // The layout's model must not be null here.
    const NMSingleRecordModel &record = *layout->model;
    placeElements(0);
    updateDateLabel();

    const QString iconName = record.categoryModel ? record.categoryModel->iconName : QString();
    icon_->setPixmap(NMIconImages::image(iconName, layout->iconFrame.size(), dk_dimTextColor().current(),
                                         NMIconImages::Unknown::GeneralCategory));

    const QPixmap thumb = roundedThumb(record.getThumbImageWithSize(QSize(68, 68)), 5);
    thumb_->setPixmap(thumb);
    thumb_->setVisible(!thumb.isNull());

    tag_->setText(record.getDisplayTitle());
    nm_setNumber(number_, NMAmount::plainText(record.cents()), record.positive);
    remark_->setText(record.remark);
    setElementsOpacity(1);
    // Applied after the elements' opacity so the thumbnail ends at 0.35 at night and 1 by day.
    setThumbAlpha(ThemeManager::sharedInstance().isNight() ? 0.35 : 1.0);
}

void NMHomeFlowCell::setIsBottom(bool bottom)
{
    isBottom_ = bottom;
    // The bottom row draws no separator.
    bottomLine_->setHidden(bottom);
}

void NMHomeFlowCell::updateDateLabel()
{
    if (!layout_ || !layout_->model)
        return;
    const NMSingleRecordModel &record = *layout_->model;
    tag_->setText(record.getDisplayTitle());
    // An invalid creation time shows "00:00".
    date_->setText(record.createdTime.isValid() ? NMDateUtil::nm_friendlyDateStringFromDate(record.createdTime)
                                                : QStringLiteral("00:00"));
    const QSizeF fitted = date_->sizeThatFits(QSizeF(1000, 1000));
    // The fitted size is written back into the shared layout, so the next placeElements uses it
    // too.
    layout_->dateLabelFrame = QRectF(layout_->dateLabelFrame.topLeft(), fitted);
    date_->setGeometry(layout_->dateLabelFrame.translated(0, -5 * hidden_).toAlignedRect());
}

bool NMHomeFlowCell::recordIsValid() const
{
    if (!layout_ || !layout_->model)
        return false;
    db::Database *database = db::Database::defaultDatabase();
    // With no database open the record counts as live.
    if (!database)
        return true;
    const auto stored = database->object<NMSingleRecordModel>(layout_->model->md5);
    // Looked up by md5; a missing record or one flagged deleted is not live.
    return stored && !stored->deleted;
}

void NMHomeFlowCell::updateStatus()
{
    if (layout_ && recordIsValid())
        updateDateLabel();
}

void NMHomeFlowCell::didChangeTheme()
{
    if (!layout_)
        return;
    if (!recordIsValid()) {
        // A row whose record is gone is not redrawn; the notification is posted instead.
        NotificationCenter::defaultCenter().post(QStringLiteral("kNMDidUpdateACategoryNotification"));
        return;
    }
    const NMSingleRecordModel &record = *layout_->model;
    setThumbAlpha(ThemeManager::sharedInstance().isNight() ? 0.35 : 1.0);
    const QString iconName = record.categoryModel ? record.categoryModel->iconName : QString();
    icon_->setPixmap(NMIconImages::image(iconName, layout_->iconFrame.size(), dk_dimTextColor().current(),
                                         NMIconImages::Unknown::GeneralCategory));
    nm_setNumber(number_, NMAmount::plainText(record.cents()), record.positive);
    update();
}

void NMHomeFlowCell::hideElements()
{
    // Starting from the current progress lets hideElements and showElements take over from each
    // other mid-way without a jump, since they share one key.
    const qreal from = hidden_;
    auto anim = BasicAnimation::make(from, 1, 0.25);
    anim->setUpdateHandler([this](double v) {
        hidden_ = v;
        placeElements(v);
        setElementsOpacity(1 - v);
    });
    AnimationManager::shared().add(this, kElementsAnimation, anim);
}

void NMHomeFlowCell::showElements()
{
    const qreal from = hidden_;
    auto anim = BasicAnimation::make(from, 0, 0.25);
    anim->setUpdateHandler([this](double v) {
        hidden_ = v;
        placeElements(v);
        setElementsOpacity(1 - v);
    });
    // On completion the thumbnail's alpha becomes 1 when it has a picture and 0 when it has none.
    anim->setCompletion([this](bool) { setThumbAlpha(thumb_->pixmap().isNull() ? 0 : 1); });
    AnimationManager::shared().add(this, kElementsAnimation, anim);
}

void NMHomeFlowCell::fadeInThumbAndRemark()
{
    // Target 0 with no picture, 0.35 at night, 1 otherwise.
    const qreal target = thumb_->pixmap().isNull() ? 0 : ThemeManager::sharedInstance().isNight() ? 0.35 : 1.0;
    auto apply = [this](qreal thumb, qreal remark) {
        thumbAlpha_ = thumb;
        remarkAlpha_ = remark;
        setOpacity(thumb_, thumbAlpha_ * (1 - hidden_));
        setOpacity(remark_, remarkAlpha_ * (1 - hidden_));
    };
    // Both start at zero at once, before the animation's first frame.
    apply(0, 0);
    auto anim = BasicAnimation::make(0, 1, 0.25);
    // e.g. at v = 0.5 at night the thumbnail is at 0.175 and the remark at 0.5; the separate key
    // leaves a running elements animation alone.
    anim->setUpdateHandler([apply, target](double v) { apply(target * v, v); });
    anim->setCompletion([apply, target](bool) { apply(target, 1); });
    AnimationManager::shared().add(this, kThumbAnimation, anim);
}

void NMHomeFlowCell::calculateOriginalFrame()
{
    if (!layout_)
        return;
    ViewController *top = currentViewController();
    // With no current view controller the frames are taken relative to this row's own window.
    QWidget *root = top ? top->view() : window();
    auto toRoot = [&](QWidget *w) {
        // The widget's origin minus the root's origin, both in window coordinates, gives the frame
        // relative to the root view.
        return QRectF(w->mapTo(root->window(), QPoint(0, 0)) - root->mapTo(root->window(), QPoint(0, 0)),
                      QSizeF(w->size()));
    };
    auto &frames = layout_->originalFrame();
    frames.dateLabelFrame = toRoot(date_);
    frames.tagLabelFrame = toRoot(tag_);
    frames.remarkLabelFrame = toRoot(remark_);
    frames.numberLabelFrame = toRoot(number_);
    frames.iconFrame = toRoot(icon_);
}

} // namespace nm
