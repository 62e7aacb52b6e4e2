#pragma once
// The screen of the statistics period picker, shown in a bottom-sheet popup: a new
// NMDatePicker filling its view, its confirmation relayed unchanged to didConfirmDateHandler
// and its end to dismissHandler. Return confirms; Escape goes back from the custom range, else
// ends the picker.

#include "NMDatePicker.h"
#include "ViewController.h"

#include <QPointer>

class NMDatePickerController : public nm::ViewController {
    Q_OBJECT
public:
    explicit NMDatePickerController(QObject *parent = nullptr);

    NMDatePicker *datePicker();
    void setDate(const QDateTime &date) { datePicker()->showWithDate(date); }
    void resetDatePicker();

    NMDatePicker::ConfirmHandler didConfirmDateHandler;
    std::function<void()> dismissHandler;

    bool escapePressed() override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<NMDatePicker> picker_;
};
