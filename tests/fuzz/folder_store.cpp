// The folder store's file opened as a store: any bytes in the user's store file. A file the
// store refuses stays byte for byte as it was; one it opens answers every request with a
// result or an error, and once a request finds it damaged the file is not written again (it
// stays as the open left it, also when the store closes); a record it saved comes back from
// it; nothing is written outside the store's folder and the asset folder.

#include "CKFaults.h"
#include "CKFolderConnection.h"
#include "CKServerStore.h"
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace nm;

namespace {

QString root;
QString folder;
QString assets;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void exercise(CKServerStore &store)
{
    CKServerStore::DatabaseChanges database;
    if (!store.fetchDatabaseChanges(std::nullopt, &database)) {
        int zones = 0;
        for (const CKRecordZoneID &zone : database.changed) {
            if (++zones > 4)
                break;
            CKServerStore::ZoneChanges changes;
            store.fetchZoneChanges(zone, std::nullopt, 20, &changes);
            if (!changes.changed.empty()) {
                const CKRecord &first = changes.changed.front();
                std::vector<CKRecord> found;
                QString next;
                store.query(CKQuery(first.recordType(), QStringLiteral("categoryModel"), first.recordID()), zone, {},
                            10, &found, &next);
            }
        }
    }
    QStringList subscriptions;
    store.subscriptionIDs(&subscriptions);

    // A write, and the written record read back.
    const CKRecordZoneID zone(QStringLiteral("NMSingleRecordModelsZone"));
    CKRecord record(QStringLiteral("NMSingleRecordModel"), CKRecordID(QStringLiteral("fuzzrecord"), zone));
    record.setObject(QStringLiteral("number"), QStringLiteral("12.50"));
    record.setObject(QStringLiteral("dayStr"), QStringLiteral("20240305"));
    std::vector<CKRecord> saved;
    if (store.modifyZones({zone}, {}) || store.modifyRecords({record}, {}, &saved))
        return;
    NM_FUZZ_CHECK(saved.size() == 1 && saved.front() == record);
    CKServerStore::ZoneChanges changes;
    if (store.fetchZoneChanges(zone, std::nullopt, 400, &changes))
        return;
    bool back = false;
    for (const CKRecord &r : changes.changed)
        back = back || r == record;
    NM_FUZZ_CHECK(back);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    root = nmfuzz::setUpFolders();
    nmfuzz::ensureApplication();
    folder = root + QStringLiteral("/cloud");
    assets = root + QStringLiteral("/assets");
    if (!QDir().mkpath(folder) || !QDir().mkpath(assets))
        nmfuzz::fail("the store folders can be made", __FILE__, __LINE__);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    nmfuzz::emptyFolder(folder);
    nmfuzz::emptyFolder(assets);
    auto connection = std::make_unique<CKFolderConnection>(folder, QStringLiteral("fuzz"));
    const QString path = connection->databasePath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
            nmfuzz::fail("the store file can be written", __FILE__, __LINE__);
    }
    const QStringList outside = nmfuzz::filesBelow(root).filter(QRegularExpression(QStringLiteral("^(?!cloud/|assets/)")));
    QByteArray opened;
    bool damaged = false;
    {
        CKServerStore store(std::move(connection), std::make_shared<CKFaults>(), QStringLiteral("fuzz-instance"), assets);
        const CKResult error = store.ensureOpen();
        if (error && !store.connection().isOpen()) {
            // Refused: the file is untouched.
            const QByteArray after = fileBytes(path);
            if (after != bytes)
                std::fprintf(stderr, "refused (%d: %s) and changed: %lld bytes before, %lld after\n", error->code(),
                             qPrintable(error->localizedDescription()), qint64(bytes.size()), qint64(after.size()));
            NM_FUZZ_CHECK(after == bytes);
        } else if (!error) {
            opened = fileBytes(path);
            exercise(store);
            damaged = store.connection().isDamaged();
            if (damaged)
                NM_FUZZ_CHECK(!store.connection().isOpen() && fileBytes(path) == opened);
        }
    }
    // Closing a store found damaged copies nothing into its file.
    if (damaged)
        NM_FUZZ_CHECK(fileBytes(path) == opened);
    const QStringList after = nmfuzz::filesBelow(root).filter(QRegularExpression(QStringLiteral("^(?!cloud/|assets/)")));
    NM_FUZZ_CHECK(after == outside);
    return 0;
}
