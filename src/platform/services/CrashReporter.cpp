/*
 * Detects abnormal exits with a marker file. Start writes session.json, aboutToQuit removes it
 * through endSession, and a marker still present at the next start becomes an abnormal_exit line
 * in crash-reports.log. reportException appends further lines to the same log, one compact JSON
 * object per line, and reportCount counts those lines. All running state is the process-wide
 * gStarted flag.
 */
#include "CrashReporter.h"

#include "ServiceKeys.h"
#include "ServiceStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <mutex>

namespace nm {

namespace {
// Atomic because reportException may read it from any thread.
std::atomic<bool> gStarted{false};
// Reports come from any thread; the log takes one line at a time.
std::mutex gLogMutex;
const QString kSession = QStringLiteral("session.json");
const QString kLog = QStringLiteral("crash-reports.log");
} // namespace

bool CrashReporter::startWithAppId(const QString &appId)
{
    // A second start returns true without checking the new id.
    if (gStarted)
        return true;
    if (!ServiceKeys::isValidAppKey(appId))
        return false;
    gStarted = true;
    const QJsonObject previous = ServiceStore::readJson(kSession);
    // The old marker is overwritten just below, so each abnormal exit is reported only once.
    if (!previous.isEmpty()) {
        QJsonObject report;
        report.insert(QStringLiteral("kind"), QStringLiteral("abnormal_exit"));
        report.insert(QStringLiteral("sessionStarted"), previous.value(QStringLiteral("started")));
        report.insert(QStringLiteral("noticed"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        std::lock_guard lock(gLogMutex);
        ServiceStore::appendLine(kLog, QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact)));
    }
    QJsonObject session;
    session.insert(QStringLiteral("started"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    session.insert(QStringLiteral("pid"), qint64(QCoreApplication::applicationPid()));
    ServiceStore::writeJson(kSession, session);
    // Without an application object the marker is not cleared at quit unless endSession is called
    // directly.
    if (auto *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { endSession(); });
    return true;
}

bool CrashReporter::isStarted() { return gStarted; }

void CrashReporter::endSession()
{
    if (gStarted)
        QFile::remove(ServiceStore::path(kSession));
}

bool CrashReporter::reportException(const CustomException &exception)
{
    if (!gStarted)
        return false;
    // Keeps only the first line, trimmed and cut to kMaxMessageLength; for example, "Disk full\nat
    // write" becomes "Disk full".
    QString message = exception.errorMessage.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (message.size() > kMaxMessageLength)
        message = message.left(kMaxMessageLength);
    QJsonObject report;
    report.insert(QStringLiteral("kind"), QStringLiteral("custom_exception"));
    report.insert(QStringLiteral("category"), exception.category);
    report.insert(QStringLiteral("name"), exception.name);
    report.insert(QStringLiteral("reason"), exception.reason);
    report.insert(QStringLiteral("code"), exception.errorCode);
    report.insert(QStringLiteral("domain"), exception.errorDomain);
    report.insert(QStringLiteral("message"), message);
    report.insert(QStringLiteral("noticed"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    std::lock_guard lock(gLogMutex);
    return ServiceStore::appendLine(kLog, QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact)));
}

int CrashReporter::reportCount()
{
    QFile file(ServiceStore::path(kLog));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Counts newline bytes; a log that cannot be opened counts as 0.
    return int(file.readAll().count('\n'));
}

void CrashReporter::resetForTesting() { gStarted = false; }

} // namespace nm
