/*
 * Draws a month calendar widget and handles its input. paintEvent draws the title, the weekday row
 * and the 42-day grid, and paintPage lays out each cell's mark, day number and subtitle.
 * setCurrentPage changes the page for every turn. It clamps the page to the date bounds, clears
 * the subtitle cache, and then either starts a turn animation on the AnimationManager under
 * kTurnKey or drops the previous page at once. Mouse, wheel and arrow keys turn pages through
 * turnPage, and clicks select a day through pick. previousPage_ is valid only while a turn runs,
 * and paintEvent uses it with the animation's value to slide or cross-fade.
 */
#include "MonthCalendarView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "TextFitting.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
// Names this view's turn animation on the shared clock. setCurrentPage adds and removes it, and
// isTurning and paintEvent read it.
const QString kTurnKey = QStringLiteral("calendarTurn");
// Length of a page turn, passed to BasicAnimation::make.
constexpr double kTurnDuration = 0.3;
constexpr double kDragToTurn = 40; // points sideways that turn the month
constexpr double kSubtitleInset = 2; // points kept free inside each side of a day's mark

QDate firstOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1); }
// Whole months from a's month to b's, ignoring days: from month 11 of one year to month 1 of the
// next gives 12 + 1 - 11 = 2.
int monthsBetween(const QDate &a, const QDate &b) { return (b.year() - a.year()) * 12 + b.month() - a.month(); }
} // namespace

MonthCalendarView::MonthCalendarView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    today_ = QDate::currentDate();
    page_ = firstOfMonth(today_);
    weekdayFont_.setPixelSize(14);
    titleFont_.setPixelSize(18);
    subtitleFont_.setPixelSize(10);
}

void MonthCalendarView::setFirstWeekday(int weekday)
{
    // Out-of-range values are pinned: 0 becomes 1 (Sunday) and 9 becomes 7 (Saturday).
    firstWeekday_ = std::clamp(weekday, 1, 7);
    update();
}

void MonthCalendarView::setCalendarLocale(const QLocale &locale)
{
    locale_ = locale;
    update();
}

void MonthCalendarView::setToday(const QDate &date)
{
    today_ = date;
    update();
}

void MonthCalendarView::setHeaderHeight(double height)
{
    // A negative height counts as 0, which hides the title in paintEvent.
    headerHeight_ = std::max(0.0, height);
    update();
}

void MonthCalendarView::setWeekdayFont(const QFont &font) { weekdayFont_ = font; update(); }
void MonthCalendarView::setTitleFont(const QFont &font) { titleFont_ = font; update(); }
void MonthCalendarView::setSubtitleFont(const QFont &font) { subtitleFont_ = font; update(); }

int MonthCalendarView::minimumSubtitleSize() const
{
    // Example: pixel size 10 gives ceil(7.0) = 7. If the font's size is set in points, pixelSize()
    // is -1, the product rounds to 0, and the floor of 1 applies.
    return std::max(1, int(std::ceil(subtitleFont_.pixelSize() * kMinimumSubtitleScale)));
}

void MonthCalendarView::setColors(const Colors &colors)
{
    colors_ = colors;
    update();
}

void MonthCalendarView::setBorderRadius(double ratio)
{
    borderRadius_ = std::clamp(ratio, 0.0, 1.0);
    update();
}

void MonthCalendarView::setMinimumDate(const QDate &date)
{
    minimumDate_ = date;
    // A new bound can leave the shown month outside the range. The page is moved inside directly,
    // with no animation and no currentPageChanged signal.
    page_ = clampPage(page_);
    update();
}

void MonthCalendarView::setMaximumDate(const QDate &date)
{
    maximumDate_ = date;
    page_ = clampPage(page_);
    update();
}

void MonthCalendarView::setSubtitleProvider(std::function<QString(const QDate &)> provider)
{
    subtitles_ = std::move(provider);
    // A new provider may give different texts, so cached subtitles are dropped.
    reloadData();
}

bool MonthCalendarView::isInRange(const QDate &date) const
{
    // Both bounds are inclusive, and an invalid date is never in range.
    return date.isValid() && date >= minimumDate_ && date <= maximumDate_;
}

