/*
 * Owns one watcher for its observer. Destruction, move-assignment over it and invalidate() each
 * mark the watcher dead and remove it from its hub, which stops delivery.
 */
#include "NotificationToken.h"

#include "WatcherHub.h"

namespace nm::db {

NotificationToken::NotificationToken(std::shared_ptr<detail::Watcher> watcher) : watcher_(std::move(watcher)) {}

NotificationToken::~NotificationToken()
{
    invalidate();
}

NotificationToken &NotificationToken::operator=(NotificationToken &&other) noexcept
{
    if (this != &other) {
        invalidate();
        // other is left empty, so its destructor does nothing.
        watcher_ = std::move(other.watcher_);
    }
    return *this;
}

bool NotificationToken::isValid() const
{
    return watcher_ && watcher_->alive;
}

void NotificationToken::invalidate()
{
    if (!watcher_)
        return;
    watcher_->alive = false;
    watcher_->hub->remove(watcher_.get());
    watcher_.reset();
}

} // namespace nm::db
