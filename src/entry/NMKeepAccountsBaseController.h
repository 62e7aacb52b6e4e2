#pragma once
// What the phone and the pad entry screens share: the calculator screen above the number pad,
// the presenter, key routing, the tag, date and photo sheets and the save. Each key goes to the
// calculator screen; the wallet key switches expense and income on the pad and the calculator
// screen at once; back, Escape and a save close the screen. While the first category import is
// unfinished the screen shows an error toast, ignores input and closes after 3 seconds. Desktop
// keys (digits, ".", operators, Backspace, Return, Escape) work while it is the screen shown.
//
// Once a save or the close has started, keys and clicks are ignored (one record per confirm).
// While a picked photo is still being read the drawer shows it coming and a confirm only says
// that it is not ready yet: the record is never stored without it.
// A save while the book is still being checked at launch waits for the check without holding
// the window, showing that it saves; past a bound it says it could not save and the entry stays.
// An edit keeps the record's createdTime unless a date is picked.
//
// While it edits a record it follows the stored record: a change made elsewhere is shown when
// the user has not changed anything yet; otherwise the typing stays and the save writes only
// the edited fields over the newest version (NMKeepAccountPresenter).
//
// The subclasses place the views (layoutViews) and add their own touches through the hooks.

#include "NMBaseController.h"
#include "NMCalculatorScreen.h"
#include "NMKeepAccountPresenter.h"
#include "NMNumberKeyboard.h"
#include "PopupController.h"

#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace nm {
class NMBookChangeMonitor;
}

class NMKeepAccountsBaseController : public nm::NMBaseController, public NMNumberKeyboardDelegate {
    Q_OBJECT
public:
    explicit NMKeepAccountsBaseController(QObject *parent = nullptr);
    ~NMKeepAccountsBaseController() override;

    // The day object of the page the screen was opened from; sets the entry date from it.
    const std::optional<NMNummoModel> &record() const { return record_; }
    void setRecord(const std::optional<NMNummoModel> &record);
    // The record to edit (edit mode); fills the calculator screen from it.
    const std::optional<NMSingleRecordModel> &cellRecord() const { return cellRecord_; }
    void setCellRecord(const std::optional<NMSingleRecordModel> &record);

    NMCalculatorScreen *screen();
    NMNumberKeyboard *numberKeyboard();
    NMKeepAccountPresenter &presenter() { return presenter_; }

    void nm_numberKeyboard(NMNumberKeyboard *keyboard, int code, const QString &numberStr) override;
    void showTagPicker(qreal offsetTop);
    void cameraOnClick(const QImage &image);
    void timerOnClick(const QDateTime &date);
    // Shows content in a bottom sheet over this screen, sized by popupContentSize() (an
    // invalid size keeps the content's own size).
    void popupController(nm::ViewController *content, qreal offsetTop);
    // The sheet shown now (none once it started closing).
    nm::PopupController *presentedPopup() const
    {
        return popupController_ && popupController_->isPresented() ? popupController_.data() : nullptr;
    }

    bool escapePressed() override;

    // How long a save waits for the check of the book at launch before it says that it could
    // not be made (the entry stays).
    static constexpr int kCheckWaitMs = 10000;
    static void setCheckWaitForTesting(int ms);

    // True while the screen ignores input (categories not yet synchronised).
    bool isInputBlocked() const { return inputBlocked_; }
    // True from the start of a save or of the close on: no key or click acts any more.
    bool isClosing() const { return saving_ || dismissing_; }
    // Handles a desktop key as the pad would; true when it pressed a key.
    bool handleKeyPress(QKeyEvent *event);

protected:
    void setupSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Places the calculator screen and the pad for the view's current size.
    virtual void layoutViews() = 0;
    // Size of a sheet's content for the offset its caller gave.
    virtual QSizeF popupContentSize(qreal offsetTop) = 0;
    // The part of the view the open remark editor covers: the whole view unless overridden.
    virtual QRect remarkEditorArea() { return view()->rect(); }
    // Offset the date sheet is opened with (negative: the sheet's own size).
    virtual qreal datePickerOffset() { return -1; }
    // A key of the pad was taken.
    virtual void keyWasTaken() {}
    // The record was stored; the screen closes next.
    virtual void recordWasStored() {}
    // The tag, photo or date of the drawer was tapped (before its sheet opens).
    virtual void drawerControlTapped() {}
    // The direction shown changed (the pad and the calculator screen follow already).
    virtual void directionDidChange(bool) {}
    // The screen appeared for the first time, set up for its record.
    virtual void didAppearFirstTime() {}

    void dismissSelf();
    bool isLoaded() const { return isLoaded_; }
    // Keys and clicks of the screen's own controls act only while this holds.
    bool acceptsInput() const { return !inputBlocked_ && !isClosing(); }

    // Registers a maker of a screen class with NMScreenRegistry: the day object under
    // "record" and, for an edit, the record under "cellRecord".
    static void registerMaker(const QString &name, std::function<NMKeepAccountsBaseController *()> make);

private:
    void applyDirection(bool income);
    void confirm();
    // The save itself; then the screen closes, or takes input again when nothing was saved.
    void store();
    void saveEnded();
    // Stops (or lets again) clicks reaching the drawer and the pad.
    void setControlsTakeClicks(bool take);
    // Follows a stored change of the edited record; false while saving.
    bool editedRecordDidChange();

    std::optional<NMNummoModel> record_;
    std::optional<NMSingleRecordModel> cellRecord_;
    QPointer<NMCalculatorScreen> screen_;
    QPointer<NMNumberKeyboard> keyboard_;
    NMKeepAccountPresenter presenter_;
    QPointer<nm::PopupController> popupController_;
    QPointer<nm::NMBookChangeMonitor> recordMonitor_;
    bool isLoaded_ = false;
    bool inputBlocked_ = false;
    bool saving_ = false;
    bool dismissing_ = false;
};
