// Two devices of one user as two harness processes with their own folders and one cloud: the
// folder store, and PostgreSQL when NUMMO_TEST_PG_URL names a server (as the login role
// NUMMO_TEST_PG_OTHER_USER, password in the file NUMMO_TEST_PG_PASSFILE). Every scenario runs on
// both.

#include "SmallDisk.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QProcess>
#include <QThread>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

class Device {
public:
    Device(const QString &root, const QString &cloud, const QString &faults, const QString &pgpass,
           const QHash<QString, QString> &extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const QString dir = root + QLatin1Char('/') + QString::fromLatin1(var);
            QDir().mkpath(dir);
            env.insert(QString::fromLatin1(var), dir);
        }
        env.insert(QStringLiteral("NUMMO_CLOUD_URL"), cloud);
        env.insert(QStringLiteral("NUMMO_CLOUD_FAULTS"), faults);
        if (!pgpass.isEmpty())
            env.insert(QStringLiteral("PGPASSFILE"), pgpass);
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            env.insert(it.key(), it.value());
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(NM_SYNC_HARNESS), {});
    }
    ~Device()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        send(QStringLiteral("quit"));
        if (!process_.waitForFinished(30000))
            process_.kill();
    }
    // kill -9: no clean-up of any kind.
    void crash()
    {
        process_.kill();
        process_.waitForFinished(10000);
    }
    // Until the process ended by itself; false when it still runs after timeoutMs.
    bool waitForEnd(int timeoutMs = 60000)
    {
        return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
    }
    void send(const QString &line)
    {
        process_.write(line.toUtf8() + '\n');
        process_.waitForBytesWritten(1000);
    }
    // The first line starting with prefix (lines before it are kept in seen()).
    QString expect(const QString &prefix, int timeoutMs = 60000)
    {
        QString found;
        nmtest::waitUntil(
            [&] {
                process_.waitForReadyRead(20);
                while (process_.canReadLine()) {
                    const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                    seen_.append(line);
                    if (line.startsWith(prefix)) {
                        found = line;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    QString ask(const QString &command, const QString &answer)
    {
        send(command);
        return expect(answer);
    }
    // Waits until the outbox is empty; the last answer.
    QString settle()
    {
        QString answer;
        for (int i = 0; i < 40; ++i) {
            answer = ask(QStringLiteral("idle"), QStringLiteral("idle"));
            if (answer == QStringLiteral("idle 0"))
                break;
        }
        return answer;
    }
    QStringList book()
    {
        send(QStringLiteral("print"));
        const qsizetype from = seen_.size();
        expect(QStringLiteral("end"));
        return seen_.mid(from).filter(QStringLiteral("record "));
    }
    const QStringList &seen() const { return seen_; }
    QString log() const { return seen_.join(QLatin1Char('\n')); }

private:
    QProcess process_;
    QStringList seen_;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

enum class Backend { Folder, Postgres };

struct World {
    QTemporaryDir dir;
    QString cloud;
    QString pgpass;

    QString faults(const QString &name) const { return dir.path() + QLatin1Char('/') + name + QStringLiteral(".json"); }
    void setOffline(const QString &name, bool offline) const
    {
        writeFile(faults(name), offline ? QByteArray(R"({"networkOff": true})") : QByteArray("{}"));
    }
    std::unique_ptr<Device> launch(const QString &name, const QHash<QString, QString> &extra = {}) const
    {
        if (!QFile::exists(faults(name)))
            setOffline(name, false);
        return std::make_unique<Device>(dir.path() + QLatin1Char('/') + name, cloud, faults(name), pgpass, extra);
    }
    // A device that synced before, started again: its first pass has ended.
    std::unique_ptr<Device> relaunch(const QString &name) const
    {
        auto d = launch(name);
        EXPECT_FALSE(d->expect(QStringLiteral("didend")).isEmpty()) << d->log().toStdString();
        return d;
    }
    // A device that has finished its first pass.
    std::unique_ptr<Device> device(const QString &name) const
    {
        auto d = launch(name);
        EXPECT_FALSE(d->expect(QStringLiteral("first.didend")).isEmpty()) << d->log().toStdString();
        return d;
    }
};

QString md5Of(const QString &answer) { return answer.section(QLatin1Char(' '), 1); }

// Statements on the cloud's own tables, as its administrator would run them: the folder
// store's file, or the PostgreSQL login's rows (psql). The rows of the last statement, columns
// joined by '|'.
// Rows of sql on an SQLite file, columns joined by '|'; the error, if any, in why.
QStringList sqliteRows(const QString &path, const QByteArray &sql, int flags, QString *why)
{
    QStringList rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        *why = QStringLiteral("%1 cannot be opened").arg(path);
        sqlite3_close(db);
        return rows;
    }
    sqlite3_busy_timeout(db, 10000);
    char *message = nullptr;
    if (sqlite3_exec(
            db, sql.constData(),
            [](void *out, int n, char **values, char **) {
                QStringList columns;
                for (int i = 0; i < n; ++i)
                    columns.append(QString::fromUtf8(values[i] ? values[i] : ""));
                static_cast<QStringList *>(out)->append(columns.join(QLatin1Char('|')));
                return 0;
            },
            &rows, &message)
        != SQLITE_OK)
        *why = QString::fromUtf8(message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    return rows;
}

QStringList storeRows(const World &w, const QByteArray &sql)
{
    if (!w.cloud.startsWith(QStringLiteral("postgres"))) {
        const QStringList files = QDir(w.cloud).entryList({QStringLiteral("*.nummocloud")}, QDir::Files);
        EXPECT_EQ(files.size(), 1) << w.cloud.toStdString();
        QString why = files.isEmpty() ? QStringLiteral("no store") : QString();
        const QStringList rows =
            files.isEmpty() ? QStringList() : sqliteRows(QDir(w.cloud).filePath(files.first()), sql, SQLITE_OPEN_READWRITE, &why);
        EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        return rows;
    }
    QStringList rows;
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSFILE"), w.pgpass);
    psql.setProcessEnvironment(env);
    psql.start(QStringLiteral("psql"), {"-X", "-q", "-A", "-t", "-F", "|", "-v", "ON_ERROR_STOP=1", "-d", w.cloud});
    psql.write("SET search_path TO nummo;\n" + sql + "\n");
    psql.closeWriteChannel();
    EXPECT_TRUE(psql.waitForFinished(30000));
    EXPECT_EQ(psql.exitCode(), 0) << psql.readAllStandardError().toStdString();
    for (const QString &line : QString::fromUtf8(psql.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows.append(line);
    return rows;
}

// The zones and their records gone from the store without a deletion (an administrator's
// clean-up); newStore: the user's history too, as a new, empty store.
void loseZones(const World &w, bool newStore = false)
{
    storeRows(w, QByteArray("DELETE FROM assets; DELETE FROM tombstones; DELETE FROM records; DELETE FROM zones;")
                     + (newStore ? " DELETE FROM users;" : ""));
}

// The names the store holds, by record type, as "type name" (sorted).
QStringList storeNames(const World &w, const QByteArray &where = "1 = 1")
{
    QStringList names = storeRows(w, "SELECT type || ' ' || name FROM records WHERE " + where + ";");
    names.sort();
    return names;
}

QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

// What waits in the outbox of a device that has quit, as "type name" (sorted).
QStringList outboxOf(const World &w, const QString &device)
{
    const QString path = w.dir.path() + QLatin1Char('/') + device + QStringLiteral("/XDG_DATA_HOME/Nummo/NMSyncOutbox.sqlite");
    QStringList rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "no outbox at " << path.toStdString();
        return rows;
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type || ' ' || name FROM pending", -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            rows.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return sorted(rows);
}

// Waits (up to timeoutMs) until the device's book is expected (sorted), without asking for a
// pass: what arrives comes by the engine's own fetches. The last book seen.
QStringList awaitBook(Device &d, QStringList expected, int timeoutMs = 30000)
{
    expected.sort();
    QStringList book;
    nmtest::waitUntil(
        [&] {
            book = d.book();
            return book == expected;
        },
        timeoutMs);
    return book;
}

// The same for one answer of a command.
QString awaitAnswer(Device &d, const QString &command, const QString &expected, int timeoutMs = 60000)
{
    QString answer;
    nmtest::waitUntil(
        [&] {
            answer = d.ask(command, command.section(QLatin1Char(' '), 0, 0));
            return answer == expected;
        },
        timeoutMs);
    return answer;
}

constexpr int kBook = 2000;
const QString kZoneFlag = QStringLiteral("default NummosZonehasCustomZoneCreatedKey");

// A first device holding a book is killed during its first push (faults make the moment), then
// started again: the cloud ends with every record, day and category, titles included, as a
// new device sees.
void crashDuringFirstPush(const World &w, const QByteArray &faults, const std::function<void(Device &)> &until)
{
    writeFile(w.faults(QStringLiteral("a")), faults);
    const QHash<QString, QString> book{{QStringLiteral("NUMMO_HARNESS_BOOK"), QString::number(kBook)}};
    auto a = w.launch(QStringLiteral("a"), book);
    ASSERT_EQ(a->expect(QStringLiteral("book")), QStringLiteral("book %1").arg(kBook));
    until(*a);
    a->crash();
    a.reset();
    w.setOffline(QStringLiteral("a"), false);
    a = w.launch(QStringLiteral("a"), book);
    EXPECT_FALSE(a->expect(QStringLiteral("didend")).isEmpty()) << a->log().toStdString();
    EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
    const QString census = a->ask(QStringLiteral("census"), QStringLiteral("census"));
    EXPECT_EQ(census, QStringLiteral("census %1 %2 0").arg(kBook).arg((kBook + 4) / 5));
    const QString titles = a->ask(QStringLiteral("titles"), QStringLiteral("titles"));
    auto c = w.device(QStringLiteral("c"));
    EXPECT_EQ(c->ask(QStringLiteral("census"), QStringLiteral("census")), census) << c->log().toStdString();
    const QStringList theirs = c->ask(QStringLiteral("titles"), QStringLiteral("titles")).mid(7).split(QLatin1Char('|'));
    for (const QString &title : titles.mid(7).split(QLatin1Char('|')))
        EXPECT_TRUE(theirs.contains(title)) << title.toStdString();
}

// The zones vanish from the store (not deleted by the user) while B is offline; both devices
// then find them missing or new, make them again and send their books, so nothing is dropped.
void zonesLostOnTheServer(const World &w, bool newStore)
{
    auto a = w.device(QStringLiteral("a"));
    auto b = w.device(QStringLiteral("b"));
    // B never hears of x: after the loss only A holds it.
    w.setOffline(QStringLiteral("b"), true);
    const QString x = md5Of(a->ask(QStringLiteral("add 5.00 kept"), QStringLiteral("added")));
    EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
    loseZones(w, newStore);
    w.setOffline(QStringLiteral("b"), false);
    // B's next upload finds no zone: B makes the zones again and sends its whole book.
    const QString y = md5Of(b->ask(QStringLiteral("add 6.00 new"), QStringLiteral("added")));
    EXPECT_EQ(b->settle(), QStringLiteral("idle 0"));
    // A's tokens are of the lost zones: what the new ones lack was never deleted, so A sends
    // its book again instead of dropping it.
    const QStringList expected =
        sorted({QStringLiteral("record %1 5.00 kept").arg(x), QStringLiteral("record %1 6.00 new").arg(y)});
    EXPECT_EQ(awaitBook(*a, expected), expected) << a->log().toStdString();
    EXPECT_EQ(awaitBook(*b, expected), expected) << b->log().toStdString();
    EXPECT_TRUE(a->seen().filter(QRegularExpression(QStringLiteral("^alert "))).isEmpty()) << a->log().toStdString();
}

// A upgrades the standard old store (12 records), deletes one converted record and purges it
// as at quit. The book it is left with (sorted).
QStringList upgradeDeleteAndPurge(Device &a)
{
    EXPECT_EQ(a.ask(QStringLiteral("legacy"), QStringLiteral("legacy")), QStringLiteral("legacy 12"));
    EXPECT_EQ(a.ask(QStringLiteral("upgrade"), QStringLiteral("upgrade")), QStringLiteral("upgraded 12 0 0"))
        << a.log().toStdString();
    EXPECT_EQ(a.settle(), QStringLiteral("idle 0"));
    QStringList book = sorted(a.book());
    EXPECT_EQ(book.size(), 12) << a.log().toStdString();
    if (book.isEmpty())
        return book;
    const QString deleted = book.takeFirst().section(QLatin1Char(' '), 1, 1);
    EXPECT_EQ(a.ask(QStringLiteral("delete ") + deleted, QStringLiteral("deleted")), QStringLiteral("deleted"));
    EXPECT_EQ(a.settle(), QStringLiteral("idle 0"));
    a.ask(QStringLiteral("purge"), QStringLiteral("purged"));
    return book;
}

// B, holding A's book, upgrades the same old store: it converts nothing, and A, B and what a
// device starting afresh receives of the cloud all end with A's book; the cloud lists the 12
// identities as converted.
void expectUpgradeRevivesNothing(const World &w, Device &a, Device &b, const QStringList &book)
{
    EXPECT_EQ(sorted(b.book()), book);
    EXPECT_EQ(b.ask(QStringLiteral("upgrade"), QStringLiteral("upgrade")), QStringLiteral("upgraded 0 11 1"))
        << b.log().toStdString();
    EXPECT_EQ(b.ask(QStringLiteral("oldrows"), QStringLiteral("oldrows")), QStringLiteral("oldrows 0"));
    EXPECT_EQ(b.settle(), QStringLiteral("idle 0"));
    EXPECT_EQ(a.ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
    EXPECT_EQ(sorted(a.book()), book);
    EXPECT_EQ(sorted(b.book()), book);
    auto fresh = w.device(QStringLiteral("fresh"));
    EXPECT_EQ(sorted(fresh->book()), book) << fresh->log().toStdString();
    EXPECT_EQ(storeNames(w, "type = 'NMUpgradedRecord'").size(), 12);
}

// Two records added offline, the device quits, its outbox file is damaged (wholly replaced by
// random bytes, or its pages after the first overwritten); started online, it keeps the damaged
// file aside byte for byte, makes a new outbox and both records reach the cloud.
void damagedOutbox(const World &w, bool wholeFile)
{
    auto a = w.device(QStringLiteral("a"));
    w.setOffline(QStringLiteral("a"), true);
    const QString one = md5Of(a->ask(QStringLiteral("add 1.00 one"), QStringLiteral("added")));
    const QString two = md5Of(a->ask(QStringLiteral("add 2.00 two"), QStringLiteral("added")));
    // The two records and their day wait.
    EXPECT_EQ(a->ask(QStringLiteral("idle"), QStringLiteral("idle")), QStringLiteral("idle 3"));
    a.reset();

    const QDir data(w.dir.path() + QStringLiteral("/a/XDG_DATA_HOME/Nummo"));
    const QString outbox = data.filePath(QStringLiteral("NMSyncOutbox.sqlite"));
    QFile file(outbox);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray damaged = file.readAll();
    const qsizetype page = 4096;
    ASSERT_GE(damaged.size(), 4 * page);
    // 20 KB of random bytes, or random bytes in every page between the first and the last.
    QRandomGenerator random(20240305);
    if (wholeFile)
        damaged = QByteArray(20 * 1024, Qt::Uninitialized);
    const qsizetype from = wholeFile ? 0 : page;
    const qsizetype to = wholeFile ? damaged.size() : damaged.size() - page;
    for (qsizetype i = from; i < to; ++i)
        damaged[i] = char(random.bounded(256));
    ASSERT_TRUE(file.resize(0) && file.seek(0));
    ASSERT_EQ(file.write(damaged), damaged.size());
    file.close();

    w.setOffline(QStringLiteral("a"), false);
    a = w.relaunch(QStringLiteral("a"));
    EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
    const QStringList stored = storeNames(w, "type = 'NMSingleRecordModel'");
    EXPECT_TRUE(stored.contains(QStringLiteral("NMSingleRecordModel ") + one)) << stored.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("NMSingleRecordModel ") + two)) << stored.join(QLatin1Char('\n')).toStdString();
    const QStringList aside = data.entryList({QStringLiteral("NMSyncOutbox-*.sqlite")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << data.entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^NMSyncOutbox-\\d{8}-\\d{6}\\.sqlite$")).match(aside.first()).hasMatch());
    QFile kept(data.filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged) << "the damaged outbox was not kept as it was";
    EXPECT_EQ(nmtest::integrityOf(outbox), QStringLiteral("ok"));

    // Another device gets both.
    auto b = w.device(QStringLiteral("b"));
    const QStringList expected =
        sorted({QStringLiteral("record %1 1.00 one").arg(one), QStringLiteral("record %1 2.00 two").arg(two)});
    EXPECT_EQ(awaitBook(*b, expected), expected) << b->log().toStdString();
}

// The app itself on a device's profile (offscreen, the device's folders, cloud and faults),
// answering an alert about its book with a new book (NM_TEST_BOOK_ALERT).
class AppDevice {
public:
    AppDevice(const World &w, const QString &name)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString root = w.dir.path() + QLatin1Char('/') + name;
        for (const char *var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(var), root + QLatin1Char('/') + QString::fromLatin1(var));
        env.insert(QStringLiteral("NUMMO_CLOUD_URL"), w.cloud);
        env.insert(QStringLiteral("NUMMO_CLOUD_FAULTS"), w.faults(name));
        if (!w.pgpass.isEmpty())
            env.insert(QStringLiteral("PGPASSFILE"), w.pgpass);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("NM_TEST_BOOK_ALERT"), QStringLiteral("newbook"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral(NM_APP_BINARY), {});
    }
    ~AppDevice()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    // Until the output holds text; false when it did not within timeoutMs.
    bool awaitOutput(const QByteArray &text, int timeoutMs = 60000)
    {
        return nmtest::waitUntil(
            [&] {
                process_.waitForReadyRead(20);
                output_ += process_.readAll();
                return output_.contains(text);
            },
            timeoutMs);
    }
    // SIGTERM, as a logout: the exit code (-1 when it did not end).
    int terminate()
    {
        process_.terminate();
        const bool ended = process_.waitForFinished(60000);
        output_ += process_.readAll();
        return ended && process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    QString log() const { return QString::fromUtf8(output_); }

private:
    QProcess process_;
    QByteArray output_;
};

// Rows of a query on an SQLite file of a device (read only, sorted; none when it is missing).
QStringList fileRows(const QString &path, const QByteArray &sql)
{
    QString why;
    QStringList rows = sqliteRows(path, sql, SQLITE_OPEN_READONLY, &why);
    rows.sort();
    return rows;
}

// A synced device whose book turns out damaged, with a change it had not sent yet (its upload
// in flight when it quit). The app finds the damage at the open (the file's header) or after
// the launch (a page in the middle, then a restart), and the user starts with a new empty book:
// the new book receives the whole cloud as a new device would, and the unsent change stays
// with the kept file, never sent.
void newBookAfterDamage(const World &w, bool atOpen)
{
    constexpr int kRecords = 300;
    const QHash<QString, QString> book{{QStringLiteral("NUMMO_HARNESS_BOOK"), QString::number(kRecords)}};
    auto a = w.launch(QStringLiteral("a"), book);
    ASSERT_EQ(a->expect(QStringLiteral("book")), QStringLiteral("book %1").arg(kRecords));
    ASSERT_FALSE(a->expect(QStringLiteral("first.didend")).isEmpty()) << a->log().toStdString();
    ASSERT_EQ(a->settle(), QStringLiteral("idle 0"));
    auto b = w.device(QStringLiteral("b"));
    const QString fromB = md5Of(b->ask(QStringLiteral("add 7.00 fromB"), QStringLiteral("added")));
    ASSERT_EQ(b->settle(), QStringLiteral("idle 0"));
    // A's tokens move past everything the cloud holds.
    ASSERT_EQ(a->ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
    ASSERT_EQ(a->book().filter(fromB).size(), 1);
    // A change of A whose upload is still in flight when A quits.
    writeFile(w.faults(QStringLiteral("a")), R"({"holdModifies": true})");
    const QString unsent = md5Of(a->ask(QStringLiteral("add 9.00 unsent"), QStringLiteral("added")));
    EXPECT_EQ(a->ask(QStringLiteral("idle"), QStringLiteral("idle")), QStringLiteral("idle 1"));
    a.reset();
    w.setOffline(QStringLiteral("a"), false);

    const QDir data(w.dir.path() + QStringLiteral("/a/XDG_DATA_HOME/Nummo"));
    const QString bookFile = data.filePath(QStringLiteral("default.sqlite"));
    ASSERT_EQ(fileRows(data.filePath(QStringLiteral("NMSyncOutbox.sqlite")), "SELECT name FROM pending;"), QStringList{unsent});
    ASSERT_FALSE(QDir(data.filePath(QStringLiteral("NummoCloudOperations"))).entryList({QStringLiteral("*.op")}).isEmpty());
    QStringList cloudRecords = storeNames(w, "type = 'NMSingleRecordModel'");
    ASSERT_EQ(cloudRecords.size(), kRecords + 1);
    EXPECT_FALSE(cloudRecords.contains(QStringLiteral("NMSingleRecordModel ") + unsent));

    // The damage: the whole book in the file first, then bytes of it overwritten.
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(bookFile).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        QFile f(bookFile);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 pages = f.size() / 4096;
        ASSERT_GT(pages, 20);
        f.seek(atOpen ? 0 : pages / 2 * 4096);
        f.write(QByteArray(atOpen ? 100 : 4096, char(0x5a)));
    }

    AppDevice app(w, QStringLiteral("a"));
    ASSERT_TRUE(app.awaitOutput("nummo: book alert")) << app.log().toStdString();
    EXPECT_TRUE(app.log().contains(atOpen ? QStringLiteral("could not be opened") : QStringLiteral("the database is damaged")))
        << app.log().toStdString();
    // The new book fills with everything the cloud holds, by the app's own fetches.
    auto bookRecords = [&] {
        QStringList names;
        for (const QString &md5 : fileRows(bookFile, "SELECT md5 FROM NMSingleRecordModel WHERE NOT coalesce(deleted, 0);"))
            names.append(QStringLiteral("NMSingleRecordModel ") + md5);
        return names;
    };
    // The categories come last in a pass.
    QStringList bookTitles = {QStringLiteral("Food")};
    for (int i = 0; i < 20; ++i)
        bookTitles.append(QStringLiteral("Cat%1").arg(i));
    auto missingTitles = [&] {
        const QStringList titles = fileRows(bookFile, "SELECT title FROM NMCategoryModel WHERE NOT coalesce(deleted, 0);");
        QStringList missing;
        for (const QString &title : bookTitles)
            if (!titles.contains(title))
                missing.append(title);
        return missing;
    };
    QStringList received;
    nmtest::waitUntil([&] { return (received = bookRecords()) == cloudRecords && missingTitles().isEmpty(); }, 120000);
    EXPECT_EQ(received.size(), cloudRecords.size()) << app.log().toStdString();
    EXPECT_EQ(received, cloudRecords);
    EXPECT_EQ(missingTitles(), QStringList());

    // Later changes keep arriving; the old book's change never leaves this device.
    const QString later = md5Of(b->ask(QStringLiteral("add 8.00 later"), QStringLiteral("added")));
    ASSERT_EQ(b->settle(), QStringLiteral("idle 0"));
    cloudRecords.append(QStringLiteral("NMSingleRecordModel ") + later);
    cloudRecords.sort();
    nmtest::waitUntil([&] { return (received = bookRecords()) == cloudRecords; }, 60000);
    EXPECT_EQ(received, cloudRecords) << app.log().toStdString();
    EXPECT_EQ(storeNames(w, "type = 'NMSingleRecordModel'"), cloudRecords);
    EXPECT_EQ(app.terminate(), 0) << app.log().toStdString();

    // The kept book, and beside it under its dated name what it had not sent.
    const QStringList kept = data.entryList({QStringLiteral("default-*.sqlite")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << data.entryList().join(QLatin1Char(' ')).toStdString();
    const QString suffix = kept.first().mid(int(qstrlen("default")), kept.first().size() - int(qstrlen("default.sqlite")));
    EXPECT_EQ(fileRows(data.filePath(QStringLiteral("NMSyncOutbox") + suffix + QStringLiteral(".sqlite")), "SELECT name FROM pending;"),
              QStringList{unsent});
    EXPECT_FALSE(QDir(data.filePath(QStringLiteral("NummoCloudOperations") + suffix)).entryList({QStringLiteral("*.op")}).isEmpty());
    EXPECT_FALSE(fileRows(data.filePath(QStringLiteral("NMSyncOutbox.sqlite")), "SELECT name FROM pending;").contains(unsent));
}

// A synced device erases the data on it (Settings, Erase Local Data) while a new record and a
// deletion of its own have not reached the cloud: it is a new device then, receives the whole
// cloud again (records, photos, the cloud's categories, none made anew), the unsent changes are
// lost as its warning says, the cloud stays as it was, and a restart keeps the device with it.
void erasedDeviceReceivesTheCloud(const World &w)
{
    auto a = w.device(QStringLiteral("a"));
    QStringList md5s;
    for (int i = 1; i <= 11; ++i)
        md5s.append(md5Of(a->ask(QStringLiteral("%1 %2.00 r%2").arg(i <= 2 ? "addphoto" : "add").arg(i), QStringLiteral("added"))));
    // The entry's category order, as a device that was used keeps it.
    a->ask(QStringLiteral("categorylist"), QStringLiteral("categorylist"));
    ASSERT_EQ(a->settle(), QStringLiteral("idle 0"));
    const QStringList book = a->book();
    ASSERT_EQ(book.size(), 11);
    auto b = w.device(QStringLiteral("b"));
    ASSERT_EQ(awaitBook(*b, book), book);
    writeFile(w.faults(QStringLiteral("b")), R"({"holdModifies": true})");
    const QString unsent = md5Of(b->ask(QStringLiteral("add 9.00 unsent"), QStringLiteral("added")));
    ASSERT_EQ(b->ask(QStringLiteral("delete ") + md5s[2], QStringLiteral("deleted")), QStringLiteral("deleted"));
    ASSERT_NE(b->ask(QStringLiteral("idle"), QStringLiteral("idle")), QStringLiteral("idle 0"));
    const QStringList cloud = storeNames(w);
    ASSERT_FALSE(cloud.contains(QStringLiteral("NMSingleRecordModel ") + unsent));

    ASSERT_EQ(b->ask(QStringLiteral("eraselocal"), QStringLiteral("erasedlocal")), QStringLiteral("erasedlocal 11"));
    w.setOffline(QStringLiteral("b"), false);
    // The cloud's categories are on their way: the entry's list makes no built-ins meanwhile.
    b->ask(QStringLiteral("categorylist"), QStringLiteral("categorylist"));
    // The first sync of a new device: the whole cloud, the record deleted here back, the one
    // added here gone.
    EXPECT_FALSE(b->expect(QStringLiteral("first.didend")).isEmpty()) << b->log().toStdString();
    EXPECT_EQ(awaitBook(*b, book), book) << b->log().toStdString();
    EXPECT_EQ(b->ask(QStringLiteral("photo ") + md5s[0], QStringLiteral("photo")), QStringLiteral("photo photo:r1 file"));
    EXPECT_EQ(b->settle(), QStringLiteral("idle 0"));
    EXPECT_EQ(b->ask(QStringLiteral("titles"), QStringLiteral("titles")), QStringLiteral("titles Food"));
    EXPECT_EQ(storeNames(w), cloud);

    // A restart keeps it so, and a new record goes out alone.
    b.reset();
    b = w.relaunch(QStringLiteral("b"));
    EXPECT_EQ(b->book(), book);
    const QString later = md5Of(b->ask(QStringLiteral("add 8.00 later"), QStringLiteral("added")));
    EXPECT_EQ(b->settle(), QStringLiteral("idle 0"));
    QStringList withLater = book;
    withLater.append(QStringLiteral("record %1 8.00 later").arg(later));
    EXPECT_EQ(awaitBook(*a, withLater), sorted(withLater));
    EXPECT_EQ(b->ask(QStringLiteral("titles"), QStringLiteral("titles")), QStringLiteral("titles Food"));
    EXPECT_EQ(storeNames(w, "type = 'NMCategoryModel'"), cloud.filter(QStringLiteral("NMCategoryModel ")));
    EXPECT_FALSE(storeNames(w).contains(QStringLiteral("NMSingleRecordModel ") + unsent));
}

using Scenario = std::function<void(const World &)>;

struct Case {
    const char *name;
    Scenario run;
};
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }
void PrintTo(Backend b, std::ostream *os) { *os << (b == Backend::Folder ? "folder" : "postgres"); }

const Case kScenarios[] = {
    {"AddArrivesWithItsPhoto",
     [](const World &w) {
         auto a = w.device("a");
         auto b = w.device("b");
         // A first sync: the blocking toast, didend then first.didend, the success toast.
         const QStringList &seen = b->seen();
         const qsizetype loading =
             std::find_if(seen.begin(), seen.end(), [](const QString &l) { return l.startsWith(QStringLiteral("toast loading")); })
             - seen.begin();
         EXPECT_LT(loading, seen.size()) << b->log().toStdString();
         EXPECT_LT(loading, seen.indexOf(QStringLiteral("didend")));
         EXPECT_LT(seen.indexOf(QStringLiteral("didend")), seen.indexOf(QStringLiteral("first.didend")));
         EXPECT_EQ(b->expect(QStringLiteral("toast success")).isEmpty(), false);
         EXPECT_EQ(b->ask(QStringLiteral("default nm_is_category_synced"), QStringLiteral("default")),
                   QStringLiteral("default true"));
         const QString md5 = md5Of(a->ask(QStringLiteral("addphoto 12.50 lunch"), QStringLiteral("added")));
         ASSERT_EQ(md5.size(), 32);
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         EXPECT_EQ(b->ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
         EXPECT_EQ(b->book(), QStringList({QStringLiteral("record %1 12.50 lunch photo").arg(md5)}));
         EXPECT_EQ(b->ask(QStringLiteral("photo ") + md5, QStringLiteral("photo")), QStringLiteral("photo photo:lunch file"));
     }},
    {"BothDevicesUpgradeTheSameOldBookOnceAndReviveNothing",
     [](const World &w) {
         auto a = w.device("a");
         auto b = w.device("b");
         // Both devices hold the same book of an earlier version (the standard fixture).
         auto oldName = [](const char *label) {
             return QString::fromLatin1(QCryptographicHash::hash(label, QCryptographicHash::Md5).toHex().toUpper());
         };
         const QString purged = oldName("r5"), removed = oldName("r6"), edited = oldName("r8");
         const QString files = QStringLiteral("files ") + sorted({oldName("r1") + QStringLiteral("WrenlogImageOne"),
                                                                  oldName("r10") + QStringLiteral("WrenlogImageOne")})
                                                               .join(QLatin1Char('|'));
         ASSERT_EQ(a->ask(QStringLiteral("legacy"), QStringLiteral("legacy")), QStringLiteral("legacy 12"));
         ASSERT_EQ(b->ask(QStringLiteral("legacy"), QStringLiteral("legacy")), QStringLiteral("legacy 12"));
         EXPECT_EQ(a->ask(QStringLiteral("upgrade"), QStringLiteral("upgrade")), QStringLiteral("upgraded 12 0 0"))
             << a->log().toStdString();
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         // A's uploads come back to it and reach B: each photo is one file of one name on both.
         EXPECT_EQ(a->ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
         EXPECT_EQ(b->ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
         const QStringList upgradedBook = a->book();
         ASSERT_EQ(upgradedBook.size(), 12) << a->log().toStdString();
         EXPECT_EQ(b->book(), upgradedBook);
         EXPECT_EQ(a->ask(QStringLiteral("files"), QStringLiteral("files")), files);
         EXPECT_EQ(b->ask(QStringLiteral("files"), QStringLiteral("files")), files);

         // A deletes one record and purges it as at quit; B deletes another; A edits a third.
         EXPECT_EQ(a->ask(QStringLiteral("delete ") + purged, QStringLiteral("deleted")), QStringLiteral("deleted"));
         EXPECT_EQ(a->ask(QStringLiteral("edit ") + edited + QStringLiteral(" edited"), QStringLiteral("edited")),
                   QStringLiteral("edited"));
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         a->ask(QStringLiteral("purge"), QStringLiteral("purged"));
         EXPECT_EQ(b->ask(QStringLiteral("delete ") + removed, QStringLiteral("deleted")), QStringLiteral("deleted"));
         EXPECT_EQ(b->settle(), QStringLiteral("idle 0"));
         b->ask(QStringLiteral("purge"), QStringLiteral("purged"));
         EXPECT_EQ(a->ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
         EXPECT_EQ(b->ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
         QStringList expected;
         for (const QString &line : upgradedBook) {
             const QString md5 = line.section(QLatin1Char(' '), 1, 1);
             if (md5 == purged || md5 == removed)
                 continue;
             expected << (md5 == edited ? line.section(QLatin1Char(' '), 0, 2) + QStringLiteral(" edited") : line);
         }
         ASSERT_EQ(a->book(), sorted(expected));

         // B upgrades its own old store; A runs the upgrade again over its old store restored.
         EXPECT_EQ(b->ask(QStringLiteral("upgrade"), QStringLiteral("upgrade")), QStringLiteral("upgraded 0 10 2"))
             << b->log().toStdString();
         ASSERT_EQ(a->ask(QStringLiteral("legacy"), QStringLiteral("legacy")), QStringLiteral("legacy 12"));
         EXPECT_EQ(a->ask(QStringLiteral("upgrade"), QStringLiteral("upgrade")), QStringLiteral("upgraded 0 10 2"))
             << a->log().toStdString();
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         EXPECT_EQ(b->settle(), QStringLiteral("idle 0"));
         EXPECT_EQ(a->ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
         EXPECT_EQ(b->ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
         EXPECT_EQ(a->book(), sorted(expected));
         EXPECT_EQ(b->book(), sorted(expected));
         EXPECT_EQ(a->ask(QStringLiteral("files"), QStringLiteral("files")), files);
         EXPECT_EQ(b->ask(QStringLiteral("files"), QStringLiteral("files")), files);
     }},
    {"AnUpgradeAfterAnotherDevicePurgedADeletionRevivesNothing",
     [](const World &w) {
         auto a = w.device("a");
         const QStringList expected = upgradeDeleteAndPurge(*a);
         // B holds the same old store and starts only now: its first pass, from no token,
         // carries no deletion.
         auto b = w.device("b");
         ASSERT_EQ(b->ask(QStringLiteral("legacy"), QStringLiteral("legacy")), QStringLiteral("legacy 12"));
         expectUpgradeRevivesNothing(w, *a, *b, expected);
     }},
    {"TwoUpgradesWithSyncOffKeepADeletionMadeAfterOneTurnedSyncOn",
     [](const World &w) {
         // Both hold the same old store and upgrade it while sync is off.
         for (const QString &name : {QStringLiteral("a"), QStringLiteral("b")}) {
             auto d = w.launch(name, {{QStringLiteral("NUMMO_CLOUD_URL"), QStringLiteral("off")}});
             ASSERT_EQ(d->ask(QStringLiteral("legacy"), QStringLiteral("legacy")), QStringLiteral("legacy 12"));
             ASSERT_EQ(d->ask(QStringLiteral("upgrade"), QStringLiteral("upgrade")), QStringLiteral("upgraded 12 0 0"))
                 << d->log().toStdString();
         }
         // A turns sync on, lists its conversion as after its first pass, and deletes a record.
         auto a = w.device(QStringLiteral("a"));
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         EXPECT_EQ(a->ask(QStringLiteral("marks"), QStringLiteral("marked")), QStringLiteral("marked ok"));
         QStringList book = sorted(a->book());
         ASSERT_EQ(book.size(), 12) << a->log().toStdString();
         const QString deleted = book.takeFirst().section(QLatin1Char(' '), 1, 1);
         EXPECT_EQ(a->ask(QStringLiteral("delete ") + deleted, QStringLiteral("deleted")), QStringLiteral("deleted"));
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         a->ask(QStringLiteral("purge"), QStringLiteral("purged"));
         // B turns sync on: its book goes up whole, except what A deleted.
         auto b = w.device(QStringLiteral("b"));
         EXPECT_EQ(b->settle(), QStringLiteral("idle 0"));
         EXPECT_EQ(sorted(b->book()), book) << b->log().toStdString();
         EXPECT_EQ(a->ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
         EXPECT_EQ(sorted(a->book()), book);
         EXPECT_TRUE(storeNames(w, "name = '" + deleted.toLatin1() + "'").isEmpty());
     }},
    {"AnUpgradeWhileTheCloudCannotBeReachedWaitsForIt",
     [](const World &w) {
         auto a = w.device("a");
         const QStringList expected = upgradeDeleteAndPurge(*a);
         w.setOffline(QStringLiteral("b"), true);
         auto b = w.launch(QStringLiteral("b"));
         ASSERT_EQ(b->ask(QStringLiteral("legacy"), QStringLiteral("legacy")), QStringLiteral("legacy 12"));
         // Nothing converted, nothing lost.
         EXPECT_EQ(b->ask(QStringLiteral("upgrade"), QStringLiteral("upgrade")), QStringLiteral("upgrade stopped"))
             << b->log().toStdString();
         EXPECT_EQ(b->ask(QStringLiteral("oldrows"), QStringLiteral("oldrows")), QStringLiteral("oldrows 12"));
         EXPECT_TRUE(b->book().isEmpty());
         w.setOffline(QStringLiteral("b"), false);
         EXPECT_EQ(b->ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
         expectUpgradeRevivesNothing(w, *a, *b, expected);
     }},
    {"DeletionRemovesRecordAndPhotoFile",
     [](const World &w) {
         auto a = w.device("a");
         auto b = w.device("b");
         const QString md5 = md5Of(a->ask(QStringLiteral("addphoto 3.20 coffee"), QStringLiteral("added")));
         a->settle();
         b->ask(QStringLiteral("pass"), QStringLiteral("pass"));
         ASSERT_EQ(b->book().size(), 1);
         EXPECT_EQ(b->ask(QStringLiteral("delete ") + md5, QStringLiteral("deleted")), QStringLiteral("deleted"));
         EXPECT_EQ(b->settle(), QStringLiteral("idle 0"));
         EXPECT_EQ(a->ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
         EXPECT_TRUE(a->book().isEmpty());
         EXPECT_EQ(a->ask(QStringLiteral("photo ") + md5, QStringLiteral("photo")), QStringLiteral("photo none nofile"));
     }},
    {"OfflineEditArrivesWhenTheCloudIsBack",
     [](const World &w) {
         auto a = w.device("a");
         auto b = w.device("b");
         const QString md5 = md5Of(a->ask(QStringLiteral("add 12.50 lunch"), QStringLiteral("added")));
         a->settle();
         w.setOffline(QStringLiteral("a"), true);
         a->ask(QStringLiteral("edit ") + md5 + QStringLiteral(" dinner"), QStringLiteral("edited"));
         EXPECT_EQ(a->ask(QStringLiteral("idle"), QStringLiteral("idle")), QStringLiteral("idle 1"));
         b->ask(QStringLiteral("pass"), QStringLiteral("pass"));
         EXPECT_EQ(b->book(), QStringList({QStringLiteral("record %1 12.50 lunch").arg(md5)}));
         // Back online: the outbox goes out by itself, no further edit needed.
         w.setOffline(QStringLiteral("a"), false);
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         b->ask(QStringLiteral("pass"), QStringLiteral("pass"));
         EXPECT_EQ(b->book(), QStringList({QStringLiteral("record %1 12.50 dinner").arg(md5)}));
     }},
    {"BothEditOfflineTheLastUploadWins",
     [](const World &w) {
         auto a = w.device("a");
         auto b = w.device("b");
         const QString one = md5Of(a->ask(QStringLiteral("add 1.00 one"), QStringLiteral("added")));
         const QString two = md5Of(a->ask(QStringLiteral("add 2.00 two"), QStringLiteral("added")));
         a->settle();
         b->ask(QStringLiteral("pass"), QStringLiteral("pass"));
         w.setOffline(QStringLiteral("a"), true);
         w.setOffline(QStringLiteral("b"), true);
         a->ask(QStringLiteral("edit ") + one + QStringLiteral(" fromA"), QStringLiteral("edited"));
         b->ask(QStringLiteral("edit ") + one + QStringLiteral(" fromB"), QStringLiteral("edited"));
         w.setOffline(QStringLiteral("a"), false);
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         w.setOffline(QStringLiteral("b"), false);
         EXPECT_EQ(b->settle(), QStringLiteral("idle 0"));
         EXPECT_EQ(a->ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
         EXPECT_EQ(b->ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
         const QStringList expected = {QStringLiteral("record %1 1.00 fromB").arg(one),
                                       QStringLiteral("record %1 2.00 two").arg(two)};
         QStringList sorted = expected;
         sorted.sort();
         EXPECT_EQ(a->book(), sorted);
         EXPECT_EQ(b->book(), sorted);
     }},
    {"OversizedRequestArrivesInRequestsWithinTheLimit",
     [](const World &w) {
         auto a = w.device("a");
         auto b = w.device("b");
         a->ask(QStringLiteral("batch 150 0"), QStringLiteral("batched"));
         a->settle();
         // One hand-over of 799 records and 150 deletions: refused whole, sent in parts.
         a->ask(QStringLiteral("batch 799 150"), QStringLiteral("batched"));
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         EXPECT_EQ(b->ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
         EXPECT_EQ(b->ask(QStringLiteral("count"), QStringLiteral("count")), QStringLiteral("count 799")) << b->log().toStdString();
     }},
    {"DeletionsAloneArriveAndCompleteOnce",
     [](const World &w) {
         auto a = w.device("a");
         auto b = w.device("b");
         a->ask(QStringLiteral("batch 900 0"), QStringLiteral("batched"));
         a->settle();
         b->ask(QStringLiteral("pass"), QStringLiteral("pass"));
         ASSERT_EQ(b->ask(QStringLiteral("count"), QStringLiteral("count")), QStringLiteral("count 900")) << b->log().toStdString();
         a->ask(QStringLiteral("batch 0 900"), QStringLiteral("batched"));
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         EXPECT_EQ(a->ask(QStringLiteral("pushall"), QStringLiteral("pushall")), QStringLiteral("pushall ok"));
         a->settle();
         EXPECT_EQ(a->seen().filter(QStringLiteral("pushall")).size(), 1);
         EXPECT_EQ(b->ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
         EXPECT_EQ(b->ask(QStringLiteral("count"), QStringLiteral("count")), QStringLiteral("count 0"));
     }},
    {"BackFromOffOnlyWhatChangedIsSentAndAnotherDevicesEditStays",
     [](const World &w) {
         const QHash<QString, QString> book{{QStringLiteral("NUMMO_HARNESS_BOOK"), QStringLiteral("1000")}};
         auto a = w.launch(QStringLiteral("a"), book);
         ASSERT_EQ(a->expect(QStringLiteral("book")), QStringLiteral("book 1000"));
         EXPECT_FALSE(a->expect(QStringLiteral("first.didend")).isEmpty()) << a->log().toStdString();
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         auto b = w.device(QStringLiteral("b"));
         ASSERT_EQ(awaitAnswer(*b, QStringLiteral("count"), QStringLiteral("count 1000")), QStringLiteral("count 1000"));
         QStringList expected = a->book();
         ASSERT_EQ(expected.size(), 1000);
         // "record MD5 NUMBER REMARK": three records, each with a new remark.
         auto edited = [&](int i, const QString &remark) {
             const QString md5 = expected[i].section(QLatin1Char(' '), 1, 1);
             expected[i] = expected[i].section(QLatin1Char(' '), 0, 2) + QLatin1Char(' ') + remark;
             return md5;
         };
         const QString one = edited(0, QStringLiteral("offline1")), two = edited(1, QStringLiteral("offline2"));
         const QString three = edited(2, QStringLiteral("fromB"));
         expected.sort();

         // A without a cloud (sync off) edits two records.
         a.reset();
         writeFile(w.faults(QStringLiteral("a")), R"({"accountStatus": 3})");
         a = w.launch(QStringLiteral("a"), book);
         EXPECT_FALSE(a->expect(QStringLiteral("toast dismissed")).isEmpty()) << a->log().toStdString();
         a->ask(QStringLiteral("edit ") + one + QStringLiteral(" offline1"), QStringLiteral("edited"));
         a->ask(QStringLiteral("edit ") + two + QStringLiteral(" offline2"), QStringLiteral("edited"));
         EXPECT_EQ(a->ask(QStringLiteral("idle"), QStringLiteral("idle")), QStringLiteral("idle 2"));
         a.reset();
         const QByteArray before = storeRows(w, "SELECT max(seq) FROM records;").value(0).toUtf8();
         ASSERT_FALSE(before.isEmpty());

         // Back: B edits a third record meanwhile.
         w.setOffline(QStringLiteral("a"), false);
         a = w.launch(QStringLiteral("a"), book);
         b->ask(QStringLiteral("edit ") + three + QStringLiteral(" fromB"), QStringLiteral("edited"));
         EXPECT_FALSE(a->expect(QStringLiteral("didend")).isEmpty()) << a->log().toStdString();
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         EXPECT_EQ(b->settle(), QStringLiteral("idle 0"));
         EXPECT_EQ(awaitBook(*a, expected, 60000), expected);
         EXPECT_EQ(awaitBook(*b, expected, 60000), expected);
         // Only the three edited records were saved since: nothing unchanged went out again.
         const QString type = QStringLiteral("NMSingleRecordModel ");
         EXPECT_EQ(storeNames(w, "seq > " + before), sorted({type + one, type + two, type + three}));
     }},
    {"ADeletionDuringAWholePushReachesThePushingDevice",
     [](const World &w) {
         const QHash<QString, QString> book{{QStringLiteral("NUMMO_HARNESS_BOOK"), QStringLiteral("2000")}};
         auto a = w.launch(QStringLiteral("a"), book);
         ASSERT_EQ(a->expect(QStringLiteral("book")), QStringLiteral("book 2000"));
         EXPECT_FALSE(a->expect(QStringLiteral("first.didend")).isEmpty()) << a->log().toStdString();
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         auto b = w.device(QStringLiteral("b"));
         ASSERT_EQ(awaitAnswer(*b, QStringLiteral("count"), QStringLiteral("count 2000")), QStringLiteral("count 2000"));
         const QStringList records = b->book();
         // A sends its whole book again (the operations panel's upload) while B deletes records
         // of it, one at the start and one at the end.
         a->send(QStringLiteral("pushall"));
         for (const QString &line : {records.first(), records.last()})
             EXPECT_EQ(b->ask(QStringLiteral("delete ") + line.section(QLatin1Char(' '), 1, 1), QStringLiteral("deleted")),
                       QStringLiteral("deleted"));
         EXPECT_EQ(b->settle(), QStringLiteral("idle 0"));
         EXPECT_EQ(a->expect(QStringLiteral("pushall")), QStringLiteral("pushall ok"));
         // Whichever came last holds, the same on both devices and in the store, within 30 s
         // and with nothing else happening.
         QStringList seenByA;
         const bool agree = nmtest::waitUntil(
             [&] {
                 seenByA = a->book();
                 return seenByA == b->book()
                     && storeRows(w, "SELECT count(*) FROM records WHERE type = 'NMSingleRecordModel';").value(0)
                            == QString::number(seenByA.size());
             },
             30000);
         EXPECT_TRUE(agree) << "A: " << seenByA.size() << " B: " << b->book().size() << "\n" << a->log().toStdString();
     }},
    {"ADamagedOutboxIsKeptAsideAndWhatItHeldArrives", [](const World &w) { damagedOutbox(w, true); }},
    {"AnOutboxWithDamagedPagesIsKeptAsideAndWhatItHeldArrives", [](const World &w) { damagedOutbox(w, false); }},
    {"ZonesLostOnTheServerAreMadeAgain", [](const World &w) { zonesLostOnTheServer(w, false); }},
    {"ANewEmptyStoreGetsBothBooks", [](const World &w) { zonesLostOnTheServer(w, true); }},
    {"ErasedOnOneDeviceTheOtherStopsAndSendsNothingUntilTurnedOn",
     [](const World &w) {
         auto a = w.device(QStringLiteral("a"));
         auto b = w.device(QStringLiteral("b"));
         const QString x = md5Of(a->ask(QStringLiteral("add 1.00 fromA"), QStringLiteral("added")));
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         const QString y = md5Of(b->ask(QStringLiteral("add 2.00 fromB"), QStringLiteral("added")));
         EXPECT_EQ(b->settle(), QStringLiteral("idle 0"));
         const QStringList both = sorted({QStringLiteral("record %1 1.00 fromA").arg(x), QStringLiteral("record %1 2.00 fromB").arg(y)});
         ASSERT_EQ(awaitBook(*a, both), both);
         ASSERT_EQ(awaitBook(*b, both), both);

         ASSERT_EQ(a->ask(QStringLiteral("erase"), QStringLiteral("erased")), QStringLiteral("erased"));
         EXPECT_EQ(a->ask(QStringLiteral("default cloudURL"), QStringLiteral("default")), QStringLiteral("default off"));
         // B, woken by the change, stops as A did and says so, with the way back.
         const QString alert = b->expect(QStringLiteral("alert "), 30000);
         EXPECT_TRUE(alert.contains(QStringLiteral("erased on another device"))) << b->log().toStdString();
         EXPECT_TRUE(alert.contains(QStringLiteral("cloudURL"))) << alert.toStdString();
         EXPECT_EQ(awaitAnswer(*b, QStringLiteral("default cloudURL"), QStringLiteral("default off")), QStringLiteral("default off"));
         EXPECT_NE(b->ask(kZoneFlag, QStringLiteral("default")), QStringLiteral("default true"));
         // B works on; for a minute nothing reaches the store, and no second alert comes.
         const QString z = md5Of(b->ask(QStringLiteral("add 3.00 later"), QStringLiteral("added")));
         b->ask(QStringLiteral("edit ") + y + QStringLiteral(" changed"), QStringLiteral("edited"));
         for (int i = 0; i <= 12; ++i) {
             if (i > 0)
                 QThread::msleep(5000);
             EXPECT_EQ(storeRows(w, "SELECT count(*) FROM records; SELECT count(*) FROM zones WHERE deleted = 0;"),
                       QStringList({QStringLiteral("0"), QStringLiteral("0")}))
                 << "after " << i * 5 << " s";
         }
         EXPECT_EQ(storeRows(w, "SELECT count(*) FROM zones WHERE deleted = 1;"), QStringList({QStringLiteral("6")}));
         b->book();
         EXPECT_EQ(b->seen().filter(QRegularExpression(QStringLiteral("^alert "))).size(), 1) << b->log().toStdString();

         // Turned on again (the cloud chosen anew, Nummo started), B makes the zones and sends
         // its book to the emptied cloud.
         b.reset();
         b = w.relaunch(QStringLiteral("b"));
         EXPECT_EQ(b->settle(), QStringLiteral("idle 0"));
         const QStringList bBook = sorted({QStringLiteral("record %1 1.00 fromA").arg(x), QStringLiteral("record %1 2.00 changed").arg(y),
                                           QStringLiteral("record %1 3.00 later").arg(z)});
         EXPECT_EQ(b->book(), bBook);
         auto c = w.device(QStringLiteral("c"));
         EXPECT_EQ(awaitBook(*c, bBook), bBook) << c->log().toStdString();
     }},
    {"AfterALateEraseWhatWaitedStaysAndTheErasingDevicesBookStands",
     [](const World &w) {
         auto a = w.device(QStringLiteral("a"));
         auto b = w.device(QStringLiteral("b"));
         auto c = w.device(QStringLiteral("c"));
         const QString x = md5Of(a->ask(QStringLiteral("add 1.00 kept"), QStringLiteral("added")));
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         const QStringList kept = {QStringLiteral("record %1 1.00 kept").arg(x)};
         ASSERT_EQ(awaitBook(*b, kept), kept);
         ASSERT_EQ(awaitBook(*c, kept), kept);
         // B deletes x offline; C's new record is in flight (an upload the process left
         // unfinished). Both quit with that waiting.
         w.setOffline(QStringLiteral("b"), true);
         EXPECT_EQ(b->ask(QStringLiteral("delete ") + x, QStringLiteral("deleted")), QStringLiteral("deleted"));
         EXPECT_EQ(b->ask(QStringLiteral("idle"), QStringLiteral("idle")), QStringLiteral("idle 1"));
         b.reset();
         writeFile(w.faults(QStringLiteral("c")), R"({"holdModifies": true})");
         const QString y = md5Of(c->ask(QStringLiteral("add 2.00 waiting"), QStringLiteral("added")));
         EXPECT_EQ(c->ask(QStringLiteral("idle"), QStringLiteral("idle")), QStringLiteral("idle 1"));
         c.reset();
         // A erases the synced data; its sync turned on again, it sends its book.
         ASSERT_EQ(a->ask(QStringLiteral("erase"), QStringLiteral("erased")), QStringLiteral("erased"));
         a.reset();
         a = w.relaunch(QStringLiteral("a"));
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         const QString type = QStringLiteral("NMSingleRecordModel ");
         ASSERT_EQ(storeNames(w, "type = 'NMSingleRecordModel'"), QStringList({type + x}));
         // B and C come back: each stops with the alert and sends nothing of what waited.
         w.setOffline(QStringLiteral("b"), false);
         w.setOffline(QStringLiteral("c"), false);
         for (const char *name : {"b", "c"}) {
             auto late = w.launch(name);
             const QString alert = late->expect(QStringLiteral("alert "), 30000);
             EXPECT_TRUE(alert.contains(QStringLiteral("erased on another device"))) << late->log().toStdString();
             EXPECT_EQ(awaitAnswer(*late, QStringLiteral("default cloudURL"), QStringLiteral("default off")),
                       QStringLiteral("default off"));
         }
         EXPECT_EQ(storeNames(w, "type = 'NMSingleRecordModel'"), QStringList({type + x}));
         EXPECT_EQ(a->ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
         EXPECT_EQ(a->book(), kept);
         // Their changes wait for their users to turn sync on again.
         EXPECT_EQ(outboxOf(w, QStringLiteral("b")), QStringList({type + x}));
         EXPECT_EQ(outboxOf(w, QStringLiteral("c")), QStringList({type + y}));
     }},
    {"WithoutAnAccountNothingRunsAndTheNextLaunchPushesOnce",
     [](const World &w) {
         writeFile(w.faults(QStringLiteral("a")), R"({"accountStatus": 3})");
         auto a = w.launch(QStringLiteral("a"));
         EXPECT_FALSE(a->expect(QStringLiteral("toast dismissed")).isEmpty()) << a->log().toStdString();
         const QString md5 = md5Of(a->ask(QStringLiteral("add 4.00 early"), QStringLiteral("added")));
         EXPECT_EQ(a->ask(QStringLiteral("setbudget 300"), QStringLiteral("budgetset")), QStringLiteral("budgetset"));
         EXPECT_EQ(a->ask(QStringLiteral("default kHasPushLocalToICloudKey"), QStringLiteral("default")),
                   QStringLiteral("default 1"));
         a->ask(QStringLiteral("idle"), QStringLiteral("idle"));
         EXPECT_FALSE(a->seen().contains(QStringLiteral("didend")));
         a.reset();
         w.setOffline(QStringLiteral("a"), false);
         a = w.device(QStringLiteral("a"));
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         // The first device with a cloud: its six zones in one operation, then its book.
         const QStringList runs = a->ask(QStringLiteral("runs"), QStringLiteral("runs")).split(QLatin1Char(' '));
         EXPECT_EQ(runs.filter(QStringLiteral("modifyRecordZones:")), QStringList({QStringLiteral("modifyRecordZones:6")}))
             << runs.join(QLatin1Char(' ')).toStdString();
         const qsizetype firstUpload = runs.indexOf(QRegularExpression(QStringLiteral("^modifyRecords:[1-9]")));
         EXPECT_LT(runs.indexOf(QStringLiteral("modifyRecordZones:6")), firstUpload);
         EXPECT_EQ(a->ask(QStringLiteral("default kHasPushLocalToICloudKey"), QStringLiteral("default")),
                   QStringLiteral("default 0"));
         auto b = w.device(QStringLiteral("b"));
         EXPECT_EQ(b->book(), QStringList({QStringLiteral("record %1 4.00 early").arg(md5)}));
         EXPECT_EQ(b->ask(QStringLiteral("budget"), QStringLiteral("budget")), QStringLiteral("budget 300"));
     }},
    {"KilledBeforeTheZoneFlagTheRestartPushesTheWholeBook",
     [](const World &w) {
         // The zones cannot be made yet: the push is recorded, nothing marked.
         crashDuringFirstPush(w, R"({"errors": [{"operation": "modifyRecordZones", "code": 6}]})", [](Device &a) {
             a.ask(QStringLiteral("idle"), QStringLiteral("idle"));
             EXPECT_NE(a.ask(kZoneFlag, QStringLiteral("default")), QStringLiteral("default true"));
         });
     }},
    {"KilledDuringTheFirstPushTheRestartSendsTheRest",
     [](const World &w) {
         crashDuringFirstPush(w, "{}", [](Device &a) {
             a.send(QStringLiteral("crashwhen uploads 2"));
             EXPECT_TRUE(a.waitForEnd());
         });
     }},
    {"KilledTheMomentTheZonesAreMarkedTheRestartSendsTheBook",
     [](const World &w) {
         crashDuringFirstPush(w, "{}", [](Device &a) {
             a.send(QStringLiteral("crashwhen zoned"));
             EXPECT_TRUE(a.waitForEnd());
         });
     }},
    {"KilledWithUploadsInFlightTheRestartSendsTheBook",
     [](const World &w) {
         // Uploads are held as if the process ended with them in flight.
         crashDuringFirstPush(w, R"({"holdModifies": true})", [](Device &a) {
             EXPECT_EQ(awaitAnswer(a, kZoneFlag, QStringLiteral("default true")), QStringLiteral("default true"));
         });
     }},
    {"BackFromNoAccountKeepsOthersEditsAndDeletionsAndSendsItsOwn",
     [](const World &w) {
         auto a = w.device(QStringLiteral("a"));
         auto b = w.device(QStringLiteral("b"));
         const QString x = md5Of(a->ask(QStringLiteral("add 3.00 x"), QStringLiteral("added")));
         const QString y = md5Of(a->ask(QStringLiteral("add 4.00 y"), QStringLiteral("added")));
         const QString z = md5Of(a->ask(QStringLiteral("add 5.00 z"), QStringLiteral("added")));
         a->settle();
         const QStringList synced = {QStringLiteral("record %1 3.00 x").arg(x), QStringLiteral("record %1 4.00 y").arg(y),
                                     QStringLiteral("record %1 5.00 z").arg(z)};
         ASSERT_EQ(awaitBook(*b, synced), awaitBook(*a, synced));
         // A without an account: its edit of z waits; B edits x and deletes y meanwhile.
         a.reset();
         writeFile(w.faults(QStringLiteral("a")), R"({"accountStatus": 3})");
         a = w.launch(QStringLiteral("a"));
         EXPECT_FALSE(a->expect(QStringLiteral("toast dismissed")).isEmpty()) << a->log().toStdString();
         a->ask(QStringLiteral("edit ") + z + QStringLiteral(" offline"), QStringLiteral("edited"));
         a->ask(QStringLiteral("idle"), QStringLiteral("idle"));
         b->ask(QStringLiteral("edit ") + x + QStringLiteral(" fromB"), QStringLiteral("edited"));
         b->ask(QStringLiteral("delete ") + y, QStringLiteral("deleted"));
         EXPECT_EQ(b->settle(), QStringLiteral("idle 0"));
         a.reset();
         w.setOffline(QStringLiteral("a"), false);
         a = w.relaunch(QStringLiteral("a"));
         const QStringList expected = sorted({QStringLiteral("record %1 3.00 fromB").arg(x),
                                              QStringLiteral("record %1 5.00 offline").arg(z)});
         EXPECT_EQ(awaitBook(*a, expected), QStringList(expected)) << a->log().toStdString();
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         EXPECT_EQ(awaitBook(*b, expected), QStringList(expected)) << b->log().toStdString();
         // Nothing stale comes back later either.
         b->ask(QStringLiteral("add 6.00 later"), QStringLiteral("added"));
         b->settle();
         a->settle();
         EXPECT_EQ(a->book().filter(QStringLiteral(" 3.00 ")), QStringList({QStringLiteral("record %1 3.00 fromB").arg(x)}));
         EXPECT_TRUE(b->book().filter(y).isEmpty());
     }},
    {"AfterAnOutageTheDeviceCatchesUpByItself",
     [](const World &w) {
         auto a = w.device(QStringLiteral("a"));
         auto b = w.device(QStringLiteral("b"));
         w.setOffline(QStringLiteral("a"), true);
         const QString r = md5Of(b->ask(QStringLiteral("add 7.00 during"), QStringLiteral("added")));
         EXPECT_EQ(b->settle(), QStringLiteral("idle 0"));
         a->ask(QStringLiteral("idle"), QStringLiteral("idle"));
         EXPECT_TRUE(a->book().isEmpty());
         w.setOffline(QStringLiteral("a"), false);
         // Nothing else happens on either device.
         EXPECT_EQ(awaitBook(*a, {QStringLiteral("record %1 7.00 during").arg(r)}),
                   QStringList({QStringLiteral("record %1 7.00 during").arg(r)}))
             << a->log().toStdString();
     }},
    {"AfterTheTokenExpiredDeletionsStillArrive",
     [](const World &w) {
         auto a = w.device(QStringLiteral("a"));
         auto b = w.device(QStringLiteral("b"));
         const QString p = md5Of(a->ask(QStringLiteral("add 1.00 p"), QStringLiteral("added")));
         const QString q = md5Of(a->ask(QStringLiteral("add 2.00 q"), QStringLiteral("added")));
         a->settle();
         const QStringList both = {QStringLiteral("record %1 1.00 p").arg(p), QStringLiteral("record %1 2.00 q").arg(q)};
         ASSERT_EQ(awaitBook(*b, both), awaitBook(*a, both));
         a.reset();
         b->ask(QStringLiteral("delete ") + q, QStringLiteral("deleted"));
         b->settle();
         // 31 days on, B's next change makes the store forget q's deletion; A's tokens expire.
         b->ask(QStringLiteral("clock 31"), QStringLiteral("clock"));
         const QString r = md5Of(b->ask(QStringLiteral("add 3.00 r"), QStringLiteral("added")));
         EXPECT_EQ(b->settle(), QStringLiteral("idle 0"));
         a = w.relaunch(QStringLiteral("a"));
         const QStringList expected =
             sorted({QStringLiteral("record %1 1.00 p").arg(p), QStringLiteral("record %1 3.00 r").arg(r)});
         EXPECT_EQ(awaitBook(*a, expected), QStringList(expected)) << a->log().toStdString();
         a->settle();
         EXPECT_EQ(awaitBook(*b, expected), QStringList(expected));
     }},
    {"OneAlertPerFailedUploadEpisode",
     [](const World &w) {
         auto a = w.device(QStringLiteral("a"));
         const QByteArray refuse = R"({"errors": [{"operation": "modifyRecords", "code": 15}]})";
         auto alerts = [&] {
             a->ask(QStringLiteral("idle"), QStringLiteral("idle"));
             return a->seen().filter(QRegularExpression(QStringLiteral("^alert "))).size();
         };
         writeFile(w.faults(QStringLiteral("a")), refuse);
         a->ask(QStringLiteral("setbudget 100"), QStringLiteral("budgetset"));
         // The resend loop runs many times (the tests' retries do not pause); one alert.
         nmtest::waitUntil([&] { return alerts() >= 1; }, 10000);
         QThread::msleep(2500);
         EXPECT_EQ(alerts(), 1) << a->log().toStdString();
         w.setOffline(QStringLiteral("a"), false);
         EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
         // A new episode: one more.
         writeFile(w.faults(QStringLiteral("a")), refuse);
         a->ask(QStringLiteral("setbudget 200"), QStringLiteral("budgetset"));
         nmtest::waitUntil([&] { return alerts() >= 2; }, 10000);
         QThread::msleep(2500);
         EXPECT_EQ(alerts(), 2) << a->log().toStdString();
         w.setOffline(QStringLiteral("a"), false);
     }},
    {"ANewBookForADamagedBookFoundAtTheOpenReceivesTheWholeCloud", [](const World &w) { newBookAfterDamage(w, true); }},
    {"ANewBookForADamagedBookFoundAfterTheLaunchReceivesTheWholeCloud", [](const World &w) { newBookAfterDamage(w, false); }},
    {"AnErasedDeviceReceivesTheWholeCloudAndStaysWithIt", erasedDeviceReceivesTheCloud},
    {"ServerRestartTheIdleDeviceCatchesUp",
     [](const World &w) {
         // The PostgreSQL server restarted under an idle device (scripts/test names its control
         // script in NUMMO_TEST_PG_CTL).
         const QString ctl = qEnvironmentVariable("NUMMO_TEST_PG_CTL");
         if (!w.cloud.startsWith(QStringLiteral("postgres")) || ctl.isEmpty())
             GTEST_SKIP() << "needs PostgreSQL and NUMMO_TEST_PG_CTL";
         auto a = w.device(QStringLiteral("a"));
         auto b = w.device(QStringLiteral("b"));
         a->settle();
         ASSERT_EQ(QProcess::execute(ctl, {QStringLiteral("restart")}), 0);
         const QString r = md5Of(b->ask(QStringLiteral("add 8.00 after"), QStringLiteral("added")));
         EXPECT_EQ(b->settle(), QStringLiteral("idle 0"));
         EXPECT_EQ(awaitBook(*a, {QStringLiteral("record %1 8.00 after").arg(r)}),
                   QStringList({QStringLiteral("record %1 8.00 after").arg(r)}))
             << a->log().toStdString();
     }},
};

class TwoDevices : public ::testing::TestWithParam<std::tuple<Backend, Case>> {};

TEST_P(TwoDevices, Scenario)
{
    const auto &[backend, scenario] = GetParam();
    World world;
    ASSERT_TRUE(world.dir.isValid());
    if (backend == Backend::Folder) {
        world.cloud = world.dir.path() + QStringLiteral("/cloud");
    } else {
        // The second login role of the test server (postgresql://ROLE@/database?host=...): the
        // cloud layer's own tests keep the first one to themselves.
        world.cloud = qEnvironmentVariable("NUMMO_TEST_PG_URL");
        const QString role = qEnvironmentVariable("NUMMO_TEST_PG_OTHER_USER");
        if (world.cloud.isEmpty() || role.isEmpty())
            GTEST_SKIP() << "NUMMO_TEST_PG_URL is not set";
        const qsizetype start = world.cloud.indexOf(QStringLiteral("://")) + 3;
        world.cloud = world.cloud.left(start) + role + world.cloud.mid(world.cloud.indexOf(QLatin1Char('@'), start));
        QFile secret(qEnvironmentVariable("NUMMO_TEST_PG_PASSFILE"));
        ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
        world.pgpass = world.dir.path() + QStringLiteral("/pgpass");
        writeFile(world.pgpass, "*:*:*:*:" + secret.readAll().trimmed() + '\n');
        QFile::setPermissions(world.pgpass, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The server outlives the scenarios: start from no zones, none remembered as deleted.
        loseZones(world);
    }
    scenario.run(world);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, TwoDevices,
                         ::testing::Combine(::testing::Values(Backend::Folder, Backend::Postgres),
                                            ::testing::ValuesIn(kScenarios)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) == Backend::Folder ? "Folder_" : "Postgres_")
                                    + std::get<1>(info.param).name;
                         });

} // namespace

namespace {

// The pages (numbered from 1) of an SQLite file that hold the named table or index.
QList<int> pagesOf(const QString &path, const QByteArray &name)
{
    QList<int> pages;
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = ?1 ORDER BY pageno", -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            pages.append(sqlite3_column_int(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return pages;
}

// A damaged folder store is said once, by an alert naming it, however often passes and uploads
// meet it: wholly random bytes or its odd pages 3 to 39 overwritten, met by the start's pass;
// the pages of the records' name index overwritten, which that pass does not read, met by the
// first upload. The file stays byte for byte, also when the device quits; what waits is kept,
// and goes out once a sound copy is put back.
TEST(SyncStoreDamage, SaidOnceTheFileUntouchedAndWhatWaitsGoesOutOnceReplaced)
{
    const struct {
        const char *name;
        bool wholeFile;
        std::function<QList<int>(const QString &store)> pages;
        bool metByUpload;
    } cases[] = {
        {"random bytes", true, nullptr, false},
        {"odd pages 3 to 39", false,
         [](const QString &) {
             QList<int> odd;
             for (int page = 3; page <= 39; page += 2)
                 odd.append(page);
             return odd;
         },
         false},
        {"the records' name index", false, [](const QString &store) { return pagesOf(store, "sqlite_autoindex_records_1"); },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        ASSERT_TRUE(w.dir.isValid());
        w.cloud = w.dir.path() + QStringLiteral("/cloud");
        const QHash<QString, QString> book{{QStringLiteral("NUMMO_HARNESS_BOOK"), QStringLiteral("600")}};
        auto a = w.launch(QStringLiteral("a"), book);
        ASSERT_FALSE(a->expect(QStringLiteral("first.didend")).isEmpty()) << a->log().toStdString();
        EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
        a.reset();

        const QStringList files = QDir(w.cloud).entryList({QStringLiteral("*.nummocloud")}, QDir::Files);
        ASSERT_EQ(files.size(), 1);
        const QString store = QDir(w.cloud).filePath(files.first());
        QFile file(store);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray sound = file.readAll();
        ASSERT_GT(sound.size(), 40 * 4096);
        QByteArray damaged = c.wholeFile ? QByteArray(200 * 1024, Qt::Uninitialized) : sound;
        QRandomGenerator random(7);
        if (c.wholeFile)
            for (char &byte : damaged)
                byte = char(random.bounded(256));
        const QList<int> pages = c.pages ? c.pages(store) : QList<int>();
        ASSERT_EQ(pages.isEmpty(), c.wholeFile);
        for (int page : pages)
            for (qsizetype i = qsizetype(page - 1) * 4096; i < qsizetype(page) * 4096; ++i)
                damaged[i] = char(random.bounded(256));
        ASSERT_TRUE(file.resize(0) && file.seek(0));
        ASSERT_EQ(file.write(damaged), damaged.size());
        file.close();

        auto alerts = [&] { return a->seen().filter(QRegularExpression(QStringLiteral("^alert "))).size(); };
        a = w.launch(QStringLiteral("a"));
        if (c.metByUpload) {
            EXPECT_FALSE(a->expect(QStringLiteral("didend")).isEmpty()) << a->log().toStdString();
            QThread::msleep(1500);
            a->ask(QStringLiteral("idle"), QStringLiteral("idle"));
            EXPECT_EQ(alerts(), 0) << "the start's pass met it";
        }
        const QString waits = md5Of(a->ask(QStringLiteral("add 3.00 waits"), QStringLiteral("added")));
        nmtest::waitUntil(
            [&] {
                a->ask(QStringLiteral("idle"), QStringLiteral("idle"));
                return alerts() > 0;
            },
            20000);
        const QStringList said = a->seen().filter(QRegularExpression(QStringLiteral("^alert ")));
        ASSERT_FALSE(said.isEmpty()) << a->log().toStdString();
        EXPECT_TRUE(said.first().contains(QStringLiteral("cloud store file is damaged"))) << a->log().toStdString();
        // Uploads and passes meet it again: nothing more is said, nothing waiting is lost (the
        // records and their day).
        EXPECT_TRUE(a->ask(QStringLiteral("pass"), QStringLiteral("pass")).startsWith(QStringLiteral("pass error")));
        a->ask(QStringLiteral("add 4.00 waits too"), QStringLiteral("added"));
        QThread::msleep(2500);
        EXPECT_EQ(a->ask(QStringLiteral("idle"), QStringLiteral("idle")), QStringLiteral("idle 3"));
        EXPECT_EQ(alerts(), 1) << a->log().toStdString();
        a.reset();
        QFile after(store);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_TRUE(after.readAll() == damaged) << "the damaged store was written";
        after.close();

        // A sound copy put back (a backup): what waited goes out.
        for (const QString &log : {store + QStringLiteral("-wal"), store + QStringLiteral("-shm")})
            QFile::remove(log);
        writeFile(store, sound);
        a = w.relaunch(QStringLiteral("a"));
        EXPECT_EQ(a->settle(), QStringLiteral("idle 0"));
        EXPECT_TRUE(storeNames(w, "type = 'NMSingleRecordModel'").contains(QStringLiteral("NMSingleRecordModel ") + waits));
        EXPECT_EQ(alerts(), 0) << a->log().toStdString();
    }
}

// A refusal of the account (here a password written into the server address) is said once,
// naming what to do, and nothing runs.
TEST(SyncRefusal, PasswordInTheAddressIsSaidOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.path() + QStringLiteral("/faults.json"), "{}");
    Device a(dir.path() + QStringLiteral("/a"), QStringLiteral("postgresql://me:secret@localhost/nummo"),
             dir.path() + QStringLiteral("/faults.json"), QString());
    const QString alert = a.expect(QStringLiteral("alert "));
    EXPECT_TRUE(alert.contains(QStringLiteral("password"))) << a.log().toStdString();
    a.ask(QStringLiteral("add 1.00 kept"), QStringLiteral("added"));
    a.ask(QStringLiteral("idle"), QStringLiteral("idle"));
    QThread::msleep(1500);
    a.ask(QStringLiteral("idle"), QStringLiteral("idle"));
    EXPECT_EQ(a.seen().filter(QRegularExpression(QStringLiteral("^alert "))).size(), 1);
    EXPECT_FALSE(a.seen().contains(QStringLiteral("didend")));
}

} // namespace
