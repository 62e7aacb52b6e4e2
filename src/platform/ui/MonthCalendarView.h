#pragma once
// A month calendar: one month page at a time as six weeks of seven days, the weekday symbols
// above them, a subtitle under every day that has one (kept inside the day's mark), and marks
// (rounded squares) on today and the selected day. A click picks a day; the wheel, a sideways drag or the arrow keys turn the
// month; pages stay between the minimum and the maximum date.
//
//   auto *calendar = new MonthCalendarView(parent);
//   calendar->setFirstWeekday(2);                           // Monday
//   calendar->setSubtitleProvider([](QDate d) { return balanceText(d); });
//   connect(calendar, &MonthCalendarView::dateSelected, ...);
//   calendar->selectDate(day);                              // and turns to its month
//
// Page turns slide (to a neighbouring month) or cross-fade (further) on the AnimationManager's
// clock. Subtitles are asked once per page and kept until reloadData().

#include <QColor>
#include <QDate>
#include <QFont>
#include <QHash>
#include <QLocale>
#include <QWidget>
#include <functional>

namespace nm {

class MonthCalendarView : public QWidget {
    Q_OBJECT
public:
    explicit MonthCalendarView(QWidget *parent = nullptr);

    static constexpr int kRows = 6;
    static constexpr int kDaysPerPage = 42;

    // 1 Sunday ... 7 Saturday.
    int firstWeekday() const { return firstWeekday_; }
    void setFirstWeekday(int weekday);
    QLocale calendarLocale() const { return locale_; }
    void setCalendarLocale(const QLocale &locale);
    // The day drawn as today (the system's date until set).
    QDate today() const { return today_; }
    void setToday(const QDate &date);
    // Height of the month title at the top; 0 hides it.
    double headerHeight() const { return headerHeight_; }
    void setHeaderHeight(double height);
    double weekdayHeight() const { return weekdayHeight_; }

    void setWeekdayFont(const QFont &font);
    void setTitleFont(const QFont &font);
    void setSubtitleFont(const QFont &font);
    QFont weekdayFont() const { return weekdayFont_; }
    QFont titleFont() const { return titleFont_; }
    QFont subtitleFont() const { return subtitleFont_; }
    // A subtitle wider than its day's mark is drawn smaller, down to this share of the
    // subtitle font's size (a whole pixel size), and elided beyond that.
    static constexpr double kMinimumSubtitleScale = 0.7;
    int minimumSubtitleSize() const;
    struct Colors {
        QColor weekday{0x8E, 0x8E, 0x93};
        QColor title{Qt::black};
        QColor subtitle{0x8E, 0x8E, 0x93};
        QColor placeholder{0xC7, 0xC7, 0xCC}; // days of the neighbouring months
        QColor today{0xF2, 0x5C, 0x5C};
        QColor selection{0x1F, 0x77, 0xDB};
        QColor onMark{Qt::white};             // day number and subtitle on a mark
    };
    const Colors &colors() const { return colors_; }
    void setColors(const Colors &colors);
    // Corner of the day marks as a part of a circle's: 1 round, 0 square.
    double borderRadius() const { return borderRadius_; }
    void setBorderRadius(double ratio);

    QDate minimumDate() const { return minimumDate_; }
    QDate maximumDate() const { return maximumDate_; }
    void setMinimumDate(const QDate &date);
    void setMaximumDate(const QDate &date);
    // A subtitle per date; an empty text draws none.
    void setSubtitleProvider(std::function<QString(const QDate &)> provider);

    // The month shown, named by its first day.
    QDate currentPage() const { return page_; }
    void setCurrentPage(const QDate &date, bool animated);
    // Turns by whole months (negative: back); stops at the bounds.
    void turnPage(int months, bool animated = true);
    bool isTurning() const;
    QDate selectedDate() const { return selected_; }
    // Marks date as selected (no signal) and, when asked, turns to its month.
    void selectDate(const QDate &date, bool turnToMonth = true);
    // Forgets the subtitles and draws again.
    void reloadData();

    // The 42 days of the page of date's month, from the first weekday on or before its 1st.
    QList<QDate> datesOfPage(const QDate &page) const;
    // Where a day of the current page is drawn (empty when it is not on the page).
    QRectF rectForDate(const QDate &date) const;
    QDate dateAt(const QPointF &point) const;
    QString subtitleForDate(const QDate &date);
    QStringList weekdaySymbols() const;
    bool isInRange(const QDate &date) const;

signals:
    void dateSelected(const QDate &date);
    void currentPageChanged(const QDate &page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QDate clampPage(const QDate &date) const;
    void paintPage(QPainter &p, const QDate &page, const QPointF &offset);
    QRectF cellRect(int index) const;
    QRectF markRect(const QRectF &cell) const;
    void pick(const QDate &date);

    int firstWeekday_ = 1;
    QLocale locale_{QLocale(QLocale::English, QLocale::UnitedStates)};
    QDate today_;
    double headerHeight_ = 0;
    double weekdayHeight_ = 30;
    QFont weekdayFont_;
    QFont titleFont_;
    QFont subtitleFont_;
    Colors colors_;
    double borderRadius_ = 1;
    QDate minimumDate_{1900, 1, 1};
    QDate maximumDate_{2200, 12, 31};
    std::function<QString(const QDate &)> subtitles_;
    QHash<QDate, QString> subtitleCache_;
    QDate page_;
    QDate previousPage_; // the page leaving while a turn runs
    int turnDirection_ = 0; // 1 forward, -1 back, 0 cross-fade
    QDate selected_;
    QPointF pressAt_;
    bool pressed_ = false;
    bool dragged_ = false;
    int wheelDelta_ = 0;
};

} // namespace nm
