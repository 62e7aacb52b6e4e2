#include "StatisticsTestSupport.h"

#include "DeviceOption.h"
#include "DragSupport.h"
#include "FlatGlyphButton.h"
#include "KQPhotoGroupCell.h"
#include "KQPhotoGroupView.h"
#include "NMCreamAsset.h"
#include "Label.h"
#include "Glossmer.h"
#include "NMAmount.h"
#include "NMBaseController.h"
#include "NMBasePresentNavController.h"
#include "NMDatePicker.h"
#include "NMDatePickerController.h"
#include "NMEmptyFaceView.h"
#include "NMIntroGuideManager.h"
#include "NMIntroGuideView.h"
#include "NMScreenRegistry.h"
#include "NMStatistcPieChartDisplayView.h"
#include "NMStatisticController.h"
#include "NMStatisticDetailView.h"
#include "NMStatisticInfoCell.h"
#include "NMStatisticLoadingView.h"
#include "NMStatisticOverviewCell.h"
#include "NMStatisticPieChartView.h"
#include "NMStaticSegment.h"
#include "NMSubCategoryButton.h"
#include "NotificationCenter.h"
#include "NMUsefulUtil.h"
#include "RWPopoverView.h"
#include "PieChartView.h"
#include "PopupController.h"
#include "ProgressHud.h"
#include "StringExtensions.h"
#include "ViewControllerExtensions.h"
#include "TransitionCanvas.h"
#include "WidgetRendering.h"
#include "WindowHost.h"

#include <QBuffer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

using namespace statstest;

namespace {

class StatisticScreenTest : public StatisticsTest {
protected:
    void SetUp() override
    {
        StatisticsTest::SetUp();
        nm::ProgressHud::resetShared();
        NMStatisticController::registerScreen();
        // The first-run guide has its own tests; here it would cover the screen.
        nm::NMIntroGuideManager::resetForTesting();
        NMUserDefaults::nm_saveObject(true, "nmud_NMStatisticController");
    }
    void TearDown() override
    {
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        nm::DeviceProfile::current().reset();
        nm::NMScreenRegistry::reset();
        nm::ProgressHud::resetShared();
        StatisticsTest::TearDown();
    }
    // Opens the screen over a plain root as the home screen's helper does, and waits for the
    // first computation.
    NMStatisticController *open(QSize size = {375, 667})
    {
        host = std::make_unique<nm::WindowHost>();
        host->resize(size);
        nm::DeviceProfile::current().setWindowSize(size);
        root = new nm::NMBaseController;
        host->setRootViewController(root);
        host->show();
        QCoreApplication::processEvents();
        nm::presentStatisticController(root);
        step(1.0);
        auto *nav = qobject_cast<nm::NavigationController *>(root->presentedViewController());
        EXPECT_TRUE(nav);
        screen = nav ? qobject_cast<NMStatisticController *>(nav->topViewController()) : nullptr;
        EXPECT_TRUE(screen);
        if (!screen)
            return nullptr;
        EXPECT_TRUE(nmtest::waitUntil([this] { return screen->isLoaded(); }));
        settle();
        return screen;
    }
    // Resizes the window as the pad window does: the new size first, then one report when it
    // turned between taller and wider.
    void turnTo(QSize size)
    {
        const bool wasWide = host->width() > host->height();
        host->resize(size);
        nm::DeviceProfile::current().setWindowSize(size);
        if (wasWide != (size.width() > size.height()))
            nm::NotificationCenter::defaultCenter().post(QString::fromLatin1(nm::kOrientationDidChangeNotification));
    }
    // Lets the background answers land and the animations end.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            NMCacheManager::sharedInstance().waitForAsyncWork();
            QCoreApplication::processEvents();
            step(1.2);
        }
    }
    NMStatistcPieChartDisplayView *display() const { return screen->pieChartView(); }
    NMStatisticPieChartView *panel() const { return display()->pieChartView(); }
    QStringList strip() const
    {
        QStringList out;
        for (NMStatisticInfoCell *c : panel()->infoCells())
            out << c->valueText();
        return out;
    }
    void tapRow(int row)
    {
        NMStatisticOverviewCell *cell = display()->cells().at(size_t(row));
        QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, QPoint(100, 22));
    }
    // A book of this month: food 3 records, car 2, salary 1, and a zero-sum category.
    void fillMonth()
    {
        const QDate today = QDate::currentDate();
        const QDate first(today.year(), today.month(), 1);
        auto at = [&](int day, int h) { return NMDateUtil::nm_localDateTime(first.addDays(day), QTime(h, 0)); };
        file(makeRecord(food, "12.50", at(0, 9)));
        file(makeRecord(food, "7.25", at(0, 12), false, "Lunch"));
        file(makeRecord(food, "30.00", at(1, 19)));
        file(makeRecord(car, "45.10", at(1, 8)));
        file(makeRecord(car, "4.90", at(0, 18)));
        file(makeRecord(salary, "1000", at(0, 10), true));
        NMCategoryModel gift = NMCategoryModel::create("Gift", NMCategoryModel::kWayCost, "#aa00aa");
        NMCategoryModel giftIn = NMCategoryModel::create("Gift", NMCategoryModel::kWayEarn, "#aa00aa");
        ASSERT_TRUE(gift.saveOrUpdate() && giftIn.saveOrUpdate());
        file(makeRecord(gift, "20", at(0, 7)));
        file(makeRecord(giftIn, "20", at(0, 8), true));
    }

    std::unique_ptr<nm::WindowHost> host;
    nm::NMBaseController *root = nullptr;
    NMStatisticController *screen = nullptr;
};

