#include "NMSettingProxy.h"

#include "ActionSheet.h"
#include "Database.h"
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
#include "NMUserDefaults.h"
#include "NMWeekStartsOnPickerController.h"
#include "PopupExtensions.h"
#include "RatingPrompt.h"
#include "SoundEffectManager.h"
#include "ViewControllerExtensions.h"
#include "WindowHost.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

namespace nm {

namespace {
QVariantList readSections()
{
    QFile file(QStringLiteral(":/settings/nm_setting.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array().toVariantList();
}

// Opens an address in the desktop's handler; an error toast when nothing takes it.
void openUrl(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || !QDesktopServices::openUrl(url))
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("link_open_failed")));
}

QString deviceModel()
{
    QFile file(QStringLiteral("/sys/class/dmi/id/product_name"));
    QString name;
    if (file.open(QIODevice::ReadOnly))
        name = QString::fromUtf8(file.readAll()).trimmed();
    return name.isEmpty() ? QStringLiteral("PC") : name;
}

// The keys whose screens come from features not in the app yet, with the screen that makes
// them available once registered.
const QHash<QString, QString> &registeredScreens()
{
    static const QHash<QString, QString> screens{{QStringLiteral("category"), QStringLiteral("NMCategoryListController")},
                                                 {QStringLiteral("theme"), QStringLiteral("NMThemePickerController")},
                                                 {QStringLiteral("appearance"), QStringLiteral("NMAppearanceController")},
                                                 {QStringLiteral("erase_iCloud"), QStringLiteral("NMICloudController")},
                                                 {QStringLiteral("update_icloud_old_to_new"),
                                                  QStringLiteral("NMICloudUpToDateController")},
                                                 {QStringLiteral("erase_device"), QStringLiteral("NMEraseLocalDataController")},
                                                 {QStringLiteral("icon_picker"), QStringLiteral("IconPickerViewController")},
                                                 {QStringLiteral("about"), QStringLiteral("NMAboutController")}};
    return screens;
}

bool screenRegistered(const QString &name)
{
    ViewController *made = NMScreenRegistry::make(name);
    const bool real = made && !qobject_cast<NMPlaceholderController *>(made);
    delete made;
    return real;
}
} // namespace

NMSettingProxy::NMSettingProxy(QObject *parent) : QObject(parent) {}

const QVariantList &NMSettingProxy::loadedSections()
{
    static const QVariantList sections = readSections();
    return sections;
}

QVariantList NMSettingProxy::dataList() const
{
    QVariantList sections = loadedSections();
    if (!NMUserDefaults::haveSetPasscode())
        return sections;
    for (QVariant &section : sections) {
        QVariantMap map = section.toMap();
        if (map.value(QStringLiteral("name")).toString() != QLatin1String("common"))
            continue;
        QVariantList list = map.value(QStringLiteral("list")).toList();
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
    return row >= 0 && row < list.size() ? list.at(row).toMap() : QVariantMap();
}

NMSettingProxy::Target NMSettingProxy::targetForKey(const QString &key)
{
    if (key.contains(QLatin1String("icloud_backup")))
        return Target::ICloud;
    for (const char *s : {"finger_lock", "sound_effect", "special_effects", "impact_feedback"})
        if (key.contains(QLatin1String(s)))
            return Target::Switch;
    static const std::pair<const char *, Target> ordered[] = {
        {"currency", Target::Currency},
        {"theme", Target::Theme},
        {"category", Target::Category},
        {"icon_picker", Target::IconPicker},
        {"appearance", Target::Appearance},
        {"change_passcode", Target::ChangePasscode},
        {"week_starts_on", Target::WeekStartsOn},
        {"share", Target::Share},
        {"feedback", Target::Feedback},
        {"comment_on_appStore", Target::Review},
        {"language", Target::Language},
        {"erase_device", Target::EraseDevice},
        {"export_csv", Target::ExportCSV},
        {"erase_iCloud", Target::EraseICloud},
        {"update_icloud_old_to_new", Target::UpdateICloud},
        {"help", Target::Help},
        {"about", Target::About},
    };
    for (const auto &[text, target] : ordered)
        if (key.contains(QLatin1String(text)))
            return target;
    return Target::None;
}

bool NMSettingProxy::isAvailable(const QString &key)
{
    for (auto it = registeredScreens().begin(); it != registeredScreens().end(); ++it)
        if (key == it.key())
            return screenRegistered(it.value());
    switch (targetForKey(key)) {
    case Target::Review:
        return !reviewUrl().isEmpty();
    case Target::Help:
        return !helpUrl().isEmpty();
    default:
        return true;
    }
}

std::function<void(NMSwitch *)> NMSettingProxy::switchHandlerForKey(const QString &key)
{
    QPointer<NMSettingProxy> self(this);
    if (key.contains(QLatin1String("sound_effect")))
        return [](NMSwitch *s) {
            NMUserDefaults::setSoundEffectEnabled(s->on());
            SoundEffectManager::shared().setEffectEnabled(s->on());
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
    if (!from) {
        delete screen;
        return;
    }
    nm_pushViewController(from, screen, true);
}

void NMSettingProxy::popup(ViewController *content, double height)
{
    ViewController *from = currentViewController();
    if (!from) {
        delete content;
        return;
    }
    nm_popupController(from, content, height);
}

void NMSettingProxy::didSelectRow(int section, int rowIndex)
{
    const QVariantMap data = row(section, rowIndex);
    if (data.isEmpty())
        return;
    const QString key = data.value(QStringLiteral("text")).toString();
    if (!isAvailable(key))
        return;
    nm_peekFeedback();
    runTarget(targetForKey(key));
}

void NMSettingProxy::runTarget(Target target)
{
    switch (target) {
    case Target::ICloud:
        // No cloud account can be signed in yet.
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("NMCloudMessengerErroriCloudAccount")));
        break;
    case Target::Currency:
        popup(new NMCurrencyPickerController, 380);
        break;
    case Target::WeekStartsOn:
        popup(new NMWeekStartsOnPickerController, 380);
        break;
    case Target::Language:
        popup(new NMLanguagePickerController, 300);
        break;
    case Target::ChangePasscode:
        push(new NMPwdChangeController);
        break;
    case Target::Category: {
        // Refused while the first cloud import of categories is unfinished: live categories
        // exist but no live expense category of "DEFAULT" does.
        db::Database *db = db::Database::defaultDatabase();
        const bool syncing = db && db->query<NMCategoryModel>(QStringLiteral("deleted == false")).count() > 0
                             && db->query<NMCategoryModel>(QStringLiteral("deleted == false AND accountName == %@ AND way == 1"),
                                                           QStringLiteral("DEFAULT"))
                                        .count()
                                    == 0;
        if (syncing) {
            NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("icloud_category_syncing_not_completed")));
            break;
        }
        push(NMScreenRegistry::make(QStringLiteral("NMCategoryListController")));
        break;
    }
    case Target::Share:
        share();
        break;
    case Target::Feedback:
        sendFeedbackEmail();
        break;
    case Target::Review:
        openAppOnAppStore();
        break;
    case Target::Help:
        openHelp();
        break;
    case Target::ExportCSV:
        exportCSVAndSend();
        break;
    default:
        // Switch rows act through their switch; other screens are not in the app yet.
        break;
    }
}

