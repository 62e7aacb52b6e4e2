/*
 * Keeps the process-wide default Configuration in a mutex-guarded optional. setDefault fills it
 * and resetDefault empties it. defaultConfiguration returns a copy of it or, while it is empty, a
 * fresh one naming the default file in the documents folder at the time of the call.
 */
#include "Configuration.h"

#include "Folders.h"

#include <QMutex>
#include <optional>

namespace nm::db {

namespace {
QMutex &defaultMutex()
{
    static QMutex m;
    return m;
}
std::optional<Configuration> &defaultSlot()
{
    static std::optional<Configuration> slot;
    return slot;
}
} // namespace

void Configuration::setDefault(const Configuration &configuration)
{
    QMutexLocker lock(&defaultMutex());
    defaultSlot() = configuration;
}

Configuration Configuration::defaultConfiguration()
{
    {
        QMutexLocker lock(&defaultMutex());
        if (defaultSlot())
            return *defaultSlot();
    }
    Configuration c;
    c.path = nm::Folders::documents() + QLatin1Char('/') + defaultFileName();
    return c;
}

void Configuration::resetDefault()
{
    QMutexLocker lock(&defaultMutex());
    defaultSlot().reset();
}

} // namespace nm::db
