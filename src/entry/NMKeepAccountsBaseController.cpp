/*
 * Hosts the entry screen. It builds the calculator screen and number keyboard on the view the
 * first time they are asked for, routes screen taps, keyboard codes and desktop keys into them,
 * and drives the presenter to save. confirm refuses while a photo is still arriving, then sets
 * saving_ and turns clicks off. It either stores at once or, while the book is being checked,
 * waits through whenChecked behind a loading toast, keeping the entry for the next start if the
 * quit comes first. store chooses update or add, and saveEnded turns input back on unless the
 * screen is dismissing. An edited record is watched for changes made elsewhere.
 */
#include "NMKeepAccountsBaseController.h"

#include "Database.h"
#include "NMBookChangeMonitor.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMCategoryHelper.h"
#include "NMDatabase.h"
#include "NMEntryTypeAhead.h"
#include "NMEntryDatePickerController.h"
#include "NMGobalModel.h"
#include "NMPhotoOptions.h"
#include "NMScreenRegistry.h"
#include "NMTagPickerController.h"
#include "NMToast.h"
#include "NotificationCenter.h"
#include "PickerSetters.h"
#include "PopupController.h"
#include "ProgressHud.h"
#include "ViewControllerExtensions.h"
#include "ViewShaker.h"
#include "WindowHost.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

using namespace nm;

namespace {

bool isTextInput(QWidget *w) { return qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w); }

// The wait is a file-wide value so that setCheckWaitForTesting can shorten it.
int gCheckWaitMs = NMKeepAccountsBaseController::kCheckWaitMs;

// A zero amount: the amount shakes.
void shakeAmount(const QPointer<NMKeepAccountsBaseController> &entry)
{
    if (entry && entry->screen())
        ViewShaker(entry->screen()->drawerView()->priceLabel).shake();
}

} // namespace

void NMKeepAccountsBaseController::registerMaker(const QString &name, std::function<NMKeepAccountsBaseController *()> make)
{
    NMScreenRegistry::registerScreen(name, [make](const QVariantMap &arguments) -> ViewController * {
        NMKeepAccountsBaseController *entry = make();
        // The day object is always set, even from an empty argument; cellRecord only when given,
        // because setCellRecord also loads it into the screen and starts watching it.
        entry->setRecord(NMScreenRegistry::argument<NMNummoModel>(arguments.value(QStringLiteral("record"))));
        if (auto edited = NMScreenRegistry::argument<NMSingleRecordModel>(arguments.value(QStringLiteral("cellRecord"))))
            entry->setCellRecord(edited);
        return entry;
    });
}

NMKeepAccountsBaseController::NMKeepAccountsBaseController(QObject *parent) : NMBaseController(parent)
{
    // A new screen starts out following today, so its date stays current until a date is picked or
    // a record is loaded.
    presenter_.followToday();
    // A new record of today stays one of today when the day changes while the screen is open.
    NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(kNMDayDidChangeNotification),
                                                    [this](const Notification &) {
                                                        // Edited records, and screens whose date was picked,
                                                        // keep their date.
                                                        if (cellRecord_ || !presenter_.followsToday())
                                                            return;
                                                        presenter_.followToday();
                                                        // Before the first appearance, viewDidAppear applies
                                                        // the date, so only a loaded screen is updated here.
                                                        if (isLoaded_)
                                                            screen()->setDate(presenter_.recordDate());
                                                    });
}

NMKeepAccountsBaseController::~NMKeepAccountsBaseController()
{
    if (popupController_)
        popupController_->dismiss();
}

