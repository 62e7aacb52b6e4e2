#pragma once
// An app error of the legacy cloud wrapper: a domain, a code, a text for people, extra
// information and the error it was made from.

#include "CKError.h"

#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

inline constexpr const char *kNMCloudMessengerErrorDomain = "com.NMCloudKitMessenger.ErrorDomain";
inline constexpr const char *kNMCloudAccountErrorDomain = "com.NMCloudKitAccount.ErrorDomain";

struct NMCloudError {
    QString domain;
    int code = 0;
    QString localizedDescription; // empty: none
    QVariantMap userInfo;
    std::shared_ptr<const NMCloudError> underlyingError;

    NMCloudError() = default;
    NMCloudError(const QString &domain, int code, const QString &description = {})
        : domain(domain), code(code), localizedDescription(description)
    {
    }
    // The same error in this form (domain, code, its text).
    static NMCloudError fromCKError(const nm::CKError &error);
};

using NMCloudResult = std::optional<NMCloudError>;
