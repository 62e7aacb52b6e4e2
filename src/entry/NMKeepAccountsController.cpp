#include "NMKeepAccountsController.h"

#include "Database.h"
#include "NMBookChangeMonitor.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FeedbackExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMCategoryHelper.h"
#include "NMEntryDatePickerController.h"
#include "NMGobalModel.h"
#include "NMIntroGuideManager.h"
#include "NMPhotoOptions.h"
#include "NMScreenRegistry.h"
#include "NMTagPickerController.h"
#include "NMToast.h"
#include "NMUsefulUtil.h"
#include "NotificationCenter.h"
#include "PanGestureRecognizer.h"
#include "PickerSetters.h"
#include "PopupController.h"
#include "SoundEffectManager.h"
#include "ThemeManager.h"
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

template <class T> std::optional<T> valueOf(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<T>())
        return v.value<T>();
    if (v.metaType() == QMetaType::fromType<std::optional<T>>())
        return v.value<std::optional<T>>();
    return std::nullopt;
}

// 0 compact, 1 medium (667 points high), 2 tall.
int screenClass()
{
    const int h = DeviceProfile::current().windowSize().height();
    if (NMNumberKeyboard::isCompactScreen())
        return 0;
    return h <= 700 ? 1 : 2;
}

bool isTextInput(QWidget *w) { return qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w); }

} // namespace

void NMKeepAccountsController::registerScreen()
{
    NMScreenRegistry::registerScreen(QString::fromLatin1(kScreenName), [](const QVariantMap &arguments) -> ViewController * {
        auto *entry = new NMKeepAccountsController;
        entry->setRecord(valueOf<NMNummoModel>(arguments.value(QStringLiteral("record"))));
        if (auto edited = valueOf<NMSingleRecordModel>(arguments.value(QStringLiteral("cellRecord"))))
            entry->setCellRecord(edited);
        return entry;
    });
}

NMKeepAccountsController::NMKeepAccountsController(QObject *parent) : NMBaseController(parent)
{
    presenter_.followToday();
    // A new record of today stays one of today when the day changes while the screen is open.
    NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(kNMDayDidChangeNotification),
                                                    [this](const Notification &) {
                                                        if (cellRecord_ || !presenter_.followsToday())
                                                            return;
                                                        presenter_.followToday();
                                                        if (isLoaded_)
                                                            screen()->setDate(presenter_.recordDate());
                                                    });
}

NMKeepAccountsController::~NMKeepAccountsController()
{
    if (popupController_)
        popupController_->dismiss();
}

