/*
 * Supplies the settings rows and carries out what each one does. Sections come from a JSON
 * resource read once per process; dataList copies them and adds a change-passcode row when a
 * passcode is set. A tapped row's key is matched against kRowActions by substring to find its
 * target. runTarget then either calls a member action on this proxy or builds a screen, by factory
 * or by registered name, and pushes, presents or pops it up from whichever controller is current.
 * The remaining methods are those member actions: the cloud-status alert, feedback and share mail,
 * the review and help links, and the CSV export with its delayed progress display and quiet
 * period.
 */
#include "NMSettingProxy.h"

#include "ActionSheet.h"
#include "AnimationManager.h"
#include "CKContainer.h"
#include "Database.h"
#include "DeviceProfile.h"
#include "FeedbackExtensions.h"
#include "Glossmer.h"
#include "MailComposer.h"
#include "NMCSVCreator.h"
#include "NMCategoryModel.h"
#include "NMCurrencyPickerController.h"
#include "NMLanguagePickerController.h"
#include "NMPwdChangeController.h"
#include "NMPwdDisableController.h"
#include "NMPwdSettingController.h"
#include "NMScreenRegistry.h"
#include "NMSwitch.h"
#include "NMToast.h"
#include "NMAlertController.h"
#include "NMSettingCell.h"
#include "NMUserDefaults.h"
#include "NMWeekStartsOnPickerController.h"
#include "PopupExtensions.h"
#include "RatingPrompt.h"
#include "SoundEffectManager.h"
#include "ViewControllerExtensions.h"
#include "WindowHost.h"
#include "NMSyncState.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

namespace nm {

namespace {
QVariantList readSections()
{
    // A missing resource or a document that is not an array yields an empty list, and then the
    // screen shows no sections.
    QFile file(QStringLiteral(":/settings/nm_setting.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array().toVariantList();
}

// Opens an address in the desktop's handler; an error toast when nothing takes it.
void openUrl(const QString &address)
{
    // Strict parsing rejects a malformed address up front, so it reaches the same error toast as
    // an address that no handler accepts.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || !QDesktopServices::openUrl(url))
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("link_open_failed")));
}

// A failed hand-off is reported; the app cannot see whether a mail is sent, so success is not.
void reportHandOff(bool handedOff)
{
    if (!handedOff)
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("feedback_error")));
}

QString &supportEmailOverride()
{
    // A null string means no override has been set, while an empty one hides the address.
    static QString address;
    return address;
}

// Where the export went, with its folder one click away.
void toastSavedExport(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // Zero-width spaces after the separators let a long path wrap.
    QString shown = QDir::toNativeSeparators(path);
    shown.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
    // The localized text's "%@" placeholder takes the wrapped path. The action button opens the
    // containing folder and shows the same error toast when that fails.
    NMToast::toastWithAction(NMLocalizedString(QStringLiteral("export_saved_no_mail")).replace(QStringLiteral("%@"), shown),
                             NMToast::Error, NMLocalizedString(QStringLiteral("show_in_folder")), [folder] {
                                 if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
                                     NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("link_open_failed")));
                             });
}

QString shareText()
{
    // With no store address built in, the text is the description alone, with no trailing newline.
    const QString store = QStringLiteral(NM_STORE_URL);
    return NMLocalizedString(QStringLiteral("share_description"))
           + (store.isEmpty() ? QString() : QStringLiteral("\n") + store);
}

QString deviceModel()
{
    // The firmware product name as Linux exposes it; when it is unreadable or blank, the model is
    // reported as "PC".
    QFile file(QStringLiteral("/sys/class/dmi/id/product_name"));
    QString name;
    if (file.open(QIODevice::ReadOnly))
        name = QString::fromUtf8(file.readAll()).trimmed();
    return name.isEmpty() ? QStringLiteral("PC") : name;
}

// How a row opens its screen (Present: full screen over the screen the user sees).
enum class Open { Run, Push, Popup, Present };

