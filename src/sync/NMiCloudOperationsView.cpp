/*
 * Checks the user's cloud account, then uploads the book or erases the synced data, showing a
 * turning ring, a warning sheet or a ring with its tick. checkStatusAndStartOperationIfAvailable
 * verifies the account and fetches the user; on success operationAvailable starts at once or, for
 * an erase, first asks through a warning and a red tick whose press calls confirmErase.
 * startOperation hands the work to the sync engine or the eraser, and its answer flows through
 * operationEnded into showError or showSuccess, both of which call afterOperation to decide on a
 * toast. A generation counter, raised by each check, by reset and by closePanel, silences late
 * answers of an abandoned run.
 */
#include "NMiCloudOperationsView.h"

#include "CKContainer.h"
#include "ColorExtensions.h"
#include "ControlExtensions.h"
#include "FlatGlyphButton.h"
#include "DeviceProfile.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "LabelExtensions.h"
#include "NMCacheManager.h"
#include "NMCloud.h"
#include "NMCloudEraser.h"
#include "NMGobalModel.h"
#include "NMIconImages.h"
#include "NMLoadingView.h"
#include "NMPopWarningView.h"
#include "NMSyncEngine.h"
#include "NMToast.h"
#include "NMUsefulUtil.h"
#include "PopupController.h"
#include "ScreenExtensions.h"
#include "ThemeManager.h"
#include "ViewExtensions.h"
#include "WindowHost.h"

#include <QPainter>
#include <QRegularExpression>

namespace nm {

namespace {

// Side of both rings in pixels; layoutParts centres the rings with it.
constexpr double kRingSize = 100;

// A plain text button in the main colour.
class PanelButton : public QAbstractButton {
public:
    // Sized to its text plus 15 on each side and 44 high: a text 70 pixels wide gives a 100×44
    // button, which layoutParts then centres horizontally.
    PanelButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
    {
        setText(text);
        setFont(nm_normalFontWithSize(17));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        resize(QFontMetrics(font()).horizontalAdvance(text) + 30, 44);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font());
        p.setPen(nm_mainColor());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The name each language's texts give the sync store (see the cloud error texts).
QString storeNameForLanguage(const QString &language)
{
    // Unlisted languages fall back to the English name, so the result is never empty and
    // storeNameMatch may read its first character.
    if (language == QStringLiteral("简体中文"))
        return QStringLiteral("云端");
    if (language == QStringLiteral("繁體中文"))
        return QStringLiteral("雲端");
    if (language == QStringLiteral("日本語"))
        return QStringLiteral("クラウド");
    if (language == QStringLiteral("Español"))
        return QStringLiteral("nube");
    return QStringLiteral("cloud");
}

// The chosen cloud is "off": no upload can start before sync is set up and the app started again.
bool isSyncSwitchedOffForPanel()
{
    // Compared after trimming and ignoring case, so " OFF " counts as switched off too.
    return CKContainer::configuredCloudURL().trimmed().compare(QStringLiteral("off"), Qt::CaseInsensitive) == 0;
}

// The server refused the login (its password, or none was given): the cloud layer stays
// stopped until the next start, so a retry cannot succeed either.
bool isRefusedLogin(const NMCloudError &error)
{
    // Only the underlying cause is checked, not the outer error; with sync switched off the result
    // is false, so that case keeps the error's own text.
    const NMCloudError *cause = error.underlyingError.get();
    return cause && cause->domain == QLatin1String(kCKErrorDomain) && cause->code == CKErrorNotAuthenticated
           && !isSyncSwitchedOffForPanel();
}

// Fades a button of the panel out, also one whose showing has not ended yet.
void dismissPanelButton(QAbstractButton *button)
{
    if (button && (button->isVisible() || nm_animatedOpacity(button) < 1))
        nm_dismiss(button);
}

} // namespace

NMiCloudOperationsView::NMiCloudOperationsView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NMiCloudOperationsView"));
    setAttribute(Qt::WA_StyledBackground, true);
    titleLabel_ = nm_labelWithFontSize(20, dk_commonTextColor(), 2, Qt::AlignCenter, QString(), this);
    titleLabel_->setObjectName(QStringLiteral("titleLabel"));
}

// QPointer reads null once a sheet was deleted along with a parent, so nothing is deleted twice.
NMiCloudOperationsView::~NMiCloudOperationsView()
{
    // A dismissed warning sheet leaves its parent; it is still ours.
    for (NMPopWarningView *sheet : {warningView_.data(), questionView_.data()})
        if (sheet && !sheet->parentWidget())
            delete sheet;
}

namespace {
// The first mention of the store in text (see storeNameIn).
QRegularExpressionMatch storeNameMatch(const QString &text)
{
    const QString name = storeNameForLanguage(Glossmer::sharedInstance().currentLanguage());
    // Latin names as whole words ("cloudURL" is no mention), any case.
    const bool latin = name.at(0).unicode() < 0x0100;
    // A name whose first character lies below U+0100 is matched between word boundaries; the CJK
    // names match anywhere, as such text has no spaces between words. Example: English "cloud"
    // gives the pattern \bcloud\b, which finds "Cloud" in "Cloud sync failed" but nothing in
    // "cloudURL".
    const QString pattern = latin ? QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(name))
                                  : QRegularExpression::escape(name);
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re.match(text);
}
} // namespace

