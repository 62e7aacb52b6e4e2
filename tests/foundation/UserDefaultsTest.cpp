#include "Folders.h"
#include "IniSafety.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <limits>
#include <gtest/gtest.h>

using nm::UserDefaults;

namespace {

// Replaces the file's contents as another process would.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The copies of the settings file at path kept aside beside it ("Nummo-20261214-093005.conf").
QStringList keptAsideCopies(const QString &path)
{
    const QFileInfo info(path);
    QStringList copies;
    for (const QString &name : info.dir().entryList({info.completeBaseName() + "-*." + info.suffix()}, QDir::Files))
        copies << info.dir().filePath(name);
    return copies;
}

void removeKeptAsideCopies(const QString &path)
{
    for (const QString &copy : keptAsideCopies(path))
        QFile::remove(copy);
}

} // namespace

TEST(UserDefaults, EveryKindOfValueSurvivesARestart)
{
    // A cloud change token's shape: a sequence number with a comma byte before zero bytes.
    const QByteArray kTokenLike("NMTK\x00\x00\x00\x00\x00\x00\x01,\x00\x00\x00H\x00=\x00;\x00\"\\\xff", 24);
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    {
        auto &d = UserDefaults::standardUserDefaults();
        d.setBool(true, "nm_bool");
        d.setInteger(-42, "nm_int");
        d.setDouble(2.5, "nm_double");
        d.setObject(QStringLiteral("Café, 日本"), "nm_text");
        d.setObject(when, "nm_date");
        d.setObject(QByteArray("\x00\x01\xff", 3), "nm_bytes");
        d.setObject(kTokenLike, "nm_token");
        EXPECT_TRUE(d.synchronize());
    }
    UserDefaults::resetShared(); // as a new process would
    auto &d = UserDefaults::standardUserDefaults();
    EXPECT_TRUE(d.boolForKey("nm_bool"));
    EXPECT_EQ(d.integerForKey("nm_int"), -42);
    EXPECT_DOUBLE_EQ(d.doubleForKey("nm_double"), 2.5);
    EXPECT_EQ(d.stringForKey("nm_text"), QStringLiteral("Café, 日本"));
    EXPECT_EQ(d.dateForKey("nm_date"), when);
    EXPECT_EQ(d.dataForKey("nm_bytes"), QByteArray("\x00\x01\xff", 3));
    EXPECT_FALSE(d.boolForKey("nm_missing"));
    EXPECT_EQ(d.integerForKey("nm_missing"), 0);
    EXPECT_TRUE(d.stringForKey("nm_missing").isEmpty());
    // Bytes holding ",;=" are written quoted, with escapes after the comma: the app's own
    // values are never taken for unsafe ones, at a start nor after a later write.
    EXPECT_EQ(d.dataForKey("nm_token"), kTokenLike);
    d.removeObjectForKey("nm_int");
    EXPECT_FALSE(d.hasKey("nm_int"));
    EXPECT_TRUE(d.filePath().startsWith(nmtest::testRoot()));
    EXPECT_TRUE(d.synchronize());
    UserDefaults::resetShared();
    EXPECT_EQ(UserDefaults::standardUserDefaults().dataForKey("nm_token"), kTokenLike);
}

TEST(UserDefaults, AppGroupBatchesFromTwoThreadsNeverInterleave)
{
    auto &group = UserDefaults::appGroup();
    auto writer = [&group](const QString &tag) {
        for (int i = 0; i < 200; ++i) {
            QVariantMap batch;
            for (int k = 0; k < 5; ++k)
                batch.insert(QStringLiteral("nm_key%1").arg(k), QStringLiteral("%1-%2").arg(tag).arg(i));
            group.setValues(batch);
        }
    };
    std::unique_ptr<QThread> a(QThread::create(writer, QStringLiteral("a")));
    std::unique_ptr<QThread> b(QThread::create(writer, QStringLiteral("b")));
    a->start();
    b->start();
    a->wait();
    b->wait();
    group.flush();

    // Another reader of the file (as a widget program would be) sees one whole last batch.
    QSettings reader(group.filePath(), QSettings::IniFormat);
    ASSERT_EQ(reader.status(), QSettings::NoError);
    const QString first = reader.value("nm_key0").toString();
    EXPECT_TRUE(first == "a-199" || first == "b-199") << first.toStdString();
    for (int k = 1; k < 5; ++k)
        EXPECT_EQ(reader.value(QStringLiteral("nm_key%1").arg(k)).toString(), first);
    EXPECT_TRUE(group.filePath().startsWith(nm::Folders::sharedConfig()));
}