// The row dispatch, in the order of the "contains" test: the target, and either the screen it
// opens (a registered screen by name, or one made here) or the proxy action it runs. A row
// whose registered screen is missing stays inert.
struct RowAction {
    // A substring of the row key; the first entry whose text occurs in the key decides what the
    // row does.
    const char *text;
    NMSettingProxy::Target target;
    Open open = Open::Run;
    // A name looked up in the screen registry; the row's availability follows whether this name is
    // registered.
    const char *screen = nullptr;
    // A direct factory, tried before screen.
    ViewController *(*make)() = nullptr;
    // The height passed to the popup when open is Popup.
    double popupHeight = 0;
    // A member action; when it is set, the open and screen fields are ignored.
    void (NMSettingProxy::*run)() = nullptr;
    int operationType = -1; // handed to the registered screen with the row's index path
};

using T = NMSettingProxy::Target;
// A factory that builds the class directly, for entries that name a class instead of a registered
// screen.
template <class C> ViewController *made() { return new C; }

// Fields are positional. For example, the currency entry pops up a new currency picker at height
// 380, and the erase-cloud entry pops up its registered screen at 300 with operation type 2.
// Switch entries carry no screen and no action.
const RowAction kRowActions[] = {
    {"icloud_backup", T::ICloud, Open::Run, nullptr, nullptr, 0, &NMSettingProxy::showICloudAccountAlert},
    {"finger_lock", T::Switch},
    {"sound_effect", T::Switch},
    {"special_effects", T::Switch},
    {"impact_feedback", T::Switch},
    {"currency", T::Currency, Open::Popup, nullptr, &made<NMCurrencyPickerController>, 380},
    {"theme", T::Theme, Open::Push, "NMThemePickerController"},
    {"category", T::Category, Open::Push, "NMCategoryListController"},
    {"icon_picker", T::IconPicker, Open::Push, "IconPickerViewController"},
    {"appearance", T::Appearance, Open::Popup, "NMAppearanceController", nullptr, 300},
    {"change_passcode", T::ChangePasscode, Open::Push, nullptr, &made<NMPwdChangeController>},
    {"week_starts_on", T::WeekStartsOn, Open::Popup, nullptr, &made<NMWeekStartsOnPickerController>, 380},
    {"share", T::Share, Open::Run, nullptr, nullptr, 0, &NMSettingProxy::share},
    {"feedback", T::Feedback, Open::Run, nullptr, nullptr, 0, &NMSettingProxy::sendFeedbackEmail},
    {"comment_on_appStore", T::Review, Open::Run, nullptr, nullptr, 0, &NMSettingProxy::openAppOnAppStore},
    {"language", T::Language, Open::Popup, nullptr, &made<NMLanguagePickerController>, 300},
    {"erase_device", T::EraseDevice, Open::Popup, "NMEraseLocalDataController", nullptr, 300},
    {"export_csv", T::ExportCSV, Open::Run, nullptr, nullptr, 0, &NMSettingProxy::exportCSVAndSend},
    {"erase_iCloud", T::EraseICloud, Open::Popup, "NMICloudController", nullptr, 300, nullptr, 2},
    {"update_icloud_old_to_new", T::UpdateICloud, Open::Present, "NMICloudUpToDateController"},
    {"help", T::Help, Open::Run, nullptr, nullptr, 0, &NMSettingProxy::openHelp},
    {"about", T::About, Open::Push, "NMAboutController"},
};

const RowAction *actionForKey(const QString &key)
{
    // The first entry whose text occurs anywhere in the key wins, so table order matters wherever
    // one text could contain another; no match gives null.
    for (const RowAction &action : kRowActions)
        if (key.contains(QLatin1String(action.text)))
            return &action;
    return nullptr;
}

bool categoryImportUnfinished()
{
    db::Database *db = db::Database::defaultDatabase();
    // True when at least one live category exists but none is live with account name DEFAULT and
    // way 1; false when there is no database.
    return db && db->query<NMCategoryModel>(QStringLiteral("deleted == false")).count() > 0
           && db->query<NMCategoryModel>(QStringLiteral("deleted == false AND accountName == %@ AND way == 1"),
                                         QStringLiteral("DEFAULT"))
                      .count()
                  == 0;
}

const RowAction *actionForTarget(NMSettingProxy::Target target)
{
    // Several entries share T::Switch and the first is returned, which is enough because switch
    // entries have neither screen nor action.
    for (const RowAction &action : kRowActions)
        if (action.target == target)
            return &action;
    return nullptr;
}
} // namespace

NMSettingProxy::NMSettingProxy(QObject *parent) : QObject(parent) {}

