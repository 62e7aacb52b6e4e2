#include "Folders.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using nm::UserDefaults;

TEST(UserDefaults, EveryKindOfValueSurvivesARestart)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    {
        auto &d = UserDefaults::standardUserDefaults();
        d.setBool(true, "nm_bool");
        d.setInteger(-42, "nm_int");
        d.setDouble(2.5, "nm_double");
        d.setObject(QStringLiteral("Café, 日本"), "nm_text");
        d.setObject(when, "nm_date");
        d.setObject(QByteArray("\x00\x01\xff", 3), "nm_bytes");
        d.setObject(QVariantList{1, "two"}, "nm_array");
        d.setObject(QVariantMap{{"a", 1}, {"b", "x"}}, "nm_dict");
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
    EXPECT_EQ(d.arrayForKey("nm_array"), (QVariantList{1, "two"}));
    EXPECT_EQ(d.dictionaryForKey("nm_dict").value("b").toString(), "x");
    EXPECT_FALSE(d.boolForKey("nm_missing"));
    EXPECT_EQ(d.integerForKey("nm_missing"), 0);
    EXPECT_TRUE(d.stringForKey("nm_missing").isEmpty());
    d.removeObjectForKey("nm_int");
    EXPECT_FALSE(d.hasKey("nm_int"));
    EXPECT_TRUE(d.filePath().startsWith(nmtest::testRoot()));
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