NMCalculatorScreen *NMKeepAccountsController::screen()
{
    QWidget *v = view(); // loading the view builds the screen
    if (!screen_) {
        screen_ = new NMCalculatorScreen(v);
        presenter_.setScreen(screen_);
        QPointer<NMKeepAccountsController> self(this);
        screen_->setDidTapTagLabelHandler([self](qreal offsetTop) {
            if (!self || !self->acceptsInput())
                return;
            nm_peekFeedback();
            self->showTagPicker(offsetTop);
        });
        screen_->setDidTapCameraHandler([self](const QImage &image) {
            if (!self || !self->acceptsInput())
                return;
            nm_peekFeedback();
            self->cameraOnClick(image);
        });
        // The photo option works only when the program has a photo picker.
        screen_->drawerView()->setPhotoEnabled(NMPhotoOptions::isAvailable());
        screen_->setDidTapTimerHandler([self](const QDateTime &date) {
            if (!self || !self->acceptsInput())
                return;
            nm_peekFeedback();
            self->timerOnClick(date);
        });
        screen_->drawerView()->remarkEditingHandler = [self](bool editing) {
            if (!self || !self->keyboard_)
                return;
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

NMNumberKeyboard *NMKeepAccountsController::numberKeyboard()
{
    QWidget *v = view();
    if (!keyboard_) {
        keyboard_ = new NMNumberKeyboard(v);
        keyboard_->setDelegate(this);
    }
    return keyboard_;
}

void NMKeepAccountsController::setRecord(const std::optional<NMNummoModel> &record)
{
    record_ = record;
    presenter_.setRecord(record);
}

void NMKeepAccountsController::setCellRecord(const std::optional<NMSingleRecordModel> &record)
{
    cellRecord_ = record;
    presenter_.setCellRecord(record);
    delete recordMonitor_;
    if (!record)
        return;
    screen()->updateContentWithModel(*record);
    presenter_.setRecordDate(record->createdTime);
    presenter_.captureBaseline();
    recordMonitor_ = new nm::NMBookChangeMonitor({&NMSingleRecordModel::schema()}, this);
    const QString md5 = record->md5;
    recordMonitor_->setHandler([this, md5](const nm::NMBookChangeMonitor::Change &change) {
        return !change.touchesKey(md5) || editedRecordDidChange();
    });
}

bool NMKeepAccountsController::editedRecordDidChange()
{
    if (!cellRecord_ || isClosing())
        return !saving_;
    // The user's typing stays; the save merges it over the newest version.
    if (presenter_.hasEdits())
        return true;
    nm::db::Database *database = nm::db::Database::defaultDatabase();
    const auto stored = database ? database->object<NMSingleRecordModel>(cellRecord_->md5) : std::nullopt;
    if (!stored || stored->deleted)
        return true; // the detail below closes both screens
    cellRecord_ = *stored;
    presenter_.setCellRecord(cellRecord_);
    screen()->updateContentWithModel(*stored);
    presenter_.setRecordDate(stored->createdTime);
    screen()->setDate(stored->createdTime);
    if (isLoaded_) {
        numberKeyboard()->layoutIfNeeded();
        if (stored->positive)
            numberKeyboard()->changeInState();
        else
            numberKeyboard()->changeOutState();
        numberKeyboard()->setWallectPositive(!stored->positive);
        dk_setBackgroundColorPicker(view(), stored->positive ? dk_calBackgroundColorIn() : dk_calBackgroundColorOut());
    }
    presenter_.captureBaseline();
    return true;
}

// ---- Building

void NMKeepAccountsController::setupSubviews()
{
    QWidget *v = view();
    ThemeManager::sharedInstance().unbind(v, QStringLiteral("backgroundColor"));
    dk_setBackgroundColorPicker(v, dk_calBackgroundColorOut());
    screen();
    numberKeyboard();
    pan_ = new PanGestureRecognizer(v);
    pan_->shouldReceiveTouch = [this](GestureRecognizer *, QWidget *pressed) {
        // The grid, the expression and the remark editor have their own drags.
        for (QWidget *w = pressed; w && w != view(); w = w->parentWidget())
            if (w == screen_->drawerView()->categoryPickerView || w == screen_->drawerView()->lastestExpressionLabel
                || w == screen_->drawerView()->textView)
                return false;
        return true;
    };
    pan_->shouldBegin = [this](GestureRecognizer *) {
        const QPointF t = pan_->translationInView(view());
        return std::abs(t.x()) > std::abs(t.y());
    };
    pan_->setHandler([this](GestureRecognizer *) {
        if (pan_->state() != GestureRecognizer::State::Began && pan_->state() != GestureRecognizer::State::Changed)
            return;
        if (pan_->velocityInView(view()).x() >= view()->width())
            dismissSelf();
    });
    v->installEventFilter(this);
    v->setFocusPolicy(Qt::StrongFocus);
    layoutViews();
    // Keys made while the view is being shown would inherit its disabled updates.
    keyboard_->layoutIfNeeded();
}

void NMKeepAccountsController::layoutViews()
{
    if (!screen_ || !keyboard_)
        return;
    QWidget *v = view();
    const int W = v->width(), H = v->height();
    int B = NMUsefulUtil::nm_safeAreaInsets().bottom();
    const int cls = screenClass();
    const double r = cls == 0 ? 0.54 : 0.495;
    const int screenH = cls == 0   ? int(H * (r + 0.08))
                        : cls == 1 ? int(H * 0.495 + 52)
                                   : DeviceProfile::current().windowSize().height() - B - 305;
    screen_->setGeometry(0, 0, W, screenH);
    if (B == 0)
        B = 10;
    const int keyboardH = cls == 0 ? int(H * (1 - r - 0.08)) : cls == 1 ? 285 : 305;
    keyboard_->setGeometry(15, H - B - keyboardH, W - 30, keyboardH);
    keyboard_->raise();
}

void NMKeepAccountsController::viewWillAppear(bool animated)
{
    NMBaseController::viewWillAppear(animated);
    layoutViews();
}

void NMKeepAccountsController::viewDidAppear(bool animated)
{
    NMBaseController::viewDidAppear(animated);
    if (NMCategoryHelper::isCategorySyncNotCompleted()) {
        inputBlocked_ = true;
        view()->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("icloud_category_syncing_not_completed")));
        QPointer<NMKeepAccountsController> self(this);
        QTimer::singleShot(3000, this, [self] {
            if (self)
                self->dismissSelf();
        });
    }
    if (!isLoaded_) {
        isLoaded_ = true;
        showIntroGuideIfNeeded();
        screen()->setDate(presenter_.recordDate());
        if (!cellRecord_) {
            applyDirection(false);
        } else {
            presenter_.setRecordDate(cellRecord_->createdTime);
            screen()->setDate(cellRecord_->createdTime);
            // The record's category and tag stay selected (updateContentWithModel).
            const bool income = cellRecord_->positive;
            numberKeyboard()->layoutIfNeeded();
            if (income)
                numberKeyboard()->changeInState();
            else
                numberKeyboard()->changeOutState();
            numberKeyboard()->setWallectPositive(!income);
            dk_setBackgroundColorPicker(view(), income ? dk_calBackgroundColorIn() : dk_calBackgroundColorOut());
            numberKeyboard()->showOrHideRightButton(true);
        }
    }
    // Desktop keys reach the screen also when they are sent to the window itself.
    if (WindowHost *host = windowHost())
        host->installEventFilter(this);
    view()->setFocus(Qt::OtherFocusReason);
}

void NMKeepAccountsController::showIntroGuideIfNeeded()
{
    // The photo, the tag, the date and the wallet key, in the screen's coordinates (it fills
    // the window); the photo's step is left out while the photo cannot be chosen.
    QWidget *v = view();
    auto frameOf = [v](QWidget *w) {
        return w ? QRectF(QPointF(w->mapTo(v, QPoint(0, 0))), QSizeF(w->size())) : QRectF();
    };
    NMDrawerView *drawer = screen()->drawerView();
    numberKeyboard()->layoutIfNeeded();
    NMIntroGuideManager::layoutIntroGuideIfNeedWithViewController(
        this, NMIntroGuideManager::Keep,
        {drawer->isPhotoEnabled() ? frameOf(drawer->placeholderImageView) : QRectF(), frameOf(drawer->tagLabel), frameOf(drawer->timeDisplayLabel),
         frameOf(numberKeyboard()->getViewWithNumber(NMNumberKeyboard::kKeyWallet))});
}

void NMKeepAccountsController::viewDidDisappear(bool animated)
{
    NMBaseController::viewDidDisappear(animated);
    if (WindowHost *host = windowHost())
        host->removeEventFilter(this);
}

void NMKeepAccountsController::applyDirection(bool income)
{
    NMNumberKeyboard *keyboard = numberKeyboard();
    keyboard->layoutIfNeeded();
    if (income)
        keyboard->changeInState();
    else
        keyboard->changeOutState();
    keyboard->setWallectPositive(!income);
    screen()->changeToIncomeState(income);
    dk_setBackgroundColorPicker(view(), income ? dk_calBackgroundColorIn() : dk_calBackgroundColorOut());
}

void NMKeepAccountsController::userInterfaceStyleDidChange(bool light)
{
    NMBaseController::userInterfaceStyleDidChange(light);
    if (screen_)
        screen_->changeToIncomeState(screen_->isIncome(), screen_->selectedCategory());
}

// ---- Keys

void NMKeepAccountsController::nm_numberKeyboard(NMNumberKeyboard *keyboard, int code, const QString &numberStr)
{
    if (!acceptsInput())
        return;
    SoundEffectManager::shared().playClick();
    if (numberStr == QLatin1String("+/-"))
        applyDirection(keyboard->isWalletInIncomeState());
    if (!numberStr.isEmpty())
        screen()->inputString(numberStr);
    if (code == NMNumberKeyboard::kKeyBack)
        dismissSelf();
    else if (code == NMNumberKeyboard::kKeyConfirm)
        confirm();
}

void NMKeepAccountsController::confirm()
{
    // From here until the save has failed the screen takes nothing more: a second confirm
    // would store the record again.
    saving_ = true;
    setControlsTakeClicks(false);
    QPointer<NMKeepAccountsController> self(this);
    auto completion = [self] {
        SoundEffectManager::shared().playCoinsHandling();
        if (self)
            self->dismissSelf();
    };
    auto zero = [self] {
        if (self && self->screen_)
            ViewShaker(self->screen_->drawerView()->priceLabel).shake();
    };
    if (presenter_.isUpdated())
        presenter_.updateARecordWithCompletion(completion, zero);
    else
        presenter_.saveARecordWithCompletion(completion, zero);
    if (!self)
        return;
    saving_ = false;
    // Not saved (a zero amount, a failed write): the screen stays and takes input again.
    if (!dismissing_)
        setControlsTakeClicks(true);
}

void NMKeepAccountsController::setControlsTakeClicks(bool take)
{
    for (QWidget *w : {static_cast<QWidget *>(screen_.data()), static_cast<QWidget *>(keyboard_.data())})
        if (w)
            w->setAttribute(Qt::WA_TransparentForMouseEvents, !take);
}

bool NMKeepAccountsController::handleKeyPress(QKeyEvent *event)
{
    // A closing screen swallows the keys meant for it.
    if (isClosing())
        return NMNumberKeyboard::keyCodeForKeyEvent(event) >= 0;
    if (inputBlocked_ || presentedPopup() || (screen_ && screen_->drawerView()->isTextViewShown()))
        return false;
    if (isTextInput(QApplication::focusWidget()))
        return false;
    const int code = NMNumberKeyboard::keyCodeForKeyEvent(event);
    if (code < 0)
        return false;
    if (code == NMNumberKeyboard::kKeyBack) {
        dismissSelf();
        return true;
    }
    return numberKeyboard()->tapKeyWithCode(code);
}

bool NMKeepAccountsController::escapePressed()
{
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

bool NMKeepAccountsController::eventFilter(QObject *watched, QEvent *event)
{
    if (isViewLoaded() && watched == view()) {
        if (event->type() == QEvent::Resize)
            layoutViews();
        if (event->type() == QEvent::KeyPress && handleKeyPress(static_cast<QKeyEvent *>(event)))
            return true;
    }
    if (event->type() == QEvent::KeyPress && watched == windowHost() && currentViewController() == this
        && !isClosing() && static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape
        && handleKeyPress(static_cast<QKeyEvent *>(event)))
        return true;
    return NMBaseController::eventFilter(watched, event);
}

void NMKeepAccountsController::dismissSelf()
{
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

void NMKeepAccountsController::popupController(ViewController *content, qreal offsetTop)
{
    if (offsetTop >= 0)
        PopupController::setContentSizeInPopup(
            content, QSizeF(DeviceProfile::current().windowSize().width() * 0.97, view()->height() - offsetTop));
    auto *popup = new PopupController(content);
    popup->setStyle(PopupController::Style::BottomSheet);
    popup->setCornerRadius(20);
    popup->setContainerBackgroundColorPicker(dk_popupBackgroundColor());
    popup->setTitleColorPicker(ColorPicker(QColor(33, 33, 33), QColor(Qt::white)));
    popup->setTitleFont(nm_blodFontWithSize(16));
    popupController_ = popup;
    QPointer<QWidget> v(view());
    connect(popup, &PopupController::didDismiss, this, [v] {
        if (v)
            v->setFocus(Qt::OtherFocusReason);
    });
    popup->presentInViewController(this);
}

void NMKeepAccountsController::showTagPicker(qreal offsetTop)
{
    const auto category = screen()->selectedCategory();
    if (!category)
        return;
    auto *picker = new NMTagPickerController(*category);
    QPointer<NMKeepAccountsController> self(this);
    picker->didUpdateSubTag = [self](const QString &oldTitle, const QString &newTitle) {
        if (self && self->screen_ && self->screen_->tagStr() == oldTitle)
            self->screen_->updateSubTagString(newTitle);
    };
    popupController(picker, offsetTop);
}

void NMKeepAccountsController::timerOnClick(const QDateTime &)
{
    auto *picker = new NMEntryDatePickerController;
    picker->setDate(screen()->date());
    QPointer<NMKeepAccountsController> self(this);
    picker->didTapConfirmHandler = [self](const QDateTime &date) {
        if (!self || !date.isValid())
            return;
        self->presenter_.setRecordDate(date);
        self->screen()->setDate(date);
    };
    popupController(picker, -1);
}

void NMKeepAccountsController::cameraOnClick(const QImage &image)
{
    QPointer<NMKeepAccountsController> self(this);
    NMPhotoOptions::present(this, image, [self](const QVariantMap &info, bool flag) {
        if (!self || flag || self->isClosing())
            return;
        const QImage picked = NMPhotoOptions::originalImage(info);
        if (picked.isNull())
            return;
        self->presenter_.setImageInfoDict(info);
        self->screen()->setImage(picked);
    });
}
