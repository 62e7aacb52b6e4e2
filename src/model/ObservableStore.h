#pragma once
// Base of observable stores. A store's action methods do their work and then call
// notifyAction(); every live subscriber of that store object is then called on the main
// thread with the action (at once when the action ran there, queued otherwise).
// Subscribers keep their Subscription; the store holds them weakly, so dropping the
// Subscription ends the subscription.

#include <QString>
#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace nm {

class ObservableStore;

struct StoreAction {
    const ObservableStore *store = nullptr;
    QString selector;            // the action's name, e.g. "actionAddRecord:"
    std::vector<std::any> arguments; // the action's arguments in order

    template <typename T>
    T argument(size_t index) const { return std::any_cast<T>(arguments.at(index)); }
};

class ObservableStore {
public:
    using Subscriber = std::function<void(const StoreAction &)>;
    using Subscription = std::shared_ptr<Subscriber>;

    ObservableStore() = default;
    virtual ~ObservableStore() = default;
    ObservableStore(const ObservableStore &) = delete;
    ObservableStore &operator=(const ObservableStore &) = delete;

    [[nodiscard]] Subscription subscribe(Subscriber subscriber);
    int subscriberCount() const;

protected:
    void notifyAction(const QString &selector, std::vector<std::any> arguments);

private:
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<Subscriber>> subscribers_;
};

} // namespace nm