const QVariantList &NMSettingProxy::loadedSections()
{
    // Read on first use and kept for the life of the process.
    static const QVariantList sections = readSections();
    return sections;
}

QVariantList NMSettingProxy::dataList() const
{
    QVariantList sections = loadedSections();
    // Without a passcode the rows are the resource's rows unchanged.
    if (!NMUserDefaults::haveSetPasscode())
        return sections;
    for (QVariant &section : sections) {
        QVariantMap map = section.toMap();
        if (map.value(QStringLiteral("name")).toString() != QLatin1String("common"))
            continue;
        QVariantList list = map.value(QStringLiteral("list")).toList();
        // The change-passcode row goes second in the common section, or first when that list is
        // empty: min(1, size) is 1 for a list of 5 and 0 for an empty list.
        list.insert(std::min<qsizetype>(1, list.size()),
                    QVariantMap{{QStringLiteral("text"), QStringLiteral("change_passcode")},
                                {QStringLiteral("img"), QStringLiteral("key")}});
        map.insert(QStringLiteral("list"), list);
        section = map;
    }
    return sections;
}

int NMSettingProxy::numberOfRows(int section) const
{
    // The data is rebuilt on every call, so the count follows the passcode state with no cache; a
    // section out of range has 0 rows.
    const QVariantList sections = dataList();
    if (section < 0 || section >= sections.size())
        return 0;
    return int(sections.at(section).toMap().value(QStringLiteral("list")).toList().size());
}

QVariantMap NMSettingProxy::row(int section, int row) const
{
    const QVariantList sections = dataList();
    if (section < 0 || section >= sections.size())
        return {};
    const QVariantList list = sections.at(section).toMap().value(QStringLiteral("list")).toList();
    // An invalid section or row gives an empty map, which didSelectRow treats as no row.
    return row >= 0 && row < list.size() ? list.at(row).toMap() : QVariantMap();
}

NMSettingProxy::Target NMSettingProxy::targetForKey(const QString &key)
{
    const RowAction *action = actionForKey(key);
    return action ? action->target : Target::None;
}

bool NMSettingProxy::isAvailable(const QString &key)
{
    const RowAction *action = actionForKey(key);
    // A row backed by a registered screen is available only when that name is registered, whatever
    // its target.
    if (action && action->screen)
        return NMScreenRegistry::has(QString::fromLatin1(action->screen));
    switch (targetForKey(key)) {
    case Target::Review:
        return !reviewUrl().isEmpty();
    case Target::Help:
        return !helpUrl().isEmpty();
    case Target::Feedback:
        return !supportEmail().isEmpty();
    default:
        // Unknown keys and switch rows count as available.
        return true;
    }
}

std::function<void(NMSwitch *)> NMSettingProxy::switchHandlerForKey(const QString &key)
{
    QPointer<NMSettingProxy> self(this);
    // Keys are tested by substring in this order, and any key not matched falls through to the
    // passcode handler at the end.
    if (key.contains(QLatin1String("sound_effect")))
        return [](NMSwitch *s) {
            NMUserDefaults::setSoundEffectEnabled(s->on());
            SoundEffectManager::shared().setEffectEnabled(s->on());
            // The click plays only when turning sound on, after the manager has been enabled.
            if (s->on())
                SoundEffectManager::shared().playLightClick();
        };
    if (key.contains(QLatin1String("special_effect")))
        return [](NMSwitch *s) { NMUserDefaults::setSpecialEffectEnabled(s->on()); };
    if (key.contains(QLatin1String("impact_feedback")))
        return [](NMSwitch *s) {
            NMUserDefaults::setImpactFeedbackEnabled(s->on());
            if (s->on())
                nm_peekFeedback();
        };
    // The passcode switch opens the set-up screen when turned on and the disable screen when
    // turned off. A switch flipped after the proxy is gone does nothing.
    return [self](NMSwitch *s) {
        if (!self)
            return;
        if (s->on())
            self->push(new NMPwdSettingController);
        else
            self->push(new NMPwdDisableController);
    };
}

void NMSettingProxy::push(ViewController *screen)
{
    ViewController *from = currentViewController();
    // With no current controller the new screen is deleted here, so push takes ownership of
    // whatever screen it is given.
    if (!from) {
        delete screen;
        return;
    }
    nm_pushViewController(from, screen, true);
}

