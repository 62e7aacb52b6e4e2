#pragma once
// The statistics period picker: a year chosen with arrows (wrapping 2018 <-> 2118) and two
// columns, months on the left and days on the right, each beginning with "all". A day gives
// that day, a month with "all" days the month, "all" months the year (the day column is then
// dimmed to 0.35 and inert). "custom" brings in the from-to range picker. Confirming hands five
// values to didConfirmDateHandler (date, end date or null, start, end, title pattern).

#include "NMDateCustomFromToEndPicker.h"
#include "NMDatePickerCell.h"
#include "NMYearSelector.h"

#include "ColorPicker.h"

#include <QDateTime>
#include <QPointer>
#include <QScrollArea>
#include <algorithm>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
namespace nm {
class FlatGlyphButton;
}

// One column of the picker: rows of 44 in a scroll area without bars; a click on a row taps
// it, a drag or the mouse wheel scrolls.
class NMDatePickerTableView : public QScrollArea {
    Q_OBJECT
public:
    explicit NMDatePickerTableView(bool left, QWidget *parent = nullptr);

    void setRowTexts(const QStringList &texts);
    int rowCount() const { return int(cells_.size()); }
    NMDatePickerCell *cellAt(int row) const;
    // Scrolls row into the middle of the column.
    void scrollToRowMiddle(int row);
    // The row under a point of the viewport.
    int rowAt(const QPoint &viewportPos) const;
    std::function<void(int row)> didSelectRow;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool left_;
    QWidget *content_;
    std::vector<NMDatePickerCell *> cells_;
    QPoint press_;
    int pressScroll_ = 0;
    bool dragged_ = false;
};

class NMDatePicker : public QWidget {
    Q_OBJECT
public:
    using ConfirmHandler = std::function<void(const QDateTime &date, const QDateTime &endDate, const QDateTime &start,
                                              const QDateTime &end, const QString &format)>;

    explicit NMDatePicker(QWidget *parent = nullptr);

    int year() const { return year_; }
    int month() const { return month_; }
    int day() const { return day_; }
    int dayCount() const { return dayCount_; }
    bool isShowCustomView() const { return isShowCustomView_; }
    bool isCustomViewIn() const;

    NMYearSelector *yearSelector() const { return yearSelector_; }
    NMDatePickerTableView *monthSelectionTableView() const { return monthTable_; }
    NMDatePickerTableView *daySelectionTableView() const { return dayTable_; }
    NMDateCustomFromToEndPicker *fromToEndPicker();
    QPushButton *customButton() const { return customButton_; }
    nm::FlatGlyphButton *backButton() const { return backButton_; }
    nm::FlatGlyphButton *confirmButton() const { return confirmButton_; }
    QLabel *tagLabel() const { return tagLabel_; }
    static nm::ColorPicker dimColorPicker();

    // Shows the year, month and day of date (null: now).
    void showWithDate(const QDateTime &date);
    void confirm();
    void back();
    void custom();
    void showCustomDatePicker();
    void dismissCustomDatePicker(bool confirming);
    void updateDayTableView();
    void dismiss();

    ConfirmHandler didConfirmDateHandler;
    std::function<void()> dismissHandler;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void layoutParts();
    void reloadColumns();
    void didSelectMonth(int row);
    void didSelectDay(int row);
    void setCustomProgress(double p);

    int year_ = 2018;
    int month_ = 0;
    int day_ = 0;
    int dayCount_ = 28;
    bool isShowCustomView_ = false;
    double customProgress_ = 0; // 0 columns, 1 custom range
    NMYearSelector *yearSelector_ = nullptr;
    NMDatePickerTableView *monthTable_ = nullptr;
    NMDatePickerTableView *dayTable_ = nullptr;
    QPointer<NMDateCustomFromToEndPicker> fromToEndPicker_;
    QPushButton *customButton_ = nullptr;
    nm::FlatGlyphButton *backButton_ = nullptr;
    nm::FlatGlyphButton *confirmButton_ = nullptr;
    QLabel *tagLabel_ = nullptr;
    QWidget *ev_ = nullptr;
};
