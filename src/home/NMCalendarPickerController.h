#pragma once
// The month calendar that drops down over the top of the home screen: one month at a time with
// each day's balance under it, the shown day marked, a grid of the months of a year behind the
// toggle, a today button. Picking a day closes it and reports the day; a click outside the
// card, an upward flick or Escape closes it without one.
//
// Created once with the view to lay itself over; it adds its full-screen view to that view
// while it shows. The owner listens through three blocks and reads isShowing():
//
//   picker->setWillShowBlock([] { ... });
//   picker->setWillDismissBlock([](const QDateTime &day) { ... });   // null: nothing picked
//   picker->setDidDismissBlock([](const QDateTime &day) { ... });
//   NMGobalModel::sharedInstance().setSelectedDay(shownDay);
//   picker->show();

#include "NMBaseController.h"

#include <QDateTime>
#include <QPointer>
#include <functional>

class QLabel;
class QAbstractButton;

namespace nm {

class FlatGlyphButton;
class MonthCalendarView;
class NMYearPickerView;
class PanGestureRecognizer;
class TapGestureRecognizer;

class NMCalendarPickerController : public NMBaseController {
    Q_OBJECT
public:
    using DateBlock = std::function<void(const QDateTime &day)>;
    static constexpr double kCalendarHeight = 350;
    static constexpr int kFromYear = 2018;

    explicit NMCalendarPickerController(QWidget *superview, QObject *parent = nullptr);
    ~NMCalendarPickerController() override;

    void show();
    void dismiss() { dismissWithSelectedDay({}); }
    void dismissWithSelectedDay(const QDateTime &day);
    // Re-reads the first weekday, today's date and the selected day.
    void reloadCalendar();
    bool isShowing() const { return isShowing_; }
    bool animating() const { return animating_; }
    // Safe-area top + 44 + the calendar's height.
    static double heightForCalendarView();

    void setWillShowBlock(std::function<void()> block) { willShow_ = std::move(block); }
    void setWillDismissBlock(DateBlock block) { willDismiss_ = std::move(block); }
    void setDidDismissBlock(DateBlock block) { didDismiss_ = std::move(block); }

    // Calendar ⇄ year grid.
    void change();
    void today();
    void setMonthLabelText(const QString &text);
    void reloadCalendarTheme();

    // The text under a day: " " + the balance "%.2f" + " ", none for a balance of 0.
    static QString subtitleForBalanceCents(qint64 cents);
    // The day's subtitle from its records in the default database.
    static QString subtitleForDate(const QDate &date);

    // The moment "now" is read from (the home screen gives its own); the calendar's today
    // follows it.
    void setNowProvider(std::function<QDateTime()> now);

    QWidget *effectView() const { return effectView_; }
    MonthCalendarView *calendar();
    NMYearPickerView *yearPickerView();
    bool hasYearPickerView() const { return yearPickerView_ != nullptr; }
    FlatGlyphButton *changeButton() const { return changeButton_; }
    QAbstractButton *todayButton() const { return todayButton_; }
    QLabel *monthLabel() const { return monthLabel_; }
    // Which of the two is inside the picker's view now.
    bool calendarShows() const;
    bool gridShows() const;
    // The vertical translation of the card and what is on it (negative: up).
    double translation() const { return translation_; }

protected:
    void setupSubviews() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutCard(bool fullScreen);
    void setCardHeight(double h);
    // Where the content is, in the view: the translation in whole pixels.
    int contentTop() const;
    // Everything placed again for the view's size (the pad window's resizes and turns).
    void layoutSubviews();
    void orientationDidChange();
    void placeChangeButton(bool grid);
    void placeView();
    void monthPageChanged();
    void refreshMonthLabel();
    void pickDate(const QDate &date);
    void onTap();
    void onPan();
    void applyLanguage();
    void setTranslation(double y);
    QDateTime now() const;

    QPointer<QWidget> superview_;
    std::function<void()> willShow_;
    DateBlock willDismiss_;
    DateBlock didDismiss_;
    std::function<QDateTime()> now_;
    bool isShowing_ = false;
    bool animating_ = false;
    bool cardFull_ = false;
    double translation_ = 0;
    QWidget *effectView_ = nullptr;
    QWidget *content_ = nullptr; // above the card: labels, buttons, calendar and grid
    MonthCalendarView *calendar_ = nullptr;
    NMYearPickerView *yearPickerView_ = nullptr;
    FlatGlyphButton *changeButton_ = nullptr;
    QAbstractButton *todayButton_ = nullptr;
    QLabel *monthLabel_ = nullptr;
    TapGestureRecognizer *tap_ = nullptr;
    PanGestureRecognizer *pan_ = nullptr;
};

} // namespace nm
