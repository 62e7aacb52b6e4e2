/*
 * Tests of the coach-mark guides over the home, entry and statistics screens and of the drag-down
 * tip on the home pager. The two screens declared here are empty subclasses of a painted screen
 * that differ only in their class names, which are the names the seen-flags checked here carry
 * ("nmud_NMKeepAccountsController", "nmud_NMStatisticController"). Each test puts a guide up
 * through NMIntroGuideManager, drives the animation clock with step() and taps, and checks the
 * cutout, captions, haptics and the flag saved in NMUserDefaults once the guide closes. PNGs of
 * each mark are rendered along the way.
 */
#include "AppTestSupport.h"

#include "Glossmer.h"
#include "NMBaseController.h"
#include "NMIntroGuideView.h"
#include "NMUserDefaults.h"
#include "WindowHost.h"

#include <QLabel>
#include <QPainter>
#include <QTest>

using namespace nm;
using apptest::AppTest;

namespace guidetest {

// Stand-ins of the entry and statistics screens: named like them, painting a few blocks where
// their controls sit.
class MockScreen : public nm::NMBaseController {
    Q_OBJECT
public:
    // The rectangles painted as green blocks; the tests pass the same list as the guide's frames,
    // so each cutout should land exactly on a painted block.
    QList<QRectF> blocks;
    QColor color = QColor(0x18, 0xA3, 0x60);

protected:
    // The painted widget becomes the screen's view, which is where guideOver looks for the guide.
    void loadView() override
    {
        auto *v = new Painted(this);
        setView(v);
    }
    class Painted : public QWidget {
    public:
        explicit Painted(MockScreen *owner) : owner_(owner) {}
        // Fills light grey, then draws each block inset by 2 points with 6-point corners:
        // QRectF(20, 330, 60, 60) is drawn as a 56 by 56 block at (22, 332).
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.fillRect(rect(), QColor(0xF4, 0xF4, 0xF4));
            p.setRenderHint(QPainter::Antialiasing, true);
            for (const QRectF &r : owner_->blocks) {
                p.setBrush(owner_->color);
                p.setPen(Qt::NoPen);
                p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 6, 6);
            }
        }
        // Read on every paint, so blocks set after the view is created still show.
        MockScreen *owner_;
    };
};
// Only the class name differs from MockScreen; the entry test checks the flag under this name.
class NMKeepAccountsController : public MockScreen {
    Q_OBJECT
};
class NMStatisticController : public MockScreen {
    Q_OBJECT
};

} // namespace guidetest

namespace {

class IntroGuideTest : public AppTest {
protected:
    // findChild searches all descendants, and gives null once the guide has been deleted.
    NMIntroGuideView *guideOver(ViewController *vc) const { return vc->view()->findChild<NMIntroGuideView *>(); }
    // Each call replaces the previous host window, which is destroyed by the unique_ptr reset;
    // processEvents lets the window show before a guide is laid out over it.
    void show(ViewController *vc)
    {
        host = std::make_unique<WindowHost>();
        host->resize(375, 667);
        host->setRootViewController(vc);
        host->show();
        QCoreApplication::processEvents();
    }
    // Taps through a guide, one PNG per mark.
    void walkThrough(ViewController *vc, const QString &name, int marks)
    {
        // Leaves the test at once on a null guide, since every later step dereferences it.
        NMIntroGuideView *guide = guideOver(vc);
        ASSERT_NE(guide, nullptr);
        // The first mark appears after the 0.3 s fade-in without a tap; each later mark needs one
        // tap, and each transition is given 0.6 s.
        step(0.3);
        for (int i = 0; i < marks; ++i) {
            if (i > 0)
                QTest::mouseClick(guide, Qt::LeftButton, {}, QPoint(10, 10));
            step(0.6);
            // Mark i's cutout must equal the frame of mark i, so the guide is checked to follow
            // its marks in order.
            EXPECT_EQ(guide->cutoutRect(), guide->coachMarks().at(i).ctFrame);
            EXPECT_FALSE(guide->captionText().isEmpty());
            nmtest::renderToPng(host.get(), QString("guide_%1_%2").arg(name).arg(i + 1));
        }
        // The tap after the last mark closes the guide; deferred deletes are flushed so a guide
        // freed through deleteLater is really gone before the null check.
        QTest::mouseClick(guide, Qt::LeftButton, {}, QPoint(10, 10));
        step(0.6);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(guideOver(vc), nullptr);
    }
    std::unique_ptr<WindowHost> host;
    // The host window is dropped before the base teardown so it does not outlive the app the
    // fixture set up.
    void TearDown() override
    {
        host.reset();
        AppTest::TearDown();
    }
};

// Home guide on the launched app's home screen, five frames at index 0.
TEST_F(IntroGuideTest, HomeGuideShowsOncePerInstallWithAHapticFromTheSecondMark)
{
    launch();
    NMHomeViewController *h = home();
    // Header chart, receipt, then the bottom bar's budget, statistics and calendar buttons.
    const QList<QRectF> frames = {QRectF(15, 90, 345, 60), QRectF(0, 155, 375, 512), QRectF(20, 610, 44, 44),
                                  QRectF(165, 610, 44, 44), QRectF(311, 610, 44, 44)};
    bool completed = false;
    ASSERT_TRUE(NMIntroGuideManager::layoutIntroGuideIfNeedWithViewController(h, 0, frames,
                                                                              [&](bool f) { completed = f; }));
    NMIntroGuideView *guide = guideOver(h);
    ASSERT_NE(guide, nullptr);
    // The captions are not in file order: the second mark shows caption 3 and the third shows
    // caption 2.
    EXPECT_EQ(guide->coachMarks().at(1).caption, NMLocalizedString("3_guide_caption_of_home"));
    EXPECT_EQ(guide->coachMarks().at(2).caption, NMLocalizedString("2_guide_caption_of_home"));
    host.reset();
    step(0.3);
    // Five marks, four taps between them.
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            QTest::mouseClick(guide, Qt::LeftButton, {}, QPoint(10, 10));
        step(0.6);
        nmtest::renderToPng(delegate->window(), QString("guide_home_%1").arg(i + 1));
    }
    // One haptic per tap from the second mark on, each at intensity 0.3: four in all, none for the
    // first mark.
    EXPECT_EQ(haptics->intensities, (std::vector<double>{0.3, 0.3, 0.3, 0.3}));
    // The seen-flag is still unset while the last mark is showing; it is set only by the closing
    // tap.
    EXPECT_FALSE(NMUserDefaults::nm_objectForKey("nmud_NMHomeViewController").isValid());
    QTest::mouseClick(guide, Qt::LeftButton, {}, QPoint(10, 10));
    step(0.6);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(NMUserDefaults::nm_objectForKey("nmud_NMHomeViewController").toBool());
    // Once seen, the guide is refused; a null controller is refused as well.
    EXPECT_FALSE(NMIntroGuideManager::layoutIntroGuideIfNeedWithViewController(h, 0, frames));
    EXPECT_FALSE(NMIntroGuideManager::layoutIntroGuideIfNeedWithViewController(nullptr, 0, frames));
}