QDate MonthCalendarView::clampPage(const QDate &date) const
{
    // An invalid date falls back to today's month. Each bound is applied only when valid, and the
    // maximum is checked last, so it wins if the bounds cross.
    QDate page = firstOfMonth(date.isValid() ? date : today_);
    if (minimumDate_.isValid() && page < firstOfMonth(minimumDate_))
        page = firstOfMonth(minimumDate_);
    if (maximumDate_.isValid() && page > firstOfMonth(maximumDate_))
        page = firstOfMonth(maximumDate_);
    return page;
}

void MonthCalendarView::setCurrentPage(const QDate &date, bool animated)
{
    const QDate page = clampPage(date);
    // Turning to the month already shown does nothing: no animation and no signal.
    if (page == page_)
        return;
    auto &clock = AnimationManager::shared();
    // Must be computed before page_ is overwritten, since it measures from the old page.
    const int months = monthsBetween(page_, page);
    previousPage_ = page_;
    page_ = page;
    subtitleCache_.clear();
    if (animated && isVisible()) {
        // Only a one-month step slides: +1 slides forward and -1 slides back. A jump of three
        // months gives 0, which paintEvent draws as a cross-fade.
        turnDirection_ = std::abs(months) == 1 ? (months > 0 ? 1 : -1) : 0;
        auto turn = BasicAnimation::make(0, 1, kTurnDuration, TimingCurve::EaseOut);
        turn->setUpdateHandler([this](double) { update(); });
        // Once the turn ends, dropping the old page makes paintEvent draw only the new one.
        turn->setCompletion([this](bool) {
            previousPage_ = QDate();
            update();
        });
        clock.add(this, kTurnKey, turn);
    } else {
        // Without animation, or while hidden, any running turn is removed and the old page
        // forgotten, so the next paint shows only the new month.
        clock.remove(this, kTurnKey);
        previousPage_ = QDate();
    }
    update();
    emit currentPageChanged(page_);
}

void MonthCalendarView::turnPage(int months, bool animated)
{
    // The target goes through clampPage, so turning past the maximum stops on the maximum's month.
    // If the view is already there, nothing happens.
    setCurrentPage(page_.addMonths(months), animated);
}

bool MonthCalendarView::isTurning() const { return AnimationManager::shared().isAnimating(this, kTurnKey); }

void MonthCalendarView::selectDate(const QDate &date, bool turnToMonth)
{
    selected_ = date;
    // Selecting a date turns to its month without animation; an invalid date only clears the
    // selection.
    if (turnToMonth && date.isValid())
        setCurrentPage(date, false);
    update();
}

void MonthCalendarView::reloadData()
{
    subtitleCache_.clear();
    update();
}

QList<QDate> MonthCalendarView::datesOfPage(const QDate &page) const
{
    const QDate first = firstOfMonth(page);
    // Qt: Monday 1 ... Sunday 7; here Sunday 1 ... Saturday 7.
    const int weekday = first.dayOfWeek() % 7 + 1;
    // Days shown before the 1st. If the 1st is a Wednesday (4) and weeks start on Monday (2), lead
    // = (4 - 2 + 7) % 7 = 2. Lead is at most 6, and 6 + 31 < 42, so every month fits in six rows.
    const int lead = (weekday - firstWeekday_ + 7) % 7;
    QList<QDate> days;
    days.reserve(kDaysPerPage);
    for (int i = 0; i < kDaysPerPage; ++i)
        days.append(first.addDays(i - lead));
    return days;
}

QStringList MonthCalendarView::weekdaySymbols() const
{
    QStringList symbols;
    for (int i = 0; i < 7; ++i) {
        const int sundayBased = (firstWeekday_ - 1 + i) % 7 + 1; // 1 Sunday
        // Converts back to Qt's numbering: with firstWeekday 2 and i = 0, sundayBased is 2 and
        // qtDay is 1 (Monday).
        const int qtDay = sundayBased == 1 ? 7 : sundayBased - 1;
        symbols << locale_.standaloneDayName(qtDay, QLocale::ShortFormat);
    }
    return symbols;
}