TEST_F(StatisticScreenTest, EmptyBookShowsTheFaceAndOnlyTheBackButton)
{
    ASSERT_TRUE(open());
    EXPECT_TRUE(screen->loadingView()->emptyFace()->showing());
    EXPECT_EQ(screen->subCategoryButton(), nullptr);
    EXPECT_FALSE(display()->isVisible());
    for (auto version : {nm::ThemeVersion::Normal, nm::ThemeVersion::Night}) {
        nm::ThemeManager::sharedInstance().setThemeVersion(version);
        step(0.5);
        nmtest::renderToPng(host.get(), QString("stats_screen_empty_book_") + (version == nm::ThemeVersion::Night ? "night" : "day"));
    }
    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    step(1.5);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// The dismiss button's disc turns with the desktop's appearance while the screen shows, as its
// chevron (a back button's tint) and the screen around it do.
TEST_F(StatisticScreenTest, DismissButtonTurnsWithTheTheme)
{
    ASSERT_TRUE(open());
    const struct {
        nm::ThemeVersion version;
        QColor disc, chevron;
    } looks[] = {{nm::ThemeVersion::Night, QColor(33, 57, 78), QColor(139, 136, 145)},
                 {nm::ThemeVersion::Normal, QColor(242, 242, 242), QColor(51, 51, 51)}};
    for (const auto &look : looks) {
        SCOPED_TRACE(look.version == nm::ThemeVersion::Night ? "night" : "day");
        screen->traitCollectionDidChange(look.version == nm::ThemeVersion::Normal);
        step(0.3);
        EXPECT_EQ(screen->backButton()->tintColor(), look.chevron);
        EXPECT_EQ(screen->backButton()->grab().toImage().pixelColor(10, 3), look.disc);
    }
}

// Dragging the empty screen down shows its picture with the face, and a drag that springs back
// leaves the face as it was, not drawn again.
TEST_F(StatisticScreenTest, EmptyFaceStaysThroughADragThatSpringsBack)
{
    ASSERT_TRUE(open());
    nm::NMEmptyFaceView *face = screen->loadingView()->emptyFace();
    ASSERT_TRUE(face->showing());
    const QRect faceRect(face->mapTo(host.get(), QPoint()), face->size());
    // Dark pixels of the face's outline, eyes and smile in a picture of the window.
    auto facePixels = [&](const QImage &image) {
        int n = 0;
        for (int y = faceRect.top(); y <= faceRect.bottom(); ++y)
            for (int x = faceRect.left(); x <= faceRect.right(); ++x)
                n += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
        return n;
    };
    const int before = facePixels(nm_grab(host.get()).toImage());
    ASSERT_GT(before, 100);

    int moves = 0, inPicture = -1;
    const int h = host->height();
    nmtest::dragVertically(screen->loadingView(), screen->loadingView()->rect().center(), host.get(), int(0.1 * h), [&] {
        step(0.02);
        if (++moves != 2)
            return;
        // Mid-drag the screen is shown by its picture on the transition canvas.
        for (const nm::TransitionCanvas *canvas : host->findChildren<nm::TransitionCanvas *>())
            for (const nm::CanvasItem *item : canvas->items())
                if (item->name == "from" && !item->pixmap.isNull())
                    inPicture = facePixels(item->pixmap.toImage().scaled(host->size()));
    });
    EXPECT_GT(inPicture, before / 2);
    step(0.6);
    ASSERT_FALSE(host->isTransitioning());
    EXPECT_TRUE(face->showing());
    EXPECT_TRUE(face->isVisible());
    EXPECT_EQ(face->face().strokeEnd, 1.0);
    EXPECT_EQ(face->face().strokeStart, 0.0);
    EXPECT_EQ(face->leftEye().opacity, 1.0);
    EXPECT_GT(facePixels(nm_grab(host.get()).toImage()), before / 2);
}

TEST_F(StatisticScreenTest, MonthCostRowsSelectionAndDetail)
{
    fillMonth();
    ASSERT_TRUE(open());
    ASSERT_TRUE(screen->subCategoryButton());
    EXPECT_EQ(panel()->dateMode(), 1);
    // Balance first: salary, food, car, gift (zero sum: no sector).
    ASSERT_EQ(display()->cells().size(), 4u);
    EXPECT_EQ(panel()->pieView()->items().size(), 3u);
    EXPECT_EQ(panel()->numberLabel()->text(), "+900.25");
    // Rows enter 0.01 s apart once per load.
    for (size_t i = 0; i < display()->cells().size(); ++i)
        EXPECT_TRUE(display()->cells()[i]->alreadyShowAnimation);

    // Cost: the total and every row's sum.
    const int loads = display()->loadCount();
    panel()->change();
    panel()->change();
    settle();
    EXPECT_EQ(panel()->status(), 2);
    EXPECT_EQ(display()->loadCount(), loads + 1); // the first answer was replaced by the second
    EXPECT_EQ(panel()->modeLabel()->text(), NMLocalizedString("cost"));
    EXPECT_EQ(panel()->numberLabel()->text(), "-119.75");
    ASSERT_EQ(display()->cells().size(), 3u);
    EXPECT_EQ(display()->cells()[0]->model().name, "nm_tag_car");
    EXPECT_EQ(NMAmount::plainText(display()->cells()[0]->model().cents), "-50.00");
    EXPECT_EQ(NMAmount::plainText(display()->cells()[1]->model().cents), "-49.75");
    EXPECT_EQ(display()->cells()[1]->tagLabel()->text(), nm_tagWithTagKey("nm_tag_food"));

    // Row 1 then row 2: the highlight moves, the detail stays in and lists row 2's days.
    tapRow(0);
    step(0.3);
    settle();
    EXPECT_TRUE(display()->categoryDetailView()->showing);
    EXPECT_EQ(strip(), (QStringList{"41.75%", "2", "-50.00"}));
    tapRow(1);
    settle();
    EXPECT_FALSE(display()->cells()[0]->nm_hightlighted());
    EXPECT_TRUE(display()->cells()[1]->nm_hightlighted());
    EXPECT_EQ(display()->cells()[0]->dotAlpha(), 0);
    EXPECT_EQ(display()->cells()[0]->iconAlpha(), 0.5);
    EXPECT_EQ(panel()->pieView()->highlightedIndex(), 1);
    EXPECT_TRUE(display()->categoryDetailView()->showing);
    EXPECT_EQ(display()->detailProgress(), 1.0);
    const auto &content = display()->categoryDetailView()->content();
    ASSERT_EQ(content.keys.size(), 2);
    EXPECT_GT(content.keys[0], content.keys[1]); // newest day first
    int records = 0;
    for (const auto &day : content.data)
        records += int(day.size());
    EXPECT_EQ(records, 3);

    for (auto version : {nm::ThemeVersion::Normal, nm::ThemeVersion::Night}) {
        nm::ThemeManager::sharedInstance().setThemeVersion(version);
        step(0.5);
        nmtest::renderToPng(host.get(), QString("stats_screen_selected_row_") + (version == nm::ThemeVersion::Night ? "night" : "day"));
        // The card's colour shows above the first row and its top corners stay rounded: no
        // light fill of the list behind it.
        const QImage shot = display()->grab().toImage();
        const QRect card = display()->cardFrame();
        const QColor cardColour = version == nm::ThemeVersion::Night ? QColor(32, 35, 40) : QColor(250, 250, 250);
        EXPECT_EQ(shot.pixelColor(card.x() + 30, card.y() + 10), cardColour);
        if (version == nm::ThemeVersion::Night) {
            EXPECT_NE(shot.pixelColor(card.x() + 1, card.y() + 1), QColor(Qt::white));
            EXPECT_NE(shot.pixelColor(card.right() - 1, card.y() + 1), QColor(Qt::white));
        }
    }
    // By night the screen and the detail's record cards are #1B1D1F.
    nm::ThemeManager::sharedInstance().setThemeVersion(nm::ThemeVersion::Night);
    step(2);
    {
        const QColor night(0x1B, 0x1D, 0x1F);
        const QImage shot = nm_grab(host.get()).toImage();
        const QRect card(display()->infoView()->mapTo(host.get(), QPoint()), display()->infoView()->size());
        EXPECT_EQ(shot.pixelColor(3, card.y() + 100), night);
        NMStatisticDetailView *detail = display()->categoryDetailView();
        const auto row = std::find_if(detail->items().begin(), detail->items().end(), [](const auto &i) { return !i.header; });
        ASSERT_NE(row, detail->items().end());
        const NMStatisticDetailViewCellLayout layout =
            detail->content().data.value(detail->content().keys.value(row->section)).at(size_t(row->row));
        QWidget *canvas = detail->listCanvas();
        const QPoint inCard(canvas->width() - 10 - 15, int(row->y + layout.numberFrame.top() + 3 + 4));
        EXPECT_EQ(shot.pixelColor(canvas->mapTo(host.get(), inCard)), night);
        // Its amount is drawn like the ranking's: the decimals smaller and fainter.
        const nm::AttributedText amount = NMStatisticDetailView::amountText(layout.model, nm::ThemeVersion::Night);
        const QString text = amount.string();
        const int dot = int(text.lastIndexOf('.'));
        ASSERT_GT(dot, 0);
        EXPECT_EQ(text, NMAmount::groupedText(layout.model.cents()));
        EXPECT_LT(amount.runAt(dot).font.pixelSize(), amount.runAt(0).font.pixelSize());
        EXPECT_LT(amount.runAt(dot + 1).color.alphaF(), amount.runAt(0).color.alphaF());
        EXPECT_GT(amount.runAt(dot).baselineOffset, 0);
    }
    nm::ThemeManager::sharedInstance().setThemeVersion(nm::ThemeVersion::Normal);

    // The same row again slides the detail out in 0.25 s and resets the strip.
    tapRow(1);
    step(0.1);
    EXPECT_GT(display()->detailProgress(), 0.0);
    step(0.2);
    EXPECT_EQ(display()->detailProgress(), 0.0);
    EXPECT_FALSE(display()->categoryDetailView()->showing);
    EXPECT_EQ(strip(), (QStringList{"0.00%", "0", "0.00"}));
    EXPECT_EQ(panel()->pieView()->highlightedIndex(), -1);

    // A direction change while open closes and reloads.
    tapRow(2);
    settle();
    ASSERT_TRUE(display()->categoryDetailView()->showing);
    panel()->change();
    settle();
    EXPECT_FALSE(display()->categoryDetailView()->showing);
    EXPECT_EQ(panel()->status(), 0);

    // A direction change while the list is still sliding in takes it out as well.
    tapRow(0);
    step(0.1);
    ASSERT_TRUE(display()->categoryDetailView()->animating);
    panel()->change();
    settle();
    EXPECT_FALSE(display()->categoryDetailView()->showing);
    EXPECT_FALSE(display()->categoryDetailView()->isVisible());
    EXPECT_EQ(display()->detailProgress(), 0.0);
    EXPECT_EQ(display()->categoryDetailView()->selectedRow, -1);
    EXPECT_EQ(panel()->pieView()->highlightedIndex(), -1);
    EXPECT_EQ(strip(), (QStringList{"0.00%", "0", "0.00"}));
}

// In the pad window the screen follows its shape: the toggle under the back button and the
// display over the whole screen when wide, the pie at 0.325 of the panel's shorter side, the
// card at 370; a turn closes a shown detail list.
TEST_F(StatisticScreenTest, PadWindowFollowsItsShapeAndATurnClosesTheDetail)
{
    nm::useDeviceIdiom(nm::DeviceProfile::Idiom::Pad);
    fillMonth();
    ASSERT_TRUE(open({1024, 768}));
    const int top = NMUsefulUtil::nm_safeAresInsetsTop();
    struct Case {
        QSize window;
        bool landscape;
    };
    const Case cases[] = {{{1024, 768}, true}, {{768, 1024}, false}, {{1100, 800}, true}, {{1024, 768}, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        turnTo(c.window);
        settle();
        ASSERT_EQ(nm::NMBasePresentNavController::nm_isLandScape(), c.landscape);
        const QRect back = screen->getBackButton()->geometry();
        const QRect toggle = screen->subCategoryButton()->geometry();
        EXPECT_EQ(back.topRight(), QPoint(c.window.width() - 15 - 1, top + 5));
        EXPECT_EQ(toggle.size(), QSize(34, 34));
        if (c.landscape) {
            EXPECT_EQ(2 * toggle.x() + toggle.width(), 2 * back.x() + back.width()); // same centre
            EXPECT_EQ(toggle.top(), back.bottom() + 1 + 10);
            EXPECT_EQ(display()->geometry(), screen->view()->rect());
        } else {
            EXPECT_EQ(toggle.right() + 1, back.left() - 15);
            EXPECT_EQ(2 * toggle.y() + toggle.height(), 2 * back.y() + back.height());
            EXPECT_EQ(display()->geometry(), QRect(0, top, c.window.width(), c.window.height() - top));
        }
        const int side = c.landscape ? int(0.325 * std::min(c.window.width(), 350)) : 130;
        EXPECT_EQ(panel()->pieView()->size(), QSize(side, side));
        EXPECT_EQ(panel()->geometry(), QRect(0, 20, display()->width(), 350));
        EXPECT_EQ(display()->cardFrame(), QRect(13, 370, display()->width() - 26, display()->height() - 370));
    }
    // A shown detail list closes on a turn, and the list opens again afterwards.
    for (const QSize turned : {QSize(768, 1024), QSize(1024, 768)}) {
        tapRow(1);
        settle();
        ASSERT_TRUE(display()->categoryDetailView()->showing);
        EXPECT_EQ(display()->categoryDetailView()->timelineX(),
                  nm::NMBasePresentNavController::nm_isLandScape() ? 80 : display()->categoryDetailView()->width() / 4.0 - 8);
        turnTo(turned);
        settle();
        EXPECT_FALSE(display()->categoryDetailView()->showing);
        EXPECT_FALSE(display()->categoryDetailView()->isVisible());
        EXPECT_EQ(display()->categoryDetailView()->selectedRow, -1);
        EXPECT_EQ(panel()->pieView()->highlightedIndex(), -1);
        for (const NMStatisticOverviewCell *cell : display()->cells()) // back to their normal look
            EXPECT_EQ(cell->dotAlpha(), 1.0);
    }
    // Pictures of both shapes, with a row's detail in.
    for (const QSize shape : {QSize(768, 1024), QSize(1024, 768)}) {
        turnTo(shape);
        settle();
        tapRow(1);
        settle();
        const QString name = shape.width() > shape.height() ? "landscape" : "portrait";
        for (auto version : {nm::ThemeVersion::Normal, nm::ThemeVersion::Night}) {
            nm::ThemeManager::sharedInstance().setThemeVersion(version);
            step(0.5);
            nmtest::renderToPng(host.get(), "stats_pad_" + name + (version == nm::ThemeVersion::Night ? "_night" : "_day"));
        }
        nm::ThemeManager::sharedInstance().setThemeVersion(nm::ThemeVersion::Normal);
        tapRow(1);
        settle();
    }
}

// The phone screen never takes the wide places, whatever the host's shape.
TEST_F(StatisticScreenTest, PhoneKeepsThePortraitPlaces)
{
    fillMonth();
    ASSERT_TRUE(open());
    EXPECT_FALSE(nm::NMBasePresentNavController::nm_isLandScape());
    const QRect back = screen->getBackButton()->geometry();
    EXPECT_EQ(screen->subCategoryButton()->geometry().right() + 1, back.left() - 15);
    EXPECT_EQ(panel()->pieView()->size(), QSize(130, 130));
    EXPECT_EQ(panel()->geometry().y(), 0);
    EXPECT_EQ(display()->cardFrame().y(), 350);
}

// The first-run guide frames what its captions name: the sub-tag button, the donut, the period
// segment and the ranking's first row, where they really are on the screen.
TEST_F(StatisticScreenTest, FirstRunGuideFramesTheDonutAndTheSegment)
{
    NMUserDefaults::nm_saveObject(QVariant(), "nmud_NMStatisticController"); // not seen yet
    fillMonth();
    ASSERT_TRUE(open());
    auto *guide = screen->view()->findChild<nm::NMIntroGuideView *>();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->geometry(), screen->view()->rect());
    const QList<nm::NMCoachMark> &marks = guide->coachMarks();
    ASSERT_EQ(marks.size(), 4);
    auto inView = [this](const QWidget *w) { return QRectF(w->mapTo(screen->view(), QPoint()), QSizeF(w->size())); };
    EXPECT_EQ(marks[0].ctFrame, inView(screen->subCategoryButton()));
    EXPECT_EQ(marks[1].ctFrame, inView(panel()->pieView()));
    EXPECT_EQ(marks[2].ctFrame, inView(panel()->dateView()));
    const QRectF card = inView(display()->infoView());
    EXPECT_EQ(marks[3].ctFrame, QRectF(card.x(), card.y() + 20, card.width(), 44));
    // The donut's caption speaks of what the donut shows, not of a tap it does not take.
    EXPECT_EQ(marks[1].caption, NMLocalizedString("3_guide_caption_of_static"));
    EXPECT_FALSE(marks[1].caption.contains("Tap", Qt::CaseInsensitive));
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            QTest::mouseClick(guide, Qt::LeftButton, {}, QPoint(10, 10));
        step(0.6);
        if (i > 0) {
            EXPECT_EQ(guide->cutoutRect().center(), marks[i].ctFrame.center());
        }
        if (i == 1 || i == 2) {
            for (auto version : {nm::ThemeVersion::Normal, nm::ThemeVersion::Night}) {
                nm::ThemeManager::sharedInstance().setThemeVersion(version);
                step(0.5);
                nmtest::renderToPng(host.get(), QString("stats_guide_%1_").arg(i == 1 ? "donut" : "segment") +
                                                    (version == nm::ThemeVersion::Night ? "night" : "day"));
            }
            nm::ThemeManager::sharedInstance().setThemeVersion(nm::ThemeVersion::Normal);
        }
    }
}

