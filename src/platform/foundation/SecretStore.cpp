/*
 * Three SecretStore backends and the Keychain helpers that choose among them. FileSecretStore
 * keeps every item in one JSON object of base64 values, and each call loads, changes and saves the
 * whole file under a mutex. MemorySecretStore keeps a map with switches that force failures.
 * QtKeychainSecretStore runs one blocking keychain job per call. Keychain::shared prefers a test
 * override, then a reachable secret service, then the file.
 */
#include "SecretStore.h"

#include "Folders.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

#ifdef NM_HAVE_QTKEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace nm {

namespace {
QString itemKey(const QString &service, const QString &account)
{
    // Service "a" and account "b" give the key "a\nb".
    return service + QLatin1Char('\n') + account;
}
} // namespace

// ---- FileSecretStore

FileSecretStore::FileSecretStore(const QString &filePath) : path_(filePath) {}

bool FileSecretStore::load(std::map<QString, QByteArray> &items) const
{
    QFile file(path_);
    // A missing file is an empty store: the first read gives NotFound and the first write creates
    // the file.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // Bad JSON is Error, never an empty map, so write and remove fail rather than replace a
    // damaged file with one item.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        items[it.key()] = QByteArray::fromBase64(it.value().toString().toLatin1());
    return true;
}

