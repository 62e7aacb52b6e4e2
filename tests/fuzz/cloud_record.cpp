// A cloud record as it arrives from a store: the bytes are a stored row of the folder store,
// fetched through the store's reader (files of assets made private copies) and applied by the
// sync object of its type into a book. A record that decodes encodes back to the same record;
// the book only ever holds safe identities; nothing is written outside the private folders,
// and no file outside the store (a file named by the record itself) reaches the book.

#include "CKFaults.h"
#include "CKFolderConnection.h"
#include "CKServerStore.h"
#include "FuzzBook.h"
#include "FuzzSupport.h"
#include "NMBackgroundWorker.h"
#include "NMCreamAsset.h"
#include "NMDatabase.h"
#include "NMSyncable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <unistd.h>

using namespace nm;

namespace {

QString root;
const QByteArray kSecret = QByteArrayLiteral("\xff\xd8\xff\xe0 a file outside the store \xff\xd9");
std::vector<std::unique_ptr<NMSyncable>> objects;
std::unique_ptr<CKServerStore> store;

// Folders a reading of a record may write in, below the root.
const QStringList kWritable = {QStringLiteral("data/"), QStringLiteral("cloud/"), QStringLiteral("assets/"),
                               QStringLiteral("config/"), QStringLiteral("cache/"), QStringLiteral("tmp/")};

NMSyncable *objectFor(const QString &recordType)
{
    for (const auto &o : objects)
        if (o->recordType() == recordType)
            return o.get();
    return nullptr;
}

void checkRoundTrip(const CKRecord &record)
{
    const QByteArray encoded = record.encode();
    const auto again = CKRecord::decode(encoded);
    NM_FUZZ_CHECK(again.has_value());
    // Bytes rather than values: a NaN field is not equal to itself.
    NM_FUZZ_CHECK(again->recordType() == record.recordType() && again->recordID() == record.recordID());
    NM_FUZZ_CHECK(again->allKeys() == record.allKeys());
    NM_FUZZ_CHECK(again->changedKeys() == record.changedKeys());
    NM_FUZZ_CHECK(again->recordChangeTag() == record.recordChangeTag());
    NM_FUZZ_CHECK(again->encode() == encoded);
}

void checkFiles()
{
    for (const QString &file : nmfuzz::filesBelow(root)) {
        if (file == QLatin1String("secret.jpg"))
            continue;
        bool inside = false;
        for (const QString &folder : kWritable)
            inside = inside || file.startsWith(folder);
        if (!inside)
            std::fprintf(stderr, "written outside: %s\n", qPrintable(file));
        NM_FUZZ_CHECK(inside);
    }
    QFile secret(root + QStringLiteral("/secret.jpg"));
    NM_FUZZ_CHECK(secret.open(QIODevice::ReadOnly) && secret.readAll() == kSecret);
    // The book's pictures hold nothing of the outside file.
    const QString assets = NMCreamAsset::creamAssetDefaultURL();
    for (const QString &name : QDir(assets).entryList(QDir::Files)) {
        QFile file(assets + QLatin1Char('/') + name);
        NM_FUZZ_CHECK(file.open(QIODevice::ReadOnly));
        NM_FUZZ_CHECK(!file.readAll().contains(kSecret));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    root = nmfuzz::setUpFolders();
    nmfuzz::ensureApplication();
    // A record may name a file by a relative path: it would be this one.
    if (chdir(root.toLocal8Bit().constData()) != 0)
        nmfuzz::fail("the root can be entered", __FILE__, __LINE__);
    QFile secret(root + QStringLiteral("/secret.jpg"));
    if (!secret.open(QIODevice::WriteOnly) || secret.write(kSecret) != kSecret.size() || !secret.flush())
        nmfuzz::fail("the outside file can be written", __FILE__, __LINE__);
    if (!QDir().mkpath(root + QStringLiteral("/assets")))
        nmfuzz::fail("the asset folder can be made", __FILE__, __LINE__);
    nmfuzz::openBook();
    objects = NMSyncable::forSyncedClasses();
    store = std::make_unique<CKServerStore>(std::make_unique<CKFolderConnection>(root + QStringLiteral("/cloud"),
                                                                                 QStringLiteral("fuzz")),
                                            std::make_shared<CKFaults>(), QStringLiteral("fuzz-instance"),
                                            root + QStringLiteral("/assets"));
    std::vector<CKRecordZoneID> zones;
    for (const auto &o : objects) {
        o->setDatabaseConfig(NMDatabase::defaultConfiguration());
        zones.push_back(o->zoneID());
    }
    if (store->ensureOpen() || store->modifyZones(zones, {}))
        nmfuzz::fail("the store opens", __FILE__, __LINE__);
    // One stored picture, which "ckasset:a1" names.
    if (store->connection().exec("INSERT INTO assets (owner, id, zone, bytes) VALUES ($1, $2, $3, $4)",
                                 {store->connection().owner(), QStringLiteral("a1"), zones[1].zoneName(),
                                  QByteArray("\xff\xd8\xff\xe0 a stored picture \xff\xd9")}))
        nmfuzz::fail("the store takes a picture", __FILE__, __LINE__);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // No window here: the target makes the app's waiting calls itself, on its main thread.
    static const NMBackgroundWorker::MainThreadWait drivesTheWorker;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto decoded = CKRecord::decode(bytes);
    if (decoded)
        checkRoundTrip(*decoded);

    // The bytes as the stored row of a record of the records' zone (or of the decoded type's).
    NMSyncable *target = decoded ? objectFor(decoded->recordType()) : nullptr;
    const CKRecordZoneID zone = (target ? target : objects[1].get())->zoneID();
    CKSqlConnection &connection = store->connection();
    const QString owner = connection.owner();
    if (connection.exec("DELETE FROM records WHERE owner = $1", {owner})
        || connection.exec("INSERT INTO records (owner, zone, name, type, data, seq) VALUES ($1, $2, $3, $4, $5, 1)",
                           {owner, zone.zoneName(), decoded ? decoded->recordID().recordName() : QStringLiteral("row"),
                            decoded ? decoded->recordType() : QStringLiteral("NMSingleRecordModel"), bytes}))
        nmfuzz::fail("the store takes the row", __FILE__, __LINE__);

    CKServerStore::ZoneChanges changes;
    if (!store->fetchZoneChanges(zone, std::nullopt, 10, &changes)) {
        // A row that is not a record of its name, type and zone is passed over; the rest arrive.
        // A name or type that a text column cannot hold (a lone surrogate) no longer matches.
        auto storable = [](const QString &text) { return QString::fromUtf8(text.toUtf8()) == text; };
        const bool readable = decoded && decoded->recordID().zoneID().zoneName() == zone.zoneName()
            && storable(decoded->recordID().recordName()) && storable(decoded->recordType());
        NM_FUZZ_CHECK(changes.changed.size() == (readable ? 1u : 0u) && changes.deleted.empty());
        for (const CKRecord &record : changes.changed) {
            NMSyncable *object = objectFor(record.recordType());
            if (!object)
                continue;
            // Refused or stored; a name that is not a safe identity is refused (ignored).
            object->applyPage({{record, {}}});
            QStringList keys;
            NM_FUZZ_CHECK(object->storedKeys(&keys));
            for (const QString &key : keys) {
                if (!NMCreamAsset::isSafeRecordName(key))
                    std::fprintf(stderr, "stored key of %s: \"%s\"\n", qPrintable(object->recordType()), qPrintable(key));
                NM_FUZZ_CHECK(NMCreamAsset::isSafeRecordName(key));
            }
        }
    }
    QCoreApplication::processEvents();
    checkFiles();
    nmfuzz::emptyBook();
    nmfuzz::emptyFolder(root + QStringLiteral("/assets"));
    return 0;
}
