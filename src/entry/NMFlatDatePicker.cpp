/*
 * Lays out day, hour and minute wheels with a see-through band across the middle row, fills them
 * from a date, and reads the date back when any wheel stops. setDate() builds the three row lists
 * and dateList_, which share one row index with the wheels, including two blank pad rows at each
 * end. It then scrolls each wheel to its start row. Each wheel's stoppedHandler calls
 * updateCurrentDate(), which joins the centred day from dateList_ with the centred hour and minute
 * texts. createUI() runs again on every resize and row-height change.
 */
#include "NMFlatDatePicker.h"

#include "Glossmer.h"
#include "NMDateUtil.h"
#include "PickerSetters.h"

#include <QPainter>

using namespace nm;

namespace {

// The band over the middle row: grey at 15%, radius 15, letting clicks through.
class BandView : public QWidget {
public:
    // Clicks pass through to the wheels under it.
    explicit BandView(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor c(Qt::gray);
        c.setAlphaF(0.15);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(rect()), 15, 15);
    }
};

const char *const kWeekdayKeys[] = {"sunday_short", "monday_short", "tuesday_short", "wednesday_short",
                                    "thursday_short", "friday_short", "saturday_short"};

} // namespace

NMFlatDatePicker::NMFlatDatePicker(QWidget *parent) : QWidget(parent)
{
    dateTable_ = new NMFlatDatePickerWheel(this);
    hourTable_ = new NMFlatDatePickerWheel(this);
    minuteTable_ = new NMFlatDatePickerWheel(this);
    // Only the day wheel is left-aligned, indented by 8 text-scale units.
    dateTable_->setLeftAligned(true, 8 * NMFlatDatePickerWheel::textScale());
    for (NMFlatDatePickerWheel *w : {dateTable_, hourTable_, minuteTable_})
        w->stoppedHandler = [this] { updateCurrentDate(); };
    // Made after the wheels so it stacks above them.
    cover_ = new BandView(this);
    createUI();
}

void NMFlatDatePicker::setRowHeight(qreal h)
{
    rowHeight_ = h;
    createUI();
}

void NMFlatDatePicker::resizeEvent(QResizeEvent *) { createUI(); }

void NMFlatDatePicker::createUI()
{
    const qreal margin = 16;
    const qreal H = rowHeight_ * 5;
    // E.g. at width 400, the day wheel is 180 wide at x 32, the hour and minute wheels are 86 each
    // at 212 and 298, and a 16-point right margin is left.
    const qreal dayW = width() * 0.45;
    const qreal rest = width() - 32 - dayW - margin;
    const qreal wheelW = std::max<qreal>(0, rest / 2);
    dateTable_->setGeometry(QRectF(32, 0, dayW, H).toRect());
    hourTable_->setGeometry(QRectF(32 + dayW, 0, wheelW, H).toRect());
    minuteTable_->setGeometry(QRectF(32 + dayW + wheelW, 0, wheelW, H).toRect());
    for (NMFlatDatePickerWheel *w : {dateTable_, hourTable_, minuteTable_})
        w->setRowHeight(rowHeight_);
    // Sits over the middle of five rows: with rows of 54, the band is at y 108 and spans from x 13
    // to 13 short of the right edge.
    cover_->setGeometry(QRectF(13, (H - rowHeight_) / 2, std::max<qreal>(0, width() - 26), rowHeight_).toRect());
    cover_->raise();
}

