#pragma once
// Makers of the screens the navigation helpers open, by class name ("NMSettingController",
// "NMKeepAccountsController", "IPadKeepAccountsController", "NMStatisticController",
// "NQBudgetViewController", "NMFlowDetailController"), and shared transitions of other
// features by name ("NQBudgetTransition", "NMHomeDetailToggleTransition"). Each feature
// registers its own at start-up. A screen that is not registered is never made: make() gives
// null and the helpers and buttons that would open it do nothing (no navigation, no sound).
// Views that a screen shows from a feature it may not include (the home header in the theme
// preview) come from view makers by name; without a maker makeView() gives no view.

#include "NMBaseController.h"
#include "ViewControllerTransitioning.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

namespace nm {

// An empty screen that tests register under a screen's name to follow the navigation to it.
// The registry never makes one by itself.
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
    // A made view and what brings it up to date with the settings it shows (may be empty).
    struct MadeView {
        QPointer<QWidget> view;
        std::function<void()> refresh;
    };
    using ViewMaker = std::function<MadeView(QWidget *parent)>;

    static void registerScreen(const QString &className, Maker maker);
    static void registerTransition(const QString &name, TransitioningDelegate *transitioning,
                                   NavigationControllerDelegate *navigation);
    // Whether a maker is registered for the class.
    static bool has(const QString &className);
    // A new screen of the class; null when none is registered.
    static ViewController *make(const QString &className, const QVariantMap &arguments = {});
    static void registerViewMaker(const QString &name, ViewMaker maker);
    static bool hasViewMaker(const QString &name);
    // A new view of that name under parent; an empty MadeView when no maker is registered.
    static MadeView makeView(const QString &name, QWidget *parent);
    static TransitioningDelegate *transitioningDelegate(const QString &name);
    static NavigationControllerDelegate *navigationDelegate(const QString &name);
    static void reset();

    // An argument a maker was handed, held either as T or as std::optional<T>; none otherwise.
    template <class T> static std::optional<T> argument(const QVariant &v)
    {
        if (v.metaType() == QMetaType::fromType<T>())
            return v.value<T>();
        if (v.metaType() == QMetaType::fromType<std::optional<T>>())
            return v.value<std::optional<T>>();
        return std::nullopt;
    }
};

} // namespace nm
