/*
 * Runs the upper half of the entry screen: each pad key is passed to the calculator together with
 * the expression label's text and the amount read back from the price label, and both results are
 * written back to the drawer. The labels hold all entry state between keys. result() reads the
 * amount back with separators removed. Direction changes set the background, the badge text and an
 * animated badge colour. updateContentWithModel fills the same labels from a saved record. Most
 * getters and setters forward to the drawer.
 */
#include "NMCalculatorScreen.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "Glossmer.h"
#include "LabelExtensions.h"
#include "NMToast.h"
#include "PickerSetters.h"
#include "StringExtensions.h"
#include "ThemeManager.h"
#include "ViewExtensions.h"

using namespace nm;

NMCalculatorScreen::NMCalculatorScreen(QWidget *parent) : QWidget(parent)
{
    drawer_ = new NMDrawerView(this);
    // The calculator hands over a text key, which is localised here before the error toast is
    // shown.
    calculator_.onExpressionError = [](const QString &key) { NMToast::toastErrorInfo(NMLocalizedString(key)); };
    badgeColor_ = nm_numberKeyboardKeyOutHighedColor();
    setBadgeColor(badgeColor_);
    // Sends a first key through the same path as the pad, so the expression label, badge text and
    // amount label start in the state a key press leaves them.
    inputString(QStringLiteral("0"));
    // The background, band and expression label are coloured with values resolved for one theme
    // version, so each theme change has to re-apply them here.
    ThemeManager::sharedInstance().bind(this, QStringLiteral("calBackground"), [this](ThemeVersion) {
        applyBackground();
        // The amount's text carries its colours; draw it again in the new version's colour.
        drawer_->priceLabel->setTextColor(dk_commonTextColor().current());
        setAmountText(result());
    });
}

void NMCalculatorScreen::resizeEvent(QResizeEvent *) { drawer_->setGeometry(rect()); }

// The expression and the amount are read from the labels rather than kept in members, so a record
// loaded by updateContentWithModel keeps evaluating from what it put there.
void NMCalculatorScreen::inputString(const QString &key)
{
    QString expr = drawer_->lastestExpressionLabel->text();
    QString amount = result();
    calculator_.inputString(key, expr, amount);
    drawer_->lastestExpressionLabel->setText(expr);
    updatePriceRemarkLabelStatus();
    // The sign toggle leaves the expression row shown or hidden as it was; every other key shows
    // the row only while the text holds an operator expression such as "12+3.5".
    if (key == QLatin1String("+/-")) {
        setAmountText(amount);
        return;
    }
    if (NMCalculator::hasExpression(expr))
        drawer_->showExpression();
    else
        drawer_->dismissExpression();
    setAmountText(amount);
}

// An empty amount, as for an empty expression, is shown as "0.00". The drawer is laid out again
// because the amount's width changes.
void NMCalculatorScreen::setAmountText(const QString &amount)
{
    nm_setNumber(drawer_->priceLabel, amount.isEmpty() ? QStringLiteral("0.00") : amount, false, false, true);
    drawer_->layoutViews();
}

// The label may show grouping separators, so "1,234.50" is returned as "1234.50".
QString NMCalculatorScreen::result() const
{
    return drawer_->priceLabel->text().remove(QLatin1Char(','));
}

QString NMCalculatorScreen::remark() const { return drawer_->remark(); }
QString NMCalculatorScreen::tagKey() const { return drawer_->tagKey; }
QString NMCalculatorScreen::expression() const { return drawer_->lastestExpressionLabel->text(); }
QString NMCalculatorScreen::iconName() const { return drawer_->categoryPickerView->iconName(); }
QImage NMCalculatorScreen::image() const { return drawer_->image(); }
void NMCalculatorScreen::setDate(const QDateTime &date) { drawer_->setDate(date); }
QDateTime NMCalculatorScreen::date() const { return drawer_->date(); }

std::optional<NMCategoryModel> NMCalculatorScreen::selectedCategory() const
{
    return drawer_->categoryPickerView->selectedCategory();
}

// The choice goes in this order: a selected tag, then the picker's selected category title, then
// the drawer's tagKey.
QString NMCalculatorScreen::tagStr() const
{
    if (const auto &tag = drawer_->selectedTag())
        return *tag;
    if (auto c = selectedCategory())
        return c->title;
    return drawer_->tagKey;
}

void NMCalculatorScreen::showSelectedCategoryTitle()
{
    if (auto c = selectedCategory())
        drawer_->showCategoryTitle(c->title, false);
}

// isIncome_ is set first because applyBackground and backgroundColor read it. switching is true
// when the picker has no direction yet or has the other one, and only then is the category title
// shown again.
void NMCalculatorScreen::changeToIncomeState(bool income, const std::optional<NMCategoryModel> &category)
{
    isIncome_ = income;
    drawer_->setCost(!income);
    applyBackground();
    NMCategoryPickerView *picker = drawer_->categoryPickerView;
    const bool switching = !picker->isIncome() || *picker->isIncome() != income;
    picker->setIsIncome(income, category);
    if (switching)
        showSelectedCategoryTitle();
}