TEST(Folders, AreCreatedUnderTheTestRoot)
{
    for (const QString &dir : {nm::Folders::documents(), nm::Folders::caches(), nm::Folders::sharedGroup(),
                               nm::Folders::config()}) {
        EXPECT_TRUE(dir.startsWith(nmtest::testRoot())) << dir.toStdString();
        EXPECT_TRUE(QFileInfo(dir).isDir()) << dir.toStdString();
    }
    EXPECT_TRUE(nm::Folders::documents().endsWith("/Nummo"));
    EXPECT_TRUE(nm::Folders::sharedGroup().endsWith("/group.tovel.nummo"));
}

TEST(UserDefaults, ValuesQSettingsCannotReadSafelyAreDroppedFromTheFile)
{
    struct Case { const char *text; bool unsafe; };
    const Case cases[] = {
        {"a=plain\nb=@@at\nc=@ByteArray(\\0\\x1)\nd=1, 2, 3\n", false},
        {"r=@Rect(1 2 3 4)\ns=@String(x)\ni=@Invalid()\n", false},
        {"a=@Variant(\\0\\0\\0\\t\\0\\x7f\\xff\\xff\\xff)\n", true},
        {"a=x, @Variant(\\0)\n", true},
        {"a= \"@DateTime(\\0)\"\n", true},
        {"a=\\x40Variant(\\0)\n", true},
        {"a=\\100Variant(\\0)\n", true},
        {"a=\"x,\\\n@Variant(\\0)\"\n", true},
        {"a=\\n\\t\\\\ok\n", false},
        // Inside quotes a comma starts nothing; outside them it does.
        {"t=\"@ByteArray(NMTK\\0\\0\\x1,\\0\\0\\0H\\0=\\0;\\\"x)\"\n", false},
        {"a=\"x\",@Variant(\\0)\n", true},
        {"a=\"x\\\",@Variant(\\0)\"\n", false},
        // A line that ends inside quotes goes on in the next one; a comment's quote too.
        {"a=\"x\nb=\",@Variant(\\0)\n", true},
        {";\"\rk=a,@Variant(\\0)\"\n", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(nm::iniMayHoldUnsafeValue(c.text), c.unsafe) << c.text;
        EXPECT_FALSE(nm::iniMayHoldUnsafeValue(nm::iniWithoutUnsafeValues(c.text))) << c.text;
    }

    // Another process of the user leaves values in the app's file that would end it (a list
    // claiming two billion elements) or make it wait (a time zone read from a pipe).
    const QString path = nm::Folders::config() + "/Nummo.conf";
    const QByteArray good = "[General]\nnm_text=kept\nnm_int=7\n";
    auto plant = [&](const QByteArray &bytes) { return writeWhole(path, bytes); };
    UserDefaults::resetShared();
    ASSERT_TRUE(plant(good + "nm_list=@Variant(\\0\\0\\0\\t\\0\\x7f\\xff\\xff\\xff)\n"
                             "nm_when=@DateTime(\\0\\0\\0\\0\\0%\\x8e\\xcf\\0\\0\\0\\0\\x3\\0\\0\\0\\b\\0.\\0.\\0/\\0p)\n"));
    auto &d = UserDefaults::standardUserDefaults();
    EXPECT_EQ(d.stringForKey("nm_text"), "kept");
    EXPECT_EQ(d.integerForKey("nm_int"), 7);
    EXPECT_FALSE(d.hasKey("nm_list"));
    EXPECT_FALSE(d.hasKey("nm_when"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), good);
    file.close();

    // While the app runs: the next write drops the planted line and keeps the rest.
    ASSERT_TRUE(plant(good + "nm_other=x, @Variant(\\0\\0\\0\\t\\0\\x7f\\xff\\xff\\xff)\n"));
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    EXPECT_TRUE(d.setObject(when, "nm_date"));
    EXPECT_TRUE(d.synchronize());
    EXPECT_FALSE(d.hasKey("nm_other"));
    EXPECT_EQ(d.dateForKey("nm_date"), when);
    EXPECT_EQ(d.stringForKey("nm_text"), "kept");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray now = file.readAll();
    EXPECT_FALSE(nm::iniMayHoldUnsafeValue(now)) << now.toStdString();
    EXPECT_TRUE(now.contains("nm_date=2023-11-14T22:13:20.123Z")) << now.toStdString();
    EXPECT_TRUE(keptAsideCopies(path).isEmpty());
    file.close();

    // A line QSettings cannot read (no '=') is left out; writing still works and is reported so.
    UserDefaults::resetShared();
    ASSERT_TRUE(plant(good + "a line without a value\nnm_huge=5e56\nnm_low=-5e56\nnm_nan=nan\n"));
    auto &again = UserDefaults::standardUserDefaults();
    EXPECT_EQ(again.integerForKey("nm_huge"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(again.integerForKey("nm_low"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(again.integerForKey("nm_nan"), 0);
    EXPECT_TRUE(again.setObject(QStringLiteral("v"), "nm_new"));
    EXPECT_TRUE(again.synchronize());
    EXPECT_EQ(again.stringForKey("nm_text"), "kept");
}

TEST(UserDefaults, AChangeReachesTheFileShortlyThroughTheSafetyPass)
{
    const QString path = nm::Folders::config() + "/Nummo.conf";
    UserDefaults::resetShared();
    ASSERT_TRUE(writeWhole(path, "[General]\nnm_text=kept\n"));
    auto &d = UserDefaults::standardUserDefaults();
    // Another process leaves a list claiming two billion elements after the file was read.
    ASSERT_TRUE(writeWhole(path, "[General]\nnm_text=kept\nnm_list=@Variant(\\0\\0\\0\\t\\0\\x7f\\xff\\xff\\xff)\n"));
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(d.setInteger(i, "nm_count"));
    // No synchronize(): the change is written shortly after, without the planted value.
    EXPECT_TRUE(nmtest::waitUntil([&] { return contentsOf(path).contains("nm_count=19"); }, 5000))
        << contentsOf(path).toStdString();
    const QByteArray written = contentsOf(path);
    EXPECT_FALSE(nm::iniMayHoldUnsafeValue(written)) << written.toStdString();
    EXPECT_TRUE(written.contains("nm_text=kept")) << written.toStdString();
    EXPECT_FALSE(d.hasKey("nm_list"));

    // An instance dropped with a write pending writes it itself; the pending write then finds
    // nothing to do.
    EXPECT_TRUE(d.setObject(QStringLiteral("last"), "nm_text"));
    UserDefaults::resetShared();
    EXPECT_TRUE(contentsOf(path).contains("nm_text=last"));
    // Its timer fires and finds it gone.
    QThread::msleep(600);
    QCoreApplication::processEvents();
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("nm_text"), "last");
}

// A settings file far larger than the app ever writes is moved aside at the first look, with
// one log line, and the values start from their defaults: it is never parsed or rewritten whole.
// The same for the figures shared with the widget programs. A copy kept earlier is never
// replaced by a later one.
TEST(UserDefaults, ASettingsFileOverTheSizeLimitIsMovedAside)
{
    const QByteArray good = "[General]\nnm_text=kept\n";
    const struct {
        const char *name;
        qint64 size;
        bool moved;
    } cases[] = {
        {"at the limit", nm::kMaxSettingsFileBytes, false},
        {"a byte over", nm::kMaxSettingsFileBytes + 1, true},
        {"100 MB", 100 * 1000 * 1000, true},
    };
    const QString files[] = {nm::Folders::config() + "/Nummo.conf",
                             nm::Folders::sharedConfig() + "/" + nm::kAppGroup + ".conf"};
    for (const QString &path : files) {
        removeKeptAsideCopies(path);
        // Each oversized file in turn, within the same second: every one stays kept.
        QList<QByteArray> kept;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + path.toStdString());
            UserDefaults::resetShared();
            const QByteArray planted = good + QByteArray(c.size - good.size(), c.moved ? char('0' + kept.size()) : '\n');
            ASSERT_TRUE(writeWhole(path, planted));
            nmtest::LogCapture log;
            auto &d = path.endsWith("Nummo.conf") ? UserDefaults::standardUserDefaults() : UserDefaults::appGroup();
            EXPECT_EQ(d.stringForKey("nm_text"), c.moved ? QString() : QStringLiteral("kept"));
            EXPECT_EQ(log.linesWith({QFileInfo(path).fileName(), "moved aside"}).size(), c.moved ? 1 : 0);
            EXPECT_EQ(QFile::exists(path), !c.moved);
            if (c.moved)
                kept << planted;
            QList<QByteArray> found;
            for (const QString &copy : keptAsideCopies(path))
                found << contentsOf(copy);
            std::sort(found.begin(), found.end());
            QList<QByteArray> expected = kept;
            std::sort(expected.begin(), expected.end());
            EXPECT_TRUE(found == expected) << "kept copies: " << found.size() << ", expected " << expected.size();

            EXPECT_TRUE(d.setObject(QStringLiteral("new"), "nm_other"));
            EXPECT_TRUE(d.synchronize());
            EXPECT_TRUE(contentsOf(path).contains("nm_other=new"));
            EXPECT_EQ(log.linesWith({QFileInfo(path).fileName()}).size(), c.moved ? 1 : 0);
        }
        removeKeptAsideCopies(path);
    }
}
