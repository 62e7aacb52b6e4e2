#include "NMSyncState.h"

#include "CKContainer.h"
#include "Folders.h"
#include "Glossmer.h"
#include "NMSyncable.h"
#include "NMUserDefaults.h"
#include "UserDefaults.h"

#include <QDir>

namespace {
const QString kOffAfterEraseKey = QStringLiteral("nm_syncOffAfterErase");
} // namespace

QStringList NMSyncState::keys()
{
    using namespace NMUserDefaultsKeys;
    QStringList keys;
    for (const auto &object : NMSyncable::forSyncedClasses())
        keys.append(object->zoneChangesTokenKey());
    keys.append(NMSyncable::customZoneCreatedKey());
    for (const char *key : {kDatabaseChangesToken, kSubscriptionIsLocallyCached, kHasPushLocalToICloud, kIsCategorySynced,
                            kICloudLatestUpdateDate, kCloudUserRecordName})
        keys.append(QString::fromLatin1(key));
    return keys;
}

QString NMSyncState::outboxPath()
{
    return QDir(nm::Folders::documents()).filePath(QStringLiteral("NMSyncOutbox.sqlite"));
}

QString NMSyncState::operationsFolder()
{
    return nm::CKContainer::operationsFolderIn(nm::Folders::documents());
}

void NMSyncState::setOffAfterErase(bool off)
{
    auto &defaults = nm::UserDefaults::standardUserDefaults();
    if (off)
        defaults.setObject(true, kOffAfterEraseKey);
    else if (defaults.hasKey(kOffAfterEraseKey))
        defaults.removeObjectForKey(kOffAfterEraseKey);
}

bool NMSyncState::isOffAfterErase()
{
    return nm::UserDefaults::standardUserDefaults().boolForKey(kOffAfterEraseKey);
}

QString NMSyncState::settingsFileShown()
{
    const QString path = QDir::cleanPath(nm::UserDefaults::standardUserDefaults().filePath());
    const QString home = QDir::cleanPath(QDir::homePath());
    if (home.size() > 1 && path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

QString NMSyncState::textNamingSettingsFile(const QString &key)
{
    return NMLocalizedString(key).replace(QStringLiteral("%@"), settingsFileShown());
}

QString NMSyncState::notRunningText()
{
    return textNamingSettingsFile(isOffAfterErase() ? QStringLiteral("sync_off_after_erase")
                                                    : QStringLiteral("NMCloudMessengerErroriCloudAccount"));
}
