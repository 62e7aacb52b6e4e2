#pragma once
// The entry's date sheet: the day, hour and minute wheels of NMFlatDatePicker (rows of 54
// points, five high) and a confirm glyph at the right of the popup's bar that hands the
// chosen date to didTapConfirmHandler and closes the popup. Its content height is five rows
// plus 20 points plus the bottom safe-area inset.

#include "NMFlatDatePicker.h"
#include "ViewController.h"

#include <QDateTime>
#include <QPointer>
#include <functional>

namespace nm {
class FlatGlyphButton;
}

class NMEntryDatePickerController : public nm::ViewController {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 54;

    explicit NMEntryDatePickerController(QObject *parent = nullptr);

    NMFlatDatePicker *datePicker();
    nm::FlatGlyphButton *confirmButton();
    QDateTime date() { return datePicker()->date(); }
    void setDate(const QDateTime &date) { datePicker()->setDate(date); }

    std::function<void(const QDateTime &date)> didTapConfirmHandler;
    void confirmAction();

    bool escapePressed() override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<NMFlatDatePicker> picker_;
    QPointer<nm::FlatGlyphButton> confirmButton_;
};
