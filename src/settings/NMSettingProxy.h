#pragma once
// The data and the row actions of the settings list: the sections of the "nm_setting"
// resource (with "change_passcode" after the lock row while a passcode is set) and, for a row
// key, the action it runs, decided by an ordered "contains" test of the key.

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

namespace nm {

class NMSwitch;
class ViewController;

class NMSettingProxy : public QObject {
    Q_OBJECT
public:
    enum class Target {
        None,
        ICloud,
        Switch,
        Currency,
        Theme,
        Category,
        IconPicker,
        Appearance,
        ChangePasscode,
        WeekStartsOn,
        Share,
        Feedback,
        Review,
        Language,
        EraseDevice,
        ExportCSV,
        EraseICloud,
        UpdateICloud,
        Help,
        About,
    };

    explicit NMSettingProxy(QObject *parent = nullptr);

    // The sections as loaded from the resource (once per process).
    static const QVariantList &loadedSections();
    // The sections to show now.
    QVariantList dataList() const;
    int numberOfSections() const { return int(dataList().size()); }
    int numberOfRows(int section) const;
    QVariantMap row(int section, int row) const;

    static Target targetForKey(const QString &key);
    // Whether a row's action can run in this build (rows whose screens or addresses are not
    // there are shown inert).
    static bool isAvailable(const QString &key);
    // The recipient of feedback mails (the build's setting; empty: no feedback row action).
    static QString supportEmail();
    // Replaces the build's recipient (tests); a null text restores it.
    static void setSupportEmailForTesting(const QString &address);

    // A tap on a row: the peek haptic, then the row's action.
    void didSelectRow(int section, int row);
    // indexPath: the row that asked ({section, row}), handed to the screens that take it.
    void runTarget(Target target, const QVariant &indexPath = {});

    // The handler of a switch row's key.
    std::function<void(NMSwitch *)> switchHandlerForKey(const QString &key);

    // The screen the actions open screens from (the settings screen).
    void setHost(ViewController *host) { host_ = host; }

    // Row actions.
    void showICloudAccountAlert();
    void sendFeedbackEmail();
    void openAppOnAppStore();
    void share();
    // The share text handed to the mail client; an error toast when it cannot take it.
    static void shareByMail();
    void openHelp();
    // One export per user action: taps while an export runs, and for a second after it ended,
    // do nothing. One that runs longer than kExportProgressDelay shows its progress until it
    // ends. The file goes to the mail client; when none takes it, a toast names the file and
    // offers its folder.
    void exportCSVAndSend();
    static constexpr int kExportQuietMs = 1000;
    static constexpr double kExportProgressDelay = 0.3; // seconds
    // "Export CSV 37%" in the interface language.
    static QString exportProgressText(int percent);
    static QString exportMailBody();
    static QString reviewUrl();
    static QString helpUrl();
    static QString feedbackSubject();
    static QString feedbackBody();

private:
    void popup(ViewController *content, double height);
    void push(ViewController *screen);
    void present(ViewController *screen);
    QPointer<ViewController> host_;
    bool exporting_ = false;
    QDeadlineTimer exportQuiet_; // expired: a tap may export
};

} // namespace nm