QString NMiCloudOperationsView::storeNameIn(const QString &text)
{
    // captured(0) returns the text as written, so "Cloud" comes back capitalised when the text has
    // it so.
    const QRegularExpressionMatch match = storeNameMatch(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

AttributedText NMiCloudOperationsView::highlightedDescription(const QString &text, const Label *label)
{
    // Line spacing only, as the other warnings: a spaced-out warning reads badly.
    const LineSpacingAttributes attributes = nm_attributesWithLineSpacing(label, 7);
    // The whole text starts regular; only the matched range is restyled below.
    QFont regular = nm_normalFontWithSize(18);
    AttributedText styled(text, regular, dk_commonTextColor().current());
    styled.setLineSpacing(attributes.lineSpacing);
    // The mention itself, not an earlier "cloud" inside another word.
    const QRegularExpressionMatch match = storeNameMatch(text);
    if (match.hasMatch()) {
        // Offsets come from the same match storeNameIn uses, so the bold range is exactly the word
        // it reports.
        const int at = int(match.capturedStart(0));
        const int length = int(match.capturedLength(0));
        styled.setFont(at, length, nm_blodFontWithSize(20));
        styled.setColor(at, length, nm_mainColor());
    }
    return styled;
}

void NMiCloudOperationsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void NMiCloudOperationsView::layoutParts()
{
    const double bottomInset = NMUsefulUtil::nm_safeAreaInsets().bottom();
    const int titleHeight = 60;
    // On a phone 800 high with a bottom inset of 34 the title centre is 800/2 − 34 = 366, so the
    // 60-high title starts at y 336; on a pad it sits at a quarter of the height.
    const double titleCentre = DeviceProfile::current().isPad() ? height() / 4.0 : height() / 2.0 - bottomInset;
    titleLabel_->setGeometry(15, int(titleCentre - titleHeight / 2.0), std::max(0, width() - 30), titleHeight);
    // In full-screen mode the rings are centred vertically (y 350 on an 800-high panel); otherwise
    // their centre stays at 180.
    const double ringCentre = fullScreenMode_ ? height() / 2.0 : 180;
    const QRect ring(int(width() / 2.0 - kRingSize / 2), int(ringCentre - kRingSize / 2), int(kRingSize), int(kRingSize));
    if (loadingView_)
        loadingView_->setGeometry(ring);
    if (successView_)
        successView_->setGeometry(ring);
    // Retry and confirm share one slot; in the example above they sit at y 800 − 47 − 68 = 685,
    // the band showError keeps free below the warning text.
    for (QAbstractButton *button : {retryButton_.data(), confirmButton_.data()})
        if (button)
            button->move((width() - button->width()) / 2, int(height() - 47 - 2 * bottomInset));
}

NMLoadingView *NMiCloudOperationsView::makeRing()
{
    // Each ring is a new child shown at once; callers delete the previous one first, so at most
    // one ring of each kind exists.
    NMLoadingView *ring = NMLoadingView::createCircleSuccessView(QRectF(0, 0, kRingSize, kRingSize), this);
    ring->setCircleBackGroundColor(dk_backgroundColor().current());
    ring->show();
    return ring;
}

QAbstractButton *NMiCloudOperationsView::makeButton(const QString &key, void (NMiCloudOperationsView::*action)())
{
    // Starts hidden; showButton places and reveals it. The object name is the key plus "Button",
    // e.g. "retryButton".
    auto *button = new PanelButton(NMLocalizedString(key), this);
    button->setObjectName(key + QStringLiteral("Button"));
    nm_addTouchAnimations(button);
    connect(button, &QAbstractButton::clicked, this, action);
    button->hide();
    return button;
}

void NMiCloudOperationsView::showButton(QAbstractButton *button)
{
    // Laid out first, so a button just made lands in its slot before it appears; the warning sheet
    // goes beneath it so it stays tappable, and it shows after 0.75 s.
    layoutParts();
    button->raise();
    if (warningView_)
        warningView_->stackUnder(button);
    nm_showWithDelay(button, 0.75);
}

void NMiCloudOperationsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only full-screen panels join the overlays, and hideEvent removes them again, so Escape
    // reaches only a shown full-screen panel.
    if (fullScreenMode_)
        joinOverlays();
}

void NMiCloudOperationsView::joinOverlays()
{
    // The guarded pointer makes an Escape delivered after the panel was destroyed do nothing.
    QPointer<NMiCloudOperationsView> self(this);
    WindowHost::addOverlay(this, [self] {
        if (self)
            self->backAction();
    });
}

void NMiCloudOperationsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    WindowHost::removeOverlay(this);
}