NMCalculatorScreen *NMKeepAccountsBaseController::screen()
{
    QWidget *v = view(); // loading the view builds the screen
    if (!screen_) {
        screen_ = new NMCalculatorScreen(v);
        presenter_.setScreen(screen_);
        QPointer<NMKeepAccountsBaseController> self(this);
        screen_->setDidTapTagLabelHandler([self](qreal offsetTop) {
            // Each screen handler returns when the controller is gone or acceptsInput is false,
            // and calls drawerControlTapped before opening its sheet.
            if (!self || !self->acceptsInput())
                return;
            self->drawerControlTapped();
            self->showTagPicker(offsetTop);
        });
        screen_->setDidTapCameraHandler([self](const QImage &image) {
            if (!self || !self->acceptsInput())
                return;
            self->drawerControlTapped();
            self->cameraOnClick(image);
        });
        // The photo option works only when the program has a photo picker.
        screen_->drawerView()->setPhotoEnabled(NMPhotoOptions::isAvailable());
        screen_->setDidTapTimerHandler([self](const QDateTime &date) {
            if (!self || !self->acceptsInput())
                return;
            self->drawerControlTapped();
            self->timerOnClick(date);
        });
        screen_->drawerView()->setRemarkEditorHost(v, [self] { return self ? self->remarkEditorArea() : QRect(); });
        screen_->drawerView()->remarkEditingHandler = [self](bool editing) {
            if (!self || !self->keyboard_)
                return;
            // Remark editing reuses the keyboard's show and hide hooks; afterwards focus returns
            // to the view so that typed digits reach handleKeyPress again.
            if (editing) {
                self->keyboard_->systemKeyboardWillShow();
            } else {
                self->keyboard_->systemKeyboardWillHide();
                self->view()->setFocus(Qt::OtherFocusReason);
            }
        };
    }
    return screen_;
}

NMNumberKeyboard *NMKeepAccountsBaseController::numberKeyboard()
{
    QWidget *v = view();
    if (!keyboard_) {
        keyboard_ = new NMNumberKeyboard(v);
        keyboard_->setDelegate(this);
    }
    return keyboard_;
}

void NMKeepAccountsBaseController::setRecord(const std::optional<NMNummoModel> &record)
{
    record_ = record;
    presenter_.setRecord(record);
}

void NMKeepAccountsBaseController::setCellRecord(const std::optional<NMSingleRecordModel> &record)
{
    cellRecord_ = record;
    presenter_.setCellRecord(record);
    // Any earlier monitor is removed before a new record is watched; an empty record leaves the
    // screen unwatched.
    delete recordMonitor_;
    if (!record)
        return;
    // The display is filled first so that captureBaseline records exactly what the user starts
    // from.
    screen()->updateContentWithModel(*record);
    presenter_.setRecordDate(record->createdTime);
    presenter_.captureBaseline();
    recordMonitor_ = new nm::NMBookChangeMonitor({&NMSingleRecordModel::schema()}, this);
    const QString md5 = record->md5;
    recordMonitor_->setHandler([this, md5](const nm::NMBookChangeMonitor::Change &change) {
        // Changes to other rows pass through; a change to this record is decided by
        // editedRecordDidChange.
        return !change.touchesKey(md5) || editedRecordDidChange();
    });
}

bool NMKeepAccountsBaseController::editedRecordDidChange()
{
    // With no record, or while closing, the result is false only while this screen's own save is
    // under way.
    if (!cellRecord_ || isClosing())
        return !saving_;
    // The user's typing stays; the save merges it over the newest version.
    if (presenter_.hasEdits())
        return true;
    nm::db::Database *database = nm::db::Database::defaultDatabase();
    const auto stored = database ? database->object<NMSingleRecordModel>(cellRecord_->md5) : std::nullopt;
    if (!stored || stored->deleted)
        return true; // the detail below closes both screens
    // With no edits pending, the newer stored version replaces the screen's copy, and a fresh
    // baseline is taken so that later edits are compared with it.
    cellRecord_ = *stored;
    presenter_.setCellRecord(cellRecord_);
    screen()->updateContentWithModel(*stored);
    presenter_.setRecordDate(stored->createdTime);
    screen()->setDate(stored->createdTime);
    // Before the first appearance, viewDidAppear applies the direction from cellRecord_, which now
    // holds the new version.
    if (isLoaded_)
        applyDirection(stored->positive);
    presenter_.captureBaseline();
    return true;
}

// ---- Building

void NMKeepAccountsBaseController::setupSubviews()
{
    QWidget *v = view();
    screen();
    numberKeyboard();
    // The filter lets eventFilter relayout on resize and take key presses.
    v->installEventFilter(this);
    v->setFocusPolicy(Qt::StrongFocus);
    layoutViews();
    // Keys made while the view is being shown would inherit its disabled updates.
    keyboard_->layoutIfNeeded();
}

void NMKeepAccountsBaseController::viewWillAppear(bool animated)
{
    NMBaseController::viewWillAppear(animated);
    layoutViews();
    // A new record's grid holds the expense categories from the first frame of the entrance.
    if (!isLoaded_ && !cellRecord_)
        screen()->changeToIncomeState(false);
}

