// The sync engine on the generated 100,000-record book and the folder store. Each repetition
// builds a world of its own (a cloud folder and the devices' folders), and each device is a
// process of its own (this program started with --device), which times its own steps and
// reports its own peak memory (device_peak_mb):
//   BM_FirstPushOfTheWholeBook     device A pushes its whole book into an empty cloud as a first
//                                  device does (the names recorded, the zones made, a fetch pass,
//                                  then the uploads, until the outbox is empty)
//   BM_PushAll                     A, started again after that push, ends its first pass and
//                                  sends everything again by pushAll (timed: the pushAll)
//   BM_FirstPassOfAnEmptyDevice    device B, empty, runs its first pass over a cloud holding the
//                                  book
//   BM_OneChangeFetchedAndApplied  B, after that pass, fetches and applies one record changed in
//                                  the cloud (20 changes per repetition)
// The book is generated once by a child process and copied into every device A; the cloud that
// holds it is pushed once and copied into every world of B.

#include "BookDatabase.h"
#include "CKContainer.h"
#include "CKModifyRecordsOperation.h"
#include "Database.h"
#include "Folders.h"
#include "NMBackgroundWorker.h"
#include "NMDatabase.h"
#include "NMPrivateDatabaseManager.h"
#include "NMSingleRecordModel.h"
#include "NMSyncEngine.h"
#include "SharedQueues.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <future>
#include <iostream>
#include <optional>

using namespace nm;

namespace {

const char *kHomeVars[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};

void pointHomeAt(const QString &root, QProcessEnvironment *env = nullptr)
{
    for (const char *var : kHomeVars) {
        const QString path = root + QLatin1Char('/') + QString::fromLatin1(var);
        QDir().mkpath(path);
        if (env)
            env->insert(QString::fromLatin1(var), path);
        else
            qputenv(var, path.toUtf8());
    }
}

QString dataFolderOf(const QString &root) { return root + QStringLiteral("/XDG_DATA_HOME/Nummo"); }

bool copyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

void runEventsUntil(const std::function<bool()> &done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done())
            QThread::usleep(500);
    }
}

// ---- A device: its own process, one command a line on standard input.
//   push     the whole book as a first device         -> "ms T"
//   pass     one fetch pass                          -> "ms T records N" | "error TEXT"
//   pushall  everything again                        -> "ms T" | "error TEXT"
//   any      one record of the book                  -> "any MD5"
//   remark MD5                                       -> "remark TEXT"
//   peak     the process's peak resident memory      -> "peak MB"
//   quit

double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

int runDevice(const QString &cloud)
{
    if (!NMDatabase::configureDefault())
        return 1;
    CKContainer::Options options;
    options.cloudURL = cloud;
    options.user = QStringLiteral("bench");
    auto device = std::make_unique<NMPrivateDatabaseManager>(NMSyncEngine::makeSyncObjects(),
                                                             std::make_shared<CKContainer>(std::move(options)),
                                                             Folders::documents() + QStringLiteral("/NMSyncOutbox.sqlite"));
    device->prepare();
    device->setOnline(true);
    db::Database *db = db::Database::defaultDatabase();
    auto say = [](const QString &line) { std::cout << line.toStdString() << std::endl; };
    std::string input;
    while (std::getline(std::cin, input)) {
        const QStringList words = QString::fromStdString(input).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString command = words.value(0);
        QElapsedTimer timer;
        timer.start();
        auto ms = [&] { return QStringLiteral("ms %1").arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 3); };
        if (command == QStringLiteral("push")) {
            device->createCustomZonesIfAllowed();
            runEventsUntil([&] {
                return NMSyncable::isCustomZoneCreated() && !device->outbox().hasWhole() && device->outbox().isEmpty();
            });
            say(ms());
        } else if (command == QStringLiteral("pass") || command == QStringLiteral("pushall")) {
            std::atomic<bool> done{false};
            CKResult result;
            auto end = [&](const CKResult &error) {
                result = error;
                done = true;
            };
            if (command == QStringLiteral("pass"))
                device->fetchChangesInDatabaseWithCallback(end);
            else
                device->pushAll(end);
            runEventsUntil([&] { return done.load(); });
            if (result)
                say(QStringLiteral("error ") + result->localizedDescription());
            else if (command == QStringLiteral("pass"))
                say(ms() + QStringLiteral(" records %1").arg(db->count(db::QuerySpec(db, &NMSingleRecordModel::schema()))));
            else
                say(ms());
        } else if (command == QStringLiteral("any")) {
            std::optional<NMSingleRecordModel> one;
            db->fetch(
                db::QuerySpec(db, &NMSingleRecordModel::schema()),
                [&]() -> void * {
                    one.emplace();
                    return &*one;
                },
                1);
            say(QStringLiteral("any ") + (one ? one->md5 : QString()));
        } else if (command == QStringLiteral("remark")) {
            const auto record = db->object<NMSingleRecordModel>(words.value(1));
            say(QStringLiteral("remark ") + (record ? record->remark : QString()));
        } else if (command == QStringLiteral("peak")) {
            say(QStringLiteral("peak %1").arg(peakMb(), 0, 'f', 1));
        } else if (command == QStringLiteral("quit")) {
            break;
        } else {
            say(QStringLiteral("unknown"));
        }
    }
    device->waitUntilHandedOver();
    device->container().waitUntilIdle();
    device.reset();
    NMBackgroundWorker::sharedInstance().stop();
    db::Database::closeThreadDatabases();
    stopSharedQueues();
    return 0;
}

