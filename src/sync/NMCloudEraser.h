#pragma once
// Erasing the user's synced data: the zones of the sync engine are deleted on the server, and
// their records with them; nothing on this device is touched. After a confirmed erase this
// device's sync is switched off (the setting "cloudURL" becomes "off" and the engine stops for
// the rest of the run), so that it does not make the zones again and upload its book. The
// server remembers the deletion: another device that meets it is switched off the same way
// (NMSyncEngine). Sync turned on again makes the zones and uploads that device's book.

#include "CKContainer.h"
#include "CKRecordZoneID.h"
#include "NMCloudError.h"

#include <functional>
#include <memory>
#include <vector>

#include <QString>

// Posted on the GUI thread once sync was switched off on this device.
inline const QString kNMSyncSwitchedOffNotification = QStringLiteral("com.nummo.notifications.icloud.switchedoff");

class NMCloudEraser {
public:
    // (error or none), on the GUI thread.
    using Completion = std::function<void(const NMCloudResult &)>;

    // The zones the sync engine keeps in the user's private database.
    static std::vector<nm::CKRecordZoneID> zoneIDs();
    // Deletes those zones; success only when the server confirmed every deletion. The error is
    // the converted cloud error. A null container fails with the account error.
    static void eraseUserZones(const std::shared_ptr<nm::CKContainer> &container, Completion completion);
    // Writes "off" into the setting "cloudURL" (false when the write failed; the setting is then
    // left as it was), stops this process's sync engine and gives the app a container without
    // account for the rest of the run (an environment choice of cloud included). Once "off" is
    // written, the zones' tokens and marks are forgotten too.
    static bool switchSyncOffOnThisDevice();
    // (error or none; whether the setting "off" was written), on the GUI thread.
    using EraseCompletion = std::function<void(const NMCloudResult &, bool switchedOff)>;
    // The whole erase: this process's sync engine stops first (so that no upload of it makes
    // the zones again meanwhile), the zones go on the app's container, and then sync is
    // switched off on this device. After a failed erase no setting changes and a stopped
    // engine starts again.
    static void eraseSyncedData(EraseCompletion completion);
};
