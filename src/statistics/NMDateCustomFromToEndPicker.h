#pragma once
// The custom range of the period picker: the from and the to date side by side above a date
// wheel. A tap on a date makes it the one the wheel edits. The from date stands for the first
// moment of its day, the to date for the last second of its day; turning the end before the
// start shows "custom_date_error" and turns the wheel back to the from day.

#include <QDateTime>
#include <QLocale>
#include <QWidget>

class QLabel;
namespace nm {
class DateWheel;
}

class NMDateCustomFromToEndPicker : public QWidget {
    Q_OBJECT
public:
    // Missing dates become the start and the end of today.
    NMDateCustomFromToEndPicker(const QDateTime &lastFromTime, const QDateTime &lastEndTime, QWidget *parent = nullptr);

    QDateTime fromTime() const { return lastFromTime_; }
    QDateTime endTime() const { return lastEndTime_; }
    bool didSelectedFrom() const { return didSelectedFrom_; }
    bool dateRangeIsVaild() const;
    void showCustomDateErrorMessage();
    void didSelectDateLabelWithIsFrom(bool isFrom);

    nm::DateWheel *datePicker() const { return wheel_; }
    QLabel *fromTimeLabel() const { return fromLabel_; }
    QLabel *endTimeLabel() const { return endLabel_; }
    QLabel *toLabel() const { return toLabel_; }
    QWidget *lineForLastFrom() const { return fromLine_; }
    QWidget *lineForLastEnd() const { return endLine_; }
    static QString dateStrFormat() { return QStringLiteral("yyyy-MM-dd"); }
    // The wheel's locale for an interface language's display name.
    static QLocale localeForLanguage(const QString &language);

    void themeDidChange();

protected:
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dateChanged();
    void colourLabels();

    QDateTime lastFromTime_;
    QDateTime lastEndTime_;
    bool didSelectedFrom_ = true;
    nm::DateWheel *wheel_ = nullptr;
    QLabel *fromLabel_ = nullptr;
    QLabel *endLabel_ = nullptr;
    QLabel *toLabel_ = nullptr;
    QWidget *fromLine_ = nullptr;
    QWidget *endLine_ = nullptr;
};