// Escape: once the tick is shown it confirms like the confirm button, before that it closes;
// during a run it only joins the overlays again so the next Escape still arrives.
void NMiCloudOperationsView::backAction()
{
    if (running_) {
        // The upload runs on: the panel stays on top.
        joinOverlays();
        return;
    }
    if (successView_)
        confirm();
    else
        closePanel();
}

void NMiCloudOperationsView::updateStatusWithIsAppeared(bool isAppeared)
{
    if (isAppeared)
        return;
    titleLabel_->setText(NMLocalizedString(QStringLiteral("account_checking")));
    titleLabel_->show();
}

void NMiCloudOperationsView::checkStatusAndStartOperationIfAvailable()
{
    // Each check takes a new number; both nested answers compare it with the panel's current one,
    // so a reset, a close or a later retry silences them, as does a destroyed panel.
    const int generation = ++generation_;
    QPointer<NMiCloudOperationsView> self(this);
    NMCloud::sharedCloud().silentlyVerifyiCloudAccountStatusOnComplete(
        [self, generation](int status, int, const NMCloudResult &error) {
            if (!self || generation != self->generation_)
                return;
            // Only an available account goes on to the user fetch, whose answer picks the error
            // sheet or the operation.
            if (status == int(CKAccountStatus::Available)) {
                NMCloud::sharedCloud().silentlyFetchUserInfoOnComplete(
                    [self, generation](const CKRecordID &, const std::optional<CKUserIdentity> &, const NMCloudResult &error) {
                        if (!self || generation != self->generation_)
                            return;
                        if (error)
                            self->showError(error);
                        else
                            self->operationAvailable();
                    });
            }
            // showError returns at once on an empty result, so this line acts only when the
            // account check reported an error.
            self->showError(error);
        });
}

