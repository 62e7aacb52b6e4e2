/*
 * Lays out one budget row's card in one of two looks, chosen by the model's isSetted, and splits
 * clicks between the amount-setting area and the rest of the row. setDisplayModel picks the look,
 * tints the icon and registers the cell on the model. layoutLabels places everything from cardRect
 * and the labels' fitted sizes, and runs again on each resize. A left press snapshots the row into
 * a PressCover that scales down; the release scales it back and removes it. Where the press landed
 * decides which handler the release may call. A press that starts in the setting area and ends
 * outside it calls neither.
 */
#include "NQBudgetCategoryCell.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "FeedbackExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMIconImages.h"
#include "NMProgressBar.h"
#include "NQCategoryIconView.h"
#include "ThemeManager.h"
#include "WidgetRendering.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
constexpr int kInset = 16;
constexpr int kCardHeight = 95;
// The key under which AnimationManager keeps this row's press animation. pressScale reads the
// running value through the same key.
const char *kScaleKey = "pressScale";

// Looked up on each call, so comparisons in numberKeyboardInputState use the current localisation.
QString unsettedText()
{
    return Glossmer::sharedInstance().localizedStringForKey(QStringLiteral("unsetted"));
}

// The pressed row: its picture scaled about the centre over the list background.
class PressCover : public QWidget {
public:
    // Ignores the mouse so it never takes the row's clicks. Its geometry is taken once, from the
    // row's rect at creation.
    PressCover(const QPixmap &picture, QWidget *parent) : QWidget(parent), picture_(picture)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
    }
    void setScale(double s)
    {
        scale_ = s;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The background fill hides the row's live children around the shrinking picture.
        // Translating to the centre, scaling and translating back scales about the middle.
        p.fillRect(rect(), nq_viewGaryColorPicker().current());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(scale_, scale_);
        p.translate(-width() / 2.0, -height() / 2.0);
        p.drawPixmap(rect(), picture_);
    }

private:
    QPixmap picture_;
    double scale_ = 1;
};
} // namespace

NQBudgetCategoryCell::NQBudgetCategoryCell(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    iconView_ = new NQCategoryIconView(this);
    iconView_->setCornerRadius(19);
    nameLabel_ = new Label(this);
    nameLabel_->setFont(nm_normalFontWithSize(16));
    nameLabel_->setTextColorPicker(nq_primaryTextColorPicker());
    primaryLabel_ = new Label(this);
    primaryLabel_->setObjectName(QStringLiteral("primaryLabel"));
    primaryLabel_->setFont(nm_normalFontWithSize(14));
    primaryLabel_->setTextColorPicker(nq_secondaryTextColorPicker());
    percentLabel_ = new Label(this);
    percentLabel_->setFont(nm_normalFontWithSize(12));
    percentLabel_->setTextColorPicker(nq_secondaryTextColorPicker());
    progressBar_ = new NMProgressBar(this);
    progressBar_->setProgressColor(nq_mainProgressTinColor());
    progressBar_->setTrackColorPicker(nq_progressTrackColorPicker());
    progressBar_->setLineWidth(5);
    // The card and background colours come from pickers, so a theme change only needs a repaint.
    ThemeManager::sharedInstance().bind(this, QStringLiteral("budgetRow"), [this](ThemeVersion) { update(); });
}

QRect NQBudgetCategoryCell::cardRect() const
{
    // Inset 16 on each side and 95 high at the top of the 105-high row, which leaves 10 points
    // below the card.
    return {kInset, 0, width() - 2 * kInset, kCardHeight};
}

QRect NQBudgetCategoryCell::expandRect() const
{
    const QRect card = cardRect();
    // The expand mark: a 24-point glyph with insets 12/16, its top 12 above the icon's top.
    const int iconTop = card.top() + (kCardHeight - 64) / 2;
    return {card.right() + 1 - (16 + 24 + 16), iconTop - 12, 16 + 24 + 16, 12 + 24 + 12};
}

QRect NQBudgetCategoryCell::settingAreaRect() const
{
    // From the row's left edge to 13 points past the amount's end, full height.
    const int right = primaryLabel_->geometry().left() + int(std::ceil(primaryLabel_->sizeThatFits({1e6, 100}).width())) + 13;
    return {0, 0, right, height()};
}