void NMKeepAccountsBaseController::viewDidAppear(bool animated)
{
    NMBaseController::viewDidAppear(animated);
    // Nothing is entered while the book is being erased (it would go with it) or while the
    // cloud's categories have not all arrived.
    const bool erasing = NMGobalModel::sharedInstance().isErasingLocalData();
    // Input stays blocked: the view becomes transparent to the mouse, handleKeyPress refuses keys,
    // and the screen closes itself after three seconds.
    if (erasing || NMCategoryHelper::isCategorySyncNotCompleted()) {
        inputBlocked_ = true;
        view()->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        NMToast::toastErrorInfo(NMLocalizedString(erasing ? QStringLiteral("erasing_no_entry")
                                                          : QStringLiteral("icloud_category_syncing_not_completed")));
        QPointer<NMKeepAccountsBaseController> self(this);
        QTimer::singleShot(3000, this, [self] {
            if (self)
                self->dismissSelf();
        });
    }
    // Only the first appearance sets the date and direction; later appearances keep what the user
    // chose.
    if (!isLoaded_) {
        isLoaded_ = true;
        screen()->setDate(presenter_.recordDate());
        if (!cellRecord_) {
            applyDirection(false);
        } else {
            // The record's moment stays until a date is picked.
            presenter_.setRecordDate(cellRecord_->createdTime);
            screen()->setDate(cellRecord_->createdTime);
            // The record's category and tag stay selected (updateContentWithModel).
            applyDirection(cellRecord_->positive);
            numberKeyboard()->showOrHideRightButton(true);
        }
        didAppearFirstTime();
    }
    // Desktop keys reach the screen also when they are sent to the window itself.
    if (WindowHost *host = windowHost())
        host->installEventFilter(this);
    view()->setFocus(Qt::OtherFocusReason);
    // Keys typed while the screen was on its way (asked for from outside) land now.
    for (const NMEntryTypeAhead::Key &k : NMEntryTypeAhead::take()) {
        QKeyEvent key(QEvent::KeyPress, k.key, k.modifiers, k.text);
        handleKeyPress(&key);
    }
}

void NMKeepAccountsBaseController::viewDidDisappear(bool animated)
{
    NMBaseController::viewDidDisappear(animated);
    if (WindowHost *host = windowHost())
        host->removeEventFilter(this);
}

void NMKeepAccountsBaseController::applyDirection(bool income)
{
    NMNumberKeyboard *keyboard = numberKeyboard();
    // The keyboard is laid out before its state changes, as in setupSubviews.
    keyboard->layoutIfNeeded();
    if (income)
        keyboard->changeInState();
    else
        keyboard->changeOutState();
    // The wallet flag is the opposite of income: an expense sets it true.
    keyboard->setWallectPositive(!income);
    screen()->changeToIncomeState(income);
    directionDidChange(income);
}

// ---- Keys

void NMKeepAccountsBaseController::nm_numberKeyboard(NMNumberKeyboard *keyboard, int code, const QString &numberStr)
{
    if (!acceptsInput())
        return;
    keyWasTaken();
    if (numberStr == QLatin1String("+/-"))
        applyDirection(keyboard->isWalletInIncomeState());
    if (!numberStr.isEmpty())
        screen()->inputString(numberStr);
    // Back and confirm act only after any text has gone to the screen.
    if (code == NMNumberKeyboard::kKeyBack)
        dismissSelf();
    else if (code == NMNumberKeyboard::kKeyConfirm)
        confirm();
}

void NMKeepAccountsBaseController::setCheckWaitForTesting(int ms) { gCheckWaitMs = ms; }

