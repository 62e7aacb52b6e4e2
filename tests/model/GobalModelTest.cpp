/*
 * Tests the shared global model: run-time fields start from defaults, and the custom background
 * picture is saved and sized as expected. A picture is written to disk only from a background
 * thread. The model's copy is replaced after the main thread runs events, so tests wait or pump
 * events before reading it back. resetShared stands in for a relaunch, after which the picture
 * comes from the file. A failed write leaves the earlier picture in place.
 */
#include "NMGobalModel.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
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
    // selectedDay is fixed once taken: reading it again 5 ms later gives the same moment.
    const QDateTime first = model.selectedDay();
    QThread::msleep(5);
    EXPECT_EQ(model.selectedDay(), first);
    const QDateTime past = QDateTime::currentDateTime().addDays(-3);
    // A past moment does not replace today, and year and weekday follow the current date.
    model.setToday(past);
    EXPECT_NE(model.today(), past);
    EXPECT_EQ(model.year(), QDate::currentDate().year());
    // Qt counts Monday as 1 to Sunday as 7; the % 7 + 1 form expects Sunday as 1 and Saturday as
    // 7, e.g. Monday 1 → 2.
    EXPECT_EQ(model.weekday(), QDate::currentDate().dayOfWeek() % 7 + 1);
}

TEST(GobalModel, CustomPictureIsWrittenOffTheMainThreadAndKeptThereAfterTheWrite)
{
    auto &model = NMGobalModel::sharedInstance();
    EXPECT_TRUE(model.customImage().isNull());
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // The main thread never writes the picture.
    EXPECT_FALSE(model.saveCustomImage(picture));
    EXPECT_FALSE(QFile::exists(NMGobalModel::customImagePath()));
    EXPECT_TRUE(model.customImage().isNull());

    // From a background thread: written there, kept once the main thread runs.
    QImage blue(20, 20, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    bool written = false;
    std::thread worker([&] { written = model.saveCustomImage(blue); });
    worker.join();
    EXPECT_TRUE(written);
    EXPECT_TRUE(QFile::exists(NMGobalModel::customImagePath()));
    // The file exists as soon as the worker returns, but the model's copy changes only once the
    // main thread handles it, so the test polls.
    EXPECT_TRUE(nmtest::waitUntil([&] { return model.customImage().size() == QSize(20, 20); }));

    NMGobalModel::resetShared(); // relaunch
    const QImage loaded = NMGobalModel::sharedInstance().customImage();
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(loaded.pixelColor(5, 5), QColor(Qt::blue));
}

TEST(GobalModel, AFailedWriteKeepsTheEarlierPicture)
{
    auto &model = NMGobalModel::sharedInstance();
    QImage green(16, 16, QImage::Format_ARGB32);
    green.fill(Qt::green);
    bool written = false;
    std::thread([&] { written = model.saveCustomImage(green); }).join();
    ASSERT_TRUE(written);
    ASSERT_TRUE(nmtest::waitUntil([&] { return model.customImage().size() == QSize(16, 16); }));

    // A folder in the file's place: the write fails and nothing of the new picture is kept.
    const QString path = NMGobalModel::customImagePath();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    QImage red(30, 30, QImage::Format_ARGB32);
    red.fill(Qt::red);
    std::thread([&] { written = model.saveCustomImage(red); }).join();
    EXPECT_FALSE(written);
    // Events are pumped so that any queued picture update would have landed before the size is
    // checked.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(model.customImage().size(), QSize(16, 16));
    ASSERT_TRUE(QDir(path).removeRecursively());
}

TEST(GobalModel, CustomPictureFitsTheLargestWindowAtThePixelRatio)
{
    // The expected sizes fit a bound of 1024 times the pixel ratio on the longer side, keeping
    // proportions. For example, 3000x4000 at ratio 2 is scaled by 2048/4000 to 1536x2048, and
    // 5000x10 at ratio 1 gives 1024x2. A ratio of 0 is treated as 1.
    struct Case {
        QSize size;
        qreal ratio;
        QSize stored;
    } cases[] = {
        {{800, 600}, 1, {800, 600}},     // small enough: as it is
        {{4000, 3000}, 1, {1024, 768}},  // landscape: the width fits
        {{3000, 4000}, 2, {1536, 2048}}, // portrait at 2x: the height fits 2048 pixels
        {{2048, 2048}, 2, {2048, 2048}},
        {{5000, 10}, 1, {1024, 2}},
        {{4000, 3000}, 0, {1024, 768}},  // no ratio known: 1
    };
    for (const Case &c : cases)
        EXPECT_EQ(NMGobalModel::customImageStoredSize(c.size, c.ratio), c.stored) << c.size.width() << "x" << c.size.height();

    // What is written has that size.
    QImage big(3000, 1500, QImage::Format_RGB32);
    big.fill(Qt::darkCyan);
    bool written = false;
    // At ratio 1.5 the bound is 1536, so 3000x1500 is halved to 1536x768.
    std::thread([&] { written = NMGobalModel::sharedInstance().saveCustomImage(big, 1.5); }).join();
    ASSERT_TRUE(written);
    EXPECT_EQ(QImage(NMGobalModel::customImagePath()).size(), QSize(1536, 768));
}
