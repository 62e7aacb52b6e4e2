// The process's local time zone: named once, and followed when the system's zone changes.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QFileSystemWatcher;

namespace nm {

// Posted on the main thread when the system's time zone changed while the app runs.
inline constexpr const char *kSystemTimeZoneDidChangeNotification = "NSSystemTimeZoneDidChangeNotification";

// The system's zone file: NUMMO_ZONE_FILE when set (tests point it elsewhere), else /etc/localtime.
QString systemZoneFilePath();

// While TZ is unset, glibc reads the zone file again (a stat at least) on every conversion to or
// from local time, which Qt's local QDateTime makes for each date it builds. Naming the system's
// zone file in TZ, when the user named none, keeps the parsed zone; LocalTimeZoneWatcher makes
// the process read it again when it changes. Call before any date work.
void pinLocalTimeZone();
// Whether TZ still holds the name pinLocalTimeZone() gave it (a TZ of the user's is never followed).
bool isLocalTimeZonePinned();
// Makes glibc (and with it Qt's local time) parse the pinned zone file again. False when the
// zone is not pinned or the file is missing (a replacement in progress), when nothing changes.
bool reloadLocalTimeZone();

// Watches the pinned zone file: the file and its folder (the file is usually a symlink replaced
// whole), and a cheap check of its link target, inode and times every 30 s in case a change
// went unseen. On a change the zone is read again and kSystemTimeZoneDidChangeNotification is
// posted. Does nothing while the zone is not pinned.
class LocalTimeZoneWatcher : public QObject {
    Q_OBJECT
public:
    explicit LocalTimeZoneWatcher(QObject *parent = nullptr);
    ~LocalTimeZoneWatcher() override;

    // Compares the zone file with what was last seen; reloads and notifies on a change.
    void check();

signals:
    void changed();

private:
    void rearm();

    QString path_;
    QString seen_;
    QFileSystemWatcher *watcher_ = nullptr;
    QTimer settle_;
    QTimer poll_;
};

} // namespace nm
