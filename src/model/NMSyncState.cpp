/*
 * Gathers sync's device-local state and how it is described to the user: the settings keys it
 * owns, the outbox and uploads folder paths under the documents folder, a flag for sync switched
 * off by an erase, and the texts explaining why sync does not run or has stopped. All of it is
 * static and reads the standard user defaults or the given container at call time, so nothing is
 * cached here.
 */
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
    // Each synced class adds its own change-token key, so the list follows forSyncedClasses.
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
    // Switching off removes the key instead of writing false, and only when the key exists, so
    // clearing a flag that was never set writes nothing.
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
    // The size check stops a home of "/" from turning every path into "~", and the added slash
    // stops "/Users/ab" from matching a home of "/Users/a"; with that home, "/Users/a/s.plist"
    // becomes "~/s.plist".
    if (home.size() > 1 && path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

QString NMSyncState::textNamingSettingsFile(const QString &key)
{
    // Every "%@" of the localised text is replaced, not only the first.
    return NMLocalizedString(key).replace(QStringLiteral("%@"), settingsFileShown());
}

QString NMSyncState::notRunningText()
{
    return textNamingSettingsFile(isOffAfterErase() ? QStringLiteral("sync_off_after_erase")
                                                    : QStringLiteral("NMCloudMessengerErroriCloudAccount"));
}

QString NMSyncState::stoppedRowKey(const nm::CKContainer &container)
{
    // A damaged store is reported ahead of any write problem; stoppedText checks in the same
    // order, so the row and the alert agree.
    if (container.isStoreDamaged())
        return QStringLiteral("sync_stopped_store_damaged");
    switch (container.storeWriteProblem()) {
    case nm::CKContainer::StoreWriteProblem::Full:
        return QStringLiteral("sync_stopped_store_full");
    case nm::CKContainer::StoreWriteProblem::NotWritable:
        return QStringLiteral("sync_stopped_store_not_writable");
    default:
        return QString();
    }
}

QString NMSyncState::stoppedText(const nm::CKContainer &container)
{
    if (container.isStoreDamaged())
        return NMLocalizedString(QStringLiteral("sync_refused_damaged_store"));
    switch (container.storeWriteProblem()) {
    case nm::CKContainer::StoreWriteProblem::Full:
        return NMLocalizedString(QStringLiteral("sync_refused_full_store"));
    case nm::CKContainer::StoreWriteProblem::NotWritable: {
        const nm::WriteRefusal refusal = container.storeWriteRefusal();
        // The refusal's part and reason fill "%1" and "%2" of the localised text.
        return NMLocalizedString(QStringLiteral("sync_refused_store_not_writable"))
            .replace(QStringLiteral("%1"), refusal.part)
            .replace(QStringLiteral("%2"), refusal.reason);
    }
    default:
        return QString();
    }
}