void NQBudgetCategoryCell::setDisplayModel(NQBudgetCategoryDisplayModel *model)
{
    model_ = model;
    // A null model only clears model_; the labels keep whatever they showed before.
    if (!model_)
        return;
    if (model_->isSetted)
        settedStatus();
    else
        unsettedStatus();
    // An invalid or empty hex falls back to the main green. The same 25%-alpha colour is used for
    // both themes.
    QColor bg(model_->iconBgColorHex);
    if (!bg.isValid())
        bg = nm_mainGreenColor();
    bg.setAlphaF(0.25f);
    iconView_->setBgColorPicker(ColorPicker(bg, bg));
    // The back-pointer lets the model's owner reach the row now showing it. The QPointer clears if
    // the row is destroyed.
    model_->cell = this;
}

void NQBudgetCategoryCell::settedStatus()
{
    setLook_ = true;
    progressBar_->setProgressColor(model_->isOver ? nq_mainProgressOverColor() : nq_mainProgressTinColor());
    iconView_->setIconName(model_->iconName);
    nameLabel_->setText(model_->title);
    primaryLabel_->setText(model_->subTitle);
    // The bar is clamped at full although progress may exceed 1; isOver alone picks the over
    // colour.
    progressBar_->setProgress(std::min(model_->progress, 1.0));
    percentLabel_->setText(model_->rightText);
    percentLabel_->show();
    progressBar_->show();
    layoutLabels();
}

void NQBudgetCategoryCell::unsettedStatus()
{
    setLook_ = false;
    iconView_->setIconName(model_->iconName);
    nameLabel_->setText(model_->title);
    // The unset look shows the localised "not set" text instead of subTitle and hides the bar.
    // layoutLabels then moves rightText to the row's right end.
    primaryLabel_->setText(unsettedText());
    percentLabel_->setText(model_->rightText);
    percentLabel_->show();
    progressBar_->hide();
    layoutLabels();
}

void NQBudgetCategoryCell::numberKeyboardInputState()
{
    // Only the "not set" text turns to "0", so the keypad starts from a number; a set amount stays
    // as it is for editing.
    if (primaryLabel_->text() == unsettedText())
        primaryLabel_->setText(QStringLiteral("0"));
}

void NQBudgetCategoryCell::clearNumberKeyboardInput()
{
    // Always returns to the unset look, whatever model_->isSetted is. Without a model nothing
    // changes.
    if (model_)
        unsettedStatus();
}

void NQBudgetCategoryCell::resizeEvent(QResizeEvent *)
{
    layoutLabels();
}

void NQBudgetCategoryCell::layoutLabels()
{
    const QRect card = cardRect();
    const QRect icon(card.left() + 16, card.top() + (kCardHeight - 64) / 2, 64, 64);
    iconView_->setGeometry(icon);
    const int textLeft = icon.right() + 1 + 12;
    const auto fit = [](Label *l) { return l->sizeThatFits({1e6, 100}).toSize(); };
    const QSize name = fit(nameLabel_);
    // The name is capped so it ends at least 48 points before the card's right edge, where the
    // expand mark sits.
    nameLabel_->setGeometry(textLeft, icon.top() + 6, std::min(name.width(), card.right() - textLeft - 48), name.height());
    const QSize primary = fit(primaryLabel_);
    const QSize percent = fit(percentLabel_);
    if (setLook_) {
        // Wide enough for what the keypad types; the tap area follows the text itself.
        primaryLabel_->setGeometry(textLeft, nameLabel_->geometry().bottom() + 1 + 3, std::max(primary.width(), 150),
                                   primary.height());
        // The bar is 9 points below the amount, 130 wide and 5 high, matching setLineWidth(5). The
        // percent text is vertically centred on the bar.
        const QRect bar(textLeft, primaryLabel_->geometry().bottom() + 1 + 9, 130, 5);
        progressBar_->setGeometry(bar);
        percentLabel_->setGeometry(bar.right() + 1 + 12, bar.center().y() - percent.height() / 2, percent.width(),
                                   percent.height());
    } else {
        // Unset look: the amount's bottom sits 6 points above the icon's bottom. The percent text
        // is right-aligned 32 points from the row's edge and centred on the amount's line.
        primaryLabel_->setGeometry(textLeft, icon.bottom() + 1 - 6 - primary.height(), std::max(primary.width(), 120),
                                   primary.height());
        percentLabel_->setGeometry(width() - 32 - percent.width(),
                                   primaryLabel_->geometry().center().y() - percent.height() / 2, percent.width(),
                                   percent.height());
    }
    update();
}

