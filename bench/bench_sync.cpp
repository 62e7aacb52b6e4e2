// The sync engine on the generated 100,000-record book and the folder store, in one process:
// device A pushes its whole book into an empty cloud as a first device does (the book's names
// recorded, the zones made, a fetch pass, then the uploads), then once more by pushAll; device
// B, empty, runs its first pass; then one record changed on A is fetched and applied by B. They
// run in this order and share one cloud. Peak memory is reported as the counter max_rss_mb.

#include "BookDatabase.h"
#include "CKContainer.h"
#include "CKModifyRecordsOperation.h"
#include "Database.h"
#include "NMDatabase.h"
#include "NMPrivateDatabaseManager.h"
#include "NMSingleRecordModel.h"
#include "NMSyncEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <future>
#include <sys/resource.h>

using namespace nm;

namespace {

double maxRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct World {
    QTemporaryDir dir;
    std::shared_ptr<CKContainer> containerA, containerB;
    std::unique_ptr<NMPrivateDatabaseManager> a, b;
};

World &world()
{
    static World w;
    return w;
}

std::shared_ptr<CKContainer> makeContainer(const QString &data)
{
    CKContainer::Options options;
    options.cloudURL = world().dir.path() + QStringLiteral("/cloud");
    options.user = QStringLiteral("bench");
    options.dataFolder = data;
    return std::make_shared<CKContainer>(std::move(options));
}

// Runs the GUI thread's events until done is set.
void waitFor(const std::atomic<bool> &done)
{
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done)
            QThread::usleep(200);
    }
}

// Device B's objects work on their own database file.
std::vector<std::unique_ptr<NMSyncable>> objectsFor(const QString &databasePath)
{
    auto objects = NMSyncEngine::makeSyncObjects();
    if (!databasePath.isEmpty())
        for (auto &o : objects)
            o->setDatabaseConfig(NMDatabase::configurationAt(databasePath));
    return objects;
}

void clearTokens(NMPrivateDatabaseManager &m)
{
    for (const auto &o : m.syncObjects())
        o->setZoneChangesToken(std::nullopt);
    m.setDatabaseChangeToken(std::nullopt);
}

void BM_FirstPushOfTheWholeBook(benchmark::State &state)
{
    World &w = world();
    nmbench::fillDefaultDatabaseWithBook();
    w.containerA = makeContainer(w.dir.path() + QStringLiteral("/a"));
    w.a = std::make_unique<NMPrivateDatabaseManager>(objectsFor({}), w.containerA, w.dir.path() + QStringLiteral("/a/outbox"));
    w.a->prepare();
    w.a->setOnline(true);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        w.a->createCustomZonesIfAllowed();
        // Done when the zones are marked and the outbox holds nothing more.
        while (!NMSyncable::isCustomZoneCreated() || w.a->outbox().hasWhole() || !w.a->outbox().isEmpty()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(500);
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["max_rss_mb"] = maxRssMb();
}

void BM_PushAll(benchmark::State &state)
{
    World &w = world();
    for (auto _ : state) {
        std::atomic<bool> done{false};
        CKResult result;
        QElapsedTimer timer;
        timer.start();
        w.a->pushAll([&](const CKResult &error) {
            result = error;
            done = true;
        });
        waitFor(done);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (result)
            state.SkipWithError(result->localizedDescription().toStdString().c_str());
    }
    state.counters["max_rss_mb"] = maxRssMb();
}

void BM_FirstPassOfAnEmptyDevice(benchmark::State &state)
{
    World &w = world();
    // A's uploads are all confirmed; B starts from nothing (the tokens are process-wide).
    w.containerA->waitUntilIdle();
    w.containerB = makeContainer(w.dir.path() + QStringLiteral("/b"));
    w.b = std::make_unique<NMPrivateDatabaseManager>(objectsFor(w.dir.path() + QStringLiteral("/b/default.sqlite")),
                                                     w.containerB, w.dir.path() + QStringLiteral("/b/outbox"));
    w.b->prepare();
    for (auto _ : state) {
        clearTokens(*w.b);
        std::atomic<bool> done{false};
        CKResult result;
        QElapsedTimer timer;
        timer.start();
        w.b->fetchChangesInDatabaseWithCallback([&](const CKResult &error) {
            result = error;
            done = true;
        });
        waitFor(done);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (result)
            state.SkipWithError(result->localizedDescription().toStdString().c_str());
    }
    db::Database *dbB = db::Database::open(NMDatabase::configurationAt(w.dir.path() + QStringLiteral("/b/default.sqlite")));
    state.counters["records"] = dbB ? double(dbB->count(db::QuerySpec(dbB, &NMSingleRecordModel::schema()))) : 0.0;
    state.counters["max_rss_mb"] = maxRssMb();
}

void BM_OneChangeFetchedAndApplied(benchmark::State &state)
{
    World &w = world();
    db::Database *dbA = db::Database::defaultDatabase();
    db::QuerySpec one(dbA, &NMSingleRecordModel::schema());
    std::optional<NMSingleRecordModel> record;
    dbA->fetch(
        one,
        [&]() -> void * {
            record.emplace();
            return &*record;
        },
        1);
    if (!record) {
        state.SkipWithError("no record");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        // The change reaches the cloud outside the timing.
        record->remark = QStringLiteral("changed %1").arg(++round);
        std::promise<void> saved;
        auto op = std::make_shared<CKModifyRecordsOperation>(std::vector<CKRecord>{record->record()}, std::vector<CKRecordID>());
        op->modifyRecordsCompletionBlock = [&](auto &, auto &, const CKResult &) { saved.set_value(); };
        w.containerA->privateDatabase().addOperation(op);
        saved.get_future().wait();

        std::atomic<bool> done{false};
        QElapsedTimer timer;
        timer.start();
        w.b->fetchChangesInDatabaseWithCallback([&](const CKResult &) { done = true; });
        waitFor(done);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    db::Database *dbB = db::Database::open(NMDatabase::configurationAt(w.dir.path() + QStringLiteral("/b/default.sqlite")));
    auto applied = dbB ? dbB->object<NMSingleRecordModel>(record->md5) : std::nullopt;
    if (!applied || applied->remark != record->remark)
        state.SkipWithError("the change did not arrive");
    state.counters["max_rss_mb"] = maxRssMb();
}

} // namespace

BENCHMARK(BM_FirstPushOfTheWholeBook)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushAll)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPassOfAnEmptyDevice)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneChangeFetchedAndApplied)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Nummo"));
    // Everything (settings, the book, attachments) in a temporary home.
    QTemporaryDir home;
    for (const char *var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(var, (home.path() + QLatin1Char('/') + QString::fromLatin1(var)).toUtf8());
    NMDatabase::configureDefault();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world().a.reset();
    world().b.reset();
    world().containerA.reset();
    world().containerB.reset();
    return 0;
}
