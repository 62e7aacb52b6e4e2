// Two devices of one user as two processes with their own folders and one cloud folder.

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class Device {
public:
    Device(const QString &root, const QString &cloud, const QString &faults)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const QString dir = root + QLatin1Char('/') + QString::fromLatin1(var);
            QDir().mkpath(dir);
            env.insert(QString::fromLatin1(var), dir);
        }
        env.insert(QStringLiteral("NUMMO_CLOUD_URL"), cloud);
        env.insert(QStringLiteral("NUMMO_CLOUD_FAULTS"), faults);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QStringLiteral(NM_SYNC_HARNESS), {});
    }
    ~Device()
    {
        send(QStringLiteral("quit"));
        if (!process_.waitForFinished(20000))
            process_.kill();
    }
    void send(const QString &line)
    {
        process_.write(line.toUtf8() + '\n');
        process_.waitForBytesWritten(1000);
    }
    // The first line starting with prefix (lines before it are kept in seen()).
    QString expect(const QString &prefix, int timeoutMs = 30000)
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
    QStringList book()
    {
        send(QStringLiteral("print"));
        const qsizetype from = seen_.size();
        expect(QStringLiteral("end"));
        return seen_.mid(from).filter(QStringLiteral("record "));
    }
    const QStringList &seen() const { return seen_; }

private:
    QProcess process_;
    QStringList seen_;
};

void writeFaults(const QString &path, const QByteArray &json)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(json);
}

} // namespace

// Off until the engine runs in the app: this two-process case does not pass yet.
TEST(TwoDevices, DISABLED_ChangesTravelBothWaysAndSurviveAnOfflineSpell)
{
    QTemporaryDir dir;
    const QString cloud = dir.path() + QStringLiteral("/cloud");
    const QString faultsA = dir.path() + QStringLiteral("/faultsA.json");
    writeFaults(faultsA, "{}");
    Device a(dir.path() + QStringLiteral("/a"), cloud, faultsA);
    ASSERT_FALSE(a.expect(QStringLiteral("first.didend")).isEmpty()) << a.seen().join('\n').toStdString();
    Device b(dir.path() + QStringLiteral("/b"), cloud, dir.path() + QStringLiteral("/none.json"));
    ASSERT_FALSE(b.expect(QStringLiteral("first.didend")).isEmpty()) << b.seen().join('\n').toStdString();
    EXPECT_TRUE(b.seen().indexOf(QStringLiteral("didend")) < b.seen().indexOf(QStringLiteral("first.didend")));

    // An expense added on A appears on B.
    const QString md5 = a.ask(QStringLiteral("add 12.50 lunch"), QStringLiteral("added")).section(' ', 1);
    ASSERT_EQ(md5.size(), 32);
    EXPECT_EQ(a.ask(QStringLiteral("idle"), QStringLiteral("idle")), QStringLiteral("idle 0"));
    EXPECT_EQ(b.ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
    EXPECT_EQ(b.book(), QStringList({QStringLiteral("record %1 12.50 lunch").arg(md5)}));

    // Edited on A while its cloud is unreachable: kept in the outbox, sent when it is back.
    writeFaults(faultsA, R"({"networkOff": true})");
    EXPECT_EQ(a.ask(QStringLiteral("edit ") + md5 + QStringLiteral(" dinner"), QStringLiteral("edited")), QStringLiteral("edited"));
    EXPECT_EQ(a.ask(QStringLiteral("idle"), QStringLiteral("idle")), QStringLiteral("idle 1"));
    b.ask(QStringLiteral("pass"), QStringLiteral("pass"));
    EXPECT_EQ(b.book(), QStringList({QStringLiteral("record %1 12.50 lunch").arg(md5)}));
    writeFaults(faultsA, "{}");
    a.ask(QStringLiteral("resend"), QStringLiteral("resent"));
    EXPECT_EQ(a.ask(QStringLiteral("idle"), QStringLiteral("idle")), QStringLiteral("idle 0"));
    b.ask(QStringLiteral("pass"), QStringLiteral("pass"));
    EXPECT_EQ(b.book(), QStringList({QStringLiteral("record %1 12.50 dinner").arg(md5)}));

    // Deleted on B: gone on A.
    EXPECT_EQ(b.ask(QStringLiteral("delete ") + md5, QStringLiteral("deleted")), QStringLiteral("deleted"));
    EXPECT_EQ(b.ask(QStringLiteral("idle"), QStringLiteral("idle")), QStringLiteral("idle 0"));
    EXPECT_EQ(a.ask(QStringLiteral("pass"), QStringLiteral("pass")), QStringLiteral("pass ok"));
    EXPECT_TRUE(a.book().isEmpty());
}