void NMSettingProxy::present(ViewController *screen)
{
    ViewController *from = currentViewController();
    // Same ownership rule as push; when there is a controller, the screen is presented modally
    // over the full screen.
    if (!from) {
        delete screen;
        return;
    }
    screen->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    from->presentViewController(screen, true);
}

void NMSettingProxy::popup(ViewController *content, double height)
{
    ViewController *from = currentViewController();
    if (!from) {
        // Same ownership rule as push, applied to the popup content.
        delete content;
        return;
    }
    nm_popupController(from, content, height);
}

void NMSettingProxy::didSelectRow(int section, int rowIndex)
{
    const QVariantMap data = row(section, rowIndex);
    // Indices outside the current data do nothing.
    if (data.isEmpty())
        return;
    const QString key = data.value(QStringLiteral("text")).toString();
    // A tap on an inert row is ignored, with no feedback.
    if (!isAvailable(key))
        return;
    nm_peekFeedback();
    // The index path is the list [section, row], passed on to screens that take one.
    runTarget(targetForKey(key), QVariantList{section, rowIndex});
}

void NMSettingProxy::runTarget(Target target, const QVariant &indexPath)
{
    // Categories are not edited while the first cloud import of them is unfinished: live
    // categories exist but no live expense category of "DEFAULT" does.
    if (target == Target::Category && categoryImportUnfinished()) {
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("icloud_category_syncing_not_completed")));
        return;
    }
    // Switch rows act through their switch.
    const RowAction *action = actionForTarget(target);
    // Targets with no table entry, such as None, do nothing.
    if (!action)
        return;
    // A member action takes priority over any screen fields.
    if (action->run) {
        (this->*(action->run))();
        return;
    }
    ViewController *screen = nullptr;
    // The factory comes first. Otherwise the registered screen is made with the operation type and
    // index path as parameters, or by name alone.
    if (action->make)
        screen = action->make();
    else if (action->screen && action->operationType >= 0)
        screen = NMScreenRegistry::make(QString::fromLatin1(action->screen),
                                        {{QStringLiteral("operationType"), action->operationType},
                                         {QStringLiteral("indexPath"), indexPath}});
    else if (action->screen)
        screen = NMScreenRegistry::make(QString::fromLatin1(action->screen));
    // Switch rows end here, and so does a registered name that makes no screen.
    if (!screen)
        return;
    // Run entries that reach this point with a screen fall through to push, the default.
    if (action->open == Open::Popup)
        popup(screen, action->popupHeight);
    else if (action->open == Open::Present)
        present(screen);
    else
        push(screen);
}

void NMSettingProxy::showICloudAccountAlert()
{
    // Stopped: what happened and what to do.
    if (!NMSettingCell::cloudStoppedRowKey().isEmpty()) {
        NMAlertController::showMessage(NMLocalizedString(QStringLiteral("sync_stopped_title")),
                                       NMSyncState::stoppedText(*CKContainer::defaultContainer()),
                                       NMLocalizedString(QStringLiteral("confirm")));
        return;
    }
    // Signed in: the row only shows the state.
    if (NMSettingCell::isCloudSignedIn())
        return;
    // When sync is neither stopped nor signed in, the title says whether it was turned off after
    // an erase or is unavailable, and the explanation text is the same for both.
    NMAlertController::showMessage(NMLocalizedString(NMSyncState::isOffAfterErase() ? QStringLiteral("sync_erased_elsewhere_title")
                                                                                    : QStringLiteral("icloud_unavailable")),
                                   NMSyncState::notRunningText(),
                                   NMLocalizedString(QStringLiteral("confirm")));
}

// The subject is the app name followed by the built-in version in parentheses.
QString NMSettingProxy::feedbackSubject() { return QStringLiteral("Nummo(%1)").arg(QStringLiteral(NM_APP_VERSION)); }

QString NMSettingProxy::feedbackBody()
{
    // The model, then the OS product type and version run together with no separator, then a
    // localized line.
    return deviceModel() + QStringLiteral("/") + QSysInfo::productType() + QSysInfo::productVersion()
           + QStringLiteral("\n") + NMLocalizedString(QStringLiteral("setting_up_mail_content"));
}

