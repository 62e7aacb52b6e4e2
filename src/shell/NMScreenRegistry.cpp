/*
 * Holds three name-keyed tables in one function-local static: screen makers, transition delegate
 * pairs and view makers. Registering under a name already present replaces its entry. Lookups use
 * QHash::value, which gives a default value for a missing name. That is an empty std::function,
 * which makes has, make and makeView report nothing, or a pair of null pointers. reset() replaces
 * all three tables with empty ones.
 */
#include "NMScreenRegistry.h"

#include <QHash>

namespace nm {

namespace {
struct Registry {
    QHash<QString, NMScreenRegistry::Maker> screens;
    QHash<QString, std::pair<TransitioningDelegate *, NavigationControllerDelegate *>> transitions;
    QHash<QString, NMScreenRegistry::ViewMaker> views;
};
Registry &registry()
{
    // Created on first use, so registration works from any point of start-up.
    static Registry r;
    return r;
}
} // namespace

void NMScreenRegistry::registerScreen(const QString &className, Maker maker)
{
    registry().screens.insert(className, std::move(maker));
}

void NMScreenRegistry::registerTransition(const QString &name, TransitioningDelegate *transitioning,
                                          NavigationControllerDelegate *navigation)
{
    // Only the pointers are stored; the registry never deletes the delegates.
    registry().transitions.insert(name, {transitioning, navigation});
}

bool NMScreenRegistry::has(const QString &className)
{
    // A maker registered as an empty std::function also counts as absent.
    return bool(registry().screens.value(className));
}

ViewController *NMScreenRegistry::make(const QString &className, const QVariantMap &arguments)
{
    if (auto maker = registry().screens.value(className))
        return maker(arguments);
    return nullptr;
}

void NMScreenRegistry::registerViewMaker(const QString &name, ViewMaker maker)
{
    registry().views.insert(name, std::move(maker));
}

bool NMScreenRegistry::hasViewMaker(const QString &name)
{
    return bool(registry().views.value(name));
}

NMScreenRegistry::MadeView NMScreenRegistry::makeView(const QString &name, QWidget *parent)
{
    if (auto maker = registry().views.value(name))
        return maker(parent);
    return {};
}

TransitioningDelegate *NMScreenRegistry::transitioningDelegate(const QString &name)
{
    return registry().transitions.value(name).first;
}

NavigationControllerDelegate *NMScreenRegistry::navigationDelegate(const QString &name)
{
    return registry().transitions.value(name).second;
}

void NMScreenRegistry::reset()
{
    // Drops every maker and delegate pointer without deleting the delegates.
    registry() = Registry{};
}

} // namespace nm
