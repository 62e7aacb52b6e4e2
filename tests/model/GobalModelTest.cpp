#include "NMGobalModel.h"
#include "TestSupport.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

TEST(GobalModel, RunTimeFieldsStartFresh)
{
    auto &model = NMGobalModel::sharedInstance();
    EXPECT_EQ(model.lastShortcutItemType(), 0u);
    EXPECT_FALSE(model.isFirstSyncing());
    EXPECT_TRUE(model.showPosAnimationWhenPasscodeVerificationCompleted());
    const QDateTime first = model.selectedDay();
    QThread::msleep(5);
    EXPECT_EQ(model.selectedDay(), first);
    const QDateTime past = QDateTime::currentDateTime().addDays(-3);
    model.setToday(past);
    EXPECT_NE(model.today(), past);
    EXPECT_EQ(model.year(), QDate::currentDate().year());
    EXPECT_EQ(model.weekday(), QDate::currentDate().dayOfWeek() % 7 + 1);
}

TEST(GobalModel, CustomPictureIsWrittenAtomicallyAndHandedToTheMainThread)
{
    auto &model = NMGobalModel::sharedInstance();
    EXPECT_TRUE(model.customImage().isNull());
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    EXPECT_TRUE(model.saveCustomImage(picture)); // on the main thread: kept at once
    EXPECT_EQ(model.customImage().size(), QSize(40, 30));
    EXPECT_TRUE(QFile::exists(NMGobalModel::customImagePath()));

    // From a background thread: written there, kept once the main thread runs.
    QImage blue(20, 20, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    bool written = false;
    std::thread worker([&] { written = model.saveCustomImage(blue); });
    worker.join();
    EXPECT_TRUE(written);
    EXPECT_TRUE(nmtest::waitUntil([&] { return model.customImage().size() == QSize(20, 20); }));

    NMGobalModel::resetShared(); // relaunch
    const QImage loaded = NMGobalModel::sharedInstance().customImage();
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(loaded.pixelColor(5, 5), QColor(Qt::blue));
}