QString NMSettingProxy::supportEmail()
{
    const QString &address = supportEmailOverride();
    // Example: after setSupportEmailForTesting(QString()) the built-in address returns; after
    // setting an empty non-null string the address is empty and the feedback row becomes inert.
    return address.isNull() ? QStringLiteral(NM_SUPPORT_EMAIL) : address;
}

void NMSettingProxy::setSupportEmailForTesting(const QString &address) { supportEmailOverride() = address; }

void NMSettingProxy::sendFeedbackEmail()
{
    const QString to = supportEmail();
    // An empty address sends nothing; isAvailable already makes such a row inert.
    if (to.isEmpty())
        return;
    MailComposer::Mail mail{feedbackSubject(), feedbackBody(), {to}, {}};
    MailComposer &composer = MailComposer::shared();
    // With no mail client, the user is told, and the desktop's mailto handler receives the same
    // message.
    if (!composer.canSendMail()) {
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("email_isnot_available")));
        QDesktopServices::openUrl(QUrl(MailComposer::mailtoUrl(mail)));
        return;
    }
    composer.compose(mail, reportHandOff);
}

QString NMSettingProxy::reviewUrl()
{
    const QString pattern = QStringLiteral(NM_REVIEW_URL);
    const QString id = RatingPrompt::shared().configuration().appID;
    if (pattern.isEmpty() || id.isEmpty())
        return {};
    // A pattern containing %1 receives the app id, and one without it is used as is. If either
    // part is missing the address is empty, which makes the review row inert.
    return pattern.contains(QLatin1String("%1")) ? pattern.arg(id) : pattern;
}

void NMSettingProxy::openAppOnAppStore()
{
    const QString url = reviewUrl();
    if (!url.isEmpty())
        openUrl(url);
}

QString NMSettingProxy::helpUrl()
{
    const QString language = Glossmer::sharedInstance().currentLanguage();
    // Either of the two Chinese language names picks the Chinese help address; every other
    // language gets the default one.
    const bool chinese = language == QStringLiteral("简体中文") || language == QStringLiteral("繁體中文");
    return chinese ? QStringLiteral(NM_HELP_URL_ZH) : QStringLiteral(NM_HELP_URL);
}

void NMSettingProxy::openHelp()
{
    const QString url = helpUrl();
    if (!url.isEmpty())
        openUrl(url);
}

void NMSettingProxy::share()
{
    WindowHost *host = WindowHost::keyWindow();
    // With no key window there is nowhere to show the sheet, so nothing happens.
    if (!host)
        return;
    const QString text = shareText();
    auto *sheet = new ActionSheet;
    // addButton returns each button's index, which the handler compares against; cancel matches
    // neither index and does nothing.
    const int copy = sheet->addButton(NMLocalizedString(QStringLiteral("share_copy")));
    const int mail = sheet->addButton(NMLocalizedString(QStringLiteral("share_mail")));
    sheet->addButton(NMLocalizedString(QStringLiteral("cancel")), ActionSheet::Style::Cancel);
    sheet->setHandler([copy, mail, text](int index) {
        if (index == copy) {
            auto *data = new QMimeData;
            data->setText(text);
            // When the application has an icon, it goes on the clipboard as a 256×256 image beside
            // the text.
            const QIcon icon = qApp->windowIcon();
            if (!icon.isNull())
                data->setImageData(icon.pixmap(256, 256).toImage());
            QApplication::clipboard()->setMimeData(data);
            NMToast::toastSuccessInfo(NMLocalizedString(QStringLiteral("share_copied")));
        } else if (index == mail) {
            shareByMail();
        }
    });
    // On the pad the choices stand beside the share row, as a popover.
    const NMSettingCell *row = DeviceProfile::current().isPad() && host_ && host_->isViewLoaded()
                                   ? host_->view()->findChild<NMSettingCell *>(QStringLiteral("share"))
                                   : nullptr;
    if (row && row->isVisible())
        sheet->showFromRect(QRect(row->mapTo(host, QPoint()), row->size()), host);
    else
        sheet->showInView(host);
}

