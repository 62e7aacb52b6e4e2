#pragma once
// The lock passcode as a salted, slow hash in a secret store: PBKDF2-HMAC-SHA256 with a random
// 16-byte salt. The digits themselves are never stored. Every operation reports failure, and a
// failed read never counts as "no passcode".

#include "SecretStore.h"

#include <QString>
#include <memory>

namespace nm {

class PasscodeStore {
public:
    enum class Presence { Absent, Present, Error };
    enum class Verdict { Match, Mismatch, NoPasscode, Error };

    static constexpr int kIterations = 100000;
    static constexpr int kMinIterations = 100000;
    static constexpr int kSaltBytes = 16;

    // The item's service and account in the store.
    static QString service();
    static QString account();

    explicit PasscodeStore(std::shared_ptr<SecretStore> store);

    bool setPasscode(const QString &passcode);
    Verdict verify(const QString &passcode);
    Presence presence();
    bool remove();

    // The stored form: "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>".
    static QByteArray hashPasscode(const QString &passcode, const QByteArray &salt, int iterations);
    static QByteArray encode(const QString &passcode);
    static bool matches(const QByteArray &encoded, const QString &passcode, bool *wellFormed = nullptr);

private:
    std::shared_ptr<SecretStore> store_;
};

} // namespace nm