void NMKeepAccountsBaseController::confirm()
{
    // A record is never stored without the photo the user picked for it.
    if (screen()->drawerView()->isPhotoComing()) {
        // saving_ is not set yet, so the user can confirm again once the photo has arrived.
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("photo_not_ready")));
        return;
    }
    // From here until the save has failed the screen takes nothing more: a second confirm
    // would store the record again.
    saving_ = true;
    setControlsTakeClicks(false);
    bool checking = false;
    // defaultCheck reports through checking whether the book is still being checked; when it is
    // not, the save runs at once.
    NMDatabase::defaultCheck(&checking);
    if (!checking) {
        store();
        return;
    }
    // The book is still being checked (a large book at launch): its writes wait for the check,
    // so the save waits here instead, with the window painting.
    QPointer<NMKeepAccountsBaseController> self(this);
    // The amount and category are checked before the wait, so a zero amount or a missing category
    // is reported at once rather than after the check.
    if (!presenter_.checkBeforeWriting([self] { shakeAmount(self); })) {
        saveEnded();
        return;
    }
    const QString saving = NMLocalizedString(QStringLiteral("saving_record"));
    NMToast::showLoadingWithInfo(saving);
    NMDatabase::whenChecked(this, gCheckWaitMs, [self, saving](NMDatabase::CheckWait outcome) {
        // The loading toast is dismissed only while it still shows the saving text, so another
        // loading message shown meanwhile stays.
        if (ProgressHud::shared().isShowing() && ProgressHud::shared().status() == saving)
            NMToast::dismissLoading();
        if (!self)
            return;
        // The quit came first: what the user confirmed is kept and saved at the next start.
        if (outcome == NMDatabase::CheckWait::Stopped) {
            // No saveEnded here, so the screen keeps refusing input while the program quits.
            if (!self->presenter_.keepForNextStart())
                qWarning("Nummo: the entry confirmed before the quit could not be kept");
            return;
        }
        if (outcome == NMDatabase::CheckWait::TimedOut) {
            // A check that outlasts gCheckWaitMs ends this attempt; the screen takes input again
            // and the user can confirm later.
            NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("save_record_check_running")));
            self->saveEnded();
            return;
        }
        self->store();
    });
}

void NMKeepAccountsBaseController::store()
{
    QPointer<NMKeepAccountsBaseController> self(this);
    auto completion = [self] {
        if (!self)
            return;
        self->recordWasStored();
        self->dismissSelf();
    };
    auto zero = [self] { shakeAmount(self); };
    // A record with an md5 is updated; anything else is added as new.
    if (presenter_.isUpdated())
        presenter_.updateARecordWithCompletion(completion, zero);
    else
        presenter_.saveARecordWithCompletion(completion, zero);
    // The completion may dismiss the controller, so saveEnded runs only while it still exists;
    // after a successful save, dismissing_ keeps clicks off.
    if (self)
        saveEnded();
}

void NMKeepAccountsBaseController::saveEnded()
{
    saving_ = false;
    // Not saved (a zero amount, a failed write): the screen stays and takes input again.
    if (!dismissing_)
        setControlsTakeClicks(true);
}

void NMKeepAccountsBaseController::setControlsTakeClicks(bool take)
{
    // Either widget may not be built yet, so null ones are skipped.
    for (QWidget *w : {static_cast<QWidget *>(screen_.data()), static_cast<QWidget *>(keyboard_.data())})
        if (w)
            w->setAttribute(Qt::WA_TransparentForMouseEvents, !take);
}

bool NMKeepAccountsBaseController::handleKeyPress(QKeyEvent *event)
{
    // A closing screen swallows the keys meant for it.
    if (isClosing())
        return NMNumberKeyboard::keyCodeForKeyEvent(event) >= 0;
    // Nor do keys reach it under a popup (its own sheet, an alert shown over the window).
    if (inputBlocked_ || presentedPopup() || PopupController::topmostIn(view()->window())
        || (screen_ && screen_->drawerView()->isTextViewShown()))
        return false;
    // A focused line edit or plain text edit keeps its own keys.
    if (isTextInput(QApplication::focusWidget()))
        return false;
    const int code = NMNumberKeyboard::keyCodeForKeyEvent(event);
    if (code < 0)
        return false;
    // The back key closes the screen directly instead of going through the keyboard.
    if (code == NMNumberKeyboard::kKeyBack) {
        dismissSelf();
        return true;
    }
    // Other codes go to the keyboard as taps, and its return value tells whether the key was used.
    return numberKeyboard()->tapKeyWithCode(code);
}

bool NMKeepAccountsBaseController::escapePressed()
{
    // Escape closes only the topmost layer: a closing screen swallows it, then an open sheet, then
    // the remark text view, and otherwise the screen itself.
    if (isClosing())
        return true;
    if (presentedPopup()) {
        popupController_->dismiss();
        return true;
    }
    if (screen_ && screen_->drawerView()->isTextViewShown()) {
        screen_->drawerView()->textViewCancel();
        return true;
    }
    dismissSelf();
    return true;
}

