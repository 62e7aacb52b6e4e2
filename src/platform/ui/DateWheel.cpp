/*
 * Builds a date picker from three WheelColumns whose text rows are padded with blank rows at each
 * end. It maps the date to row indexes in showDate and maps the centre rows back to a date in
 * columnStopped. setLocale fixes the column order and the row names, setDateBounds fixes the year
 * range, and both rebuild the rows before scrolling to the date. When a column stops, the date is
 * rebuilt from all three columns, fitted to its month and the bounds, and any column resting
 * elsewhere is animated back.
 */
#include "DateWheel.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace nm {

namespace {
// With two blanks at each end, the first and last real rows can sit in the middle of a five-row
// column.
constexpr int kPad = 2; // blank rows at either end of a column
}

DateWheel::DateWheel(QWidget *parent) : QWidget(parent)
{
    year_ = new WheelColumn(this);
    month_ = new WheelColumn(this);
    day_ = new WheelColumn(this);
    for (WheelColumn *c : {year_, month_, day_}) {
        c->setRowHeight(rowHeight_);
        c->setTextColorPicker(ColorPicker(Qt::black, Qt::white));
        c->stoppedHandler = [this] { columnStopped(); };
        c->tickHandler = [this] {
            if (tickHandler)
                tickHandler();
        };
    }
    // This runs after the columns exist, because setLocale fills their rows and lays them out.
    setLocale(locale_);
}

WheelColumn *DateWheel::column(Part part) const
{
    switch (part) {
    case Part::Year: return year_;
    case Part::Month: return month_;
    case Part::Day: return day_;
    }
    return nullptr;
}

bool DateWheel::cjk() const
{
    return locale_.language() == QLocale::Chinese || locale_.language() == QLocale::Japanese;
}

void DateWheel::setLocale(const QLocale &locale)
{
    locale_ = locale;
    // Order from the locale's short date pattern.
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    // A letter missing from the pattern sorts last (Day, then Month, then Year). For example,
    // "M/d/yy" puts M at 0, d at 2 and y at 4, giving Month, Day, Year.
    const qsizetype y = pattern.indexOf(u'y'), m = pattern.indexOf(u'M'), d = pattern.indexOf(u'd');
    std::vector<std::pair<qsizetype, Part>> parts{{y < 0 ? 99 : y, Part::Year}, {m < 0 ? 98 : m, Part::Month},
                                                  {d < 0 ? 97 : d, Part::Day}};
    std::sort(parts.begin(), parts.end());
    order_.clear();
    for (const auto &p : parts)
        order_.append(p.second);
    rebuildRows();
    layoutColumns();
}

void DateWheel::setDateBounds(const QDate &first, const QDate &last)
{
    // Invalid or reversed bounds are ignored and the old ones kept.
    if (!first.isValid() || !last.isValid() || last < first)
        return;
    min_ = first;
    max_ = last;
    rebuildRows();
}

void DateWheel::setRowHeight(qreal h)
{
    rowHeight_ = h;
    for (WheelColumn *c : {year_, month_, day_})
        c->setRowHeight(h);
    layoutColumns();
    showDate(false);
}

void DateWheel::setTextFont(const QFont &font)
{
    for (WheelColumn *c : {year_, month_, day_})
        c->setTextFont(font);
}

void DateWheel::setTextColorPicker(const ColorPicker &picker)
{
    for (WheelColumn *c : {year_, month_, day_})
        c->setTextColorPicker(picker);
}

void DateWheel::rebuildRows()
{
    const QStringList blank(kPad, QString());
    QStringList years = blank;
    for (int y = min_.year(); y <= max_.year(); ++y)
        years << (cjk() ? QString::number(y) + QStringLiteral("年") : QString::number(y));
    year_->setRows(years + blank);
    QStringList months = blank;
    for (int m = 1; m <= 12; ++m)
        months << (cjk() ? QString::number(m) + QStringLiteral("月")
                         : locale_.standaloneMonthName(m, QLocale::LongFormat));
    month_->setRows(months + blank);
    // A new range can exclude the current date, so the date is pulled inside before the columns
    // are scrolled to it.
    date_ = std::clamp(date_, min_, max_);
    rebuildDayRows();
    showDate(false);
}