// Index 1 lays out the entry guide and index 2 the statistics guide, each with four marks.
TEST_F(IntroGuideTest, EntryAndStatisticsGuidesWalkTheirMarks)
{
    auto *keep = new guidetest::NMKeepAccountsController;
    keep->blocks = {QRectF(20, 330, 60, 60), QRectF(95, 345, 120, 30), QRectF(230, 345, 125, 30),
                    QRectF(281, 573, 94, 94)};
    show(keep);
    ASSERT_TRUE(NMIntroGuideManager::layoutIntroGuideIfNeedWithViewController(keep, 1, keep->blocks));
    walkThrough(keep, "keep", 4);
    EXPECT_TRUE(NMUserDefaults::nm_objectForKey("nmud_NMKeepAccountsController").toBool());

    auto *stats = new guidetest::NMStatisticController;
    stats->blocks = {QRectF(320, 30, 40, 30), QRectF(60, 150, 255, 255), QRectF(20, 90, 335, 40),
                     QRectF(0, 450, 375, 44)};
    show(stats);
    ASSERT_TRUE(NMIntroGuideManager::layoutIntroGuideIfNeedWithViewController(stats, 2, stats->blocks));
    EXPECT_EQ(guideOver(stats)->coachMarks().at(1).caption, NMLocalizedString("3_guide_caption_of_static"));
    walkThrough(stats, "statistics", 4);
    EXPECT_TRUE(NMUserDefaults::nm_objectForKey("nmud_NMStatisticController").toBool());
}

// Home needs its full set of frames, so one frame gives no marks; the entry screen given none
// gives none either.
TEST_F(IntroGuideTest, WrongFrameCountsGiveNoMarksAndTheGuideClosesAsSeen)
{
    EXPECT_FALSE(NMIntroGuideManager::getCoachMarksForHome({QRectF(0, 0, 1, 1)}).has_value());
    EXPECT_FALSE(NMIntroGuideManager::getCoachMarksForKeep({}).has_value());
    // An entry-screen control that is off (an empty frame) has no step; the others keep theirs.
    const QList<QRectF> keep = {QRectF(), QRectF(95, 345, 120, 30), QRectF(230, 345, 125, 30),
                                QRectF(281, 573, 94, 94)};
    const auto marks = NMIntroGuideManager::getCoachMarksForKeep(keep);
    ASSERT_TRUE(marks.has_value());
    ASSERT_EQ(marks->size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(marks->at(i).ctFrame, keep.at(i + 1));
        // Captions keep their original position: the mark for frame 1 uses caption 2, so dropping
        // a step does not shift the text.
        EXPECT_EQ(marks->at(i).caption, NMLocalizedString(QStringLiteral("%1_guide_caption_of_keep").arg(i + 2)));
    }
    // The statistics guide keeps four marks even when every frame is empty, unlike the entry
    // guide.
    EXPECT_EQ(NMIntroGuideManager::getCoachMarksForStatic(QList<QRectF>(4)).value().size(), 4);
    auto *stats = new guidetest::NMStatisticController;
    show(stats);
    // A single frame still puts the guide up; after the fade-in and one transition it closes by
    // itself and counts as seen.
    ASSERT_TRUE(NMIntroGuideManager::layoutIntroGuideIfNeedWithViewController(stats, 2, {QRectF(0, 0, 5, 5)}));
    step(0.3 + 0.6);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(guideOver(stats), nullptr);
    EXPECT_TRUE(NMUserDefaults::nm_objectForKey("nmud_NMStatisticController").toBool());
}

