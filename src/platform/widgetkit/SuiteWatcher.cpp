/*
 * Emits changed after the suite file or its folder changes, and at each local midnight.
 * File-system events restart a single-shot debounce timer, so a burst of writes gives one changed
 * after kDebounceMs of quiet. Each event also adds the file watch again in case the file was
 * replaced. A precise single-shot timer is armed again for the next midnight every time it fires,
 * and it emits changed only when the local date has really moved on.
 */
#include "SuiteWatcher.h"

#include "WidgetData.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace nm {

namespace {
// Fire a little after midnight so that the local date has surely turned.
constexpr qint64 kMidnightMarginMs = 500;
} // namespace

SuiteWatcher::SuiteWatcher(QObject *parent) : SuiteWatcher(WidgetData::suitePath(), parent) {}

SuiteWatcher::SuiteWatcher(const QString &filePath, QObject *parent)
    : QObject(parent), filePath_(filePath), now_([] { return QDateTime::currentDateTime(); })
{
    const QString folder = QFileInfo(filePath_).absolutePath();
    if (!QDir().mkpath(folder))
        qWarning("SuiteWatcher: cannot make the folder %s", qPrintable(folder));
    watcher_.addPath(folder);
    watchFile();

    debounce_.setSingleShot(true);
    debounce_.setInterval(kDebounceMs);
    connect(&debounce_, &QTimer::timeout, this, &SuiteWatcher::changed);
    // Both watcher signals share this handler; watching the file again comes first, so a file
    // created or replaced meanwhile is covered.
    auto touched = [this] {
        watchFile();
        debounce_.start();
    };
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, touched);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, touched);

    midnight_.setSingleShot(true);
    midnight_.setTimerType(Qt::PreciseTimer);
    connect(&midnight_, &QTimer::timeout, this, &SuiteWatcher::midnightPassed);
    armMidnight();
}

void SuiteWatcher::watchFile()
{
    if (QFileInfo::exists(filePath_) && !watcher_.files().contains(filePath_))
        watcher_.addPath(filePath_);
}

void SuiteWatcher::setClockForTesting(std::function<QDateTime()> now)
{
    now_ = std::move(now);
    armMidnight();
}

void SuiteWatcher::armMidnight()
{
    const QDateTime now = now_().toLocalTime();
    armedDate_ = now.date();
    QDateTime next(armedDate_.addDays(1), QTime(0, 0));
    if (!next.isValid()) // a zone whose clocks skip midnight
        next = QDateTime(armedDate_.addDays(1), QTime(1, 0));
    // Clamped to 0 to 25 hours, so a clock jump cannot give a negative or oversized interval;
    // 23:59:59.000 gives 1000 + 500 = 1500 ms.
    const qint64 ms = std::clamp<qint64>(now.msecsTo(next) + kMidnightMarginMs, 0, 25 * 3600 * 1000);
    midnight_.start(int(ms));
}

void SuiteWatcher::midnightPassed()
{
    const bool turned = now_().toLocalTime().date() != armedDate_;
    armMidnight();
    if (turned)
        emit changed();
}

} // namespace nm
