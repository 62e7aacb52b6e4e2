/*
 * Appends one compact JSON line per event to usage.log, stamped with UTC time to the millisecond.
 * Events are written only after a start with a well-formed key, and the start itself logs
 * session_start. The started flag is a plain process-wide bool with no locking.
 */
#include "UsageStatistics.h"

#include "ServiceKeys.h"
#include "ServiceStore.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace nm {

namespace {
bool gStatsStarted = false;
const QString kStatsLog = QStringLiteral("usage.log");
} // namespace

bool UsageStatistics::startWithAppKey(const QString &appKey)
{
    // A repeated start returns true and logs no second session_start.
    if (gStatsStarted)
        return true;
    if (!ServiceKeys::isValidAppKey(appKey))
        return false;
    gStatsStarted = true;
    logEvent(QStringLiteral("session_start"));
    return true;
}

bool UsageStatistics::isStarted() { return gStatsStarted; }

void UsageStatistics::logEvent(const QString &name)
{
    if (!gStatsStarted)
        return;
    QJsonObject o;
    o.insert(QStringLiteral("event"), name);
    o.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    ServiceStore::appendLine(kStatsLog, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

void UsageStatistics::resetForTesting() { gStatsStarted = false; }

} // namespace nm
