/*
 * Screenshot tests of the home screen that seed the database with records, pin the screen's clock,
 * drive the manual animation clock and render the window to PNG files in day and night themes. The
 * fixture's helper files ten records for one day, two of them with a generated photo. Each test
 * then shows the screen, steps animations and renders at chosen moments. A theme switch is
 * followed by a clock step before the next render, and the theme is set back to normal afterwards.
 */
#include "HomeTestSupport.h"
#include "NMBottomMenuBar.h"
#include "NMRecycleView.h"
#include "NMCreamAsset.h"
#include "NMNummobookTableView.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

using namespace nm;
using hometest::HomeTest;

namespace {

// Encodes a 120×90 JPEG of a solid colour with a white circle, so the two photo records carry
// different image bytes.
QByteArray photoBytes(QColor color)
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(color);
    QPainter p(&image);
    p.setBrush(Qt::white);
    p.drawEllipse(QRect(30, 15, 60, 60));
    // The painter is ended before saving so that all of its drawing is in the image.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

class HomeScreenshotTest : public HomeTest {
protected:
    // Renders after finished stand-ins (snapshots of ended animations) are gone.
    void render(const QString &name)
    {
        // Delivers pending deleteLater events now; otherwise those widgets could still be painted
        // into the PNG.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        nmtest::renderToPng(host.get(), name);
    }
    // Saves one cost category per key and files one record per index at hour 8+i, minute 5i (08:00
    // up to 17:45). Only record 9 is positive, and records 2 and 8 get a photo.
    void fillTenRecords(const QDate &day)
    {
        const QStringList keys{"nm_tag_food", "nm_tag_drinks", "nm_tag_groceries", "nm_tag_shopping", "nm_tag_transport",
                               "nm_tag_entertain", "nm_tag_medical", "nm_tag_books", "nm_tag_gifts", "nm_tag_housing"};
        const QStringList remarks{"Noodles with friends", "", "Weekly market", "", "Metro card top-up",
                                  "", "Pharmacy", "", "Birthday present", ""};
        const QStringList amounts{"18.50", "4.20", "63.75", "129.00", "20.00", "35.00", "12.80", "24.99", "80.00", "1,250.00"};
        for (int i = 0; i < 10; ++i) {
            auto category = NMCategoryModel::create(keys[i], NMCategoryModel::kWayCost, QStringLiteral("#e0861a"));
            ASSERT_TRUE(category.saveOrUpdate());
            // Commas are stripped from the amount, so "1,250.00" is filed as "1250.00".
            NMSingleRecordModel r = makeRecord(category, QString(amounts[i]).remove(','),
                                               QDateTime(day, QTime(8 + i, 5 * i)), remarks[i], i == 9);
            if (i == 2 || i == 8)
                r.firstImageAsset = NMCreamAsset::createWithObject(r, NMCreamAsset::kPhotoKey,
                                                                   photoBytes(i == 2 ? QColor("#d9822b") : QColor("#3f7fbf")), true);
            file(r);
        }
    }
};

} // namespace

TEST_F(HomeScreenshotTest, DayWithTenRecordsAndEmptyDayByDayAndNight)
{
    const QDate today = QDate::currentDate();
    // Fixes the screen's "now" at 21:00 today, after the latest record at 17:45.
    NMHomeViewController::setNowForTesting([today] { return QDateTime(today, QTime(21, 0)); });
    fillTenRecords(today);
    showHome();
    ASSERT_EQ(home->currentTableView()->dataList().size(), 10u);
    step(1);
    nmtest::renderToPng(host.get(), "home_day_ten_records");
    // The day list ends at the bar's top edge: no row is drawn under the bar's icons.
    const int barTop = home->recycleView()->mapFromGlobal(home->bottomMenuBar()->mapToGlobal(QPoint(0, 0))).y();
    // mask().boundingRect().bottom() is inclusive, hence the +1 before comparing with the bar's
    // top, within one pixel.
    EXPECT_NEAR(home->recycleView()->mask().boundingRect().bottom() + 1, barTop, 1);
    // Scrolls 300 px to show later rows, then returns to the top so the night render starts there.
    home->currentTableView()->setContentOffset({0, 300});
    nmtest::renderToPng(host.get(), "home_day_ten_records_scrolled");
    home->currentTableView()->setContentOffset({0, 0});
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    step(1);
    nmtest::renderToPng(host.get(), "home_day_ten_records_night");

    // Right arrow pages to a day with no records, and half a second lets the page change finish.
    QTest::keyClick(home->recycleView(), Qt::Key_Right);
    step(0.5);
    ASSERT_TRUE(home->currentTableView()->dataList().empty());
    nmtest::renderToPng(host.get(), "home_empty_day_night");
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    step(1);
    nmtest::renderToPng(host.get(), "home_empty_day");

    // Half way through a drag both pages show.
    auto *table = home->currentTableView();
    // Press at x=300, then 18 moves left in 10 px steps to x=120, with no release. The drag stays
    // open at 180 px, so the render catches it mid-way.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 200), table->mapToGlobal(QPointF(300, 200)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table, &press);
    for (int x = 290; x >= 120; x -= 10) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 200), table->mapToGlobal(QPointF(x, 200)), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table, &move);
    }
    nmtest::renderToPng(host.get(), "home_paging_mid_drag");
}