double NQBudgetCategoryCell::pressScale() const
{
    // pressed_ picks the fallback passed to AnimationManager: 0.9 while held, 1.0 after release.
    return AnimationManager::shared().value(this, QString::fromLatin1(kScaleKey), pressed_ ? 0.9 : 1.0);
}

void NQBudgetCategoryCell::animateScale(double to)
{
    // Found by object name among direct children, so a cover that is still animating is reused and
    // a second press does not stack another.
    auto *cover = findChild<QWidget *>(QStringLiteral("pressCover"), Qt::FindDirectChildrenOnly);
    // A cover is created only for a shrink. A grow with no cover does nothing.
    if (!cover && to < 1) {
        // The snapshot is taken before the cover exists, so the picture shows the row itself.
        const QPixmap picture = nm_grab(this);
        auto *c = new PressCover(picture, this);
        c->setObjectName(QStringLiteral("pressCover"));
        c->show();
        cover = c;
    }
    if (!cover)
        return;
    // The callbacks go through a QPointer, so they do nothing once the cover is deleted.
    QPointer<QWidget> coverRef(cover);
    // Starts from the running value, so a reversal mid-animation continues smoothly. For example,
    // a release at 0.95 animates from 0.95 to 1.0.
    const double from = pressScale();
    auto a = BasicAnimation::make(from, to, 0.2, TimingCurve::EaseOut);
    a->setUpdateHandler([coverRef](double v) {
        if (coverRef)
            static_cast<PressCover *>(coverRef.data())->setScale(v);
    });
    a->setCompletion([coverRef, to](bool finished) {
        // Only a finished grow removes the cover. An unfinished one leaves the cover for the next
        // press to reuse.
        if (finished && to >= 1 && coverRef) {
            coverRef->hide(); // the row itself shows again at once
            coverRef->deleteLater();
        }
    });
    AnimationManager::shared().add(this, QString::fromLatin1(kScaleKey), a);
}

void NQBudgetCategoryCell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    // Decided at press time, so moving into or out of the area afterwards does not change which
    // handler is allowed.
    pressInSetting_ = settingAreaRect().contains(event->position().toPoint());
    animateScale(0.9);
}

void NQBudgetCategoryCell::mouseReleaseEvent(QMouseEvent *event)
{
    if (!pressed_)
        return;
    pressed_ = false;
    animateScale(1.0);
    const QPoint at = event->position().toPoint();
    // A release outside the row cancels both actions.
    if (!rect().contains(at))
        return;
    if (pressInSetting_ && settingAreaRect().contains(at)) {
        if (priceSetButtonActionHandler)
            priceSetButtonActionHandler();
    } else if (!pressInSetting_) {
        // Haptic feedback is given only on the path that opens the detail.
        nm_peekFeedback();
        if (expandButtonActionHandler)
            expandButtonActionHandler();
    }
}

void NQBudgetCategoryCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The row outside the card takes the list's grey; the card is a 16-radius rounded rectangle on
    // top.
    p.fillRect(rect(), nq_viewGaryColorPicker().current());
    QPainterPath card;
    card.addRoundedRect(QRectF(cardRect()), 16, 16);
    p.fillPath(card, nq_cardBGColorPicker().current());
    const bool night = ThemeManager::sharedInstance().themeVersion() == ThemeVersion::Night;
    // The glyph is the 24-point square inside expandRect's 16/12 insets. It is tinted with a fixed
    // grey per theme rather than a picker.
    const QRect mark = expandRect().adjusted(16, 12, -16, -12);
    const QPixmap icon = NMIconImages::image(QStringLiteral("icon_expand"), QSizeF(mark.size()),
                                             night ? QColor(0x99, 0x99, 0x99) : QColor(0xBB, 0xBB, 0xBB));
    p.drawPixmap(mark, icon);
}

} // namespace nm
