/*
 * Starts the rating prompt, usage statistics and crash reporting once per process, guarded by an
 * atomic flag. When the user opts to rate, a flag is stored under a key tied to the app version,
 * and later launches of that version skip the prompt. resetForTesting clears the guard and the
 * shared clients so setup can run again.
 */
#include "NMThirdPartService.h"

#include "CrashReporter.h"
#include "NMUserDefaults.h"
#include "RatingPrompt.h"
#include "ServiceKeys.h"
#include "UsageStatistics.h"

#include <QCoreApplication>
#include <atomic>

namespace nm {

namespace {
std::atomic<bool> gSetUp{false};
} // namespace

bool NMThirdPartService::isSetUp()
{
    return gSetUp;
}

void NMThirdPartService::setup()
{
    // exchange lets only the first caller through, even when calls come from several threads at
    // once.
    if (gSetUp.exchange(true))
        return;
    // Exclusive touch needs nothing here: a mouse press is grabbed by one widget at a time.
    setupRatingAlert();
    setupThirdPartAssistant();
}

QString NMThirdPartService::hasRatedKey()
{
    // Tying the key to the version means rating one version does not silence the prompt for the
    // next.
    return QString::fromLatin1(NMUserDefaultsKeys::kHasRatedAppPrefix) + QCoreApplication::applicationVersion();
}

void NMThirdPartService::setupRatingAlert()
{
    // Any stored value counts as already rated.
    if (NMUserDefaults::nm_objectForKey(hasRatedKey()).isValid())
        return;
    RatingPrompt::Configuration configuration;
    configuration.appID = ServiceKeys::ratingStoreId();
    configuration.daysUntilPrompt = 2;
    configuration.usesUntilPrompt = 2;
    configuration.significantEventsUntilPrompt = -1;
    configuration.timeBeforeReminding = 2;
    configuration.debug = false;
    RatingPrompt &prompt = RatingPrompt::shared();
    prompt.configure(configuration, QCoreApplication::applicationVersion(), &NMThirdPartService::didOptToRate);
    prompt.appLaunched(true);
}

void NMThirdPartService::setupThirdPartAssistant()
{
    UsageStatistics::startWithAppKey(ServiceKeys::statsAppKey());
    CrashReporter::startWithAppId(ServiceKeys::crashAppKey());
}

void NMThirdPartService::didOptToRate() { NMUserDefaults::nm_saveObject(true, hasRatedKey()); }

void NMThirdPartService::resetForTesting()
{
    gSetUp = false;
    RatingPrompt::resetShared();
    UsageStatistics::resetForTesting();
    CrashReporter::resetForTesting();
}

} // namespace nm
