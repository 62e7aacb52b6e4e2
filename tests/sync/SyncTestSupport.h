#pragma once
// Devices of the in-process sync tests: a container on a cloud folder, a manager over a book,
// the first push into an empty cloud, and one fetch pass.

#include "CKContainer.h"
#include "Database.h"
#include "NMPrivateDatabaseManager.h"
#include "NMSyncEngine.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace synctest {

inline std::shared_ptr<nm::CKContainer> container(const QString &cloud, const QString &data)
{
    nm::CKContainer::Options options;
    options.cloudURL = cloud;
    options.user = QStringLiteral("test");
    options.dataFolder = data;
    return std::make_shared<nm::CKContainer>(std::move(options));
}

inline std::vector<std::unique_ptr<NMSyncable>> objectsFor(const nm::db::Configuration &config)
{
    auto objects = NMSyncEngine::makeSyncObjects();
    for (auto &o : objects)
        o->setDatabaseConfig(config);
    return objects;
}

// A device over the book of config, online, its zones made and its book sent whole; true when
// that ended within a minute. watching: its commits are uploaded as they happen.
inline bool startDevice(NMPrivateDatabaseManager &device, bool watching = false)
{
    device.prepare();
    if (watching)
        device.registerLocalDatabase();
    device.setOnline(true);
    device.createCustomZonesIfAllowed();
    const bool done = nmtest::waitUntil(
        [&] { return NMSyncable::isCustomZoneCreated() && !device.outbox().hasWhole() && device.outbox().isEmpty(); },
        60000);
    device.container().waitUntilIdle();
    return done;
}

// Runs one fetch pass; its error, or none.
inline nm::CKResult fetchPass(NMPrivateDatabaseManager &m)
{
    std::atomic<bool> done{false};
    nm::CKResult result;
    m.fetchChangesInDatabaseWithCallback([&](const nm::CKResult &error) {
        result = error;
        done = true;
    });
    EXPECT_TRUE(nmtest::waitUntil([&] { return done.load(); }, 120000));
    return result;
}

} // namespace synctest