void NMSettingProxy::shareByMail()
{
    const QString text = shareText();
    const MailComposer::Mail mail{NMLocalizedString(QStringLiteral("share_subject")), text, {}, {}};
    MailComposer &composer = MailComposer::shared();
    if (!composer.canSendMail()) {
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("email_isnot_available")));
        // Falls back to a mailto link through openUrl, which adds an error toast when no handler
        // takes it.
        openUrl(MailComposer::mailtoUrl(mail));
        return;
    }
    composer.compose(mail, reportHandOff);
}

} // namespace nm

namespace nm {

QString NMSettingProxy::exportMailBody()
{
    const QString language = Glossmer::sharedInstance().currentLanguage();
    // Uses the same two language names as helpUrl; every other language gets the English text.
    if (language == QStringLiteral("简体中文") || language == QStringLiteral("繁體中文"))
        return QStringLiteral("Easy come and clear go\n\n"
                              "如果文件打开显示乱码，这可能是Excel编码问题，请尝试以下方法修复：\n"
                              "1. 使用记事本打开 CSV 文件\n"
                              "2. 选择菜单“文件 – 另存为...”\n"
                              "3. 选择“编码为 ASCII”并保存\n");
    return QStringLiteral("Easy come and clear go\n\n"
                          "If the file opens showing garbled characters, this may be an Excel encoding problem, "
                          "please try the following：\n"
                          "1. Open a CSV file with Notepad\n"
                          "2. Select the menu “File - Save As...”\n"
                          "3. Select “Encode to ASCII“ and save\n");
}

QString NMSettingProxy::exportProgressText(int percent)
{
    // Example: 42 gives the localized export title, a space, 42 formatted by the current locale,
    // and a percent sign.
    return NMLocalizedString(QStringLiteral("export_csv")) + QLatin1Char(' ') + QLocale().toString(percent)
           + QLatin1Char('%');
}

void NMSettingProxy::exportCSVAndSend()
{
    // A tap during an export, or within the quiet period after one ends, is ignored.
    if (exporting_ || !exportQuiet_.hasExpired())
        return;
    QPointer<NMSettingProxy> self(this);
    // An export that takes a while shows its progress (the loading look, which takes the clicks)
    // until it ends.
    struct Shown {
        int percent = 0;
        bool hud = false;
        bool ended = false;
        quint64 timer = 0;
    };
    // Shared by the progress, completion and timer lambdas, so this state lives as long as the
    // last of them, even after the proxy is gone.
    auto shown = std::make_shared<Shown>();
    const auto progress = [shown](int percent) {
        shown->percent = percent;
        // Before the delay the percent is only remembered, so the timer can open the display at
        // the latest value.
        if (shown->hud)
            NMToast::showLoadingWithInfo(exportProgressText(percent));
    };
    const auto done = [self, shown](const QString &path, const QString &) {
        shown->ended = true;
        // If completion runs before the timer is scheduled, timer is still 0 here; the timer then
        // fires later, sees ended and does nothing.
        AnimationManager::shared().cancel(shown->timer);
        if (shown->hud)
            NMToast::dismissLoading();
        if (self) {
            self->exporting_ = false;
            // The quiet period is counted from the end of the export, not its start.
            self->exportQuiet_.setRemainingTime(kExportQuietMs);
        }
        if (path.isEmpty()) {
            NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("export_failed")));
            return;
        }
        // The subject is the feedback subject with the localized backup word appended, and the
        // file path fills the last field, which the feedback mail leaves empty.
        MailComposer::Mail mail{feedbackSubject() + NMLocalizedString(QStringLiteral("backup")), exportMailBody(), {}, path};
        MailComposer &composer = MailComposer::shared();
        // Whether there is no mail client or the hand-off fails, the user still learns where the
        // file was saved.
        if (!composer.canSendMail()) {
            toastSavedExport(path);
            return;
        }
        composer.compose(mail, [path](bool handedOff) {
            if (!handedOff)
                toastSavedExport(path);
        });
    };
    // Another screen's export may be running: then this tap does nothing either.
    exporting_ = NMCSVCreator::exportBook(done, progress);
    if (!exporting_)
        return;
    // The loading display appears only if the export outlasts kExportProgressDelay, so quick
    // exports finish without it.
    shown->timer = AnimationManager::shared().after(qApp, kExportProgressDelay, [shown] {
        if (shown->ended)
            return;
        shown->hud = true;
        NMToast::showLoadingWithInfo(exportProgressText(shown->percent));
    });
}

} // namespace nm
