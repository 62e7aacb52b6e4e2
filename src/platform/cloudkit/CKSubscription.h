#pragma once
// A database subscription: every change of the user's data sends a silent push naming it.

#include <QString>

namespace nm {

class CKSubscription {
public:
    CKSubscription() = default;
    explicit CKSubscription(const QString &subscriptionID) : id_(subscriptionID) {}
    const QString &subscriptionID() const { return id_; }
    // The push carries no alert, only the content-available mark.
    bool shouldSendContentAvailable = true;

private:
    QString id_;
};

} // namespace nm