// ---- The benchmarks' side.

class Device {
public:
    // The device of folder root (made if missing) on the world's cloud.
    Device(const QString &root, const QString &cloud)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        pointHomeAt(root, &env);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--device"), cloud});
    }
    ~Device()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.write("quit\n");
        process_.closeWriteChannel();
        if (!process_.waitForFinished(120000))
            process_.kill();
    }
    // The answer to one command; empty when the device ended.
    QString ask(const QString &command)
    {
        process_.write(command.toUtf8() + '\n');
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(-1))
                return {};
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    // The seconds of a step whose answer starts "ms T"; nullopt (and the benchmark skipped)
    // otherwise.
    std::optional<double> timed(benchmark::State &state, const QString &command, QString *answer = nullptr)
    {
        const QString line = ask(command);
        if (answer)
            *answer = line;
        if (!line.startsWith(QStringLiteral("ms "))) {
            state.SkipWithError((command + QStringLiteral(": ") + line).toStdString().c_str());
            return std::nullopt;
        }
        return line.section(QLatin1Char(' '), 1, 1).toDouble() / 1000.0;
    }
    double peak() { return ask(QStringLiteral("peak")).section(QLatin1Char(' '), 1, 1).toDouble(); }

private:
    QProcess process_;
};

struct World {
    QTemporaryDir dir;
    QString cloud() const { return dir.path() + QStringLiteral("/cloud"); }
    QString device(const char *name) const { return dir.path() + QLatin1Char('/') + QString::fromLatin1(name); }
    // Device A of this world, holding the generated book.
    QString deviceWithBook() const
    {
        const QString root = device("a");
        copyFolder(dataFolderOf(qEnvironmentVariable("NM_BENCH_HOME")), dataFolderOf(root));
        return root;
    }
};

// A cloud holding the whole book, made once.
const QString &cloudTemplate()
{
    static World world;
    static bool made = false;
    if (!made) {
        made = true;
        Device a(world.deviceWithBook(), world.cloud());
        a.ask(QStringLiteral("push"));
    }
    static const QString cloud = world.cloud();
    return cloud;
}

void BM_FirstPushOfTheWholeBook(benchmark::State &state)
{
    for (auto _ : state) {
        World world;
        Device a(world.deviceWithBook(), world.cloud());
        const auto seconds = a.timed(state, QStringLiteral("push"));
        if (!seconds)
            return;
        state.SetIterationTime(*seconds);
        state.counters["device_peak_mb"] = a.peak();
    }
}

