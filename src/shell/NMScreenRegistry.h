#pragma once
// Makers of the screens the navigation helpers open, by class name ("NMSettingController",
// "NMKeepAccountsController", "IPadKeepAccountsController", "NMStatisticController",
// "NQBudgetViewController", "NMFlowDetailController"), and shared transitions of other
// features by name ("NQBudgetTransition", "NMHomeDetailToggleTransition"). Each feature
// registers its own at start-up; until it does, the helpers open an NMPlaceholderController
// of that name.

#include "NMBaseController.h"
#include "ViewControllerTransitioning.h"

#include <QString>
#include <QVariant>
#include <functional>

namespace nm {

// An empty screen standing for one that a feature has not registered yet.
class NMPlaceholderController : public NMBaseController {
    Q_OBJECT
public:
    explicit NMPlaceholderController(const QString &screenName, QObject *parent = nullptr)
        : NMBaseController(parent), screenName_(screenName)
    {
    }
    QString screenName() const { return screenName_; }
    // What the opener handed over (day object, record, layout), by name.
    QVariantMap arguments;

private:
    QString screenName_;
};

class NMScreenRegistry {
public:
    using Maker = std::function<ViewController *(const QVariantMap &arguments)>;

    static void registerScreen(const QString &className, Maker maker);
    static void registerTransition(const QString &name, TransitioningDelegate *transitioning,
                                   NavigationControllerDelegate *navigation);
    // A new screen of the class (a placeholder when none is registered).
    static ViewController *make(const QString &className, const QVariantMap &arguments = {});
    // Whether a feature registered a screen of that class.
    static bool isRegistered(const QString &className);
    static TransitioningDelegate *transitioningDelegate(const QString &name);
    static NavigationControllerDelegate *navigationDelegate(const QString &name);
    static void reset();
};

} // namespace nm
