/*
 * Runs fingerprint checks through fprintd on the system bus and holds the app's single shared
 * authenticator. A check is a chain of steps. evaluate claims the device asynchronously, claimed
 * sends VerifyStart, and VerifyStatus signals end the check through finish, which answers once and
 * releases the device. A 30-second timer can also end the check. Each asynchronous answer carries
 * the generation_ it was sent under, and finish bumps it, so late answers from an ended check are
 * dropped. The fake keeps the same one-reply rule and counts calls for tests.
 */
#include "BiometricAuthenticator.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QTimer>

namespace nm {

namespace {
const QString kService = QStringLiteral("net.reactivated.Fprint");
const QString kManagerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString kManagerInterface = QStringLiteral("net.reactivated.Fprint.Manager");
const QString kDeviceInterface = QStringLiteral("net.reactivated.Fprint.Device");

std::unique_ptr<BiometricAuthenticator> &sharedSlot()
{
    // A function-local static, so the slot exists on first use and lives until exit.
    static std::unique_ptr<BiometricAuthenticator> slot;
    return slot;
}

BiometricAuthenticator::Outcome outcomeOfError(const QDBusError &error)
{
    // Errors are matched by suffix, so any interface prefix matches. A name ending in
    // .AlreadyInUse gives Busy; names not listed give Error.
    const QString name = error.name();
    if (name.endsWith(QLatin1String(".AlreadyInUse")))
        return BiometricAuthenticator::Outcome::Busy;
    if (name.endsWith(QLatin1String(".PermissionDenied")) || name.endsWith(QLatin1String(".AccessDenied")))
        return BiometricAuthenticator::Outcome::Refused;
    return BiometricAuthenticator::Outcome::Error;
}
} // namespace

BiometricAuthenticator &BiometricAuthenticator::shared()
{
    auto &slot = sharedSlot();
    // Also runs after setShared(nullptr), so the next call makes a fresh fprintd authenticator.
    if (!slot)
        slot = std::make_unique<FprintdAuthenticator>();
    return *slot;
}

void BiometricAuthenticator::setShared(std::unique_ptr<BiometricAuthenticator> authenticator)
{
    sharedSlot() = std::move(authenticator);
}

// ---- fprintd

FprintdAuthenticator::FprintdAuthenticator()
{
    // The timer is a child of the authenticator; its timeout ends a running check as TimedOut.
    timeout_ = new QTimer(this);
    timeout_->setSingleShot(true);
    timeout_->setInterval(kVerifyTimeoutMs);
    connect(timeout_, &QTimer::timeout, this, [this] { finish(Outcome::TimedOut); });
}

FprintdAuthenticator::~FprintdAuthenticator()
{
    // No reply after the authenticator is gone; the reader is still given back.
    reply_ = {};
    // Sends VerifyStop, plus Release if a Claim was sent, whenever a device interface is still
    // held.
    release(true);
}

QString FprintdAuthenticator::defaultDevice(int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // Returns an empty path without a bus or a positive timeout, on an error reply, or on an empty
    // answer. The call blocks up to timeoutMs.
    if (!bus.isConnected() || timeoutMs <= 0)
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface,
                                                       QStringLiteral("GetDefaultDevice"));
    const QDBusMessage answer = bus.call(call, QDBus::Block, timeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return {};
    return qvariant_cast<QDBusObjectPath>(answer.arguments().first()).path();
}

bool FprintdAuthenticator::canEvaluate()
{
    QElapsedTimer clock;
    clock.start();
    const QString path = defaultDevice(kAvailabilityTimeoutMs);
    if (path.isEmpty())
        return false;
    // Both blocking calls share one budget. If GetDefaultDevice took 1500 ms, ListEnrolledFingers
    // gets 500 ms; at 2000 ms or more the check fails without asking.
    const int left = kAvailabilityTimeoutMs - int(clock.elapsed());
    if (left <= 0)
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kDeviceInterface,
                                                       QStringLiteral("ListEnrolledFingers"));
    call << QString(); // the user of this process
    const QDBusMessage answer = QDBusConnection::systemBus().call(call, QDBus::Block, left);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return false;
    // An empty list means no finger is enrolled, so no check can run.
    if (answer.arguments().first().toStringList().isEmpty())
        return false;
    // The path is cached only on success, so evaluate can skip the lookup.
    devicePath_ = path;
    return true;
}

