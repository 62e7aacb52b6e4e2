#pragma once
// Biometric unlock of the device owner. canEvaluate() tells whether a check can run now (a
// reader and an enrolled finger); evaluate() runs one check and calls its reply exactly once,
// on the main thread; cancel() ends a running check with the given outcome. The reader is
// released whatever the outcome.
//
//   FprintdAuthenticator  fprintd on the system bus (net.reactivated.Fprint), started on demand
//   FakeBiometricAuthenticator  scripted answers, for tests

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <memory>

class QDBusInterface;
class QDBusPendingCallWatcher;
class QTimer;

namespace nm {

class BiometricAuthenticator : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Match, NoMatch, Cancelled, Fallback, Busy, Refused, Error, TimedOut, Unavailable };
    using Reply = std::function<void(Outcome)>;

    static constexpr int kAvailabilityTimeoutMs = 2000;
    static constexpr int kVerifyTimeoutMs = 30000;

    ~BiometricAuthenticator() override = default;

    virtual bool canEvaluate() = 0;
    // A second evaluate while one runs answers Busy at once.
    virtual void evaluate(Reply reply) = 0;
    virtual void cancel(Outcome outcome = Outcome::Cancelled) = 0;
    virtual bool isEvaluating() const = 0;

    // The app's authenticator (fprintd unless replaced).
    static BiometricAuthenticator &shared();
    // Replaces the shared authenticator (tests); null restores fprintd.
    static void setShared(std::unique_ptr<BiometricAuthenticator> authenticator);
};

class FprintdAuthenticator : public BiometricAuthenticator {
    Q_OBJECT
public:
    FprintdAuthenticator();
    ~FprintdAuthenticator() override;

    bool canEvaluate() override;
    void evaluate(Reply reply) override;
    void cancel(Outcome outcome = Outcome::Cancelled) override;
    bool isEvaluating() const override { return bool(reply_); }

private slots:
    void verifyStatus(const QString &result, bool done);

private:
    QString defaultDevice(int timeoutMs);
    void claimed(QDBusPendingCallWatcher *call);
    void started(QDBusPendingCallWatcher *call);
    // Answers once, then stops and releases the reader.
    void finish(Outcome outcome);
    void release(bool stopVerify);

    QString devicePath_;
    std::unique_ptr<QDBusInterface> device_;
    Reply reply_;
    QTimer *timeout_ = nullptr;
    bool claimed_ = false;
    bool verifying_ = false;
    quint64 generation_ = 0;
};

class FakeBiometricAuthenticator : public BiometricAuthenticator {
    Q_OBJECT
public:
    bool available = false;
    // When set, evaluate answers with it from the event loop; otherwise the test calls answer().
    std::optional<Outcome> scripted;
    int claims = 0;
    int releases = 0;
    int evaluations = 0;

    bool canEvaluate() override { return available; }
    void evaluate(Reply reply) override;
    void cancel(Outcome outcome = Outcome::Cancelled) override { answer(outcome); }
    bool isEvaluating() const override { return bool(reply_); }
    void answer(Outcome outcome);

private:
    Reply reply_;
};

} // namespace nm
