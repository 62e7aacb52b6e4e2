#include "NMCloudEraser.h"

#include "CKModifyRecordZonesOperation.h"
#include "NMCloud.h"
#include "NMSyncEngine.h"
#include "NotificationCenter.h"
#include "SerialQueue.h"
#include "UserDefaults.h"
#include "NMSyncState.h"

#include <QSet>

using namespace nm;

namespace {
const QString kCloudURLKey = QStringLiteral("cloudURL");
const QString kOff = QStringLiteral("off");
} // namespace

std::vector<CKRecordZoneID> NMCloudEraser::zoneIDs()
{
    std::vector<CKRecordZoneID> zones;
    QSet<QString> names;
    for (const auto &object : NMSyncEngine::makeSyncObjects()) {
        const CKRecordZoneID zone = object->zoneID();
        if (!names.contains(zone.zoneName())) {
            names.insert(zone.zoneName());
            zones.push_back(zone);
        }
    }
    return zones;
}

void NMCloudEraser::eraseUserZones(const std::shared_ptr<CKContainer> &container, Completion completion)
{
    if (!container) {
        runOnMainThread([completion] {
            if (completion)
                completion(NMCloud::accountUnavailableError());
        });
        return;
    }
    auto op = std::make_shared<CKModifyRecordZonesOperation>(std::vector<CKRecordZone>(), zoneIDs());
    op->modifyRecordZonesCompletionBlock = [completion](const std::vector<CKRecordZone> &,
                                                        const std::vector<CKRecordZoneID> &, const CKResult &error) {
        NMCloudResult result;
        if (error)
            result = NMCloud::simpleCloudMessengerErrorForError(*error);
        runOnMainThread([completion, result] {
            if (completion)
                completion(result);
        });
    };
    container->privateDatabase().addOperation(op);
}

bool NMCloudEraser::switchSyncOffOnThisDevice()
{
    auto &defaults = UserDefaults::standardUserDefaults();
    const QVariant before = defaults.hasKey(kCloudURLKey) ? QVariant(defaults.stringForKey(kCloudURLKey)) : QVariant();
    defaults.setObject(kOff, kCloudURLKey);
    const bool saved = defaults.synchronize() && defaults.stringForKey(kCloudURLKey) == kOff;
    if (!saved) {
        if (before.isValid())
            defaults.setObject(before, kCloudURLKey);
        else
            defaults.removeObjectForKey(kCloudURLKey);
    }
    // Off for the rest of the run whatever was written: the engine's callbacks stop, its cloud
    // thread ends, and later starts of the engine find no account.
    NMSyncEngine::shareInstance().shutdown();
    // Once it is off for good, the zones' marks go: sync turned on again makes the zones and
    // sends the book. (Left when the setting could not be written, so that the next start
    // finds the zones deleted again instead of sending the book on its own.)
    if (saved) {
        NMPrivateDatabaseManager::forgetZones(NMSyncEngine::makeSyncObjects());
        NMSyncState::setOffAfterErase(true);
    }
    CKContainer::Options options;
    options.cloudURL = kOff;
    CKContainer::setDefaultContainer(std::make_shared<CKContainer>(std::move(options)));
    NotificationCenter::defaultCenter().post(kNMSyncSwitchedOffNotification);
    return saved;
}

void NMCloudEraser::eraseSyncedData(EraseCompletion completion)
{
    const bool running = NMSyncEngine::shareInstance().databaseManager() != nullptr;
    if (running)
        NMSyncEngine::shareInstance().shutdown();
    eraseUserZones(CKContainer::defaultContainer(), [running, completion](const NMCloudResult &error) {
        if (error) {
            if (running)
                NMSyncEngine::start();
            if (completion)
                completion(error, false);
            return;
        }
        const bool saved = switchSyncOffOnThisDevice();
        if (completion)
            completion(std::nullopt, saved);
    });
}
