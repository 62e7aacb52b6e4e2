#include "UserDefaults.h"

#include "Folders.h"
#include "SerialQueue.h"

namespace nm {

namespace {
std::mutex sharedMutex;
// Plain pointers: the app-group instance owns a writer thread, which must be stopped by
// resetShared() while the application runs, never by a destructor after main returns.
UserDefaults *standardInstance = nullptr;
UserDefaults *groupInstance = nullptr;
} // namespace

UserDefaults::UserDefaults(const QString &filePath, bool serialWriter)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    if (serialWriter)
        writer_ = std::make_unique<SerialQueue>(QStringLiteral("nm.userdefaults.writer"));
}

UserDefaults::~UserDefaults()
{
    writer_.reset(); // drains pending batches
    std::lock_guard lock(mutex_);
    settings_->sync();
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
    std::lock_guard lock(mutex_);
    return settings_->fileName();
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
    return ok ? static_cast<qint64>(d) : 0;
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
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
}

QVariantList UserDefaults::arrayForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QVariantList)
        return v.toList();
    if (v.typeId() == QMetaType::QStringList) {
        QVariantList out;
        for (const auto &s : v.toStringList())
            out << s;
        return out;
    }
    return {};
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

bool UserDefaults::hasKey(const QString &key) const
{
    std::lock_guard lock(mutex_);
    return settings_->contains(key);
}

void UserDefaults::setObject(const QVariant &value, const QString &key)
{
    setValues({{key, value}});
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    setValues({{key, QVariant()}});
}

void UserDefaults::applyBatch(const QVariantMap &values)
{
    std::lock_guard lock(mutex_);
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.value().isValid())
            settings_->setValue(it.key(), it.value());
        else
            settings_->remove(it.key());
    }
    if (writer_)
        settings_->sync();
}

void UserDefaults::setValues(const QVariantMap &values)
{
    if (!writer_) {
        applyBatch(values);
        return;
    }
    // The suite's file is written by one thread, a whole batch at a time; the caller waits, so
    // a read right after a write sees it.
    writer_->sync([this, &values] { applyBatch(values); });
}

bool UserDefaults::synchronize()
{
    flush();
    std::lock_guard lock(mutex_);
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

void UserDefaults::flush()
{
    if (writer_)
        writer_->sync([] {});
}

} // namespace nm
