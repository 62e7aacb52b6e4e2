#pragma once
// Key-value settings over a QSettings file, safe to use from any thread.
//   standardUserDefaults()  the app's own settings (config folder, "Nummo.conf")
//   appGroup()              the suite "group.tovel.nummo" shared with the widget programs;
//                           its writes go through one serial writer, a batch at a time.
// Values: bool, integer, double, text, date (kept as ISO text), bytes. Before QSettings reads
// the file, values it could not read safely are dropped from it (IniSafety.h).

#include <QByteArray>
#include <QDateTime>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <mutex>

namespace nm {

class SerialQueue;

class UserDefaults {
public:
    explicit UserDefaults(const QString &filePath, bool serialWriter = false);
    ~UserDefaults();

    static UserDefaults &standardUserDefaults();
    static UserDefaults &appGroup();
    // Writes what is pending and drops the shared instances (stopping the suite's writer
    // thread), so that the next use opens the files of the current folders. The app calls it
    // on quit, while the application object still exists.
    static void resetShared();

    QString filePath() const;

    QVariant objectForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;
    QByteArray dataForKey(const QString &key) const;
    QDateTime dateForKey(const QString &key) const;
    bool hasKey(const QString &key) const;

    // The writers return false when the file could not be written (a full disk; the app's own
    // file is written at synchronize() or half a second after a change, the suite's at once);
    // the values stay in memory and go to the file with the next write that succeeds. The file
    // is never left half-written.
    bool setObject(const QVariant &value, const QString &key);
    bool setBool(bool value, const QString &key) { return setObject(value, key); }
    bool setInteger(qint64 value, const QString &key) { return setObject(value, key); }
    bool setDouble(double value, const QString &key) { return setObject(value, key); }
    bool removeObjectForKey(const QString &key);

    // Writes several keys as one batch (null QVariant removes the key).
    bool setValues(const QVariantMap &values);
    // Flushes pending writes to disk and re-reads what other processes wrote; false when the
    // file could not be written.
    bool synchronize();
    // Waits until every batch handed to the serial writer is on disk.
    void flush();

private:
    void openSettings();
    bool applyBatch(const QVariantMap &values);
    // Writes the file when something is pending; false when that failed. Under mutex_.
    bool writeLocked();
    void setLocked(const QVariantMap &values);
    // Arranges one write of the file shortly (on the main thread's event loop). Under mutex_.
    void scheduleWriteLocked();
    void writeDeferred();

    struct Owner;

    mutable std::recursive_mutex mutex_;
    const QString path_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<SerialQueue> writer_;
    // What was set since the last write that succeeded (a null value: removed).
    QVariantMap unsaved_;
    std::shared_ptr<Owner> owner_;
    bool writeScheduled_ = false;
};

} // namespace nm
