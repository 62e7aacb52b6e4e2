#pragma once
// The full-screen upgrade screen of old books: a question panel, then the steps of
// NMDataUpdator under an orbit of category icons with a state label, then the close. Without
// old rows on this device the question waits for a look into the cloud, and says that there
// is nothing to upgrade when the cloud holds no old record either. The
// upgrade is marked done only when every step succeeded; a failure or an unusable account
// ends in a message panel with a close button. A cloud that exists but does not answer (or
// refuses the account) stops it before anything is converted: the old data stay for a later
// run; only with no cloud at all (sync off) is the old store converted here alone. The screen keeps the desktop awake from the
// account check until it closes.

#include "FlatGlyphButton.h"
#include "NMBaseController.h"
#include "NMCloudError.h"
#include "NMLegacyConversion.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace nm {

class Animation;
class IdleInhibitor;
class Label;
class NMUpToDateTipView;

class NMICloudUpToDateController : public NMBaseController {
    Q_OBJECT
public:
    static constexpr const char *kIsFirstOpenAPPKey = "kIsFirstOpenAPPKey";
    static constexpr double kOrbitPeriod = 10.0; // seconds a turn
    static constexpr int kOrbitIconCount = 20;

    enum class State { Question, Working, Message, Closed };

    explicit NMICloudUpToDateController(QObject *parent = nullptr);
    ~NMICloudUpToDateController() override;

    // Shows the screen when old rows exist and "kIsFirstOpenAPPKey" is empty; otherwise runs
    // callback at once.
    static void appFirstOpenCheck(std::function<void()> callback);
    // Presents a new screen full screen over presenter (the screen the user sees when null);
    // callback runs after it was dismissed. Null when there is nothing to present on.
    static NMICloudUpToDateController *startWithCompletioin(std::function<void()> callback,
                                                            ViewController *presenter = nullptr);
    // Registers the maker under "NMICloudUpToDateController" (a full-screen screen).
    static void registerScreen();
    // The images of the orbit, in order.
    static QStringList orbitImageNames();

    void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }

    NMUpToDateTipView *tipView();
    Label *stateLabel();
    FlatGlyphButton *closeButton() const { return closeButton_; }
    QWidget *orbitView() const { return orbitView_; }
    State state() const { return state_; }
    // Whether the last run did every step; only then does closing mark the upgrade done.
    bool upgradeSucceeded() const { return succeeded_; }
    const NMLegacyConversionResult &conversionResult() const { return conversion_; }
    IdleInhibitor *idleInhibitor() const { return inhibitor_.get(); }
    // Centres of the orbit's icons now, in the orbit view's coordinates.
    QVector<QPointF> orbitIconCenters() const;

    void startSyncAction();
    void startForDBUpgrading();
    void startHandlingAnimationNeedGradient(bool needGradient);
    void startSyncOldData();
    void closeAction();
    void dismiss();

    void setupSubviews() override;
    void userInterfaceStyleDidChange(bool light) override;
    bool escapePressed() override;

protected:
    void loadView() override;

private:
    static void presentWhenIdle(QPointer<ViewController> from, QPointer<NMICloudUpToDateController> controller);
    void dismissWhenIdle();
    // Without old rows here: asks the cloud, then offers the upgrade or says there is nothing.
    void lookForOldDataInCloud();
    // With a cloud: asks it which identities other devices converted, then converts.
    void convertedElsewhereStep();
    // The cloud is needed and cannot be used: nothing converted, the old data kept.
    void stopForCloud(const NMCloudResult &error);
    void convertStep();
    void deleteStep(const NMLegacyConversionResult &result);
    void finishStep(bool rowsDeleted);
    void showMessage(const QString &title, const QString &description);
    QString unreadableAmountsText() const;

    QPointer<NMUpToDateTipView> tipView_;
    QPointer<Label> stateLabel_;
    QPointer<FlatGlyphButton> closeButton_;
    QPointer<QWidget> orbitView_;
    std::function<void()> completion_;
    std::unique_ptr<IdleInhibitor> inhibitor_;
    std::shared_ptr<Animation> orbitAnimation_;
    State state_ = State::Question;
    bool succeeded_ = false;
    bool closing_ = false;
    NMCloudResult accountError_;
    NMCloudResult downloadError_;
    QSet<QString> convertedElsewhere_;
    NMLegacyConversionResult conversion_;
};

} // namespace nm
