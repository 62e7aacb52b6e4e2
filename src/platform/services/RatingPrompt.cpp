/*
 * Tracks, per app version, the first-use time, use count and the user's answers in a lazily
 * created singleton, saving them to rating.json after each change. configure must come first: it
 * loads the file, and a stored version that does not match resets everything. Each launch or
 * return to the foreground counts a use and, when allowed and due, calls the prompt handler. The
 * answer methods record rated, declined or a remind-from time. Time comes through now, which tests
 * can replace.
 */
#include "RatingPrompt.h"

#include "ServiceStore.h"

#include <QJsonObject>
#include <memory>

namespace nm {

namespace {
const QString kFile = QStringLiteral("rating.json");
std::unique_ptr<RatingPrompt> &instance()
{
    static std::unique_ptr<RatingPrompt> shared;
    return shared;
}
std::function<QDateTime()> &clock()
{
    static std::function<QDateTime()> now;
    return now;
}
// With no test clock set, the real UTC time is used.
QDateTime now() { return clock() ? clock()() : QDateTime::currentDateTimeUtc(); }
} // namespace

RatingPrompt &RatingPrompt::shared()
{
    if (!instance())
        instance().reset(new RatingPrompt);
    return *instance();
}

void RatingPrompt::resetShared() { instance().reset(); }

void RatingPrompt::setNowForTesting(std::function<QDateTime()> fn) { clock() = std::move(fn); }

void RatingPrompt::configure(const Configuration &configuration, const QString &version, DidOptToRate delegate)
{
    configuration_ = configuration;
    version_ = version;
    delegate_ = std::move(delegate);
    configured_ = true;
    load();
}

void RatingPrompt::load()
{
    const QJsonObject o = ServiceStore::readJson(kFile);
    // A file without a matching version, including a missing file, starts the counts afresh and
    // saves at once.
    if (o.value(QStringLiteral("version")).toString() != version_) {
        // A new version starts afresh.
        firstUse_ = now();
        remindFrom_ = {};
        uses_ = 0;
        declined_ = rated_ = false;
        save();
        return;
    }
    firstUse_ = QDateTime::fromString(o.value(QStringLiteral("firstUse")).toString(), Qt::ISODate);
    // An unparseable first-use time restarts the day count from now.
    if (!firstUse_.isValid())
        firstUse_ = now();
    remindFrom_ = QDateTime::fromString(o.value(QStringLiteral("remindFrom")).toString(), Qt::ISODate);
    uses_ = o.value(QStringLiteral("uses")).toInt();
    declined_ = o.value(QStringLiteral("declined")).toBool();
    rated_ = o.value(QStringLiteral("rated")).toBool();
}

void RatingPrompt::save() const
{
    QJsonObject o;
    o.insert(QStringLiteral("appID"), configuration_.appID);
    o.insert(QStringLiteral("version"), version_);
    o.insert(QStringLiteral("firstUse"), firstUse_.toUTC().toString(Qt::ISODate));
    if (remindFrom_.isValid())
        o.insert(QStringLiteral("remindFrom"), remindFrom_.toUTC().toString(Qt::ISODate));
    o.insert(QStringLiteral("uses"), uses_);
    o.insert(QStringLiteral("declined"), declined_);
    o.insert(QStringLiteral("rated"), rated_);
    ServiceStore::writeJson(kFile, o);
}

void RatingPrompt::appLaunched(bool canPromptForRating) { countUse(canPromptForRating); }

void RatingPrompt::appEnteredForeground(bool canPromptForRating) { countUse(canPromptForRating); }

void RatingPrompt::countUse(bool canPrompt)
{
    if (!configured_)
        return;
    ++uses_;
    save();
    // The use is counted and saved even when prompting is not allowed.
    if (canPrompt && ratingConditionsHaveBeenMet() && promptHandler_)
        promptHandler_();
}

bool RatingPrompt::ratingConditionsHaveBeenMet() const
{
    if (!configured_ || declined_ || rated_)
        return false;
    // Debug skips the time and use limits, but not an earlier rate or decline.
    if (configuration_.debug)
        return true;
    const QDateTime t = now();
    if (remindFrom_.isValid())
        return remindFrom_.secsTo(t) >= configuration_.timeBeforeReminding * 86400;
    // With the defaults, the prompt becomes due at the second use made at least 48 hours after
    // first use.
    return firstUse_.secsTo(t) >= qint64(configuration_.daysUntilPrompt) * 86400
           && uses_ >= configuration_.usesUntilPrompt;
}

// The answer methods do not check configured_, so they save even before configure.
void RatingPrompt::userDidChooseRate()
{
    rated_ = true;
    save();
    if (delegate_)
        delegate_();
}

void RatingPrompt::userDidChooseRemindLater()
{
    remindFrom_ = now();
    save();
}

void RatingPrompt::userDidDecline()
{
    declined_ = true;
    save();
}

} // namespace nm