// Scrolled, the ranking's rows stay inside the card's rounded top corners.
TEST_F(StatisticScreenTest, ScrolledRankingKeepsTheCardsRoundedCorners)
{
    fillMonth();
    const QDateTime today = NMDateUtil::nm_localDateTime(QDate::currentDate(), QTime(6, 0));
    for (int i = 0; i < 8; ++i) {
        NMCategoryModel extra = NMCategoryModel::create(QString("Extra%1").arg(i), NMCategoryModel::kWayCost, "#3366aa");
        ASSERT_TRUE(extra.saveOrUpdate());
        file(makeRecord(extra, QString::number(i + 1), today));
    }
    ASSERT_TRUE(open());
    QScrollBar *bar = display()->tableView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 60);
    for (auto version : {nm::ThemeVersion::Normal, nm::ThemeVersion::Night}) {
        SCOPED_TRACE(version == nm::ThemeVersion::Night ? "night" : "day");
        nm::ThemeManager::sharedInstance().setThemeVersion(version);
        step(0.5);
        bar->setValue(60);
        QCoreApplication::processEvents();
        const QImage shot = nm_grab(host.get()).toImage();
        const QRect card(display()->infoView()->mapTo(host.get(), QPoint()), display()->infoView()->size());
        const QColor screenColour = version == nm::ThemeVersion::Night ? QColor(0x1B, 0x1D, 0x1F) : QColor(Qt::white);
        const QColor rowColour = version == nm::ThemeVersion::Night ? QColor(32, 35, 40) : QColor(250, 250, 250);
        // Outside the rounded corners: the screen; inside, just below the top edge: the card.
        EXPECT_EQ(shot.pixelColor(card.x() + 1, card.y() + 2), screenColour);
        EXPECT_EQ(shot.pixelColor(card.right() - 1, card.y() + 2), screenColour);
        EXPECT_EQ(shot.pixelColor(card.center().x(), card.y() + 4), rowColour);
        nmtest::renderToPng(host.get(), QString("stats_scrolled_ranking_") +
                                            (version == nm::ThemeVersion::Night ? "night" : "day"));
        bar->setValue(0);
    }
    nm::ThemeManager::sharedInstance().setThemeVersion(nm::ThemeVersion::Normal);
}

