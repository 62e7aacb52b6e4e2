/*
 * Builds the home header's widgets on a content view that slides up and fades for the hidden look,
 * and lays them out again from the widget size on every resize. updateDayWithDate sets the shown
 * date, drops the cached day model and toggles the return button. update then takes the day's
 * totals, recolours and counts the balance and calls updateLineChart, which reads a whole week
 * from the database only when the day is not in weekDays_. The loading look is started after a 0.5
 * s AnimationManager delay whose id is kept, so endLoadingAnimation can cancel it.
 */
#include "NMHomeHeaderView.h"

#include "AnimationManager.h"
#include "BouncyButton.h"
#include "ColorExtensions.h"
#include "NMBalanceLabel.h"
#include "Database.h"
#include "DeviceProfile.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "ImageExtensions.h"
#include "Label.h"
#include "LabelExtensions.h"
#include "NMAmount.h"
#include "NMSingleRecordModel.h"
#include "NMCacheManager.h"
#include "NMDateUtil.h"
#include "NMHomeViewController.h"
#include "NMIconImages.h"
#include "NMNumberLoadingView.h"
#include "NMRecordStore.h"
#include "NMThemeTemplateView.h"
#include "NMUsefulUtil.h"
#include "ObjectExtensions.h"
#include "PickerSetters.h"
#include "SpringAnimation.h"
#include "ThemeManager.h"
#include "ViewAlpha.h"
#include "ViewExtensions.h"
#include "ZTInfiniteLineChart.h"

#include <QPointer>
#include <cmath>

