#include "NMScreenRegistry.h"

#include <QHash>

namespace nm {

namespace {
struct Registry {
    QHash<QString, NMScreenRegistry::Maker> screens;
    QHash<QString, std::pair<TransitioningDelegate *, NavigationControllerDelegate *>> transitions;
};
Registry &registry()
{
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
    registry().transitions.insert(name, {transitioning, navigation});
}

ViewController *NMScreenRegistry::make(const QString &className, const QVariantMap &arguments)
{
    if (auto maker = registry().screens.value(className))
        if (ViewController *c = maker(arguments))
            return c;
    auto *placeholder = new NMPlaceholderController(className);
    placeholder->arguments = arguments;
    return placeholder;
}

bool NMScreenRegistry::isRegistered(const QString &className)
{
    return registry().screens.contains(className);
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
    registry() = Registry{};
}

} // namespace nm