// The pad window in both orientations, and a turn of the window seen after it settles.
TEST_F(HomeScreenshotTest, PadHomeByDayAndNightBothWays)
{
    const QDate today = QDate::currentDate();
    NMHomeViewController::setNowForTesting([today] { return QDateTime(today, QTime(21, 0)); });
    fillTenRecords(today);
    showPadHome({768, 1024});
    ASSERT_EQ(home->currentTableView()->dataList().size(), 10u);
    // Portrait first, then landscape; the theme is reset to normal after each orientation so both
    // start by day.
    for (const QSize size : {QSize(768, 1024), QSize(1024, 768)}) {
        resizePadWindow(size);
        const QString way = size.width() > size.height() ? "landscape" : "portrait";
        for (bool night : {false, true}) {
            ThemeManager::sharedInstance().setThemeVersion(night ? ThemeVersion::Night : ThemeVersion::Normal);
            step(1);
            // Same flush as render(), which is not used here because the pad window, not host, is
            // rendered.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // An empty result from renderToPng fails the test.
            EXPECT_FALSE(
                nmtest::renderToPng(padWindow.get(), QString("pad_home_%1_%2").arg(way, night ? "night" : "day")).isEmpty());
        }
        ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    }
}

TEST_F(HomeScreenshotTest, FullWeekByDayAndNightEntranceAndPopover)
{
    // A fixed date keeps the week layout the same on every run; sunday is three days earlier.
    const QDate today(2024, 6, 12);
    NMHomeViewController::setNowForTesting([today] { return QDateTime(today, QTime(20, 30)); });
    fillTenRecords(today);
    // Every day of the week has expenses; Tuesday also an income.
    const double amounts[] = {42.10, 18.00, 96.40, 0, 27.35, 64.00, 12.50};
    const QDate sunday = today.addDays(-3);
    for (int i = 0; i < 7; ++i) {
        if (sunday.addDays(i) == today)
            continue;
        auto category = NMCategoryModel::create("nm_tag_food", NMCategoryModel::kWayCost, "#e0861a");
        ASSERT_TRUE(category.saveOrUpdate());
        file(makeRecord(category, QString::number(amounts[i], 'f', 2), QDateTime(sunday.addDays(i), QTime(12, 0)),
                        "Lunch"));
    }
    // An income on sunday+2, so that day has both an expense and an income.
    file(makeRecord(salary, "250.00", QDateTime(sunday.addDays(2), QTime(9, 0)), {}, true));

    // During the entrance: the tongue out of the mouth, then the receipt sliding down.
    showHome(false);
    // Renders fall at 1.35 s, 2.1 s and 2.3 s after showing, since showHome(false) skips the 3 s
    // step.
    step(1.35);
    render("home_entrance_tongue");
    step(0.75);
    render("home_entrance_mouth_open");
    step(0.2);
    render("home_entrance_slide");
    step(2.0);
    // Runs events queued during the entrance before the last second of settling.
    QCoreApplication::processEvents();
    step(1.0);
    render("home_week_full_day");
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    step(1.0);
    render("home_week_full_night");
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    step(1.0);

    // The popover over the week's first day (kept inside the window), and over a later day.
    home->jumpToDate(QDateTime(sunday, QTime(12, 0)));
    // Gives the jump and its popover time to finish before rendering.
    step(1.2);
    render("home_balance_popover_left_edge");
    // sunday+5 is two days after today, so this popover is over a day later than today.
    home->jumpToDate(QDateTime(sunday.addDays(5), QTime(12, 0)));
    step(1.2);
    render("home_balance_popover_after_today");
}
