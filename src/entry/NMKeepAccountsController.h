#pragma once
// The phone entry screen: the calculator screen (drawer, grid, amount) above the number pad.
// It routes each key to the calculator screen, switches expense and income on the pad, the
// calculator screen and its own background at once, opens the tag and date sheets, and asks
// the presenter to save. Closes after a save, on the back key, on Escape and on a fast drag
// to the right; while the first category import is unfinished it shows an error toast,
// ignores input and closes after 3 seconds. Desktop keys (digits, ".", operators, Backspace,
// Return, Escape) work while it is the screen shown.
//
// Opened by the navigation helpers through NMScreenRegistry ("NMKeepAccountsController", with
// the day object under "record" and, for an edit, the record under "cellRecord");
// registerScreen() installs that maker.
//
// While it edits a record it follows the stored record: a change made elsewhere is shown when
// the user has not changed anything yet; otherwise the typing stays and the save writes only
// the edited fields over the newest version (NMKeepAccountPresenter).

#include "NMBaseController.h"
#include "NMCalculatorScreen.h"
#include "NMKeepAccountPresenter.h"
#include "NMNumberKeyboard.h"
#include "PopupController.h"

#include <QPointer>
#include <memory>
#include <optional>

namespace nm {
class NMBookChangeMonitor;
class PanGestureRecognizer;
}

class NMKeepAccountsController : public nm::NMBaseController, public NMNumberKeyboardDelegate {
    Q_OBJECT
public:
    static constexpr const char *kScreenName = "NMKeepAccountsController";
    // Registers the maker with NMScreenRegistry.
    static void registerScreen();

    explicit NMKeepAccountsController(QObject *parent = nullptr);
    ~NMKeepAccountsController() override;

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
    // Shows content in a bottom sheet over this screen; offsetTop >= 0 makes it reach from
    // there to the bottom, a negative one keeps the content's own size.
    void popupController(nm::ViewController *content, qreal offsetTop);
    // The sheet shown now (none once it started closing).
    nm::PopupController *presentedPopup() const
    {
        return popupController_ && popupController_->isPresented() ? popupController_.data() : nullptr;
    }

    void userInterfaceStyleDidChange(bool light) override;
    bool escapePressed() override;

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

private:
    void layoutViews();
    void applyDirection(bool income);
    void dismissSelf();
    void confirm();
    void showIntroGuideIfNeeded();
    // Keys and clicks of the screen's own controls act only while this holds.
    bool acceptsInput() const { return !inputBlocked_ && !isClosing(); }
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
    nm::PanGestureRecognizer *pan_ = nullptr;
    QPointer<nm::NMBookChangeMonitor> recordMonitor_;
    bool isLoaded_ = false;
    bool inputBlocked_ = false;
    bool saving_ = false;
    bool dismissing_ = false;
};
