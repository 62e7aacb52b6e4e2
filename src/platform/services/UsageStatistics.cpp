#include "UsageStatistics.h"

#include "ServiceKeys.h"
#include "ServiceStore.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace nm {

namespace {
bool gStarted = false;
const QString kLog = QStringLiteral("usage.log");
} // namespace

bool UsageStatistics::startWithAppKey(const QString &appKey)
{
    if (gStarted)
        return true;
    if (!ServiceKeys::isValidAppKey(appKey))
        return false;
    gStarted = true;
    logEvent(QStringLiteral("session_start"));
    return true;
}

bool UsageStatistics::isStarted() { return gStarted; }

void UsageStatistics::logEvent(const QString &name)
{
    if (!gStarted)
        return;
    QJsonObject o;
    o.insert(QStringLiteral("event"), name);
    o.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    ServiceStore::appendLine(kLog, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

void UsageStatistics::resetForTesting() { gStarted = false; }

} // namespace nm
