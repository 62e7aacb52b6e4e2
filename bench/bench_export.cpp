// The settings data tools on a generated book of 100,000 records: the full CSV export (on a
// thread with its own connection, as the export queue runs it) and the full erase of the book.
// With NM_EXPORT_ROUNDTRIP=folder it also leaves the export and the book's own figures there for
// scripts/check_csv_export.py.

#include "BookDatabase.h"
#include "Database.h"
#include "Glossmer.h"
#include "LocalTimeZone.h"
#include "NMBackgroundWorker.h"
#include "NMCSVCreator.h"
#include "NMDatabase.h"
#include "NMEraseLocalData.h"
#include "NMSingleRecordModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

QString gBookFile;
QString gBookCopy;

// Runs block on a fresh thread with its own connection.
void onThread(const std::function<void(nm::db::Database &)> &block)
{
    QThread *thread = QThread::create([&block] {
        if (auto *db = nm::db::Database::defaultDatabase())
            block(*db);
        nm::db::Database::closeThreadDatabases();
    });
    thread->start();
    thread->wait();
    delete thread;
}

void closeAllConnections()
{
    // The worker's thread closes its connections as it ends.
    NMBackgroundWorker::sharedInstance().stop();
    nm::db::Database::closeThreadDatabases();
}

// Puts the generated book back in place (every connection closed).
bool restoreBook()
{
    closeAllConnections();
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(gBookFile + suffix);
    return QFile::copy(gBookCopy, gBookFile);
}

void BM_ExportBook(benchmark::State &state)
{
    const QString folder = QDir::tempPath() + "/nummo-bench-export";
    qint64 bytes = 0;
    for (auto _ : state) {
        bool ok = false;
        onThread([&](nm::db::Database &db) {
            ok = NMCSVCreator::writeBookFile(db, folder, NMCSVCreator::defaultFileName());
            bytes = QFileInfo(QDir(folder).filePath(NMCSVCreator::defaultFileName())).size();
        });
        if (!ok)
            state.SkipWithError("the export could not be written");
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ExportBook)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EraseBook(benchmark::State &state)
{
    qint64 erased = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!restoreBook()) {
            state.SkipWithError("the book could not be restored");
            break;
        }
        state.ResumeTiming();
        // This program's main thread is no window: it may wait for the erase.
        NMBackgroundWorker::MainThreadWait waits;
        const NMEraseLocalData::Result result = NMEraseLocalData::eraseAllData();
        if (!result.ok)
            state.SkipWithError("the erase failed");
        erased = result.erased;
    }
    state.counters["erased"] = double(erased);
}
BENCHMARK(BM_EraseBook)->Unit(benchmark::kMillisecond)->Iterations(3);

// Records whose stored amounts are not plain decimals, as old or synced books hold them.
void addOddAmounts(nm::db::Database &db)
{
    const QDateTime at(QDate(2020, 1, 1), QTime(12, 0));
    db.write([&] {
        int minute = 0;
        for (const char *number : {"1e3", "12,50", "-5", " 7", "12.345"}) {
            for (const bool positive : {false, true}) {
                NMSingleRecordModel r;
                r.dayStr = QStringLiteral("20200101");
                r.accountName = QStringLiteral("DEFAULT");
                r.createdTime = at.addSecs(60 * ++minute);
                r.number = QString::fromLatin1(number);
                r.positive = positive;
                db.addOrUpdate(r);
            }
        }
    });
}

// The export and the database's own figures, for the round trip through Python's csv module:
// the totals and, in file order, each record's figure by the app's rule and its stored text.
bool writeRoundTrip(const QString &folder)
{
    bool ok = false;
    onThread([&](nm::db::Database &db) {
        addOddAmounts(db);
        qint64 count = 0, income = 0, expense = 0;
        QJsonArray rows;
        db.query<NMSingleRecordModel>(QStringLiteral("deleted == false"))
            .sorted(QStringLiteral("dayStr"), false)
            .sorted(QStringLiteral("createdTime"), false)
            .forEachValues({QStringLiteral("number"), QStringLiteral("positive")}, [&](const QVariantList &row) {
                const QString number = row.value(0).toString();
                const bool positive = row.value(1).toBool();
                const qint64 cents = NMSingleRecordModel::centsOfNumber(number);
                ++count;
                (positive ? income : expense) += cents;
                rows.append(QJsonObject{{"cents", positive ? cents : -cents}, {"stored", number}});
                return true;
            });
        const QJsonObject figures{{"records", count}, {"income_cents", income}, {"expense_cents", expense}, {"rows", rows}};
        QFile json(folder + "/figures.json");
        ok = NMCSVCreator::writeFile(folder, "book.csv", NMCSVCreator::csvOfBook(db)) && json.open(QIODevice::WriteOnly)
             && json.write(QJsonDocument(figures).toJson()) > 0;
    });
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    nm::pinLocalTimeZone(); // as the app does first
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    for (const char *var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString path = dir.path() + "/" + var;
        QDir().mkpath(path);
        qputenv(var, path.toUtf8());
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nummo"));
    if (!NMDatabase::configureDefault())
        return 1;
    Glossmer::sharedInstance().setLanguage(Glossmer::availableLanguagesArray().at(0));
    nmbench::fillDefaultDatabaseWithBook();
    gBookFile = nm::db::Database::defaultDatabase()->configuration().path;
    gBookCopy = dir.path() + "/book-copy.sqlite";
    closeAllConnections();
    if (!QFile::copy(gBookFile, gBookCopy))
        return 1;
    const QString roundTrip = qEnvironmentVariable("NM_EXPORT_ROUNDTRIP");
    if (!roundTrip.isEmpty() && (!writeRoundTrip(roundTrip) || !restoreBook()))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    closeAllConnections();
    NMBackgroundWorker::sharedInstance().stop();
    return 0;
}