// A tap during the fade-in does not skip the first mark.
TEST_F(IntroGuideTest, ATapDuringTheFadeInShowsTheFirstMarkAndCaptionsMoveAboveLowMarks)
{
    auto *keep = new guidetest::NMKeepAccountsController;
    show(keep);
    const QList<QRectF> frames = {QRectF(20, 100, 50, 50), QRectF(20, 640, 50, 20), QRectF(20, 300, 50, 50),
                                  QRectF(20, 400, 50, 50)};
    NMIntroGuideManager::layoutIntroGuideIfNeedWithViewController(keep, 1, frames);
    NMIntroGuideView *guide = guideOver(keep);
    // The tap at 0.1 s falls inside the 0.3 s fade-in: the index is 1 at once and moves to 2 only
    // when the fade-in ends.
    step(0.1);
    QTest::mouseClick(guide, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(guide->maskIndex(), 1);
    step(0.2); // the fade-in ends: on to the second mark
    EXPECT_EQ(guide->maskIndex(), 2);
    step(0.6);
    EXPECT_EQ(guide->cutoutRect(), frames[1]);
    // The caption does not fit under a mark at the bottom: it sits 10 points above it.
    EXPECT_NEAR(guide->captionFrame().bottom(), frames[1].top() - 10, 0.01);
    // The caption stays within 15-point margins of the 375-point width.
    EXPECT_LE(guide->captionFrame().width(), 375 - 30);
}

// On a first start with the quick entry the home guide waits under the entry screen and
// shows once the home screen is on top again.
TEST_F(IntroGuideTest, AQuickEntryAtFirstStartDefersTheHomeGuideUntilHomeIsOnTop)
{
    // Twelve half-second steps give the launch, the entrance and the entry's opening six seconds
    // of clock.
    launch({"--action", "New"});
    for (int i = 0; i < 12; ++i) {
        QCoreApplication::processEvents();
        step(0.5);
    }
    ASSERT_EQ(currentScreenName(), "NMKeepAccountsController");
    EXPECT_EQ(guideOver(home()), nullptr);
    currentViewController()->dismissViewController(true);
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        step(0.5);
    }
    ASSERT_EQ(currentViewController(), home());
    EXPECT_NE(guideOver(home()), nullptr);
}

// Tests the drag-down tip over a bare 375 by 500 pager.
TEST_F(IntroGuideTest, DragDownTipIsLearnedByOnePullOf44PointsAndLeavesWithARecord)
{
    QWidget pager;
    pager.resize(375, 500);
    NMIntroGuideManager::ScrollHandler scrolled;
    auto setter = [&](NMIntroGuideManager::ScrollHandler h) { scrolled = std::move(h); };
    QLabel *tip = NMIntroGuideManager::layoutDragDownOperationGuideIfNeedInView(&pager, setter);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text(), NMLocalizedString("drag_down_operation_tip"));
    // The tip spans the pager less 3 points on each side and is 24 points high.
    EXPECT_EQ(tip->geometry(), QRect(3, 0, 370, 24));
    // Once per process.
    EXPECT_EQ(NMIntroGuideManager::layoutDragDownOperationGuideIfNeedInView(&pager, setter), nullptr);
    scrolled(30); // scrolling up moves it up with the content
    EXPECT_EQ(tip->y(), -30);
    // A pull of 43 points is not enough to learn the tip; 44 is.
    scrolled(-43);
    ASSERT_NE(pager.findChild<QLabel *>(), nullptr);
    EXPECT_FALSE(NMUserDefaults::nm_objectForKey("nm_UserDefaultDragdownOperShowKey").isValid());
    scrolled(-44);
    EXPECT_TRUE(NMUserDefaults::nm_objectForKey("nm_UserDefaultDragdownOperShowKey").toBool());
    // Learned, but it stays on the page until a record lands there.
    ASSERT_EQ(pager.findChild<QLabel *>(), tip);
    // An offset of 0 puts the tip back at y 0; it follows the content offset and not the pull.
    scrolled(0);
    EXPECT_EQ(tip->y(), 0);
    NMIntroGuideManager::removeDragDownOperationGuide();
    EXPECT_EQ(pager.findChild<QLabel *>(), nullptr);
    // The handler must still tolerate scrolling after the tip is removed.
    scrolled(-60); // nothing left to do
    // Learned: not even a new process shows it.
    NMIntroGuideManager::resetForTesting();
    EXPECT_EQ(NMIntroGuideManager::layoutDragDownOperationGuideIfNeedInView(&pager, setter), nullptr);
    EXPECT_EQ(NMIntroGuideManager::layoutDragDownOperationGuideIfNeedInView(nullptr, setter), nullptr);
}

} // namespace

#include "IntroGuideTest.moc"
