#include "UserDefaults.h"

#include "Folders.h"
#include "IniSafety.h"
#include "SerialQueue.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <cmath>
#include <limits>

namespace nm {

namespace {
std::mutex sharedMutex;
// Plain pointers: the app-group instance owns a writer thread, which must be stopped by
// resetShared() while the application runs, never by a destructor after main returns.
UserDefaults *standardInstance = nullptr;
UserDefaults *groupInstance = nullptr;
// How long the app's own file waits for more changes before it is written: a sync pass sets
// several change tokens, each of which would otherwise cost a write of its own.
constexpr int kDeferredWriteMs = 500;
} // namespace

// The instance a deferred write is meant for; null once it is gone.
struct UserDefaults::Owner {
    std::mutex mutex;
    UserDefaults *defaults = nullptr;
};

UserDefaults::UserDefaults(const QString &filePath, bool serialWriter)
    : path_(filePath), owner_(std::make_shared<Owner>())
{
    owner_->defaults = this;
    openSettings();
    if (serialWriter)
        writer_ = std::make_unique<SerialQueue>(QStringLiteral("nm.userdefaults.writer"));
}

UserDefaults::~UserDefaults()
{
    {
        std::lock_guard lock(owner_->mutex); // waits for a deferred write that is running
        owner_->defaults = nullptr;
    }
    writer_.reset(); // drains pending batches
    std::lock_guard lock(mutex_);
    if (makeSettingsFileSafe(path_))
        settings_->sync();
}

void UserDefaults::openSettings()
{
    // A file that cannot be made safe is not read: the values start empty and writes fail.
    settings_ = std::make_unique<QSettings>(makeSettingsFileSafe(path_) ? path_ : QString(), QSettings::IniFormat);
    // Only writeLocked() writes the file. QSettings' own write, at its next event, would also
    // read back unchecked what another process left in the file; with no thread it never runs.
    settings_->moveToThread(nullptr);
}

UserDefaults &UserDefaults::standardUserDefaults()
{
    std::lock_guard lock(sharedMutex);
    if (!standardInstance)
        standardInstance = new UserDefaults(Folders::config() + "/Nummo.conf");
    return *standardInstance;
}

UserDefaults &UserDefaults::appGroup()
{
    std::lock_guard lock(sharedMutex);
    if (!groupInstance)
        groupInstance = new UserDefaults(Folders::sharedConfig() + "/" + kAppGroup + ".conf", true);
    return *groupInstance;
}

void UserDefaults::resetShared()
{
    UserDefaults *standard = nullptr, *group = nullptr;
    {
        std::lock_guard lock(sharedMutex);
        std::swap(standard, standardInstance);
        std::swap(group, groupInstance);
    }
    delete standard; // each writes what is pending; the group's writer thread ends
    delete group;
}

QString UserDefaults::filePath() const
{
    return path_;
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    std::lock_guard lock(mutex_);
    return settings_->value(key);
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString) // INI files store bools as text
        return v.toString() == QLatin1String("true") || v.toString().toLongLong() != 0;
    return v.toBool();
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    if (v.typeId() == QMetaType::QString && v.toString() == QLatin1String("true"))
        return 1;
    const double d = v.toDouble(&ok);
    // Whole part, held within the integer's range (a file can hold any number).
    if (!ok || std::isnan(d))
        return 0;
    if (d >= 9.2e18 || d <= -9.2e18)
        return d > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

double UserDefaults::doubleForKey(const QString &key) const
{
    return objectForKey(key).toDouble();
}

QString UserDefaults::stringForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (!v.isValid() || v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QVariantMap)
        return {};
    return v.toString();
}

QByteArray UserDefaults::dataForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QDateTime UserDefaults::dateForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QString ? QDateTime::fromString(v.toString(), Qt::ISODateWithMs) : QDateTime();
}

bool UserDefaults::hasKey(const QString &key) const
{
    std::lock_guard lock(mutex_);
    return settings_->contains(key);
}

bool UserDefaults::setObject(const QVariant &value, const QString &key)
{
    return setValues({{key, value}});
}

bool UserDefaults::removeObjectForKey(const QString &key)
{
    return setValues({{key, QVariant()}});
}

bool UserDefaults::writeLocked()
{
    // QSettings writes through a temporary file renamed over the old one; its status is the
    // only word on a failed write (a format error only says the file it read had lines it
    // skipped; the write, which leaves them out, still happened). sync() also reads what another
    // process wrote, and decodes the whole file to write it.
    const bool safe = makeSettingsFileSafe(path_);
    if (safe)
        settings_->sync();
    if (!safe || settings_->status() == QSettings::AccessError) {
        // A QSettings object reports a failed write for the rest of its life, also one made
        // while the disk was full: a fresh one over the same file, given again what is not on
        // disk yet, tells whether the write works now.
        settings_.reset();
        openSettings();
        setLocked(unsaved_);
        settings_->sync();
        if (settings_->status() == QSettings::AccessError) {
            qWarning("Nummo: the settings file %s could not be written", qPrintable(QFileInfo(path_).fileName()));
            return false;
        }
    }
    unsaved_.clear();
    return true;
}

void UserDefaults::setLocked(const QVariantMap &values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.value().typeId() == QMetaType::QDateTime) // kept as text, see IniSafety.h
            settings_->setValue(it.key(), it.value().toDateTime().toUTC().toString(Qt::ISODateWithMs));
        else if (it.value().isValid())
            settings_->setValue(it.key(), it.value());
        else
            settings_->remove(it.key());
    }
}

bool UserDefaults::applyBatch(const QVariantMap &values)
{
    std::lock_guard lock(mutex_);
    setLocked(values);
    unsaved_.insert(values);
    // The app's own file is written at synchronize() or shortly after the change; the suite's
    // at once, for the widget programs.
    if (writer_)
        return writeLocked();
    scheduleWriteLocked();
    return settings_->status() != QSettings::AccessError;
}

void UserDefaults::scheduleWriteLocked()
{
    // Without an application there is no event loop: the file is written at synchronize().
    if (writeScheduled_ || !QCoreApplication::instance())
        return;
    writeScheduled_ = true;
    std::weak_ptr<Owner> weak = owner_;
    runOnMainThread([weak] {
        QTimer::singleShot(kDeferredWriteMs, QCoreApplication::instance(), [weak] {
            if (auto owner = weak.lock()) {
                std::lock_guard lock(owner->mutex);
                if (owner->defaults)
                    owner->defaults->writeDeferred();
            }
        });
    });
}

void UserDefaults::writeDeferred()
{
    std::lock_guard lock(mutex_);
    writeScheduled_ = false;
    if (!unsaved_.isEmpty())
        writeLocked();
}

bool UserDefaults::setValues(const QVariantMap &values)
{
    if (!writer_)
        return applyBatch(values);
    // The suite's file is written by one thread, a whole batch at a time; the caller waits, so
    // a read right after a write sees it.
    bool ok = false;
    writer_->sync([this, &values, &ok] { ok = applyBatch(values); });
    return ok;
}

bool UserDefaults::synchronize()
{
    flush();
    std::lock_guard lock(mutex_);
    return writeLocked();
}

void UserDefaults::flush()
{
    if (writer_)
        writer_->sync([] {});
}

} // namespace nm
