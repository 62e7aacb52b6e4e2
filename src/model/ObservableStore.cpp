/*
 * Keeps subscribers as weak pointers under a mutex. notifyAction copies the live ones and posts a
 * single shared action to the main thread, where each subscriber still alive by then is called
 * with it.
 */
#include "ObservableStore.h"

#include "SerialQueue.h"

#include <algorithm>

namespace nm {

ObservableStore::Subscription ObservableStore::subscribe(Subscriber subscriber)
{
    auto subscription = std::make_shared<Subscriber>(std::move(subscriber));
    std::lock_guard lock(mutex_);
    // Expired entries are pruned on every subscribe, so dropped subscriptions don't pile up in the
    // list.
    std::erase_if(subscribers_, [](const auto &weak) { return weak.expired(); });
    subscribers_.push_back(subscription);
    return subscription;
}

int ObservableStore::subscriberCount() const
{
    std::lock_guard lock(mutex_);
    return int(std::count_if(subscribers_.begin(), subscribers_.end(),
                             [](const auto &weak) { return !weak.expired(); }));
}

void ObservableStore::notifyAction(const QString &selector, std::vector<std::any> arguments)
{
    std::vector<std::weak_ptr<Subscriber>> targets;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(subscribers_, [](const auto &weak) { return weak.expired(); });
        // The copy is taken under the lock and called outside it, so a subscriber may subscribe or
        // drop its subscription during delivery.
        targets = subscribers_;
    }
    if (targets.empty())
        return;
    auto action = std::make_shared<StoreAction>(StoreAction{this, selector, std::move(arguments)});
    runOnMainThread([targets = std::move(targets), action] {
        for (const auto &weak : targets)
            if (auto subscriber = weak.lock())
                (*subscriber)(*action);
    });
}

} // namespace nm