TEST_F(StatisticScreenTest, EmptyPeriodSubTagsAndTheStoredChoice)
{
    fillMonth();
    ASSERT_TRUE(open());
    // Today may hold records; a year without any is empty.
    EXPECT_TRUE(NMStatisticController::customDataFromPicker({}, {}, {}, {}, {}).isEmpty());
    display()->updateDateWithDateData(NMStatisticController::customDataFromPicker(
        NMDateUtil::nm_dateWithYear(2019, 1, 1), {}, NMDateUtil::nm_dateOfYearStart(NMDateUtil::nm_dateWithYear(2019, 1, 1)),
        NMDateUtil::nm_dateOfYearEnd(NMDateUtil::nm_dateWithYear(2019, 1, 1)), "yyyy"));
    settle();
    EXPECT_EQ(panel()->dateLabel()->text(), "2019");
    EXPECT_TRUE(display()->emptyFaceView()->showing());
    EXPECT_FALSE(display()->tableView()->isVisible());
    EXPECT_EQ(strip(), (QStringList{"0.00%", "0", "0.00"}));
    for (auto version : {nm::ThemeVersion::Normal, nm::ThemeVersion::Night}) {
        nm::ThemeManager::sharedInstance().setThemeVersion(version);
        step(0.5);
        nmtest::renderToPng(host.get(), QString("stats_screen_empty_period_") + (version == nm::ThemeVersion::Night ? "night" : "day"));
    }
    nm::ThemeManager::sharedInstance().setThemeVersion(nm::ThemeVersion::Normal);

    // Sub-tags on: a tag row appears and the choice is stored; off removes the key.
    QTest::mouseClick(panel()->dateView(), Qt::LeftButton, Qt::NoModifier, panel()->dateView()->itemFrame(1).center().toPoint());
    settle();
    EXPECT_EQ(panel()->dateMode(), 1);
    QTest::mouseClick(screen->subCategoryButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(screen->dataSource()->enableSubTags());
    EXPECT_EQ(NMCacheManager::sharedInstance().objectForKey(NMCacheManager::statEnableSubTagsCacheKey()), QVariant(true));
    bool tagRow = false;
    for (NMStatisticOverviewCell *c : display()->cells())
        tagRow = tagRow || c->model().name == "nm_tag_food,Lunch";
    EXPECT_TRUE(tagRow);
    // After a restart the choice is still on.
    NMCacheManager::resetShared();
    EXPECT_EQ(NMCacheManager::sharedInstance().objectForKey(NMCacheManager::statEnableSubTagsCacheKey()), QVariant(true));
    QTest::mouseClick(screen->subCategoryButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(NMCacheManager::sharedInstance().objectForKey(NMCacheManager::statEnableSubTagsCacheKey()).isValid());
    EXPECT_EQ(NMCacheManager::sharedInstance().diskKeys().contains(NMCacheManager::statEnableSubTagsCacheKey()), false);
}

TEST_F(StatisticScreenTest, PickerStoresThePeriodAndOpensOnce)
{
    fillMonth();
    ASSERT_TRUE(open());
    // The custom item without a stored period asks for the picker; a second request is ignored.
    NMCacheManager::sharedInstance().setObject(QVariant(), NMCacheManager::customeDateCacheKey());
    QTest::mouseClick(panel()->dateView(), Qt::LeftButton, Qt::NoModifier, panel()->dateView()->itemFrame(3).center().toPoint());
    step(0.5);
    nm::PopupController *popup = screen->popupController();
    ASSERT_TRUE(popup);
    screen->customeTimeButtonAction();
    EXPECT_EQ(screen->popupController(), popup);
    // The columns were laid out before the sheet showed; their rows still span them.
    auto *shown = qobject_cast<NMDatePickerController *>(popup->topViewController());
    ASSERT_TRUE(shown);
    for (NMDatePickerTableView *column :
         {shown->datePicker()->monthSelectionTableView(), shown->datePicker()->daySelectionTableView()}) {
        ASSERT_GT(column->rowCount(), 0);
        EXPECT_EQ(column->cellAt(0)->width(), column->viewport()->width());
        EXPECT_GT(column->viewport()->width(), 100);
    }
    for (auto version : {nm::ThemeVersion::Normal, nm::ThemeVersion::Night}) {
        nm::ThemeManager::sharedInstance().setThemeVersion(version);
        step(0.5);
        nmtest::renderToPng(host.get(), QString("stats_screen_picker_") + (version == nm::ThemeVersion::Night ? "night" : "day"));
    }
    nm::ThemeManager::sharedInstance().setThemeVersion(nm::ThemeVersion::Normal);

    // Month 05 of 2024 with all days.
    auto *picker = qobject_cast<NMDatePickerController *>(popup->topViewController());
    ASSERT_TRUE(picker);
    picker->datePicker()->showWithDate(NMDateUtil::nm_dateWithYear(2024, 5, 20));
    QTest::mouseClick(picker->datePicker()->daySelectionTableView()->cellAt(0), Qt::LeftButton, Qt::NoModifier, QPoint(10, 22));
    picker->datePicker()->confirm();
    settle();
    EXPECT_EQ(screen->popupController(), nullptr);
    QVariantMap stored = NMCacheManager::sharedInstance().objectForKey(NMCacheManager::customeDateCacheKey()).toMap();
    EXPECT_EQ(QStringList(stored.keys()), (QStringList{"beginTime", "date", "endTime", "format"}));
    EXPECT_EQ(stored.value("format").toString(), "MM/yyyy");
    EXPECT_EQ(panel()->dateLabel()->text(), "05/2024");
    EXPECT_EQ(panel()->dateMode(), 0);

    // A re-tap on the custom item opens the picker at the stored date; a range is stored as one.
    QTest::mouseClick(panel()->dateView(), Qt::LeftButton, Qt::NoModifier, panel()->dateView()->itemFrame(3).center().toPoint());
    step(0.5);
    ASSERT_TRUE(screen->popupController());
    picker = qobject_cast<NMDatePickerController *>(screen->popupController()->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->datePicker()->year(), 2024);
    EXPECT_EQ(picker->datePicker()->month(), 5);
    EXPECT_EQ(picker->datePicker()->day(), 1);
    picker->datePicker()->custom();
    step(0.3);
    picker->datePicker()->confirm();
    settle();
    stored = NMCacheManager::sharedInstance().objectForKey(NMCacheManager::customeDateCacheKey()).toMap();
    EXPECT_EQ(QStringList(stored.keys()), (QStringList{"beginTime", "endDate", "endTime", "format", "fromDate"}));
    const QString today = QDate::currentDate().toString("MM/yyyy-dd");
    EXPECT_EQ(panel()->dateLabel()->text(), today + " - " + today);

    // Escape closes the screen.
    EXPECT_TRUE(screen->escapePressed());
    step(1.5);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(StatisticScreenTest, SegmentGeometryAndRetap)
{
    NMStaticSegment segment;
    segment.resize(260, 38);
    segment.setTitles({"d", "m", "y"});
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(segment.itemFrame(i), QRectF(4 + 64 * i, 4, 60, 30));
    int handled = -1, changes = 0;
    segment.doubleTapHandler = [&](int i) { handled = i; };
    QObject::connect(&segment, &NMStaticSegment::valueChanged, [&] { ++changes; });
    QTest::mouseClick(&segment, Qt::LeftButton, Qt::NoModifier, QPoint(100, 19));
    EXPECT_EQ(segment.currentIndex(), 1);
    EXPECT_EQ(handled, -1);
    EXPECT_EQ(player->played.size(), 1u);
    QTest::mouseClick(&segment, Qt::LeftButton, Qt::NoModifier, QPoint(100, 19));
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(player->played.size(), 1u);

    NMSubCategoryButton toggle;
    toggle.resize(34, 34);
    const QList<QRectF> squares = toggle.squareFrames();
    EXPECT_EQ(squares[0], QRectF(8, 8, 7, 7));
    EXPECT_EQ(squares[3], QRectF(19, 19, 7, 7));
    toggle.setSelected(true);
    step(1.0);
    EXPECT_NEAR(toggle.lastSquareRotation(), 45, 0.01);
}

TEST_F(StatisticScreenTest, DragDownClosesPastAQuarterAndSpringsBackBelow)
{
    fillMonth();
    ASSERT_TRUE(open());
    auto *nav = qobject_cast<nm::NavigationController *>(root->presentedViewController());
    ASSERT_TRUE(nav);
    const int h = nav->view()->height();
    // Pressed on the donut, the pointer moving in the window (the screen follows the drag).
    auto drag = [&](int dy) {
        QWidget *pie = panel()->pieView();
        nmtest::dragVertically(pie, pie->rect().center(), host.get(), dy, [] { step(0.02); });
    };

    drag(int(0.15 * h));
    step(0.3);
    EXPECT_FALSE(host->isTransitioning());
    EXPECT_EQ(root->presentedViewController(), nav);
    EXPECT_EQ(nav->view()->geometry(), host->rect());
    EXPECT_TRUE(display()->isVisible());
    EXPECT_EQ(std::count(player->played.begin(), player->played.end(), QString("sweapback.wav")), 0);

    drag(int(0.3 * h));
    step(0.6);
    EXPECT_FALSE(host->isTransitioning());
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(std::count(player->played.begin(), player->played.end(), QString("sweapback.wav")), 1);
}

// In the pad window no drag closes the screen, in either shape: only the back button does.
TEST_F(StatisticScreenTest, PadWindowDragNeverCloses)
{
    nm::useDeviceIdiom(nm::DeviceProfile::Idiom::Pad);
    fillMonth();
    ASSERT_TRUE(open({768, 1024}));
    auto *nav = qobject_cast<nm::NMBasePresentNavController *>(root->presentedViewController());
    ASSERT_TRUE(nav);
    for (const QSize shape : {QSize(768, 1024), QSize(1024, 768)}) {
        SCOPED_TRACE(shape.width() > shape.height() ? "landscape" : "portrait");
        turnTo(shape);
        settle();
        EXPECT_EQ(nav->view()->geometry(), host->rect());
        EXPECT_EQ(nav->percent(), nullptr);
        EXPECT_EQ(nav->interactionControllerForDismissal(nullptr), nullptr);
        QWidget *pie = panel()->pieView();
        nmtest::dragVertically(pie, pie->rect().center(), host.get(), int(0.4 * shape.height()), [] { step(0.02); });
        step(0.6);
        EXPECT_EQ(root->presentedViewController(), nav);
        EXPECT_EQ(nav->view()->geometry(), host->rect());
    }
    QTest::mouseClick(screen->getBackButton(), Qt::LeftButton);
    step(1.0);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// ---- The records' photos

QByteArray jpegOf(int w, int h, QColor from, QColor to)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(image.rect(), g);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    EXPECT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_TRUE(image.save(&buffer, "JPG", 90));
    return bytes;
}

class StatisticPhotoTest : public StatisticScreenTest {
protected:
    void SetUp() override
    {
        StatisticScreenTest::SetUp();
        nm::KQPhotoGroupView::registerBrowser();
    }
    void TearDown() override
    {
        nm::NMPhotoBrowser::registerMaker({});
        StatisticScreenTest::TearDown();
    }
    // Food this month: two records with photos (one with a remark), one with a remark only.
    void fillWithPhotos()
    {
        const QDate today = QDate::currentDate();
        const QDate first(today.year(), today.month(), 1);
        auto at = [&](int h) { return NMDateUtil::nm_localDateTime(first, QTime(h, 0)); };
        auto withPhoto = [&](NMSingleRecordModel r, const QByteArray &jpeg) {
            r.firstImageAsset = NMCreamAsset::createWithObject(r, QString::fromLatin1(NMCreamAsset::kPhotoKey), jpeg, true);
            EXPECT_TRUE(r.firstImageAsset);
            return r;
        };
        NMSingleRecordModel lunch = makeRecord(food, "18.50", at(12));
        lunch.remark = QStringLiteral("Lunch by the lake");
        photo = file(withPhoto(lunch, jpegOf(1200, 900, QColor(230, 120, 40), QColor(40, 90, 200))));
        other = file(withPhoto(makeRecord(food, "6.00", at(9)), jpegOf(800, 800, QColor(30, 160, 90), QColor(240, 220, 60))));
        NMSingleRecordModel tea = makeRecord(food, "3.20", at(16));
        tea.remark = QStringLiteral("Tea");
        plain = file(tea);
    }
    NMStatisticDetailView *detail() const { return display()->categoryDetailView(); }
    // The list's row of a record: (section, row).
    QPair<int, int> rowOf(const NMSingleRecordModel &r) const
    {
        for (const auto &item : detail()->items()) {
            if (item.header)
                continue;
            const auto rows = detail()->content().data.value(detail()->content().keys.value(item.section));
            if (rows.at(size_t(item.row)).model.md5 == r.md5)
                return {item.section, item.row};
        }
        ADD_FAILURE() << "no row";
        return {-1, -1};
    }
    QPoint cardCentre(const NMSingleRecordModel &r) const
    {
        const auto [s, row] = rowOf(r);
        return detail()->photoRect(s, row).center().toPoint();
    }
    // A point on a row's time text, left of its card.
    QPoint onTime(const NMSingleRecordModel &r) const
    {
        const auto [s, row] = rowOf(r);
        const auto layout = detail()->content().data.value(detail()->content().keys.value(s)).at(size_t(row));
        const auto item = std::find_if(detail()->items().begin(), detail()->items().end(),
                                       [&](const auto &i) { return !i.header && i.section == s && i.row == row; });
        return layout.timeFrame.translated(0, item->y).center().toPoint();
    }
    QList<nm::NMPhotoBrowser *> browsers() const { return host->findChildren<nm::NMPhotoBrowser *>(); }
    // Opens the statistics with the food row's detail in.
    void openFoodDetail()
    {
        fillWithPhotos();
        ASSERT_TRUE(open());
        ASSERT_EQ(display()->cells().size(), 1u);
        tapRow(0);
        settle();
        ASSERT_TRUE(detail()->showing);
    }

    NMSingleRecordModel photo, other, plain;
};

TEST_F(StatisticPhotoTest, CardClickOpensOneBrowserTextClickShowsTheRemark)
{
    openFoodDetail();
    QWidget *canvas = detail()->listCanvas();
    const auto [s, r] = rowOf(photo);
    const auto [ps, pr] = rowOf(plain);
    EXPECT_FALSE(detail()->photoRect(s, r).isEmpty());
    EXPECT_TRUE(detail()->photoRect(ps, pr).isEmpty()) << "a card without a photo is no photo target";
    EXPECT_EQ(detail()->photoRect(s, r), detail()->cardRect(s, r));
    const QImage thumb = detail()->cardImage(s, r);
    ASSERT_FALSE(thumb.isNull());
    EXPECT_LE(std::max(thumb.width(), thumb.height()), 34);

    // A click on the row's time text: the remark, no browser.
    const int haptics0 = haptics->impacts;
    QTest::mouseClick(canvas, Qt::LeftButton, {}, onTime(photo));
    EXPECT_TRUE(detail()->openBubble(s, r));
    EXPECT_EQ(haptics->impacts, haptics0 + 1);
    EXPECT_TRUE(browsers().isEmpty());
    EXPECT_EQ(NMStatisticDetailView::photoBrowser(), nullptr);
    step(1);
    // Escape closes the bubble only; the screen and its detail stay.
    QTest::keyClick(host.get(), Qt::Key_Escape);
    step(0.5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(detail()->openBubble(s, r));
    EXPECT_EQ(host->topmostOverlay(), nullptr);
    EXPECT_EQ(nm::currentViewController(), screen);
    EXPECT_TRUE(detail()->showing);

    // A click on the card: the browser over the screen, from the card's place in the list.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, cardCentre(photo));
    QPointer<nm::NMPhotoBrowser> browser = NMStatisticDetailView::photoBrowser();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browsers().size(), 1);
    EXPECT_EQ(browser->parentWidget(), screen->view());
    EXPECT_EQ(haptics->impacts, haptics0 + 1) << "the photo is not a row tap";
    EXPECT_FALSE(detail()->openBubble(s, r));
    auto *group = qobject_cast<nm::KQPhotoGroupView *>(browser.data());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->fromView(), canvas);
    nm::KQPhotoGroupCell *page = group->cellForPage(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->displayedImage(), thumb) << "the card's picture shows at once";
    step(0.001);
    const QRectF from(canvas->mapTo(screen->view(), detail()->cardRect(s, r).topLeft().toPoint()), detail()->cardRect(s, r).size());
    EXPECT_NEAR(page->transitionImageFrame().x(), from.x(), 2);
    EXPECT_NEAR(page->transitionImageFrame().y(), from.y(), 2);
    step(1);
    ASSERT_TRUE(nmtest::waitUntil([&] { return page->hasLargeImage(); }));
    // The card holds the loaded photo while the browser is open.
    ASSERT_TRUE(nmtest::waitUntil([&] { return detail()->cardImage(s, r).width() > 34; }));

    // More clicks, on this card or another, open no second browser.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, cardCentre(photo));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, cardCentre(other));
    EXPECT_EQ(browsers().size(), 1);
    EXPECT_EQ(NMStatisticDetailView::photoBrowser(), browser.data());

    // Escape closes the browser only; the card gets its thumbnail back.
    QTest::keyClick(host.get(), Qt::Key_Escape);
    step(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(browser);
    EXPECT_EQ(NMStatisticDetailView::photoBrowser(), nullptr);
    EXPECT_EQ(host->topmostOverlay(), nullptr);
    EXPECT_EQ(nm::currentViewController(), screen);
    EXPECT_TRUE(detail()->showing);
    EXPECT_EQ(detail()->cardImage(s, r), thumb);

    // The other record's photo opens now.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, cardCentre(other));
    ASSERT_TRUE(NMStatisticDetailView::photoBrowser());
    NMStatisticDetailView::photoBrowser()->dismissAnimated(false, {});
    step(0.5);
    EXPECT_EQ(NMStatisticDetailView::photoBrowser(), nullptr);
}

// The browser is app-wide one at a time: the screen closing under it takes it along, and the
// next screen opens its own.
TEST_F(StatisticPhotoTest, BrowserGoesWithItsScreen)
{
    openFoodDetail();
    QTest::mouseClick(detail()->listCanvas(), Qt::LeftButton, {}, cardCentre(photo));
    QPointer<nm::NMPhotoBrowser> browser = NMStatisticDetailView::photoBrowser();
    ASSERT_TRUE(browser);
    step(1);
    host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(browser);
    EXPECT_EQ(NMStatisticDetailView::photoBrowser(), nullptr);
    // A loaded photo arriving late finds nothing to update.
    NMCacheManager::sharedInstance().waitForAsyncWork();
    QCoreApplication::processEvents();
}

// A turn of the pad window closes the remark bubble and the photo browser at once, with the list.
TEST_F(StatisticPhotoTest, ATurnClosesTheBubbleAndTheBrowser)
{
    nm::useDeviceIdiom(nm::DeviceProfile::Idiom::Pad);
    fillWithPhotos();
    ASSERT_TRUE(open({768, 1024}));
    tapRow(0);
    settle();
    ASSERT_TRUE(detail()->showing);
    const auto [s, r] = rowOf(plain);
    ASSERT_TRUE(detail()->handlePressAction(s, r));
    QPointer<nm::RWPopoverView> bubble = detail()->openBubble(s, r);
    ASSERT_TRUE(bubble);
    QTest::mouseClick(detail()->listCanvas(), Qt::LeftButton, {}, cardCentre(photo));
    QPointer<nm::NMPhotoBrowser> browser = NMStatisticDetailView::photoBrowser();
    ASSERT_TRUE(browser);
    step(1);
    turnTo({1024, 768});
    step(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(browser);
    EXPECT_EQ(NMStatisticDetailView::photoBrowser(), nullptr);
    EXPECT_TRUE(!bubble || !bubble->isVisible());
    EXPECT_FALSE(detail()->openBubble(s, r));
    settle();
    EXPECT_FALSE(detail()->showing);
    // The next row's bubble and photo open again.
    tapRow(0);
    settle();
    ASSERT_TRUE(detail()->showing);
    EXPECT_EQ(detail()->timelineX(), 80);
    QTest::mouseClick(detail()->listCanvas(), Qt::LeftButton, {}, cardCentre(other));
    EXPECT_TRUE(NMStatisticDetailView::photoBrowser());
    NMStatisticDetailView::photoBrowser()->dismissAnimated(false, {});
    step(0.5);
}

// Pictures to look at: the browser opening from a row's card and open, by day and by night.
TEST_F(StatisticPhotoTest, Screenshots)
{
    openFoodDetail();
    for (bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        nm::ThemeManager::sharedInstance().setThemeVersion(night ? nm::ThemeVersion::Night : nm::ThemeVersion::Normal);
        step(1);
        const QString suffix = night ? "_night" : "_day";
        QTest::mouseClick(detail()->listCanvas(), Qt::LeftButton, {}, cardCentre(photo));
        QPointer<nm::NMPhotoBrowser> browser = NMStatisticDetailView::photoBrowser();
        ASSERT_TRUE(browser);
        step(0.1);
        nmtest::renderToPng(host.get(), "stats_photo_opening" + suffix);
        step(1);
        auto *page = qobject_cast<nm::KQPhotoGroupView *>(browser.data())->cellForPage(0);
        ASSERT_TRUE(nmtest::waitUntil([&] { return page->hasLargeImage(); }));
        step(1);
        nmtest::renderToPng(host.get(), "stats_photo_open" + suffix);
        browser->dismiss();
        step(0.1);
        nmtest::renderToPng(host.get(), "stats_photo_closing" + suffix);
        step(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(browser);
        nmtest::renderToPng(host.get(), "stats_photo_closed" + suffix);
    }
    nm::ThemeManager::sharedInstance().setThemeVersion(nm::ThemeVersion::Normal);
}

} // namespace

// A title too long for its row is drawn, in a smaller font and then elided, between the icon
// and the count: never dropped, never over the count; a short one keeps its size.
TEST_F(StatisticScreenTest, ALongRankingTitleIsShrunkThenElidedWithinItsRow)
{
    const QString longTitle = QStringLiteral("Groceries and household supplies for the whole family");
    const NMStatisticBarLayout layout = NMStatsDataSource::layoutFor(-123456, 12);
    // The dark pixels of the row's title band: from the icon's right to the amount's left.
    struct Ink {
        QRect box;
        int countInk = 0;
    };
    auto inkOf = [&](const QString &title, int width) {
        NMStatisticOverviewCell cell;
        cell.resize(width, NMStatisticOverviewCell::kHeight);
        NMStatisticBarModel model;
        model.nameSet(title).iconNameSet("nm_tag_food").centsSet(-123456).colorSet(QColor(Qt::red)).transactionCountSet(12);
        cell.setModel(model);
        cell.setLayout(layout);
        const QImage shot = nm::nm_grab(&cell).toImage();
        const qreal ratio = shot.devicePixelRatio();
        const QRect count = cell.transactionCountLabel()->geometry();
        Ink ink;
        for (int y = 0; y < NMStatisticOverviewCell::kHeight; ++y)
            for (int x = int(cell.iconFrame().right()) + 2; x < cell.numberLabel()->geometry().left(); ++x) {
                if (qGray(shot.pixel(QPoint(x, y) * ratio)) > 160)
                    continue;
                if (count.contains(x, y))
                    ++ink.countInk;
                else
                    ink.box |= QRect(x, y, 1, 1);
            }
        EXPECT_LT(ink.box.right(), count.left() - 10) << "over the count";
        EXPECT_GT(ink.countInk, 10) << "the count is drawn";
        return ink;
    };
    // Where the long title fits whole, at its own size.
    const Ink natural = inkOf(longTitle, 1200);
    const Ink pets = inkOf(QStringLiteral("Pets"), 375);
    ASSERT_GT(natural.box.width(), 300);
    EXPECT_EQ(pets.box.height(), inkOf(QStringLiteral("Pets"), 1200).box.height());
    // Rows of the phone's ranking (window less 26) and of the pad's, where it fits whole.
    const struct {
        int width;
        bool fits;
    } rows[] = {{349, false}, {294, false}, {742, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.width);
        const Ink ink = inkOf(longTitle, row.width);
        ASSERT_FALSE(ink.box.isEmpty()) << "the title is not drawn";
        EXPECT_NEAR(ink.box.left(), natural.box.left(), 2);
        if (row.fits) {
            EXPECT_EQ(ink.box, natural.box);
            continue;
        }
        EXPECT_LT(ink.box.height(), natural.box.height()) << "not shrunk";
        // Shrunk as far as it goes, the rest elided: the title fills its room.
        NMStatisticOverviewCell cell;
        cell.resize(row.width, NMStatisticOverviewCell::kHeight);
        cell.setLayout(layout);
        const int room = cell.transactionCountLabel()->geometry().left() - 15 - ink.box.left();
        EXPECT_GT(ink.box.width(), room - 12);
    }
}