QRectF MonthCalendarView::cellRect(int index) const
{
    const double top = headerHeight_ + weekdayHeight_;
    // The rows share the height left below the title and weekday row, never less than 0.
    const double w = width() / 7.0, h = std::max(0.0, (height() - top) / kRows);
    // Cells are filled row by row: index 9 is column 2 of row 1.
    return QRectF((index % 7) * w, top + (index / 7) * h, w, h);
}

QRectF MonthCalendarView::markRect(const QRectF &cell) const
{
    // A square 2 points inside the cell's shorter side, so the mark is a circle when borderRadius_
    // is 1.
    const double side = std::max(0.0, std::min(cell.width(), cell.height()) - 4);
    QRectF r(0, 0, side, side);
    r.moveCenter(cell.center());
    return r;
}

QRectF MonthCalendarView::rectForDate(const QDate &date) const
{
    // indexOf gives -1 for a date not on the current page, which yields an empty rectangle.
    const int i = int(datesOfPage(page_).indexOf(date));
    return i < 0 ? QRectF() : cellRect(i);
}

QDate MonthCalendarView::dateAt(const QPointF &point) const
{
    const QList<QDate> days = datesOfPage(page_);
    for (int i = 0; i < kDaysPerPage; ++i) {
        // Points in the title or weekday rows fall in no cell, so an invalid date is returned.
        if (cellRect(i).contains(point))
            return days[i];
    }
    return {};
}

QString MonthCalendarView::subtitleForDate(const QDate &date)
{
    if (!subtitles_)
        return {};
    auto it = subtitleCache_.find(date);
    // Empty results are cached too, so the provider is asked at most once per date until the cache
    // is cleared.
    if (it == subtitleCache_.end())
        it = subtitleCache_.insert(date, subtitles_(date));
    return *it;
}

void MonthCalendarView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (headerHeight_ > 0) {
        QFont f = titleFont_;
        f.setBold(true);
        p.setFont(f);
        p.setPen(colors_.title);
        p.drawText(QRectF(0, 0, width(), headerHeight_), Qt::AlignCenter, locale_.toString(page_, QStringLiteral("MMMM yyyy")));
    }
    p.setFont(weekdayFont_);
    p.setPen(colors_.weekday);
    const QStringList symbols = weekdaySymbols();
    const double w = width() / 7.0;
    for (int i = 0; i < 7; ++i)
        p.drawText(QRectF(i * w, headerHeight_, w, weekdayHeight_), Qt::AlignCenter, symbols[i]);

    // The value defaults to 1.0 when no turn is running, so t < 1 only during a turn.
    const double t = AnimationManager::shared().value(this, kTurnKey, 1.0);
    const QRectF days(0, headerHeight_ + weekdayHeight_, width(), height() - headerHeight_ - weekdayHeight_);
    p.save();
    // Keeps sliding pages from drawing over the title and weekday rows.
    p.setClipRect(days);
    if (previousPage_.isValid() && t < 1) {
        if (turnDirection_ != 0) {
            // The old page leaves to one side as the new one comes in from the other.
            const double dx = width() * turnDirection_;
            paintPage(p, previousPage_, QPointF(-dx * t, 0));
            paintPage(p, page_, QPointF(dx * (1 - t), 0));
        } else {
            // Turns further than one month fade the old page out while the new one fades in, both
            // in place.
            p.setOpacity(1 - t);
            paintPage(p, previousPage_, QPointF());
            p.setOpacity(t);
            paintPage(p, page_, QPointF());
        }
    } else {
        paintPage(p, page_, QPointF());
    }
    p.restore();
}