void NMiCloudOperationsView::operationAvailable()
{
    if (operationType_ == Erase)
        askBeforeErasing();
    else
        startOperation();
}

void NMiCloudOperationsView::askBeforeErasing()
{
    // asking_ gates confirmErase: until it is set the red tick starts nothing.
    asking_ = true;
    titleLabel_->setText(QString());
    // The question sheet is made without a parent once and reused by later questions.
    if (!questionView_) {
        questionView_ = new NMPopWarningView;
        questionView_->setObjectName(QStringLiteral("questionView"));
    }
    nm_showEraseWarning(questionView_, NMLocalizedString(QStringLiteral("erase_synced_warning")), this);
    if (!eraseConfirmButton_) {
        QPointer<NMiCloudOperationsView> self(this);
        // The tick holds a guarded pointer, so a tap after the panel was destroyed does nothing.
        eraseConfirmButton_ = nm_makeEraseConfirmButton([self] {
            if (self)
                self->confirmErase();
        });
        eraseConfirmButton_->setObjectName(QStringLiteral("eraseConfirmButton"));
    }
    nm_showEraseConfirmButton(eraseConfirmButton_, this);
}

void NMiCloudOperationsView::confirmErase()
{
    if (!asking_)
        return;
    // Cleared before anything else, so a second tap, or a tap after reset, is a no-op and one
    // question starts at most one erase.
    asking_ = false;
    if (questionView_)
        questionView_->dismiss();
    dismissPanelButton(eraseConfirmButton_);
    startOperation();
}

void NMiCloudOperationsView::startOperation()
{
    running_ = true;
    titleLabel_->setText(QString());
    // Deleting through the QPointer does nothing when no ring exists and nulls it otherwise, so a
    // retry never leaves two turning rings.
    delete loadingView_;
    loadingView_ = makeRing();
    layoutParts();
    loadingView_->buildPath();
    loadingView_->animationStart();

    // The panel may be gone when the answer comes (the popup was closed): the result is told
    // all the same.
    QPointer<NMiCloudOperationsView> self(this);
    // Mode, type and generation are copied by value because the answer may arrive after the panel
    // was destroyed, and afterOperation still needs them to toast.
    const bool fullScreen = fullScreenMode_;
    const int type = operationType_;
    const int generation = generation_;
    auto ended = [self, fullScreen, type, generation](const NMCloudResult &error, const QString &note) {
        // Three cases: panel alive with the same generation, so it shows the result; panel
        // destroyed, so only the toast runs, with the error text or the note; panel alive but
        // reset or closed since, so the answer is dropped.
        if (self && generation == self->generation_) {
            self->message_ = note;
            self->operationEnded(error);
            return;
        }
        if (!self)
            afterOperation(QPointer<NMiCloudOperationsView>(), fullScreen, type, error ? error->localizedDescription : note);
    };
    if (type == Erase) {
        NMCloudEraser::eraseSyncedData([ended](const NMCloudResult &error, bool switchedOff) {
            // A note only when the erase succeeded and sync was not switched off; the tick still
            // shows, but showSuccess passes message_ to afterOperation, so the toast is an error
            // toast with that note instead of "erase_data_done".
            ended(error, error || switchedOff ? QString() : NMLocalizedString(QStringLiteral("erase_sync_off_not_saved")));
        });
        return;
    }
    // While local data is erased no upload runs: the error is reported at once, with no engine
    // call.
    if (NMGobalModel::sharedInstance().isErasingLocalData()) {
        // Sync stays stopped while the data on this device is erased; the erase's end starts it.
        ended(NMCloudError(QString::fromLatin1(kNMCloudMessengerErrorDomain), 0, NMLocalizedString(QStringLiteral("erasing_no_sync"))),
              QString());
        return;
    }
    // The engine is started before the push; its result is converted to the panel's error type, an
    // empty result meaning success.
    NMSyncEngine::start();
    NMSyncEngine::shareInstance().pushAllWithCompletion([ended](const CKResult &error) {
        NMCloudResult converted;
        if (error)
            converted = NMCloud::simpleCloudMessengerErrorForError(*error);
        ended(converted, QString());
    });
}