void FprintdAuthenticator::evaluate(Reply reply)
{
    if (!reply)
        return;
    // The Busy reply is posted to the event loop, so it never runs inside evaluate, and the
    // running check is untouched.
    if (reply_) {
        QTimer::singleShot(0, this, [reply] { reply(Outcome::Busy); });
        return;
    }
    reply_ = std::move(reply);
    ++generation_;
    // The timer starts before the blocking device lookup, so the whole check counts toward
    // kVerifyTimeoutMs.
    timeout_->start();
    if (devicePath_.isEmpty())
        devicePath_ = defaultDevice(kAvailabilityTimeoutMs);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (devicePath_.isEmpty() || !bus.isConnected()) {
        // Unavailable is posted rather than given at once. The generation check drops it if a
        // cancel already ended this check.
        QTimer::singleShot(0, this, [this, g = generation_] {
            if (g == generation_)
                finish(Outcome::Unavailable);
        });
        return;
    }
    device_ = std::make_unique<QDBusInterface>(kService, devicePath_, kDeviceInterface, bus);
    // The signal is subscribed before Claim is sent, so no status is missed.
    bus.connect(kService, devicePath_, kDeviceInterface, QStringLiteral("VerifyStatus"), this,
                SLOT(verifyStatus(QString, bool)));
    claimed_ = true; // sent: a Release follows whatever the answer
    auto *watcher = new QDBusPendingCallWatcher(device_->asyncCall(QStringLiteral("Claim"), QString()), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, g = generation_](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        // reply_ is checked too: an answer arriving after the check ended goes nowhere.
        if (g == generation_ && reply_)
            claimed(w);
    });
}

void FprintdAuthenticator::claimed(QDBusPendingCallWatcher *call)
{
    QDBusPendingReply<> answer = *call;
    if (answer.isError()) {
        // A refused Claim needs no Release, so the flag is cleared before finish releases.
        claimed_ = false;
        finish(outcomeOfError(answer.error()));
        return;
    }
    verifying_ = true; // sent: a VerifyStop follows
    auto *watcher = new QDBusPendingCallWatcher(device_->asyncCall(QStringLiteral("VerifyStart"), QStringLiteral("any")), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, g = generation_](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (g == generation_ && reply_)
            started(w);
    });
}

void FprintdAuthenticator::started(QDBusPendingCallWatcher *call)
{
    QDBusPendingReply<> answer = *call;
    // On success nothing happens here; the result comes through verifyStatus.
    if (answer.isError()) {
        verifying_ = false;
        finish(outcomeOfError(answer.error()));
    }
}

void FprintdAuthenticator::verifyStatus(const QString &result, bool done)
{
    // Signals arriving with no check running are ignored.
    if (!reply_)
        return;
    if (result == QLatin1String("verify-match"))
        finish(Outcome::Match);
    else if (result == QLatin1String("verify-no-match"))
        finish(Outcome::NoMatch);
    else if (done)
        finish(Outcome::Error);
    // Retry statuses (short swipe, finger not centred...) wait for the next scan.
}

void FprintdAuthenticator::cancel(Outcome outcome)
{
    finish(outcome);
}

void FprintdAuthenticator::finish(Outcome outcome)
{
    if (!reply_)
        return;
    // The reply is taken out and the device released before calling it, so a reply that calls
    // evaluate again starts a clean check.
    Reply reply = std::move(reply_);
    reply_ = {};
    ++generation_;
    timeout_->stop();
    release(verifying_);
    reply(outcome);
}

void FprintdAuthenticator::release(bool stopVerify)
{
    // Without a device interface nothing was subscribed or sent.
    if (!device_)
        return;
    QDBusConnection bus = QDBusConnection::systemBus();
    bus.disconnect(kService, devicePath_, kDeviceInterface, QStringLiteral("VerifyStatus"), this,
                   SLOT(verifyStatus(QString, bool)));
    // Messages of one connection arrive in order: a pending Claim or VerifyStart is answered
    // before these.
    if (stopVerify)
        device_->asyncCall(QStringLiteral("VerifyStop"));
    if (claimed_)
        device_->asyncCall(QStringLiteral("Release"));
    // The flags are reset, so the next check starts unclaimed.
    claimed_ = false;
    verifying_ = false;
    device_.reset();
}

// ---- Fake

void FakeBiometricAuthenticator::evaluate(Reply reply)
{
    if (!reply)
        return;
    // evaluations counts every call that has a reply, Busy ones included; claims counts only
    // accepted ones.
    ++evaluations;
    if (reply_) {
        QTimer::singleShot(0, this, [reply] { reply(Outcome::Busy); });
        return;
    }
    ++claims;
    reply_ = std::move(reply);
    if (scripted) {
        const Outcome outcome = *scripted;
        // The scripted outcome is posted, so the reply never runs inside evaluate.
        QTimer::singleShot(0, this, [this, outcome] { answer(outcome); });
    }
}

void FakeBiometricAuthenticator::answer(Outcome outcome)
{
    if (!reply_)
        return;
    Reply reply = std::move(reply_);
    reply_ = {};
    // releases counts each answered check, matching fprintd's release on every outcome.
    ++releases;
    reply(outcome);
}

} // namespace nm