bool FileSecretStore::save(const std::map<QString, QByteArray> &items) const
{
    QJsonObject object;
    for (const auto &[key, value] : items)
        object.insert(key, QString::fromLatin1(value.toBase64()));
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Restrict the temporary file before anything is written to it.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    if (file.write(QJsonDocument(object).toJson(QJsonDocument::Compact)) < 0)
        return false;
    if (!file.commit())
        return false;
    // The final file is set to owner read/write after the rename as well. A failure here returns
    // false though the new content is already in place.
    return QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool FileSecretStore::isReadable()
{
    std::lock_guard lock(mutex_);
    std::map<QString, QByteArray> items;
    return load(items);
}

SecretStore::ReadResult FileSecretStore::read(const QString &service, const QString &account)
{
    std::lock_guard lock(mutex_);
    std::map<QString, QByteArray> items;
    if (!load(items))
        return {Status::Error, {}};
    const auto it = items.find(itemKey(service, account));
    if (it == items.end())
        return {Status::NotFound, {}};
    return {Status::Ok, it->second};
}

SecretStore::Status FileSecretStore::write(const QString &service, const QString &account,
                                           const QByteArray &data)
{
    std::lock_guard lock(mutex_);
    std::map<QString, QByteArray> items;
    if (!load(items))
        return Status::Error;
    items[itemKey(service, account)] = data;
    return save(items) ? Status::Ok : Status::Error;
}

SecretStore::Status FileSecretStore::remove(const QString &service, const QString &account)
{
    std::lock_guard lock(mutex_);
    std::map<QString, QByteArray> items;
    if (!load(items))
        return Status::Error;
    // Removing an absent item succeeds without rewriting the file.
    if (items.erase(itemKey(service, account)) == 0)
        return Status::Ok;
    return save(items) ? Status::Ok : Status::Error;
}

// ---- MemorySecretStore

SecretStore::ReadResult MemorySecretStore::read(const QString &service, const QString &account)
{
    std::lock_guard lock(mutex_);
    if (failReads_)
        return {Status::Error, {}};
    const auto it = items_.find(itemKey(service, account));
    if (it == items_.end())
        return {Status::NotFound, {}};
    return {Status::Ok, it->second};
}

SecretStore::Status MemorySecretStore::write(const QString &service, const QString &account,
                                             const QByteArray &data)
{
    std::lock_guard lock(mutex_);
    if (failWrites_)
        return Status::Error;
    // Counts only successful writes.
    ++writes_;
    items_[itemKey(service, account)] = data;
    return Status::Ok;
}

SecretStore::Status MemorySecretStore::remove(const QString &service, const QString &account)
{
    std::lock_guard lock(mutex_);
    if (failRemoves_)
        return Status::Error;
    // Removing an absent item is also Ok here.
    items_.erase(itemKey(service, account));
    return Status::Ok;
}

bool MemorySecretStore::contains(const QString &service, const QString &account) const
{
    std::lock_guard lock(mutex_);
    return items_.count(itemKey(service, account)) > 0;
}

QByteArray MemorySecretStore::rawItem(const QString &service, const QString &account) const
{
    std::lock_guard lock(mutex_);
    const auto it = items_.find(itemKey(service, account));
    return it == items_.end() ? QByteArray() : it->second;
}

// ---- QtKeychainSecretStore

#ifdef NM_HAVE_QTKEYCHAIN
namespace {
// Runs a job to its end on the calling thread; a job that does not finish in time is an error.
QKeychain::Error runJob(QKeychain::Job &job)
{
    // Auto-delete is off because the job lives on the caller's stack. The fallback is off so only
    // the platform keychain is used.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // After 15 seconds the loop quits, finished stays false, and the call reports OtherError,
    // which maps to Status::Error.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    job.start();
    // start() may finish at once. The flag avoids entering a loop whose quit already fired and
    // waiting out the whole timeout.
    if (!finished)
        loop.exec();
    return finished ? job.error() : QKeychain::OtherError;
}
} // namespace

SecretStore::ReadResult QtKeychainSecretStore::read(const QString &service, const QString &account)
{
    QKeychain::ReadPasswordJob job(service);
    job.setKey(account);
    switch (runJob(job)) {
    case QKeychain::NoError:
        return {Status::Ok, job.binaryData()};
    case QKeychain::EntryNotFound:
        return {Status::NotFound, {}};
    default:
        return {Status::Error, {}};
    }
}

SecretStore::Status QtKeychainSecretStore::write(const QString &service, const QString &account,
                                                 const QByteArray &data)
{
    QKeychain::WritePasswordJob job(service);
    job.setKey(account);
    job.setBinaryData(data);
    return runJob(job) == QKeychain::NoError ? Status::Ok : Status::Error;
}

SecretStore::Status QtKeychainSecretStore::remove(const QString &service, const QString &account)
{
    QKeychain::DeletePasswordJob job(service);
    job.setKey(account);
    const QKeychain::Error error = runJob(job);
    // Deleting an entry that is not there counts as success, as in the file store.
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound ? Status::Ok
                                                                              : Status::Error;
}
#endif

// ---- Keychain

namespace Keychain {

namespace {
std::mutex &sharedMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<SecretStore> &overrideStore()
{
    static std::shared_ptr<SecretStore> store;
    return store;
}
} // namespace

bool secretServiceAvailable()
{
#ifdef NM_HAVE_QTKEYCHAIN
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    // Accepts a service already running or one D-Bus can start on demand.
    if (bus.interface()->isServiceRegistered(name).value())
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(name);
#else
    return false;
#endif
}

std::shared_ptr<SecretStore> shared()
{
    std::lock_guard lock(sharedMutex());
    // A test override wins over every real backend.
    if (overrideStore())
        return overrideStore();
#ifdef NM_HAVE_QTKEYCHAIN
    if (secretServiceAvailable())
        return std::make_shared<QtKeychainSecretStore>();
#endif
    // Made per call so that it follows the current data folder.
    return std::make_shared<FileSecretStore>(Folders::documents() + QStringLiteral("/Keychain.dat"));
}

namespace {
// Every call reports Error. It stands in for a backend that cannot be provided, so callers get
// failures, never a null pointer.
class UnavailableSecretStore : public SecretStore {
public:
    ReadResult read(const QString &, const QString &) override { return {Status::Error, {}}; }
    Status write(const QString &, const QString &, const QByteArray &) override { return Status::Error; }
    Status remove(const QString &, const QString &) override { return Status::Error; }
};
} // namespace

QString backendName(const SecretStore *store)
{
#ifdef NM_HAVE_QTKEYCHAIN
    if (dynamic_cast<const QtKeychainSecretStore *>(store))
        return QStringLiteral("secret-service");
#endif
    if (dynamic_cast<const FileSecretStore *>(store))
        return QStringLiteral("file");
    if (dynamic_cast<const MemorySecretStore *>(store))
        return QStringLiteral("memory");
    return QStringLiteral("other");
}

QString placeOf(const SecretStore *store)
{
    // A file store is named by its path, others by backend name.
    if (const auto *file = dynamic_cast<const FileSecretStore *>(store))
        return file->filePath();
    return backendName(store);
}

bool isKnownBackend(const QString &kind)
{
    // Exactly the names backendName can return.
    static const QStringList kinds{QStringLiteral("secret-service"), QStringLiteral("file"), QStringLiteral("memory"),
                                   QStringLiteral("other")};
    return kinds.contains(kind);
}

std::shared_ptr<SecretStore> forBackend(const QString &kind)
{
    if (kind.isEmpty())
        return shared();
    {
        std::lock_guard lock(sharedMutex());
        if (overrideStore())
            return backendName(overrideStore().get()) == kind ? overrideStore()
                                                              : std::make_shared<UnavailableSecretStore>();
    }
    // Without an override, "memory" and "other" fall through to the unavailable store.
    if (kind == QLatin1String("file"))
        return std::make_shared<FileSecretStore>(Folders::documents() + QStringLiteral("/Keychain.dat"));
#ifdef NM_HAVE_QTKEYCHAIN
    if (kind == QLatin1String("secret-service") && secretServiceAvailable())
        return std::make_shared<QtKeychainSecretStore>();
#endif
    return std::make_shared<UnavailableSecretStore>();
}

void setSharedForTesting(std::shared_ptr<SecretStore> store)
{
    std::lock_guard lock(sharedMutex());
    // Passing null clears the override.
    overrideStore() = std::move(store);
}

} // namespace Keychain

} // namespace nm
