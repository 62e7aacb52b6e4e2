#pragma once
// Test helpers: fresh data folders per test, rendering widgets to PNG, stepping the event loop.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>

class QWidget;

namespace nmtest {

// The temporary root that stands for the home folder of the current test.
QString testRoot();

// Called after every test's folders are made, to drop state that points at old folders.
void addResetHook(std::function<void()> hook);

// Renders widget at scale into <build>/test-output/<name>.png; returns the file path.
QString renderToPng(QWidget *widget, const QString &name, qreal scale = 2.0);

// Processes events until condition holds or timeoutMs passes; returns the condition.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

// Sets the process's time zone (TZ) for one scope and puts the old setting back.
class ZoneScope {
public:
    explicit ZoneScope(const char *zone);
    ~ZoneScope();
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    bool had_;
    QByteArray old_;
};

// A file or folder this process may not write, also as root, for the life of the object: root
// gets the immutable attribute (writes fail with "Operation not permitted"), another user loses
// the write permission ("Permission denied"). reason: the system's words for a refused write;
// empty when it could not be done here.
class WriteLock {
public:
    explicit WriteLock(const QString &path);
    ~WriteLock();
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;
    QString reason;

private:
    bool setImmutable(bool on);
    QString path_;
    unsigned mode_ = 0;
};

// The messages of the process (qDebug, qWarning, ...) while it lives; they still reach the
// handler before it.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
    // The lines that contain every one of texts.
    QStringList linesWith(const QStringList &texts) const;
    void append(const QString &line);

private:
    mutable std::mutex mutex_;
    QStringList lines_;
};

} // namespace nmtest