bool NMKeepAccountsBaseController::eventFilter(QObject *watched, QEvent *event)
{
    if (isViewLoaded() && watched == view()) {
        if (event->type() == QEvent::Resize)
            layoutViews();
        if (event->type() == QEvent::KeyPress && handleKeyPress(static_cast<QKeyEvent *>(event)))
            return true;
    }
    // Keys sent to the window reach the screen only while it is the current controller and not
    // closing; escape is left to the window.
    if (event->type() == QEvent::KeyPress && watched == windowHost() && currentViewController() == this
        && !isClosing() && static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape
        && handleKeyPress(static_cast<QKeyEvent *>(event)))
        return true;
    return NMBaseController::eventFilter(watched, event);
}

void NMKeepAccountsBaseController::dismissSelf()
{
    // A second call is ignored, so a repeated back key or the blocking timer cannot dismiss twice.
    if (dismissing_)
        return;
    dismissing_ = true;
    setControlsTakeClicks(false);
    // The window no longer routes keys here.
    if (WindowHost *host = windowHost())
        host->removeEventFilter(this);
    if (popupController_)
        popupController_->dismiss();
    dismissViewController(true);
}

// ---- Sheets

void NMKeepAccountsBaseController::popupController(ViewController *content, qreal offsetTop)
{
    const QSizeF size = popupContentSize(offsetTop);
    // A size is set on the content only when popupContentSize returns a valid one.
    if (size.isValid())
        PopupController::setContentSizeInPopup(content, size);
    auto *popup = new PopupController(content);
    popup->setStyle(PopupController::Style::BottomSheet);
    popup->setCornerRadius(20);
    popup->setContainerBackgroundColorPicker(dk_popupBackgroundColor());
    popup->setTitleColorPicker(ColorPicker(QColor(33, 33, 33), QColor(Qt::white)));
    popup->setTitleFont(nm_blodFontWithSize(16));
    // The sheet is kept so that escapePressed, dismissSelf and the destructor can close it.
    popupController_ = popup;
    QPointer<QWidget> v(view());
    // When the sheet closes, focus returns to the view so that keys reach handleKeyPress again.
    connect(popup, &PopupController::didDismiss, this, [v] {
        if (v)
            v->setFocus(Qt::OtherFocusReason);
    });
    popup->presentInViewController(this);
}

void NMKeepAccountsBaseController::showTagPicker(qreal offsetTop)
{
    const auto category = screen()->selectedCategory();
    // The tag picker needs a selected category; without one the tap does nothing.
    if (!category)
        return;
    auto *picker = new NMTagPickerController(*category);
    QPointer<NMKeepAccountsBaseController> self(this);
    picker->didUpdateSubTag = [self](const QString &oldTitle, const QString &newTitle) {
        // The screen's tag is renamed only when it is the tag that was renamed in the picker.
        if (self && self->screen_ && self->screen_->tagStr() == oldTitle)
            self->screen_->updateSubTagString(newTitle);
    };
    popupController(picker, offsetTop);
}

void NMKeepAccountsBaseController::timerOnClick(const QDateTime &)
{
    auto *picker = new NMEntryDatePickerController;
    picker->setDate(screen()->date());
    QPointer<NMKeepAccountsBaseController> self(this);
    picker->didTapConfirmHandler = [self](const QDateTime &date) {
        if (!self || !date.isValid())
            return;
        // setRecordDate also stops following today, so the picked date stays when the day changes.
        self->presenter_.setRecordDate(date);
        self->screen()->setDate(date);
    };
    popupController(picker, datePickerOffset());
}

void NMKeepAccountsBaseController::cameraOnClick(const QImage &image)
{
    QPointer<NMKeepAccountsBaseController> self(this);
    NMPhotoOptions::present(this, image, [self](const QVariantMap &info, bool flag) {
        // The callback does nothing when flag is set or when the screen is closing.
        if (!self || flag || self->isClosing())
            return;
        // A photo being read shows as coming until it arrives or cannot be had.
        const bool pending = NMPhotoOptions::isPending(info);
        self->screen()->drawerView()->setPhotoComing(pending);
        if (pending) {
            NMToast::toastInfo(NMLocalizedString(QStringLiteral("photo_coming")));
            return;
        }
        const QImage picked = NMPhotoOptions::originalImage(info);
        // A result without a usable image leaves the current photo and the picked state unchanged.
        if (picked.isNull())
            return;
        // Passing the info marks the photo as picked, so the save writes it as a new file.
        self->presenter_.setImageInfoDict(info);
        self->screen()->setImage(picked);
    });
}