void DateWheel::rebuildDayRows()
{
    const QStringList blank(kPad, QString());
    QStringList days = blank;
    for (int d = 1; d <= date_.daysInMonth(); ++d)
        days << (cjk() ? QString::number(d) + QStringLiteral("日") : QString::number(d));
    // Both sides count real days (28 to 31). The day column is only given new rows when that count
    // changes.
    if (days.size() - kPad != day_->rows().size() - 2 * kPad)
        day_->setRows(days + blank);
}

void DateWheel::setDate(const QDate &date, bool animated)
{
    if (!date.isValid())
        return;
    date_ = std::clamp(date, min_, max_);
    rebuildDayRows();
    showDate(animated);
}

void DateWheel::showDate(bool animated)
{
    // Row = kPad + offset. For example, with a minimum year of 2018, the date 2026-12-14 gives
    // year row 10, month row 13 and day row 15.
    year_->scrollToRow(kPad + date_.year() - min_.year(), animated);
    month_->scrollToRow(kPad + date_.month() - 1, animated);
    day_->scrollToRow(kPad + date_.day() - 1, animated);
}

void DateWheel::columnStopped()
{
    // This reverses showDate's mapping from the rows now in the centre.
    const int y = min_.year() + year_->centerRow() - kPad;
    const int m = month_->centerRow() - kPad + 1;
    const int dRow = day_->centerRow() - kPad + 1;
    const QDate first(y, m, 1);
    // The day is fitted to the month, so turning from January 31 to February 2026 gives February
    // 28.
    QDate next(y, m, std::min(dRow, first.daysInMonth()));
    next = std::clamp(next, min_, max_);
    const bool changed = next != date_;
    date_ = next;
    rebuildDayRows();
    // Columns that rest on another value than the date turn back to it.
    const bool settled = year_->centerRow() == kPad + date_.year() - min_.year()
                         && month_->centerRow() == kPad + date_.month() - 1 && day_->centerRow() == kPad + date_.day() - 1;
    if (!settled) {
        if (year_->centerRow() != kPad + date_.year() - min_.year())
            year_->scrollToRow(kPad + date_.year() - min_.year(), true);
        if (month_->centerRow() != kPad + date_.month() - 1)
            month_->scrollToRow(kPad + date_.month() - 1, true);
        if (day_->centerRow() != kPad + date_.day() - 1)
            day_->scrollToRow(kPad + date_.day() - 1, true);
    }
    // The handler runs only when the date changed, never from setDate.
    if (changed && dateChangedHandler)
        dateChangedHandler();
}

void DateWheel::layoutColumns()
{
    // This returns until the columns exist.
    if (!year_)
        return;
    const qreal w = width();
    // Month names need the widest column.
    auto share = [this](Part p) { return p == Part::Month ? (cjk() ? 1.0 : 1.6) : (p == Part::Year ? 1.1 : 0.8); };
    qreal total = 0;
    for (Part p : order_)
        total += share(p);
    const qreal margin = 12;
    qreal x = margin;
    for (Part p : order_) {
        const qreal cw = (w - 2 * margin) * share(p) / total;
        // Each column is five rows tall and centred vertically in the widget.
        column(p)->setGeometry(QRectF(x, (height() - 5 * rowHeight_) / 2, cw, 5 * rowHeight_).toRect());
        x += cw;
    }
}

void DateWheel::resizeEvent(QResizeEvent *)
{
    layoutColumns();
    // Five rows of the middle one centred: the columns show as many rows as fit.
    showDate(false);
}

void DateWheel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath band;
    // The band sits behind the centre row, 8 pixels in from each side, in the colour for the
    // current theme.
    band.addRoundedRect(QRectF(8, (height() - rowHeight_) / 2, width() - 16, rowHeight_), 8, 8);
    p.fillPath(band, band_.current());
}

} // namespace nm
