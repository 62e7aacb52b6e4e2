#pragma once
// Change watchers. Database::observe(class, callback) registers a watcher on the calling thread,
// or on the thread it names (which must run a Qt event loop: the main thread or a
// SerialQueue/QThread). The first delivery
// is the initial one (no keys); every later commit that touches the class delivers its inserted,
// modified and deleted primary keys (rowids for classes without a primary key), in commit order,
// through that thread's event loop. Destroying or invalidating the token stops delivery.

#include <QVariantList>
#include <functional>
#include <memory>

namespace nm::db {

struct ChangeSet {
    bool initial = false;
    QVariantList insertions;
    QVariantList modifications; // updates, soft deletes included
    QVariantList deletions;     // removed for good
    bool isEmpty() const { return insertions.isEmpty() && modifications.isEmpty() && deletions.isEmpty(); }
};

using ChangeCallback = std::function<void(const ChangeSet &)>;

namespace detail {
struct Watcher;
}

class NotificationToken {
public:
    NotificationToken() = default;
    explicit NotificationToken(std::shared_ptr<detail::Watcher> watcher);
    ~NotificationToken();
    NotificationToken(NotificationToken &&other) noexcept = default;
    NotificationToken &operator=(NotificationToken &&other) noexcept;
    NotificationToken(const NotificationToken &) = delete;
    NotificationToken &operator=(const NotificationToken &) = delete;

    bool isValid() const;
    // Stops delivery at once (deliveries already queued are dropped).
    void invalidate();
    // Identity used by commits that skip this watcher.
    const detail::Watcher *id() const { return watcher_.get(); }

private:
    std::shared_ptr<detail::Watcher> watcher_;
};

} // namespace nm::db
