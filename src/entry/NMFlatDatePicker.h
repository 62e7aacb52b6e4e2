#pragma once
// Three wheels side by side (day, hour, minute), five rows high, the middle row under a grey
// band. setDate() builds 1000 rows per wheel: the day wheel from 182 days before the date to
// 817 days after it (calendar days, the date's own time of day), the hour and minute wheels
// repeating "00".."23" and "00".."59"; two blank rows pad each end. When a wheel stops, date()
// becomes the middle day at the middle hour and minute (seconds 0); a time that does not exist
// locally moves to the next one that does. Untouched wheels keep the date that was set.

#include "NMFlatDatePickerWheel.h"

#include <QDateTime>
#include <QVariantMap>
#include <QWidget>
#include <vector>

inline constexpr const char *kFlatDataPickerDateListKey = "kFlatDataPickerDateListKey";
inline constexpr const char *kFlatDataPickerHourListKey = "kFlatDataPickerHourListKey";
inline constexpr const char *kFlatDataPickerMinuteListKey = "kFlatDataPickerMinuteListKey";

class NMFlatDatePicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowsBefore = 182;
    static constexpr int kRowCount = 1000;

    explicit NMFlatDatePicker(QWidget *parent = nullptr);

    qreal rowHeight() const { return rowHeight_; }
    void setRowHeight(qreal h);

    QDateTime date() const { return date_; }
    void setDate(const QDateTime &date);

    NMFlatDatePickerWheel *dateTable() const { return dateTable_; }
    NMFlatDatePickerWheel *hourTable() const { return hourTable_; }
    NMFlatDatePickerWheel *minuteTable() const { return minuteTable_; }
    QWidget *centerSelectedCoverView() const { return cover_; }
    const QVariantMap &dataDict() const { return dataDict_; }
    const std::vector<QDateTime> &dateList() const { return dateList_; }

    // The day wheel's text of a row date ("today", else weekday, month and day, and the year
    // when it is not this year).
    static QString dayText(const QDateTime &date);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void createUI();
    void updateCurrentDate();

    qreal rowHeight_ = 54;
    QDateTime date_;
    NMFlatDatePickerWheel *dateTable_ = nullptr;
    NMFlatDatePickerWheel *hourTable_ = nullptr;
    NMFlatDatePickerWheel *minuteTable_ = nullptr;
    QWidget *cover_ = nullptr;
    QVariantMap dataDict_;
    std::vector<QDateTime> dateList_;
};