void BM_PushAll(benchmark::State &state)
{
    for (auto _ : state) {
        World world;
        const QString root = world.deviceWithBook();
        Device(root, world.cloud()).ask(QStringLiteral("push"));
        Device a(root, world.cloud());
        if (!a.timed(state, QStringLiteral("pass")))
            return;
        const auto seconds = a.timed(state, QStringLiteral("pushall"));
        if (!seconds)
            return;
        state.SetIterationTime(*seconds);
        state.counters["device_peak_mb"] = a.peak();
    }
}

void BM_FirstPassOfAnEmptyDevice(benchmark::State &state)
{
    const QString cloud = cloudTemplate();
    for (auto _ : state) {
        World world;
        copyFolder(cloud, world.cloud());
        Device b(world.device("b"), world.cloud());
        QString answer;
        const auto seconds = b.timed(state, QStringLiteral("pass"), &answer);
        if (!seconds)
            return;
        state.SetIterationTime(*seconds);
        state.counters["records"] = answer.section(QLatin1Char(' '), 3, 3).toDouble();
        state.counters["device_peak_mb"] = b.peak();
    }
}

void BM_OneChangeFetchedAndApplied(benchmark::State &state)
{
    World world;
    copyFolder(cloudTemplate(), world.cloud());
    Device b(world.device("b"), world.cloud());
    if (!b.timed(state, QStringLiteral("pass")))
        return;
    const QString md5 = b.ask(QStringLiteral("any")).section(QLatin1Char(' '), 1);
    CKContainer::Options options;
    options.cloudURL = world.cloud();
    options.user = QStringLiteral("bench");
    options.dataFolder = world.device("other");
    CKContainer other(std::move(options));
    const CKRecordID id(md5, NMBaseModel::zoneIDForClass(NMSingleRecordModel::schema()));
    QString remark;
    int round = 0;
    for (auto _ : state) {
        // The change reaches the cloud outside the timing: only its field, merged there.
        remark = QStringLiteral("changed%1").arg(++round);
        CKRecord change(NMSingleRecordModel::schema().className, id);
        change.setObject(QStringLiteral("remark"), CKRecordValue(remark));
        std::promise<CKResult> saved;
        auto op = std::make_shared<CKModifyRecordsOperation>(std::vector<CKRecord>{change}, std::vector<CKRecordID>());
        op->modifyRecordsCompletionBlock = [&](auto &, auto &, const CKResult &error) { saved.set_value(error); };
        other.privateDatabase().addOperation(op);
        if (const CKResult error = saved.get_future().get()) {
            state.SkipWithError(error->localizedDescription().toStdString().c_str());
            return;
        }
        const auto seconds = b.timed(state, QStringLiteral("pass"));
        if (!seconds)
            return;
        state.SetIterationTime(*seconds);
    }
    if (b.ask(QStringLiteral("remark ") + md5) != QStringLiteral("remark ") + remark)
        state.SkipWithError("the change did not arrive");
    state.counters["device_peak_mb"] = b.peak();
}

} // namespace

BENCHMARK(BM_FirstPushOfTheWholeBook)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushAll)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPassOfAnEmptyDevice)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneChangeFetchedAndApplied)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list.append(QString::fromLocal8Bit(argv[i]));
        return list;
    }();
    if (args.value(0) == QStringLiteral("--device")) {
        // The folders come from the parent.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Nummo"));
        return runDevice(args.value(1));
    }
    QTemporaryDir home;
    const bool filler = args.value(0) == QStringLiteral("--fill");
    if (!filler) {
        // The generated book lives here, written by a child so that the parent stays small.
        pointHomeAt(home.path());
        qputenv("NM_BENCH_HOME", home.path().toUtf8());
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Nummo"));
    if (filler) {
        if (!NMDatabase::configureDefault())
            return 1;
        nmbench::fillDefaultDatabaseWithBook();
        NMBackgroundWorker::sharedInstance().stop();
        db::Database::closeThreadDatabases();
        stopSharedQueues();
        return 0;
    }
    if (QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("--fill")}) != 0) {
        std::cerr << "the book could not be written" << std::endl;
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