QString NMSettingProxy::feedbackSubject() { return QStringLiteral("Nummo(%1)").arg(QStringLiteral(NM_APP_VERSION)); }

QString NMSettingProxy::feedbackBody()
{
    return deviceModel() + QStringLiteral("/") + QSysInfo::productType() + QSysInfo::productVersion()
           + QStringLiteral("\n") + NMLocalizedString(QStringLiteral("setting_up_mail_content"));
}

void NMSettingProxy::sendFeedbackEmail()
{
    MailComposer::Mail mail{feedbackSubject(), feedbackBody(), {QStringLiteral(NM_SUPPORT_EMAIL)}, {}};
    MailComposer &composer = MailComposer::shared();
    if (!composer.canSendMail()) {
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("email_isnot_available")));
        QDesktopServices::openUrl(QUrl(MailComposer::mailtoUrl(mail)));
        return;
    }
    // The app cannot see whether the mail is sent: only a failed hand-off is reported.
    composer.compose(mail, [](bool started) {
        if (!started)
            NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("feedback_error")));
    });
}

QString NMSettingProxy::reviewUrl()
{
    const QString pattern = QStringLiteral(NM_REVIEW_URL);
    const QString id = RatingPrompt::shared().configuration().appID;
    if (pattern.isEmpty() || id.isEmpty())
        return {};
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
    if (!host)
        return;
    const QString store = QStringLiteral(NM_STORE_URL);
    const QString text = NMLocalizedString(QStringLiteral("share_description"))
                         + (store.isEmpty() ? QString() : QStringLiteral("\n") + store);
    auto *sheet = new ActionSheet;
    const int copy = sheet->addButton(NMLocalizedString(QStringLiteral("share_copy")));
    const int mail = sheet->addButton(NMLocalizedString(QStringLiteral("share_mail")));
    sheet->addButton(NMLocalizedString(QStringLiteral("cancel")), ActionSheet::Style::Cancel);
    sheet->setHandler([copy, mail, text](int index) {
        if (index == copy) {
            auto *data = new QMimeData;
            data->setText(text);
            const QIcon icon = qApp->windowIcon();
            if (!icon.isNull())
                data->setImageData(icon.pixmap(256, 256).toImage());
            QApplication::clipboard()->setMimeData(data);
            NMToast::toastSuccessInfo(NMLocalizedString(QStringLiteral("share_copied")));
        } else if (index == mail) {
            openUrl(MailComposer::mailtoUrl({NMLocalizedString(QStringLiteral("share_subject")), text, {}, {}}));
        }
    });
    sheet->showInView(host);
}

} // namespace nm

namespace nm {

QString NMSettingProxy::exportMailBody()
{
    const QString language = Glossmer::sharedInstance().currentLanguage();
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

void NMSettingProxy::exportCSVAndSend()
{
    // A tap while an export runs does nothing.
    NMCSVCreator::exportBook([](const QString &path, const QString &) {
        if (path.isEmpty()) {
            NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("export_failed")));
            return;
        }
        MailComposer::Mail mail{feedbackSubject() + NMLocalizedString(QStringLiteral("backup")), exportMailBody(), {}, path};
        MailComposer &composer = MailComposer::shared();
        if (!composer.canSendMail()) {
            // The file stays in the caches folder.
            NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("email_isnot_available")));
            QDesktopServices::openUrl(QUrl(MailComposer::mailtoUrl(mail)));
            return;
        }
        composer.compose(mail, [](bool started) {
            if (!started)
                NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("feedback_error")));
        });
    });
}

} // namespace nm
