#pragma once
// The working part of a container, shared with its database: the chosen store, the layer's
// thread, the long-lived operations and the push listener. Once the store proves unreachable
// (3, 4, or the listener's connection lost) it is tried again after 1 s, then twice as long each
// time up to 30 s; when it answers again the push handler gets one wake-up. Internal to the
// cloud layer.

#include "CKContainer.h"
#include "CKServerStore.h"

#include <QTemporaryDir>
#include <atomic>
#include <mutex>

class QTimer;

namespace nm {

class SerialQueue;

class CKContainerCore {
public:
    enum class Kind { Off, Folder, Postgres };

    explicit CKContainerCore(CKContainer::Options options);
    ~CKContainerCore();
    // Runs what was handed over, then stops the layer's thread.
    void shutdown();
    // The same, but operations not yet started are dropped (quitting).
    void abandon();

    CKContainer::Options options;
    Kind kind = Kind::Folder;
    QString folder;          // folder store
    QString serverAddress;   // PostgreSQL address, never with a password
    std::optional<CKError> refusal; // why the chosen cloud cannot be used at all
    QString user;            // the user the data belongs to
    QString instanceID;

    // Hands block to the layer's thread; any thread. Dropped once shutdown() has begun.
    void async(std::function<void()> block);
    // Returns once what was handed over before has run (at once on the layer's thread, or when
    // it has stopped).
    void waitUntilIdle();
    // On the layer's thread: the store, opened (again after a failure).
    CKResult openStore();
    CKServerStore *store() { return store_.get(); }

    void enqueue(const std::shared_ptr<CKOperation> &op);
    QString operationsFolder() const;
    void setPushHandler(std::function<void(const QVariantMap &)> handler);
    void setDamageHandler(std::function<void(bool)> handler);
    bool isStoreDamaged() const { return storeDamaged_; }
    void setWriteProblemHandler(std::function<void(CKSqlConnection::WriteProblem)> handler);
    CKSqlConnection::WriteProblem writeProblem() const { return writeProblem_; }
    WriteRefusal writeRefusal();

private:
    void run(const std::shared_ptr<CKOperation> &op);
    void finish(CKOperation &op);
    void deliverPush(const QString &fromInstance);
    // On the layer's thread: an unreachable store starts the tries to reach it again.
    void noteError(const CKResult &error);
    // On the layer's thread, after the store was used: follows whether its file is damaged and
    // tells the damage handler when that changed; the same for what keeps writes out.
    void noteDamage();
    void noteWriteProblem();
    void scheduleRecovery(int delayMs);
    void tryRecovery();

    // Read and reset under queueMutex_: other threads hand work over while the GUI thread
    // shuts the layer down.
    std::mutex queueMutex_;
    std::unique_ptr<SerialQueue> queue_;
    std::unique_ptr<CKServerStore> store_;
    QObject *listenContext_ = nullptr;
    QTimer *recoveryTimer_ = nullptr;
    bool recovering_ = false;
    int recoveryDelayMs_ = 0;
    QTemporaryDir assetFolder_;
    std::mutex mutex_;
    std::function<void(const QVariantMap &)> pushHandler_;
    std::function<void(bool)> damageHandler_;
    std::atomic<bool> storeDamaged_{false};
    std::function<void(CKSqlConnection::WriteProblem)> writeProblemHandler_;
    std::atomic<CKSqlConnection::WriteProblem> writeProblem_{CKSqlConnection::WriteProblem::None};
    WriteRefusal writeRefusal_; // under mutex_
    std::atomic<bool> shuttingDown_{false};
    std::atomic<bool> abandoning_{false};
};

} // namespace nm