namespace nm {

namespace {
// The key of the hide spring in AnimationManager, used to remove it when a change is instant.
const QString kHideAnimation = QStringLiteral("hideAni");
const QString kLoadingFade = QStringLiteral("loadingFadeAni");

// The fixed chart height on the pad, placed by layoutSubviews above the balance.
constexpr qreal kPadChartHeight = 94;

// Compares the window size in points with one exact size, so any other size counts as not small.
bool isSmallScreen() { return DeviceProfile::current().windowSize() == QSizeF(320, 568); }
qreal screenWidth() { return DeviceProfile::current().windowSize().width(); }
qreal screenHeight() { return DeviceProfile::current().windowSize().height(); }
} // namespace

NMHomeHeaderView::NMHomeHeaderView(QWidget *parent) : QWidget(parent)
{
    contentView_ = new QWidget(this);
    const int top = NMUsefulUtil::nm_safeAresInsetsTop();
    // The phone chart height is a fraction of the screen, less the safe-area top and a fixed
    // amount. For example, height 844 with top 47 gives 0.265·844 − 47 − 72.5 ≈ 104.2.
    const qreal chartHeight = 0.265 * screenHeight() - top - (isSmallScreen() ? 75 : 72.5);
    lineChart_ = new ZTInfiniteLineChart(QRectF(0, top + 15, screenWidth(), chartHeight).toRect(), contentView_);
    // Captured through QPointer, so a tap delivered after the header is destroyed does nothing.
    // Only the second argument, the day offset, is passed on.
    lineChart_->didTapPointHandler = [self = QPointer<NMHomeHeaderView>(this)](int, int offset) {
        if (self && self->didTapDayHandler)
            self->didTapDayHandler(offset);
    };

    monthAndDateLabel_ = new Label(QStringLiteral("00"), contentView_);
    monthAndDateLabel_->setFont(nm_blodFontWithSize(screenHeight() > 844 ? 18 : 16));
    monthAndDateLabel_->setTextColorPicker(dk_commonTextColor());

    coutingLabel_ = new NMBalanceLabel(contentView_);
    coutingLabel_->setFont(nm_numberFontWithSize(isSmallScreen() ? 18 : 24));
    coutingLabel_->setTextColorPicker(dk_commonTextColor());
    coutingLabel_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    coutingLabel_->setTextShadow(QColor(0, 0, 0, int(255 * 0.35)), {0.5, 0.5}, 1);
    // Each displayed value is first written with two decimals, then nm_formatNumber styles it for
    // the label.
    coutingLabel_->setAttributedFormatBlock([this](double v) {
        return nm_formatNumber(coutingLabel_, QString::asprintf("%.2f", v), false, true);
    });
    // Sets zero at once, so the first update counts up from 0.
    coutingLabel_->countFrom(0, 0, 0);

    loadingView_ = new NMNumberLoadingView(contentView_);
    loadingView_->setTextColor(QColor(236, 66, 43));
    nm_setLanguageChangedHandler(loadingView_, [this](QObject *, const QString &) {
        loadingView_->setTextFont(nm_numberFontWithSize(isSmallScreen() ? 18 : 24));
    });
    loadingView_->setLoadingNumberStr(QStringLiteral("0.00"));
    loadingView_->hide();

    returnButton_ = new BouncyButton(QRectF(0, 0, 44, 44), contentView_);
    returnButton_->setBackgroundColor(Qt::transparent);
    returnButton_->setCursor(Qt::PointingHandCursor);
    returnButton_->iconImageView()->setGeometry(12, 12, 20, 20);
    returnButton_->hide();
    // On each theme change the icon is redrawn in that version's text colour. A zero-length count
    // to the balance's own target rewrites it without changing its value.
    ThemeManager::sharedInstance().bind(this, QStringLiteral("headerColors"), [this](ThemeVersion v) {
        returnButton_->iconImageView()->setPixmap(
            NMIconImages::image(QStringLiteral("icon_return"), {20, 20}, dk_commonTextColor().color(v)));
        // The balance's colour is resolved when it is written.
        coutingLabel_->countFrom(coutingLabel_->targetValue(), coutingLabel_->targetValue(), 0);
    });

    // After a language change the month word is rebuilt (only once a date has been set). The
    // return button is moved because the text width changed.
    nm_setLanguageChangedHandler(monthAndDateLabel_, [this](QObject *, const QString &) {
        if (date_.isValid())
            updateDateWithDate(date_, {});
        placeReturnButton();
    });
    layoutSubviews();
}

NMHomeHeaderView::~NMHomeHeaderView() = default;

void NMHomeHeaderView::resizeEvent(QResizeEvent *) { layoutSubviews(); }

void NMHomeHeaderView::layoutSubviews()
{
    if (!returnButton_)
        return; // still being built
    const qreal inset = DeviceProfile::current().isPad() ? 35 : 15;
    // The content view keeps its offset of 32 points up per unit of hidden_, so a resize does not
    // undo the hidden look.
    contentView_->setGeometry(0, int(std::lround(-32 * hidden_)), width(), height());
    const qreal balanceWidth = width() * 0.55;
    // The balance takes the right 55% of the width on the bottom 24 points, inset from the right
    // edge. For example, width 390 on a phone with inset 15 gives x 160.5 and width 214.5.
    const QRectF balance(width() - inset - balanceWidth, height() - 24, balanceWidth, 24);
    coutingLabel_->setGeometry(balance.toRect());
    // The month text fills the room left of the balance, ending 5 points before it, and its width
    // never goes below zero.
    monthAndDateLabel_->setGeometry(
        QRectF(inset, balance.bottom() - 26, std::max<qreal>(0, balance.left() - 5 - inset), 26).toRect());
    // The pad's week chart spans the header 15 points in from each side, 15 above the balance.
    if (DeviceProfile::current().isPad())
        lineChart_->setGeometry(
            QRectF(15, balance.top() - 15 - kPadChartHeight, std::max<qreal>(0, width() - 30), kPadChartHeight)
                .toRect());
    // A loading view on screen is fitted again to the balance's new frame.
    if (loadingView_->isVisible())
        beginLoading();
    placeReturnButton();
}

// ---- Day and month text

QString NMHomeHeaderView::monthTextWithDate(const QDateTime &date, const QDateTime &today)
{
    int year = 0, month = 0, day = 0;
    NMDateUtil::nm_getDateWithDate(date, &year, &month, &day, nullptr);
    // Calendar years on both sides (never the week-based year).
    const int currentYear = today.toLocalTime().date().year();
    const QString word = NMLocalizedString(NMDateUtil::nm_monthEnWith(month)).toUpper();
    if (year == currentYear)
        return QString::asprintf("%s.%02d", qUtf8Printable(word), day);
    return QString::asprintf("%s.%02d,%d", qUtf8Printable(word), day, year);
}

void NMHomeHeaderView::updateDateWithDate(const QDateTime &date, const QString &subType)
{
    const QString text = monthTextWithDate(date, NMHomeViewController::now());
    // An unchanged text is not set again, so no reveal plays for the same day text.
    if (text == monthAndDateLabel_->text())
        return;
    // The reveal plays only when a direction is given and the header is visible. The language
    // handler passes no direction, so its change is silent.
    if (!subType.isEmpty() && isVisible())
        nm_updateContextAnimation(monthAndDateLabel_, QStringLiteral("reveal"), subType, 0.25);
    monthAndDateLabel_->setText(text);
}

void NMHomeHeaderView::updateDayWithDate(const QDateTime &date)
{
    if (!date.isValid())
        return;
    QString subType;
    // Moving to an earlier date slides in from the left and moving to a later one from the right.
    // The first date and a repeat of the same date get no direction.
    if (date_.isValid() && date_ != date)
        subType = date_ > date ? QStringLiteral("fromLeft") : QStringLiteral("fromRight");
    date_ = date;
    // Dropping the previous totals means the next update is never skipped as unchanged, since the
    // skip needs model_ to be set.
    model_.reset();
    updateDateWithDate(date, subType);
    // The return button is shown for any date on another day than now(), and dismissed otherwise.
    if (NMDateUtil::nm_isDateInDifferentDayWithFromDate(date, NMHomeViewController::now()))
        showReturnToCurrentDayButton();
    else
        dismissReturnToCurrentDayButton();
}

// ---- Return button

void NMHomeHeaderView::placeReturnButton()
{
    if (!returnButton_)
        return;
    const QRect m = monthAndDateLabel_->geometry();
    // The text's fitted width is measured, not the label's frame, so the button follows the text.
    // Its centre is 22 points past the text's end, which is half of the 44-point button.
    const qreal fitted = monthAndDateLabel_->sizeThatFits({screenWidth(), 1}).width();
    const QPointF centre(m.left() + fitted + 22, m.center().y() + 0.5);
    returnButton_->move((centre - QPointF(22, 22)).toPoint());
}

void NMHomeHeaderView::showReturnToCurrentDayButton()
{
    placeReturnButton();
    // The button is always placed again, but it is shown and animated only on the change from
    // hidden, so repeated calls do not restart the animation.
    if (returnShown_)
        return;
    returnShown_ = true;
    returnButton_->show();
    returnButton_->raise();
    nm_startShowAnimation(returnButton_);
}

void NMHomeHeaderView::dismissReturnToCurrentDayButton()
{
    // Only the change from shown to hidden animates; a second dismiss does nothing.
    if (!returnShown_)
        return;
    returnShown_ = false;
    nm_startDismissAniation(returnButton_);
}

// ---- Balance

void NMHomeHeaderView::update(const std::optional<NMNummoModel> &model)
{
    // A missing model counts as zero income and zero expense, so the balance goes to 0.
    const double income = model ? model->incomeNumber : 0, out = model ? model->outNumber : 0;
    // The skip compares the day key and both totals as exact doubles. A change in any other field,
    // and any call while model_ is empty, goes through.
    if (model && model_ && model->dayStr == model_->dayStr && model->incomeNumber == model_->incomeNumber &&
        model->outNumber == model_->outNumber)
        return;
    model_ = model;
    // The chart is brought up to date from the new model_ before the balance counts.
    updateLineChart();
    const double net = income - out;
    // The colour follows the sign of net. For example, income 20 and expense 35 give net −15,
    // shown as 15.00 in the number colour; income above expense takes the dim number colour and
    // zero takes the common text colour.
    const ColorPicker picker = net < 0 ? dk_numberColor() : (net > 0 ? dk_numberDimColor() : dk_commonTextColor());
    // In template mode only the day colour is kept, so the balance does not follow the night
    // theme.
    coutingLabel_->setTextColorPicker(templateMode_ ? ColorPicker::constant(picker.day()) : picker);
    coutingLabel_->countFromCurrentValueTo(std::abs(net), 1.0);
}

void NMHomeHeaderView::updateCurrency()
{
    // Re-renders in the new currency from the shown value to the target. A count in progress goes
    // on over 0.25 s, while an idle label changes at once.
    coutingLabel_->countFrom(coutingLabel_->currentValue(), coutingLabel_->targetValue(),
                             coutingLabel_->isCounting() ? 0.25 : 0);
}

// ---- Week chart

QString NMHomeHeaderView::todayKey() const { return NMDateUtil::nm_YMDStringWithDate(NMHomeViewController::now()); }

int NMHomeHeaderView::getLineChartHighlightedIndexWithCurrentDay(const QString &dayKey) const
{
    // Without a week there is nothing to compare against, so the first point is used.
    if (weekDays_.isEmpty())
        return 0;
    const int index = int(weekDays_.indexOf(dayKey));
    if (index >= 0)
        return index;
    // A key outside the week is compared as an integer with the week's first key: a smaller key
    // gives −1 and any other gives 6.
    return dayKey.toLongLong() < weekDays_.first().toLongLong() ? -1 : 6;
}

void NMHomeHeaderView::updateLineChart()
{
    if (!model_)
        return;
    const NMNummoModel day = *model_;
    const int i = int(weekDays_.indexOf(day.dayStr));
    // The day is already in the loaded week, so nothing is read from the database.
    if (!weekDays_.isEmpty() && i >= 0) {
        // The same week: only the shown day's value may change.
        const int h = getLineChartHighlightedIndexWithCurrentDay(todayKey());
        const auto &raw = lineChart_->xAxisDatas();
        // The plotted values are replaced only when this day's expense differs from the one shown;
        // otherwise only the selection and the popover figures change. The size check covers a
        // chart holding fewer values than the day's index.
        if (size_t(i) < raw.size() && raw[size_t(i)] != day.outNumber) {
            std::vector<double> values = raw;
            values[size_t(i)] = day.outNumber;
            lineChart_->setXAxisDatas(values, i, h, day.incomeNumber, day.outNumber);
        } else {
            lineChart_->setCurrentSelectedIndex(i, h, day.incomeNumber, day.outNumber);
        }
        return;
    }
    // A new week: its seven totals, read on this thread's own connection, which a write in
    // progress elsewhere (a sync's page, an erase) does not hold up. The week of the day's key:
    // its moment, read in another zone than it was made in, can fall on a neighbouring date.
    const QDateTime keyDate = NMDateUtil::nm_dateWithDayStr(day.dayStr);
    // Falls back to the day's creation time when the key does not turn into a valid date.
    weekDays_ = NMDateUtil::nm_getDaysForWeekOf(keyDate.isValid() ? keyDate : day.createdTime,
                                                NMCacheManager::sharedInstance().weekStartsOn());
    // Counted on every week read, including one that finds no database.
    ++weekQueryCount_;
    applyWeekValues(weekDays_, weekExpenses(weekDays_));
}

std::vector<double> NMHomeHeaderView::weekExpenses(const QStringList &week)
{
    // Days with no stored row stay at 0, and without a default database the whole week is zeros.
    std::vector<double> values(size_t(week.size()), 0.0);
    db::Database *db = db::Database::defaultDatabase();
    if (!db)
        return values;
    // Reads only live day rows of the default account for the week's keys. Each row is placed by
    // its key below, so the sort order does not decide any slot.
    const auto days = db->query<NMNummoModel>(QStringLiteral("dayStr IN %@ AND accountName == %@ AND deleted == false"), week,
                                              QStringLiteral("DEFAULT"))
                          .sorted(QStringLiteral("dayStr"), true)
                          .all();
    // Each live day's own records, found by its key.
    for (const NMNummoModel &d : days) {
        // A row whose key is not in the week is skipped.
        const int at = int(week.indexOf(d.dayStr));
        if (at < 0)
            continue;
        qint64 out = 0;
        // Reads only the amount and direction columns of each record. Records whose positive flag
        // is false are summed in integer cents, and the total becomes a double only once, so no
        // rounding builds up across records.
        for (const QVariantList &row : d.fetchRecords(*db).values({QStringLiteral("number"), QStringLiteral("positive")}))
            if (!row.value(1).toBool())
                out += NMSingleRecordModel::centsOfNumber(row.value(0).toString());
        values[size_t(at)] = NMAmount::toDouble(out);
    }
    return values;
}

void NMHomeHeaderView::applyWeekValues(const QStringList &week, const std::vector<double> &values)
{
    // A later week replaced this one while the values were on their way.
    if (week != weekDays_)
        return;
    // The selected point is the model's day within the week, or 0 when there is no model or the
    // day is not in the week.
    const int s = model_ ? std::max(0, int(week.indexOf(model_->dayStr))) : 0;
    const int h = getLineChartHighlightedIndexWithCurrentDay(todayKey());
    // The popover figures come from model_, or zero without one.
    const double income = model_ ? model_->incomeNumber : 0, out = model_ ? model_->outNumber : 0;
    lineChart_->setXAxisDatas(values, s, h, income, out);
}

void NMHomeHeaderView::reloadLineChartWhenWeekStartsOnDayChanged()
{
    // Clearing the week makes updateLineChart read it again under the new first weekday.
    weekDays_.clear();
    lineChart_->reload();
    updateLineChart();
}

void NMHomeHeaderView::moveDown() { lineChart_->hidePopoverInfo(); }

void NMHomeHeaderView::moveUp() { lineChart_->showPopoverInfoIfNeeded(); }

// ---- Loading look

void NMHomeHeaderView::startLoadingAnimation()
{
    AnimationManager::shared().cancel(loadingStart_);
    // The loading look appears only if loading lasts 0.5 s, so a short load shows nothing. Calling
    // this again restarts the wait.
    loadingStart_ = AnimationManager::shared().after(this, 0.5, [this] {
        loadingStart_ = 0;
        // A loading view that is already animating is left alone.
        if (loadingView_->isAnimating())
            return;
        beginLoading();
        loadingView_->start();
        coutingLabel_->fadeTo(0, 0.25);
    });
}

void NMHomeHeaderView::beginLoading()
{
    const QRect balance = coutingLabel_->geometry();
    qreal w = 0;
    for (Label *l : loadingView_->elements())
        w = std::max<qreal>(w, l->geometry().right() + 1);
    // The loading view is sized to its widest element and right-aligned with the balance. For
    // example, a balance whose right is 374 and elements 60 wide give x 315.
    loadingView_->setGeometry(int(balance.right() + 1 - w), balance.y(), int(std::ceil(w)), balance.height());
    loadingView_->show();
    loadingView_->raise();
}

void NMHomeHeaderView::endLoadingAnimation()
{
    // The pending start is cancelled first, so ending within 0.5 s shows nothing.
    AnimationManager::shared().cancel(loadingStart_);
    loadingStart_ = 0;
    // If the loading view never started, the balance was never faded and is left as it is.
    if (!loadingView_->isAnimating())
        return;
    loadingView_->hide();
    loadingView_->stop();
    coutingLabel_->fadeTo(1, 0.25);
}

// ---- Passcode look

void NMHomeHeaderView::setHiddenProgress(qreal p)
{
    hidden_ = p;
    // 0 is at rest and 1 is 32 points up, with the opacity falling from 1 to 0 in step.
    contentView_->move(0, int(std::lround(-32 * p)));
    nm_setAlpha(contentView_, 1 - p);
}

void NMHomeHeaderView::animateHidden(qreal to, double duration)
{
    // An instant change removes any running hide spring, so it cannot move the view afterwards.
    if (duration <= 0) {
        AnimationManager::shared().remove(this, kHideAnimation);
        setHiddenProgress(to);
        return;
    }
    // The spring starts from the current hidden_, so a reversal halfway continues from where the
    // view is.
    auto spring = SpringAnimation::make(hidden_, to, duration, 0.8, 3);
    spring->setUpdateHandler([this](double v) { setHiddenProgress(v); });
    AnimationManager::shared().add(this, kHideAnimation, spring);
}

void NMHomeHeaderView::hideAllSubViews(double duration) { animateHidden(1, duration); }

// While the loading view runs the balance keeps its own transparency.
void NMHomeHeaderView::show(double duration) { animateHidden(0, duration); }

void NMHomeHeaderView::templateMode()
{
    // Set before the pickers change, so that later update calls also keep the day colour.
    templateMode_ = true;
    monthAndDateLabel_->setTextColorPicker(ColorPicker::constant(nm_commonTextColor()));
    coutingLabel_->setTextColorPicker(ColorPicker::constant(dk_commonTextColor().day()));
    coutingLabel_->countFrom(coutingLabel_->targetValue(), coutingLabel_->targetValue(), 0);
    // Shown over the day colour, also at night.
    lineChart_->setDayColoursOnly(true);
    layoutSubviews();
}

void NMHomeHeaderView::registerTemplateViewMaker()
{
    // Each call of the maker builds a new header for the theme preview, places it on today and
    // gives it an empty week. The refresh it returns holds a weak pointer, so a refresh after the
    // header is gone does nothing.
    NMScreenRegistry::registerViewMaker(NMThemeTemplateView::kHeaderViewName, [](QWidget *parent) {
        auto *header = new NMHomeHeaderView(parent);
        header->templateMode();
        const QDateTime now = NMHomeViewController::now();
        header->updateDayWithDate(now);
        // Today's point of an empty week is the chosen and highlighted one; no figures show.
        const QStringList week = NMDateUtil::nm_getDaysForWeekOf(now, NMCacheManager::sharedInstance().weekStartsOn());
        // If today's key is not found in its week, the chart is given no values.
        const int today = int(week.indexOf(NMDateUtil::nm_YMDStringWithDate(now)));
        if (today >= 0)
            header->lineChart()->setXAxisDatas(std::vector<double>(size_t(week.size()), 0.0), today, today, 0, 0);
        header->lineChart()->hidePopoverInfo();
        QPointer<NMHomeHeaderView> weak(header);
        return NMScreenRegistry::MadeView{header, [weak] {
                                              if (weak)
                                                  weak->lineChart()->updateHighlightedColor();
                                          }};
    });
}

} // namespace nm
