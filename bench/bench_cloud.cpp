// The cloud layer on the generated 100,000-record book, on the folder store and (when
// NUMMO_TEST_PG_URL names a server, password in NUMMO_TEST_PG_PASSFILE) on PostgreSQL:
// the book saved in requests of 400, fetched from no token, and one change fetched from a
// fresh token. Peak memory is reported as the counter max_rss_mb.

#include "BookGenerator.h"
#include "CKContainer.h"
#include "CKFetchRecordZoneChangesOperation.h"
#include "CKModifyRecordZonesOperation.h"
#include "CKModifyRecordsOperation.h"
#include "SecretStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <future>
#include <memory>
#include <sys/resource.h>

using namespace nm;

namespace {

// The record type of every record this bench saves.
const QString kType = QStringLiteral("NMSingleRecordModel");

double maxRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss counts kilobytes on Linux, so 524,288 becomes 512.0; it is the peak of the whole
    // process since it started, not of one round.
    return double(usage.ru_maxrss) / 1024.0;
}

// One round's world: the temporary folder holds the shared cloud folder, each container's own data
// folder and the photo files, and the writer and reader are two containers on the same cloud and
// zone.
struct Setup {
    QTemporaryDir dir;
    std::shared_ptr<CKContainer> writer, reader;
    QString zone;
    std::vector<nmbench::GeneratedRecord> book;
    // If only records 0 and 3 have a photo this is {0, -1, -1, 1}, naming photos/0.jpg and
    // photos/1.jpg.
    std::vector<int> photoOf; // index of the record's photo file, or -1

    // Built when sent, as the app builds them from its database: the book is never held as
    // 100,000 records at once.
    CKRecord record(size_t i) const
    {
        const auto &g = book[i];
        // The record name is the record's md5, so saving the same index twice addresses the same
        // record, which the one-change phase relies on.
        CKRecord r(kType, CKRecordID(g.md5, CKRecordZoneID(zone)));
        r.setObject("md5", g.md5);
        r.setObject("dayStr", g.dayStr);
        r.setObject("accountName", "DEFAULT");
        r.setObject("categoryTitle", g.tag);
        r.setObject("createdTime", QDateTime::fromMSecsSinceEpoch(g.createdTimeMs, Qt::UTC));
        r.setObject("number", g.number);
        r.setObject("remark", g.remark);
        r.setObject("expression", g.expression);
        r.setObject("positive", g.positive);
        r.setObject("deleted", false);
        r.setObject("categoryModel", CKReference(CKRecordID(g.categoryKey, CKRecordZoneID("NMCategoryModelsZone"))));
        if (photoOf[i] >= 0)
            r.setObject("firstImageAsset", CKAsset(dir.path() + QStringLiteral("/photos/%1.jpg").arg(photoOf[i])));
        return r;
    }
};

// For PostgreSQL the password file's trimmed contents go into an in-memory secret store under the
// server URL, and nothing is stored if the file cannot be opened; for the folder store the cloud
// URL is the shared folder path.
std::shared_ptr<CKContainer> make(bool postgres, const QString &folder, const QString &data)
{
    CKContainer::Options options;
    options.dataFolder = data;
    if (postgres) {
        options.cloudURL = qEnvironmentVariable("NUMMO_TEST_PG_URL");
        auto keychain = std::make_shared<MemorySecretStore>();
        QFile f(qEnvironmentVariable("NUMMO_TEST_PG_PASSFILE"));
        if (f.open(QIODevice::ReadOnly))
            keychain->write(QStringLiteral("NummoCloud"), options.cloudURL, f.readAll().trimmed());
        options.keychain = keychain;
    } else {
        options.cloudURL = folder;
        options.user = QStringLiteral("bench");
    }
    return std::make_shared<CKContainer>(std::move(options));
}

// Blocks the calling thread until the completion block sets the promise, so the promise captured
// by reference outlives its use; callers treat a true result as an error.
CKResult run(CKContainer &c, const std::shared_ptr<CKModifyRecordsOperation> &op)
{
    std::promise<CKResult> done;
    op->modifyRecordsCompletionBlock = [&](auto &, auto &, const CKResult &e) { done.set_value(e); };
    c.privateDatabase().addOperation(op);
    return done.get_future().get();
}

size_t fetchAll(CKContainer &c, const QString &zone, std::optional<CKServerChangeToken> token,
                std::optional<CKServerChangeToken> *out = nullptr)
{
    const CKRecordZoneID id(zone);
    QHash<CKRecordZoneID, CKFetchRecordZoneChangesOperation::ZoneConfiguration> configs;
    // An empty token is passed for the whole-book fetch, and the token from an earlier fetch for
    // the one-change fetch.
    configs.insert(id, {token, 0});
    auto op = std::make_shared<CKFetchRecordZoneChangesOperation>(std::vector<CKRecordZoneID>{id}, configs);
    size_t count = 0;
    std::promise<void> done;
    op->recordChangedBlock = [&](const CKRecord &) { ++count; };
    // The zone's closing token is handed out through out, which phase 2 uses as the starting point
    // of its timed fetch.
    op->recordZoneFetchCompletionBlock = [&](auto &, const std::optional<CKServerChangeToken> &t, auto &, bool,
                                             const CKResult &) {
        if (out)
            *out = t;
    };
    op->fetchRecordZoneChangesCompletionBlock = [&](const CKResult &) { done.set_value(); };
    c.privateDatabase().addOperation(op);
    done.get_future().wait();
    return count;
}

