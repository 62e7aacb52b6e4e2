/*
 * Carries the subscriptions to save and the subscription IDs to delete for one request, with the
 * block that is given what was saved, what was deleted and the result; operationName() gives the
 * name that fault rules match.
 */
#pragma once
// Saves and deletes database subscriptions.

#include "CKError.h"
#include "CKOperation.h"
#include "CKSubscription.h"

#include <QStringList>
#include <functional>

namespace nm {

class CKModifySubscriptionsOperation : public CKOperation {
public:
    CKModifySubscriptionsOperation(std::vector<CKSubscription> save, QStringList remove)
        : subscriptionsToSave(std::move(save)), subscriptionIDsToDelete(std::move(remove))
    {
    }
    QString operationName() const override { return QStringLiteral("modifySubscriptions"); }

    std::vector<CKSubscription> subscriptionsToSave;
    QStringList subscriptionIDsToDelete;
    std::function<void(const std::vector<CKSubscription> &, const QStringList &, const CKResult &)>
        modifySubscriptionsCompletionBlock;
};

} // namespace nm
