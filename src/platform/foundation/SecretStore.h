#pragma once
// Storage of small secrets, one item per service and account. A read tells an absent item apart
// from a failure, so callers can fail closed.
//   QtKeychainSecretStore  Secret Service through Qt Keychain (no insecure fallback)
//   FileSecretStore        a file readable by the user alone, for systems without a session bus
//   MemorySecretStore      in memory, with failure injection, for tests

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <map>

namespace nm {

class SecretStore {
public:
    enum class Status { Ok, NotFound, Error };
    struct ReadResult {
        Status status = Status::Error;
        QByteArray data;
    };

    virtual ~SecretStore() = default;
    virtual ReadResult read(const QString &service, const QString &account) = 0;
    virtual Status write(const QString &service, const QString &account, const QByteArray &data) = 0;
    // Ok also when there was no item.
    virtual Status remove(const QString &service, const QString &account) = 0;
};

class FileSecretStore : public SecretStore {
public:
    explicit FileSecretStore(const QString &filePath);
    QString filePath() const { return path_; }
    // False when the file is there but cannot be read as a keychain (damaged, or not readable):
    // every read then fails, and no item can be kept in it.
    bool isReadable();

    ReadResult read(const QString &service, const QString &account) override;
    Status write(const QString &service, const QString &account, const QByteArray &data) override;
    Status remove(const QString &service, const QString &account) override;

private:
    bool load(std::map<QString, QByteArray> &items) const;
    bool save(const std::map<QString, QByteArray> &items) const;

    QString path_;
    std::mutex mutex_;
};

class MemorySecretStore : public SecretStore {
public:
    ReadResult read(const QString &service, const QString &account) override;
    Status write(const QString &service, const QString &account, const QByteArray &data) override;
    Status remove(const QString &service, const QString &account) override;

    // Failure injection.
    void setFailReads(bool fail) { failReads_ = fail; }
    void setFailWrites(bool fail) { failWrites_ = fail; }
    void setFailRemoves(bool fail) { failRemoves_ = fail; }
    int writeCount() const { return writes_; }
    bool contains(const QString &service, const QString &account) const;
    QByteArray rawItem(const QString &service, const QString &account) const;

private:
    mutable std::mutex mutex_;
    std::map<QString, QByteArray> items_;
    bool failReads_ = false, failWrites_ = false, failRemoves_ = false;
    int writes_ = 0;
};

#ifdef NM_HAVE_QTKEYCHAIN
class QtKeychainSecretStore : public SecretStore {
public:
    ReadResult read(const QString &service, const QString &account) override;
    Status write(const QString &service, const QString &account, const QByteArray &data) override;
    Status remove(const QString &service, const QString &account) override;
};
#endif

namespace Keychain {
// The store the app uses: the Secret Service when the session bus offers it, else the file
// "Keychain.dat" (mode 0600) in the app data folder.
std::shared_ptr<SecretStore> shared();
// Replaces the shared store (tests); null restores the automatic choice.
void setSharedForTesting(std::shared_ptr<SecretStore> store);
bool secretServiceAvailable();
// The kind of a store: "secret-service", "file", "memory" or "other".
QString backendName(const SecretStore *store);
// Where a store keeps its items, for people: the file of a file store, else the kind.
QString placeOf(const SecretStore *store);
// Whether kind is one that backendName() gives.
bool isKnownBackend(const QString &kind);
// The store of a kind noted earlier: the Secret Service one when the bus offers it (else a store
// that fails every call, so its item never reads as absent), the file, or the replaced store
// of tests; an empty kind gives shared().
std::shared_ptr<SecretStore> forBackend(const QString &kind);
} // namespace Keychain

} // namespace nm