void NMiCloudOperationsView::operationEnded(const NMCloudResult &error)
{
    // running_ drops before the sheet or tick appears, so closePanel and Escape work again.
    running_ = false;
    if (loadingView_)
        loadingView_->endLoading();
    if (error) {
        showError(error);
        return;
    }
    showSuccess();
}

void NMiCloudOperationsView::showError(const NMCloudResult &error)
{
    if (!error)
        return;
    // Also cleared here because errors of the account check arrive without an operation having
    // run.
    running_ = false;
    const bool refusedLogin = isRefusedLogin(*error);
    // A refused login gets its own text; an error without text gets the generic one for its code.
    QString text = refusedLogin ? NMLocalizedString(QStringLiteral("sync_login_refused_stopped")) : error->localizedDescription;
    if (text.isEmpty())
        text = NMCloud::simpleCloudMessengerErrorStringForErrorCode(error->code);
    if (!warningView_)
        warningView_ = new NMPopWarningView;
    warningView_->setObjectName(QStringLiteral("warningView"));
    Label *label = warningView_->desLabel();
    label->setText(text);
    label->setLineSpacing(7);
    // The styled text carries its colours: made again for each theme version.
    ThemeManager &themes = ThemeManager::sharedInstance();
    // Without the store name, any binding left from an earlier error, holding that error's text,
    // is removed; with it, the binding restyles the label for each theme version.
    if (storeNameIn(text).isEmpty())
        themes.unbind(label, QStringLiteral("storeNameText"));
    else
        themes.bind(label, QStringLiteral("storeNameText"),
                    [label, text](ThemeVersion) { label->setAttributedText(highlightedDescription(text, label)); });
    warningView_->iconImageView()->setPixmap(
        NMIconImages::image(QStringLiteral("icon_warning"), QSizeF(32, 32), QColor(255, 80, 80)));
    // Full screen: the text keeps clear of the close button above it and retry below it.
    const int bottomInset = int(NMUsefulUtil::nm_safeAreaInsets().bottom());
    // The top reserve is the safe top inset plus 44 for the close button; the bottom reserve
    // matches the retry slot of layoutParts.
    warningView_->setReservedMargins(fullScreenMode_ ? QMargins(0, NMUsefulUtil::nm_safeAresInsetsTop() + 44, 0, 47 + 2 * bottomInset)
                                                     : QMargins());
    warningView_->showInView(this);
    // message_ keeps the shown text for message() and for the toast.
    message_ = text;
    afterOperation(this, fullScreenMode_, operationType_, message_);
    if (fullScreenMode_) {
        // With sync switched off or its login refused a retry cannot succeed: only the close
        // button.
        if (!isSyncSwitchedOffForPanel() && !refusedLogin) {
            // Made once and reused by later errors.
            if (!retryButton_)
                retryButton_ = makeButton(QStringLiteral("retry"), &NMiCloudOperationsView::retry);
            showButton(retryButton_);
        }
        if (!closeButton_) {
            // Made once, kept hidden until shown with the same 0.75 s delay as retry.
            closeButton_ = nm_addBackButtonWithTarget(this, [this] { closePanel(); }, FlatGlyphButton::Close, true);
            closeButton_->setObjectName(QStringLiteral("closeButton"));
            closeButton_->hide();
        }
        closeButton_->raise();
        nm_showWithDelay(closeButton_, 0.75);
    }
}

