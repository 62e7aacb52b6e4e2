#include "NMSyncState.h"

#include "CKContainer.h"
#include "Folders.h"
#include "NMSyncable.h"
#include "NMUserDefaults.h"

#include <QDir>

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