void prepare(Setup &s, bool postgres)
{
    // A fresh zone name from eight characters of a new UUID keeps rounds apart on a shared server.
    s.zone = QStringLiteral("Bench") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    s.writer = make(postgres, s.dir.path() + "/cloud", s.dir.path() + "/w");
    s.reader = make(postgres, s.dir.path() + "/cloud", s.dir.path() + "/r");
    auto zones = std::make_shared<CKModifyRecordZonesOperation>(std::vector<CKRecordZone>{CKRecordZone(CKRecordZoneID(s.zone))},
                                                                std::vector<CKRecordZoneID>());
    std::promise<void> done;
    zones->modifyRecordZonesCompletionBlock = [&](auto &, auto &, const CKResult &) { done.set_value(); };
    s.writer->privateDatabase().addOperation(zones);
    // Waits for the zone to be made before anything is saved.
    done.get_future().wait();

    s.book = nmbench::generateBook();
    QDir().mkpath(s.dir.path() + "/photos");
    int photos = 0;
    s.photoOf.reserve(s.book.size());
    for (const auto &g : s.book) {
        if (g.hasPhoto) {
            QFile f(s.dir.path() + QStringLiteral("/photos/%1.jpg").arg(photos));
            if (f.open(QIODevice::WriteOnly))
                f.write(nmbench::samplePhotoBytes(photos));
        }
        // Photo files are numbered only among the records that have one.
        s.photoOf.push_back(g.hasPhoto ? photos++ : -1);
    }
}

void BM_Cloud(benchmark::State &state, bool postgres)
{
    if (postgres && qEnvironmentVariable("NUMMO_TEST_PG_URL").isEmpty()) {
        state.SkipWithError("NUMMO_TEST_PG_URL is not set");
        return;
    }
    const int phase = int(state.range(0)); // 0 save, 1 fetch from no token, 2 one change
    for (auto _ : state) {
        state.PauseTiming();
        // Made and dropped while the clock is paused: removing the cloud folder and the book
        // takes longer than what is measured.
        auto setup = std::make_unique<Setup>();
        Setup &s = *setup;
        prepare(s, postgres);
        auto saveAll = [&] {
            // Requests of 400: a book of 100,000 records takes 250 requests, and the last takes
            // what remains.
            for (size_t i = 0; i < s.book.size(); i += 400) {
                std::vector<CKRecord> batch;
                for (size_t k = i; k < std::min(s.book.size(), i + 400); ++k)
                    batch.push_back(s.record(k));
                if (auto e = run(*s.writer, std::make_shared<CKModifyRecordsOperation>(batch, std::vector<CKRecordID>()))) {
                    state.SkipWithError(e->localizedDescription().toStdString().c_str());
                    return false;
                }
            }
            return true;
        };
        // Phases 1 and 2 need the book in the cloud first, saved here with the clock paused; a
        // failed save has already set the skip error.
        if (phase != 0 && !saveAll())
            return;
        // For phase 2 the reader first reads everything to get a token, then the writer changes
        // the remark of the middle record (index 50,000 of 100,000), so the timed fetch from that
        // token has one change to bring.
        std::optional<CKServerChangeToken> token;
        if (phase == 2)
            fetchAll(*s.reader, s.zone, std::nullopt, &token);
        CKRecord changed = s.record(s.book.size() / 2);
        changed.setObject("remark", "changed");
        if (phase == 2)
            run(*s.writer, std::make_shared<CKModifyRecordsOperation>(std::vector<CKRecord>{changed}, std::vector<CKRecordID>()));
        state.ResumeTiming();
        size_t fetched = 0;
        if (phase == 0)
            saveAll();
        else if (phase == 1)
            fetched = fetchAll(*s.reader, s.zone, std::nullopt);
        else
            fetched = fetchAll(*s.reader, s.zone, token);
        state.PauseTiming();
        // Phase 0 reports the records sent, the others what the reader received.
        state.counters["records"] = double(phase == 0 ? s.book.size() : fetched);
        setup.reset();
        state.ResumeTiming();
    }
    state.counters["max_rss_mb"] = maxRssMb();
}

} // namespace

// Each store runs phases 0, 1 and 2 once, on wall-clock time since the thread spends the round
// waiting on futures.
BENCHMARK_CAPTURE(BM_Cloud, Folder, false)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Cloud, Postgres, true)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