void NMiCloudOperationsView::showSuccess()
{
    nm_dismiss(titleLabel_);
    afterOperation(this, fullScreenMode_, operationType_, message_);
    // The previous tick goes first, so repeated successes never stack rings.
    delete successView_;
    successView_ = makeRing();
    layoutParts();
    successView_->raise();
    successView_->buildPath();
    successView_->animationStart();
    successView_->endLoading();
    if (fullScreenMode_) {
        if (!confirmButton_)
            confirmButton_ = makeButton(QStringLiteral("confirm"), &NMiCloudOperationsView::confirm);
        showButton(confirmButton_);
    }
}

bool NMiCloudOperationsView::isUserInPopup() const
{
    // True only while this panel is visible inside the presented top-most popup of its window; a
    // hidden panel or another popup on top counts as left.
    if (!isVisible())
        return false;
    PopupController *popup = PopupController::topmostIn(window());
    return popup && popup->isPresented() && popup->containerView()->isAncestorOf(this);
}

void NMiCloudOperationsView::afterOperation(const QPointer<NMiCloudOperationsView> &panel, bool fullScreen, int type,
                                            const QString &message)
{
    // Full-screen panels and a popup still in front of the user show the result themselves, so no
    // toast; a destroyed panel, a null pointer here, always gets one.
    if (fullScreen || (panel && panel->isUserInPopup()))
        return;
    if (!message.isEmpty()) {
        NMToast::toastErrorInfo(message);
        return;
    }
    // An empty message means success: Erase toasts "erase_data_done", any other type
    // "sync_data_done".
    NMToast::toastSuccessInfo(NMLocalizedString(type == Erase ? QStringLiteral("erase_data_done")
                                                              : QStringLiteral("sync_data_done")));
}

void NMiCloudOperationsView::removeWarningView()
{
    // Deleted rather than hidden: a shake still running would show it again at its end.
    delete warningView_;
}

void NMiCloudOperationsView::retry()
{
    // Sheet and buttons go, the message clears and the title shows "account_checking" before the
    // new check, which takes a new generation.
    removeWarningView();
    dismissPanelButton(retryButton_);
    dismissPanelButton(closeButton_);
    message_.clear();
    updateStatusWithIsAppeared(false);
    checkStatusAndStartOperationIfAvailable();
}

void NMiCloudOperationsView::confirm()
{
    // confirmHandler_ may be empty; then only the button fades.
    if (confirmButton_)
        nm_dismiss(confirmButton_);
    if (confirmHandler_)
        confirmHandler_();
}

void NMiCloudOperationsView::closePanel()
{
    // Ignored while an operation runs, the same as Escape.
    if (running_)
        return;
    // An answer of the check still under way is for a panel no longer shown.
    ++generation_;
    dismissPanelButton(closeButton_);
    if (closeHandler_)
        closeHandler_();
}

void NMiCloudOperationsView::reset()
{
    // Raised first so answers of any check or operation under way are dropped; then every part of
    // the last run is deleted or faded, the title comes back empty at once, and the flags clear as
    // on a new panel.
    ++generation_;
    removeWarningView();
    titleLabel_->setText(QString());
    nm_showWithDelay(titleLabel_, 0);
    delete successView_;
    // The turning ring too: it would stay under the next check with its tick.
    delete loadingView_;
    delete questionView_;
    dismissPanelButton(retryButton_);
    dismissPanelButton(closeButton_);
    dismissPanelButton(eraseConfirmButton_);
    message_.clear();
    running_ = false;
    asking_ = false;
}

void NMiCloudOperationsView::dismissLoadingView()
{
    // Returns unless a ring exists and either this panel's operation runs or the cache manager
    // reports a sync with the cloud under way.
    if (!loadingView_ || !(running_ || NMCacheManager::sharedInstance().isAsynchronizingWithICloud()))
        return;
    loadingView_->endLoading();
    loadingView_->clearAllLayer();
    // The QPointer reads null afterwards, so layoutParts skips it and startOperation makes a new
    // one.
    delete loadingView_;
}

} // namespace nm