QString NMFlatDatePicker::dayText(const QDateTime &date)
{
    if (!NMDateUtil::nm_isDateInDifferentDay(date))
        return NMLocalizedString(QStringLiteral("today"));
    const int weekday = NMDateUtil::nm_weekdayOf(date.date());
    // Weekdays 1 to 7 pick keys from Sunday on; any other value falls back to the Sunday key.
    const QString week = NMLocalizedString(QString::fromLatin1(kWeekdayKeys[weekday >= 1 && weekday <= 7 ? weekday - 1 : 0]));
    const QString month = NMLocalizedString(NMDateUtil::nm_monthEnWith(date.date().month())).toUpper();
    // Weekday, upper-cased month, then the day in two digits, e.g. day 5 ends in ".05".
    QString text = QStringLiteral("%1, %2.%3").arg(week, month).arg(date.date().day(), 2, 10, QLatin1Char('0'));
    if (date.date().year() != QDate::currentDate().year())
        text += QStringLiteral(", %1").arg(date.date().year());
    return text;
}

void NMFlatDatePicker::setDate(const QDateTime &date)
{
    // An invalid date changes nothing.
    if (!date.isValid())
        return;
    date_ = date;
    QStringList days, hours, minutes;
    dateList_.clear();
    const QDateTime now = QDateTime::currentDateTime();
    // The blank pad rows let the first and last real rows reach the middle; dateList_ gets the
    // current time there only to keep the indexes aligned.
    for (int i = 0; i < 2; ++i) {
        days << QString();
        hours << QString();
        minutes << QString();
        dateList_.push_back(now);
    }
    for (int i = 0; i < kRowCount; ++i) {
        // Wheel row i + 2 holds offset i - 182, so offsets run from -182 to 817.
        const QDateTime d = NMDateUtil::nm_date(date, i - kRowsBefore);
        dateList_.push_back(d);
        days << dayText(d);
        // Hour and minute texts follow the row index, not the date, so they repeat every 24 and 60
        // rows.
        hours << QStringLiteral("%1").arg(i % 24, 2, 10, QLatin1Char('0'));
        minutes << QStringLiteral("%1").arg(i % 60, 2, 10, QLatin1Char('0'));
    }
    for (int i = 0; i < 2; ++i) {
        days << QString();
        hours << QString();
        minutes << QString();
        dateList_.push_back(now);
    }
    dataDict_ = {{QString::fromLatin1(kFlatDataPickerDateListKey), days},
                 {QString::fromLatin1(kFlatDataPickerHourListKey), hours},
                 {QString::fromLatin1(kFlatDataPickerMinuteListKey), minutes}};
    dateTable_->setRows(days);
    hourTable_->setRows(hours);
    minuteTable_->setRows(minutes);
    // Start rows: the date itself, and the first hour and minute rows from there on that match.
    const int hour = date.time().hour(), minute = date.time().minute();
    int hourRow = kRowsBefore, minuteRow = kRowsBefore;
    // E.g. for hour 9, row 182 reads 14 and the first match is 201; minute 30 first matches at
    // 210.
    while (hourRow < kRowCount - 1 && hourRow % 24 != hour)
        ++hourRow;
    while (minuteRow < kRowCount - 1 && minuteRow % 60 != minute)
        ++minuteRow;
    // The +2 skips the leading pad rows; row 184 is offset 0, the date itself.
    dateTable_->scrollToRow(kRowsBefore + 2, false);
    hourTable_->scrollToRow(hourRow + 2, false);
    minuteTable_->scrollToRow(minuteRow + 2, false);
}

void NMFlatDatePicker::updateCurrentDate()
{
    const int dayRow = dateTable_->centerRow();
    // A centre outside dateList_ leaves date_ as it was.
    if (dayRow < 0 || dayRow >= int(dateList_.size()))
        return;
    // value() gives an empty string for a row out of range, and pad rows are empty too; either
    // way, nothing changes.
    const QString hour = hourTable_->rows().value(hourTable_->centerRow());
    const QString minute = minuteTable_->rows().value(minuteTable_->centerRow());
    if (hour.isEmpty() || minute.isEmpty())
        return;
    // Seconds are 0; a result that is not valid is dropped, keeping the previous date.
    const QDateTime d = NMDateUtil::nm_localDateTime(dateList_[size_t(dayRow)].date(), QTime(hour.toInt(), minute.toInt()));
    if (d.isValid())
        date_ = d;
}