// At night one fixed green is used for both directions. Otherwise the direction's colour is always
// taken from its Normal version.
QColor NMCalculatorScreen::backgroundColor() const
{
    const ThemeVersion v = ThemeManager::sharedInstance().themeVersion();
    if (v == ThemeVersion::Night)
        return nm_greenBackgroundColor_night();
    return (isIncome_ ? dk_calBackgroundColorIn() : dk_calBackgroundColorOut()).color(ThemeVersion::Normal);
}

// The widget gets a day/night picker pair, but the band and the expression label get the colour
// resolved now.
void NMCalculatorScreen::applyBackground()
{
    const QColor day = (isIncome_ ? dk_calBackgroundColorIn() : dk_calBackgroundColorOut()).color(ThemeVersion::Normal);
    dk_setBackgroundColorPicker(this, ColorPicker(day, nm_greenBackgroundColor_night()));
    if (QWidget *band = drawer_->colorBgView) {
        QPalette pal = band->palette();
        pal.setColor(QPalette::Window, backgroundColor());
        band->setPalette(pal);
    }
    drawer_->lastestExpressionLabel->updateColor(backgroundColor());
}

void NMCalculatorScreen::setBadgeColor(const QColor &c)
{
    badgeColor_ = c;
    QPalette pal = drawer_->priceRemarkLabel->palette();
    pal.setColor(QPalette::Window, c);
    drawer_->priceRemarkLabel->setPalette(pal);
    drawer_->priceRemarkLabel->update();
}

// The badge is sized from its text plus 6 points by 20 high. The colour animates over 0.25 s from
// the current badge colour, so an animation cut off midway restarts from its last shade. When the
// colour already matches, no animation is added.
void NMCalculatorScreen::updatePriceRemarkLabelStatus()
{
    Label *badge = drawer_->priceRemarkLabel;
    badge->setText(QStringLiteral(" %1 ").arg(NMLocalizedString(isIncome_ ? QStringLiteral("earn") : QStringLiteral("cost"))));
    badge->resize(int(widthForString(badge->text(), badge->font()) + 6), 20);
    const QColor from = badgeColor_;
    const QColor to = isIncome_ ? nm_numberKeyboardKeyInHighedColor() : nm_numberKeyboardKeyOutHighedColor();
    if (from == to)
        return;
    auto anim = BasicAnimation::make(0, 1, 0.25, TimingCurve::EaseOut);
    anim->setUpdateHandler([this, from, to](double t) { setBadgeColor(lerp(from, to, t)); });
    AnimationManager::shared().add(this, QStringLiteral("badgeColor"), anim);
}

// updatePriceRemarkLabelStatus runs after changeToIncomeState, so the badge takes the record's
// direction. An empty stored expression shows "0". A record with no image leaves the current image
// in place.
void NMCalculatorScreen::updateContentWithModel(const NMSingleRecordModel &record)
{
    drawer_->setRemark(record.remark);
    setAmountText(NMCalculator::formatResult(record.number));
    changeToIncomeState(record.positive, record.categoryModel);
    updatePriceRemarkLabelStatus();
    drawer_->lastestExpressionLabel->setText(record.expression.isEmpty() ? QStringLiteral("0") : record.expression);
    if (record.categoryModel) {
        drawer_->categoryPickerView->setSelectedCategory(*record.categoryModel);
        drawer_->showCategoryTitle(record.categoryModel->title, false);
        // A record filed under a tag keeps that tag chosen.
        if (!record.categoryTitle.isEmpty() && record.categoryTitle != record.categoryModel->title)
            drawer_->setSelectedTag(record.categoryTitle);
    } else {
        drawer_->tagLabel->setText(record.getDisplayTitle());
    }
    if (NMCalculator::hasExpression(record.expression))
        drawer_->showExpression();
    else
        drawer_->dismissExpression();
    const QImage photo = record.getImage();
    if (!photo.isNull())
        setImage(photo);
}

void NMCalculatorScreen::updateSubTagString(const QString &text) { drawer_->setSelectedTag(text); }

// The image view's context animation is set up before the image is swapped.
void NMCalculatorScreen::setImage(const QImage &image)
{
    nm_updateContextAnimation(drawer_->imageView);
    drawer_->setImage(image);
}

void NMCalculatorScreen::setDidTapTagLabelHandler(std::function<void(qreal)> handler)
{
    drawer_->didTapTagLabelHandler = std::move(handler);
}

void NMCalculatorScreen::setDidTapCameraHandler(std::function<void(const QImage &)> handler)
{
    drawer_->didTapCameraHandler = std::move(handler);
}

void NMCalculatorScreen::setDidTapTimerHandler(std::function<void(const QDateTime &)> handler)
{
    drawer_->didTapTimerHandler = std::move(handler);
}