void MonthCalendarView::paintPage(QPainter &p, const QDate &page, const QPointF &offset)
{
    const QList<QDate> dates = datesOfPage(page);
    const QFontMetricsF titleMetrics(titleFont_), subtitleMetrics(subtitleFont_);
    for (int i = 0; i < kDaysPerPage; ++i) {
        const QDate &d = dates[i];
        const QRectF cell = cellRect(i).translated(offset);
        // Leading and trailing days of neighbouring months get the placeholder colour, no subtitle
        // and no mark.
        const bool inMonth = d.month() == page.month() && d.year() == page.year();
        const bool enabled = inMonth && isInRange(d);
        const QString subtitle = inMonth ? subtitleForDate(d) : QString();
        // The day number sits a little high when a subtitle goes under it.
        const double titleH = titleMetrics.height(), subH = subtitle.isEmpty() ? 0 : subtitleMetrics.height();
        // The day number and subtitle are centred together as one block. With no subtitle, subH is
        // 0 and the number sits at the cell's centre.
        const double blockTop = cell.center().y() - (titleH + subH) / 2;
        const QRectF titleRect(cell.left(), blockTop, cell.width(), titleH);
        const QRectF subRect(cell.left(), blockTop + titleH, cell.width(), subH);

        QColor fill;
        // The selection mark takes precedence over today's when both fall on the same day.
        if (inMonth && d == selected_)
            fill = colors_.selection;
        else if (inMonth && d == today_)
            fill = colors_.today;
        if (fill.isValid()) {
            const QRectF mark = markRect(cell);
            // The mark's height times borderRadius_ gives the corner: height 40 gives radius 20
            // (round) at 1 and 10 at 0.5.
            const double radius = mark.height() / 2 * borderRadius_;
            QPainterPath path;
            path.addRoundedRect(mark, radius, radius);
            p.fillPath(path, fill);
        }
        p.setFont(titleFont_);
        p.setPen(fill.isValid() ? colors_.onMark : enabled ? colors_.title : colors_.placeholder);
        p.drawText(titleRect, Qt::AlignCenter, QString::number(d.day()));
        if (!subtitle.isEmpty()) {
            // Inside the day's mark, so that it never runs into the next day or off the mark:
            // smaller first, then elided.
            const qreal room = markRect(cell).width() - 2 * kSubtitleInset;
            const FittedText fitted = nm_fitText(subtitle.trimmed(), subtitleFont_, room, minimumSubtitleSize());
            p.setFont(fitted.font);
            p.setPen(fill.isValid() ? colors_.onMark : colors_.subtitle);
            p.drawText(subRect, Qt::AlignCenter, fitted.text);
        }
    }
}

void MonthCalendarView::pick(const QDate &date)
{
    // Invalid or out-of-range dates are ignored: nothing is selected and no signal is sent.
    if (!isInRange(date))
        return;
    selected_ = date;
    // Clicking a neighbouring month's day turns to that month with animation before dateSelected
    // is emitted.
    if (firstOfMonth(date) != page_)
        setCurrentPage(date, true);
    update();
    emit dateSelected(date);
}

void MonthCalendarView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragged_ = false;
    pressAt_ = event->position();
}

void MonthCalendarView::mouseMoveEvent(QMouseEvent *event)
{
    // Once a drag has turned a page, further moves are ignored, so one drag turns one month.
    if (!pressed_ || dragged_)
        return;
    const QPointF d = event->position() - pressAt_;
    // The drag must go at least 40 points sideways and more sideways than vertically. Dragging
    // left moves forward a month.
    if (std::abs(d.x()) >= kDragToTurn && std::abs(d.x()) > std::abs(d.y())) {
        dragged_ = true;
        turnPage(d.x() < 0 ? 1 : -1);
    }
}

void MonthCalendarView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!pressed_ || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    // A release after a page-turning drag, or more than 10 points (Manhattan) from the press, is
    // not a click.
    if (dragged_ || (event->position() - pressAt_).manhattanLength() > 10)
        return;
    const QDate date = dateAt(event->position());
    if (date.isValid())
        pick(date);
}

void MonthCalendarView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // Notches add up along whichever axis dominates, negated so scrolling down or left gives a
    // positive value (forward). Two deltas of -60 on y reach 120 and turn forward one month.
    wheelDelta_ += std::abs(delta.x()) > std::abs(delta.y()) ? -delta.x() : -delta.y();
    if (std::abs(wheelDelta_) >= 120) {
        const int months = wheelDelta_ > 0 ? 1 : -1;
        wheelDelta_ = 0;
        // The counter is reset even while a turn runs, so notches during a turn are dropped rather
        // than queued.
        if (!isTurning())
            turnPage(months);
    }
    event->accept();
}

void MonthCalendarView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Left and Up go back a month; Right and Down go forward.
        turnPage(-1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        turnPage(1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace nm
