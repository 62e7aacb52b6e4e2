/*
 * Converts a cloud-layer error into an app error with the same domain, code and text, and keeps
 * its retry delay when one is given.
 */
#include "NMCloudError.h"

NMCloudError NMCloudError::fromCKError(const nm::CKError &error)
{
    NMCloudError e(error.domain(), error.code(), error.localizedDescription());
    if (error.retryAfterSeconds() > 0)
        e.userInfo.insert(QStringLiteral("CKRetryAfter"), error.retryAfterSeconds());
    return e;
}
