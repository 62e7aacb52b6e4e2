#include "LocalTimeZone.h"

#include "NotificationCenter.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QtGlobal>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace nm {

namespace {

QByteArray pinnedValue(const QString &path) { return ":" + QFile::encodeName(path); }

QString &pinnedPath()
{
    static QString path;
    return path;
}

// The link target, inode and change times of the zone file and of what it points at; empty
// when the file is missing.
QString fingerprint(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat link {};
    struct stat file {};
    if (::lstat(name.constData(), &link) != 0 || ::stat(name.constData(), &file) != 0)
        return {};
    return QStringLiteral("%1|%2:%3:%4.%5|%6:%7:%8.%9:%10")
        .arg(QFileInfo(path).symLinkTarget())
        .arg(link.st_dev).arg(link.st_ino).arg(link.st_mtim.tv_sec).arg(link.st_mtim.tv_nsec)
        .arg(file.st_dev).arg(file.st_ino).arg(file.st_mtim.tv_sec).arg(file.st_mtim.tv_nsec)
        .arg(file.st_size);
}

} // namespace

QString systemZoneFilePath()
{
    const QString path = qEnvironmentVariable("NUMMO_ZONE_FILE");
    return QFileInfo(path.isEmpty() ? QStringLiteral("/etc/localtime") : path).absoluteFilePath();
}

void pinLocalTimeZone()
{
    const QString path = systemZoneFilePath();
    if (!pinnedPath().isEmpty() && qgetenv("TZ") == pinnedValue(pinnedPath()))
        return; // pinned already
    pinnedPath().clear();
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(path))
        return;
    qputenv("TZ", pinnedValue(path));
    pinnedPath() = path;
    tzset();
}

bool isLocalTimeZonePinned()
{
    return !pinnedPath().isEmpty() && qgetenv("TZ") == pinnedValue(pinnedPath());
}

bool reloadLocalTimeZone()
{
    if (!isLocalTimeZonePinned() || !QFileInfo::exists(pinnedPath()))
        return false;
    // glibc parses the zone again only when TZ reads differently from its last tzset(); a doubled
    // leading slash names the same file, and the stat on returning to the usual name finds the
    // file just parsed.
    qputenv("TZ", ":/" + QFile::encodeName(pinnedPath()));
    tzset();
    qputenv("TZ", pinnedValue(pinnedPath()));
    tzset();
    return true;
}

LocalTimeZoneWatcher::LocalTimeZoneWatcher(QObject *parent) : QObject(parent)
{
    if (!isLocalTimeZonePinned())
        return;
    path_ = pinnedPath();
    seen_ = fingerprint(path_);
    watcher_ = new QFileSystemWatcher(this);
    // A replacement comes as several events (unlink, symlink, rename): check once they settled.
    settle_.setSingleShot(true);
    settle_.setInterval(200);
    connect(&settle_, &QTimer::timeout, this, [this] {
        rearm();
        check();
    });
    auto soon = [this] { settle_.start(); };
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, soon);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, soon);
    poll_.setInterval(30 * 1000);
    connect(&poll_, &QTimer::timeout, this, [this] {
        rearm();
        check();
    });
    poll_.start();
    rearm();
}

LocalTimeZoneWatcher::~LocalTimeZoneWatcher() = default;

void LocalTimeZoneWatcher::rearm()
{
    if (!watcher_)
        return;
    const QString dir = QFileInfo(path_).absolutePath();
    if (!watcher_->directories().contains(dir))
        watcher_->addPath(dir);
    // The file watch follows the old file after the link was replaced: watch the new one.
    if (watcher_->files().contains(path_))
        watcher_->removePath(path_);
    if (QFileInfo::exists(path_))
        watcher_->addPath(path_);
}

void LocalTimeZoneWatcher::check()
{
    if (path_.isEmpty() || !isLocalTimeZonePinned())
        return;
    const QString now = fingerprint(path_);
    if (now.isEmpty() || now == seen_)
        return; // missing while being replaced: the new file brings another event
    seen_ = now;
    if (!reloadLocalTimeZone())
        return;
    emit changed();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kSystemTimeZoneDidChangeNotification));
}

} // namespace nm
