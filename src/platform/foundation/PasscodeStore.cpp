/*
 * Keeps the lock passcode as one encoded string in a SecretStore under a fixed service and
 * account. encode draws a random salt, derives a PBKDF2-SHA256 key, and joins scheme, iterations,
 * salt and hash with '$'. matches splits that string, checks every part, re-derives with the
 * stored salt and count, and compares. The public operations map the store's Status onto their own
 * results.
 */
#include "PasscodeStore.h"

#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace nm {

namespace {
constexpr const char *kScheme = "pbkdf2-sha256";
constexpr int kHashBytes = 32;

// Unequal sizes return at once. Equal sizes XOR every byte pair, so the time spent does not depend
// on where the first difference lies.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

QString PasscodeStore::service()
{
    return QStringLiteral("com.tovel.Nummo.passcode");
}

QString PasscodeStore::account()
{
    return QStringLiteral("nm_lock_passcode");
}

PasscodeStore::PasscodeStore(std::shared_ptr<SecretStore> store) : store_(std::move(store)) {}

QByteArray PasscodeStore::hashPasscode(const QString &passcode, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, passcode.toUtf8(), salt,
                                              iterations, kHashBytes);
}

QByteArray PasscodeStore::encode(const QString &passcode)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // Writes 16 / 4 = 4 random 32-bit words, which fill all 16 salt bytes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                          kSaltBytes / int(sizeof(quint32)));
    const QByteArray hash = hashPasscode(passcode, salt, kIterations);
    // The 16-byte salt gives 24 base64 characters and the 32-byte hash gives 44.
    return QByteArray(kScheme) + '$' + QByteArray::number(kIterations) + '$' + salt.toBase64() + '$'
        + hash.toBase64();
}

bool PasscodeStore::matches(const QByteArray &encoded, const QString &passcode, bool *wellFormed)
{
    if (wellFormed)
        *wellFormed = false;
    const QList<QByteArray> parts = encoded.split('$');
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    const QByteArray salt = QByteArray::fromBase64(parts[2]);
    const QByteArray expected = QByteArray::fromBase64(parts[3]);
    // A stored count below kMinIterations, a salt under 16 bytes or a hash not 32 bytes is
    // malformed, so an edited item cannot lower the work factor.
    if (!ok || iterations < kMinIterations || salt.size() < kSaltBytes || expected.size() != kHashBytes)
        return false;
    if (wellFormed)
        *wellFormed = true;
    return constantTimeEquals(hashPasscode(passcode, salt, iterations), expected);
}

bool PasscodeStore::setPasscode(const QString &passcode)
{
    // An empty passcode is refused before the store is touched.
    if (!store_ || passcode.isEmpty())
        return false;
    return store_->write(service(), account(), encode(passcode)) == SecretStore::Status::Ok;
}

PasscodeStore::Verdict PasscodeStore::verify(const QString &passcode)
{
    if (!store_)
        return Verdict::Error;
    const SecretStore::ReadResult item = store_->read(service(), account());
    switch (item.status) {
    case SecretStore::Status::NotFound:
        return Verdict::NoPasscode;
    case SecretStore::Status::Error:
        return Verdict::Error;
    case SecretStore::Status::Ok:
        break;
    }
    bool wellFormed = false;
    const bool match = matches(item.data, passcode, &wellFormed);
    // A readable but malformed item yields Error, not Mismatch or NoPasscode.
    if (!wellFormed)
        return Verdict::Error; // a damaged item keeps the lock closed
    return match ? Verdict::Match : Verdict::Mismatch;
}

PasscodeStore::Presence PasscodeStore::presence()
{
    if (!store_)
        return Presence::Error;
    switch (store_->read(service(), account()).status) {
    case SecretStore::Status::Ok:
        return Presence::Present;
    case SecretStore::Status::NotFound:
        return Presence::Absent;
    case SecretStore::Status::Error:
        break;
    }
    return Presence::Error;
}

bool PasscodeStore::remove()
{
    return store_ && store_->remove(service(), account()) == SecretStore::Status::Ok;
}

} // namespace nm
