#include "HomeTestSupport.h"

#include "FeedbackExtensions.h"
#include "Label.h"
#include "LabelExtensions.h"
#include "NMCircleMenu.h"
#include "NMDetailCalculatorToggleTransition.h"
#include "NMFlowDetailContentView.h"
#include "NMFlowDetailController.h"
#include "NMFlowDetailImageView.h"
#include "NMHomeDetailToggleTransition.h"
#include "NMHomeFlowCell.h"
#include "NMHomeHeaderView.h"
#include "NMHomeViewProxy.h"
#include "NMKeepAccountsController.h"
#include "NMPhotoBrowser.h"
#include "NMNummobookTableView.h"
#include "NMScrollView.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "TransitionCanvas.h"
#include "TransitionContext.h"
#include "ViewControllerExtensions.h"
#include "WidgetRendering.h"

#include <QBuffer>
#include <climits>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWheelEvent>

using namespace nm;
using hometest::HomeTest;

namespace {

QByteArray pngOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(40 + 200 * x / w, 120, 60 + 180 * y / h));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

qreal alphaOf(const QWidget *w)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// A photo browser that opens over its container at once and notes how often it was closed.
class StandInBrowser : public NMPhotoBrowser {
public:
    static inline int closes = 0;
    using NMPhotoBrowser::NMPhotoBrowser;
    void presentFromView(QWidget *, QWidget *container, bool, std::function<void()> completion) override
    {
        if (!container)
            return;
        setParent(container);
        setGeometry(container->rect());
        show();
        if (completion)
            completion();
    }
    void dismissAnimated(bool, std::function<void()> completion) override
    {
        ++closes;
        deleteLater();
        if (completion)
            completion();
    }
};

class DetailScreenTest : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        NMFlowDetailController::registerScreen();
        today = QDate::currentDate();
    }
    QStringList rowMd5s() const
    {
        QStringList md5s;
        for (const auto &layout : table()->dataList())
            md5s << layout->model->md5;
        return md5s;
    }
    NMSingleRecordModel withPhoto(NMSingleRecordModel r, int w, int h)
    {
        r.firstImageAsset = NMCreamAsset::createWithObject(r, QString::fromLatin1(NMCreamAsset::kPhotoKey), pngOf(w, h), true);
        return r;
    }
    void wheel(QWidget *target, int dy)
    {
        const QPointF pos = target->rect().center();
        QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(0, dy), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &e);
    }
    NMSingleRecordModel stored(const QString &md5) { return *db->object<NMSingleRecordModel>(md5); }
    NMFlowDetailContentView *card(NMFlowDetailController *d) const { return d->contentView(); }

    QDate today;
};

// The card shows what the stored record holds, decoded at the card's size.
TEST_F(DetailScreenTest, RowOpensTheDetailWithItsRecord)
{
    auto photo = file(withPhoto(makeRecord(food, "1234.5", QDateTime(today, QTime(0, 5)), "Lunch with Ana"), 800, 600));
    file(makeRecord(car, "40", QDateTime(today, QTime(0, 1))));
    showHome();
    NMFlowDetailController *detail = openDetail(photo.md5);
    ASSERT_TRUE(detail);
    NMFlowDetailContentView *c = card(detail);
    EXPECT_EQ(c->numberLabel()->text(), "1,234.50");
    EXPECT_EQ(c->tagLabel()->text(), NMLocalizedString("food"));
    EXPECT_EQ(c->dayLabel()->text(), NMLocalizedString("today").toUpper());
    EXPECT_EQ(c->timeLabel()->text(), NMDateUtil::nm_friendlyDateStringFromDate(photo.createdTime));
    EXPECT_EQ(c->remarkLabel()->text(), "Lunch with Ana");
    EXPECT_TRUE(c->isInEndPosition());
    // The photo fills the card's width at its aspect ratio, decoded at that size (not 800 × 600).
    EXPECT_EQ(c->thumbImageView()->geometry(), QRect(15, 0, 345, 258));
    EXPECT_EQ(c->thumbImageView()->image().size(), QSize(690, 516));
    EXPECT_EQ(c->remarkLabel()->y(), 258 + 10);
    // Head in place and opaque; the buttons have sprung into their shown places.
    for (QWidget *w : c->headViews())
        EXPECT_EQ(alphaOf(w), 1.0) << w->objectName().toStdString();
    EXPECT_EQ(c->tagLabel()->geometry().topLeft(), QPoint(44, 40));
    EXPECT_EQ(c->deleteButton()->geometry(), c->largeButtonFrame(0, true).toRect());
    EXPECT_EQ(c->cancelButton()->geometry(), c->largeButtonFrame(2, true).toRect());
    EXPECT_EQ(detail->model()->dayStr, NMDateUtil::nm_YMDStringWithDate(QDateTime(today, QTime(12, 0))));
    EXPECT_TRUE(detail->isWatchingRecord());
}

// Content sizes and texts from the record alone, for the cases the card distinguishes.
TEST_F(DetailScreenTest, CardContentSizesAndTexts)
{
    const QString longRemark = QString("A remark that goes on. ").repeated(60);
    struct Case {
        const char *name;
        int photoW, photoH; // 0: none
        QString remark;
        QDateTime at;
        qreal photoHeight;   // expected, points
        qreal contentHeight; // expected; < 0: taller than the visible area by at least 1
        QString day, time;
    };
    const QDateTime earlier(QDate(2023, 2, 1), QTime(9, 30));
    const std::vector<Case> cases{
        {"bare", 0, 0, {}, earlier, 0, 15, "2023/02/01", NMDateUtil::nm_friendlyDateStringFromDate(earlier)},
        {"short remark scrolls", 0, 0, "hi", earlier, 0, 667 - 170 + 1, "2023/02/01", ""},
        {"long remark", 0, 0, longRemark, earlier, 0, -1, "2023/02/01", ""},
        {"photo one point too tall is trimmed", 345, 668, {}, earlier, 667, 667 + 15, "2023/02/01", ""},
        {"tall photo scrolls", 345, 700, {}, earlier, 700, 700 + 15, "2023/02/01", ""},
        {"no time", 0, 0, {}, QDateTime(), 0, 15, "", "00:00"},
    };
    NMFlowDetailContentView c;
    c.resize(375, 667);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        NMSingleRecordModel r = makeRecord(food, "3", k.at.isValid() ? k.at : earlier, k.remark);
        r.createdTime = k.at;
        if (k.photoW)
            r = withPhoto(r, k.photoW, k.photoH);
        auto layout = std::make_shared<NMHomeFlowCellLayout>();
        layout->model = r;
        c.setLayout(layout);
        EXPECT_FALSE(c.isInEndPosition());
        EXPECT_EQ(c.thumbImageView()->height(), k.photoHeight);
        if (k.contentHeight >= 0)
            EXPECT_EQ(c.scrollView()->contentHeight(), k.contentHeight);
        else
            EXPECT_GT(c.scrollView()->contentHeight() + 170, 667 + 1);
        if (!k.day.isEmpty())
            EXPECT_EQ(c.dayLabel()->text(), k.day);
        if (!k.time.isEmpty())
            EXPECT_EQ(c.timeLabel()->text(), k.time);
        // Start position: head 24 points lower and transparent, the remark 50 points lower.
        EXPECT_EQ(c.tagLabel()->y(), 40 + 24);
        EXPECT_EQ(alphaOf(c.tagLabel()), 0.0);
        if (!k.remark.isEmpty())
            EXPECT_EQ(c.remarkLabel()->y(), c.thumbImageView()->height() + 10 + 50);
        c.setSubviewsToEndPosition();
        EXPECT_EQ(c.tagLabel()->y(), 40);
        EXPECT_EQ(alphaOf(c.tagLabel()), 1.0);
    }
}

// Confirming the delete flags the record, lowers the day's totals, tells the home transition
// before the screen pops, and the list drops the row with its animation.
TEST_F(DetailScreenTest, DeleteConfirmedAndCancelled)
{
    const auto keep = file(makeRecord(food, "12.50", QDateTime(today, QTime(0, 2))));
    const auto gone = file(makeRecord(car, "40.25", QDateTime(today, QTime(0, 3)), "fuel"));
    showHome();
    ASSERT_DOUBLE_EQ(home->store().dayAccountOfCurrentDate()->outNumber, 52.75);
    NMFlowDetailController *detail = openDetail(gone.md5);
    ASSERT_TRUE(detail);

    // Cancel by the first button, then by Escape: nothing is written.
    for (int way = 0; way < 2; ++way) {
        clickOn(card(detail)->deleteButton());
        step(0.6);
        ASSERT_TRUE(detail->circleMenu());
        if (way == 0)
            clickOn(detail->circleMenu()->buttons()[0]);
        else
            QTest::keyClick(host.get(), Qt::Key_Escape);
        step(0.8);
        EXPECT_FALSE(detail->circleMenu());
        EXPECT_EQ(nav->topViewController(), detail);
        EXPECT_FALSE(stored(gone.md5).deleted);
    }

    int stackAtPost = 0;
    NotificationCenter::defaultCenter().addObserver(detail, "kDidUpdateARecordNotificaiontion",
                                                    [&](const Notification &) { stackAtPost = int(nav->viewControllers().size()); });
    const int sweeps = played("sweapback.wav");
    clickOn(card(detail)->deleteButton());
    step(0.6);
    clickOn(detail->circleMenu()->buttons()[1]);
    EXPECT_EQ(stackAtPost, 2);
    EXPECT_TRUE(stored(gone.md5).deleted);
    EXPECT_DOUBLE_EQ(home->store().dayAccountOfCurrentDate()->outNumber, 12.5);
    EXPECT_TRUE(NMHomeDetailToggleTransition::shared().pop()->doesCellWillUpdate);
    // A second click during the way back does nothing more.
    QTest::keyClick(host.get(), Qt::Key_Escape);
    step(2.2);
    EXPECT_EQ(nav->viewControllers().size(), 1);
    EXPECT_EQ(played("sweapback.wav"), sweeps + 1);
    EXPECT_EQ(rowMd5s(), QStringList{keep.md5});
    EXPECT_FALSE(table()->isAnimatingRows());
}

// A delete whose write fails keeps everything as it was and says so.
TEST_F(DetailScreenTest, FailedDeleteKeepsTheScreenAndTheRow)
{
    const auto r = file(makeRecord(food, "9.90", QDateTime(today, QTime(0, 2))));
    showHome();
    NMFlowDetailController *detail = openDetail(r.md5);
    ASSERT_TRUE(detail);
    bool posted = false;
    NotificationCenter::defaultCenter().addObserver(detail, "kDidUpdateARecordNotificaiontion",
                                                    [&](const Notification &) { posted = true; });
    clickOn(card(detail)->deleteButton());
    step(0.6);
    ASSERT_TRUE(db->beginWrite()); // the store's own transaction cannot begin
    clickOn(detail->circleMenu()->buttons()[1]);
    db->cancelWrite();
    step(1.5);
    EXPECT_FALSE(posted);
    EXPECT_EQ(nav->topViewController(), detail);
    EXPECT_FALSE(stored(r.md5).deleted);
    EXPECT_EQ(ProgressHud::shared().kind(), ProgressHud::Kind::Error);
    EXPECT_EQ(ProgressHud::shared().status(), NMLocalizedString("delete_record_failed"));
    EXPECT_TRUE(detail->isWatchingRecord());
    // The screen still works: back, and the row is there.
    clickOn(card(detail)->cancelButton());
    step(1.5);
    EXPECT_EQ(nav->viewControllers().size(), 1);
    EXPECT_EQ(rowMd5s(), QStringList{r.md5});
}

// Another commit changes the record: the card shows it at once. Another commit removes it or
// flags it deleted: the screen closes what it opened, closes itself and says so.
class DetailFollowTest : public DetailScreenTest, public ::testing::WithParamInterface<std::pair<bool, bool>> {};

TEST_P(DetailFollowTest, FollowsTheStoredRecord)
{
    const auto [forGood, menuOpen] = GetParam();
    const auto other = file(makeRecord(food, "2.00", QDateTime(today, QTime(0, 1))));
    const auto r = file(makeRecord(car, "12.50", QDateTime(today, QTime(0, 2)), "old"));
    showHome();
    NMFlowDetailController *detail = openDetail(r.md5);
    ASSERT_TRUE(detail);

    NMSingleRecordModel changed = stored(r.md5);
    changed.remark = "new remark";
    changed.number = "13.00";
    ASSERT_TRUE(db->write([&] { db->addOrUpdate(changed); }));
    ASSERT_TRUE(nmtest::waitUntil([&] { return card(detail)->remarkLabel()->text() == "new remark"; }));
    EXPECT_EQ(card(detail)->numberLabel()->text(), "13.00");
    EXPECT_TRUE(card(detail)->isInEndPosition());

    if (menuOpen) {
        clickOn(card(detail)->deleteButton());
        step(0.6);
        ASSERT_TRUE(detail->circleMenu());
    }
    if (forGood) {
        ASSERT_TRUE(db->write([&] { db->remove(changed); }));
    } else {
        NMRecordStore elsewhere; // sync, another device
        ASSERT_TRUE(elsewhere.actionRemoveRecord(changed));
    }
    ASSERT_TRUE(nmtest::waitUntil([&] { return !detail->isWatchingRecord(); }));
    EXPECT_FALSE(detail->circleMenu());
    EXPECT_EQ(ProgressHud::shared().status(), NMLocalizedString("data_category_been_deleted"));
    step(2.0);
    EXPECT_EQ(nav->viewControllers().size(), 1);
    EXPECT_DOUBLE_EQ(home->store().dayAccountOfCurrentDate()->outNumber, 2.0);
    EXPECT_EQ(rowMd5s(), QStringList{other.md5});
    // Nothing wrote the record again.
    const auto after = db->object<NMSingleRecordModel>(r.md5);
    EXPECT_EQ(bool(after), !forGood);
    if (after)
        EXPECT_EQ(after->remark, "new remark");
}

INSTANTIATE_TEST_SUITE_P(FlaggedOrRemoved, DetailFollowTest,
                         ::testing::Values(std::make_pair(false, false), std::make_pair(true, true)));

// The first drag of tall content (the wheel counts) puts small twins of the buttons into the
// top bar once; they click the large ones.
TEST_F(DetailScreenTest, SmallButtonsAppearOnceAndForwardClicks)
{
    const auto r = file(makeRecord(food, "5", QDateTime(today, QTime(0, 2)), "a remark"));
    showHome();
    NMFlowDetailController *detail = openDetail(r.md5);
    ASSERT_TRUE(detail);
    NMFlowDetailContentView *c = card(detail);
    EXPECT_TRUE(c->smallButtons().isEmpty());
    EXPECT_EQ(alphaOf(c->blurView()), 0.0);
    // Moving the content from code is not a drag.
    c->scrollView()->setContentOffset(QPointF(0, -100));
    EXPECT_FALSE(c->topMenuIsShowed());
    wheel(c->scrollView(), -120);
    EXPECT_TRUE(c->topMenuIsShowed());
    EXPECT_GT(alphaOf(c->blurView()), 0.0);
    step(0.5);
    ASSERT_EQ(c->smallButtons().size(), 3);
    EXPECT_FALSE(c->deleteButton()->isVisible());
    for (QAbstractButton *small : c->smallButtons())
        EXPECT_NEAR(small->geometry().center().y(), c->tagLabel()->geometry().center().y(), 1);
    hometest::drag(c->scrollView(), QPointF(180, 400), QPointF(180, 300));
    EXPECT_EQ(c->smallButtons().size(), 3);
    // The small delete opens the menu; Escape cancels it; the small cancel closes the screen.
    clickOn(c->smallButtons()[0]);
    step(0.6);
    ASSERT_TRUE(detail->circleMenu());
    QTest::keyClick(host.get(), Qt::Key_Escape);
    step(0.8);
    clickOn(c->smallButtons()[2]);
    step(1.5);
    EXPECT_EQ(nav->viewControllers().size(), 1);
}

// The tag label shows its full text below itself on a click.
TEST_F(DetailScreenTest, TagLabelShowsItsFullTextOnAClick)
{
    NMSingleRecordModel r = makeRecord(food, "5", QDateTime(today, QTime(0, 2)));
    r.categoryTitle = QString("A very long tag title ").repeated(4);
    r = file(r);
    showHome();
    NMFlowDetailController *detail = openDetail(r.md5);
    ASSERT_TRUE(detail);
    QString shown;
    QPoint anchor;
    nm_setFullContentPopoverPresenter([&](Label *label, const QPoint &at, QWidget *) {
        shown = label->text();
        anchor = at;
    });
    Label *tag = card(detail)->tagLabel();
    clickOn(tag);
    nm_setFullContentPopoverPresenter({});
    EXPECT_EQ(shown, r.categoryTitle);
    EXPECT_EQ(anchor.y(), tag->mapTo(host.get(), QPoint(0, tag->height())).y());
}

// The way there and back: the row's elements leave and return; after a visit without changes
// the thumbnail and the remark fade in again; night dims the photo without a reload.
TEST_F(DetailScreenTest, TransitionsAndTheme)
{
    const auto r = file(withPhoto(makeRecord(food, "5", QDateTime(today, QTime(0, 2)), "remark"), 400, 300));
    showHome();
    const int row = table()->rowForRecord(r.md5);
    hometest::click(table(), table()->rectForRow(row).center() - QPointF(0, table()->contentOffset().y()));
    step(0.2);
    auto *canvas = host->findChild<TransitionCanvas *>("transitionCanvas");
    ASSERT_TRUE(canvas);
    EXPECT_GT(canvas->items().size(), 6u);
    step(1.5);
    auto *detail = qobject_cast<NMFlowDetailController *>(nav->topViewController());
    ASSERT_TRUE(detail);
    NMHomeFlowCell *cell = home->proxy()->lastedSelectedCell();
    ASSERT_TRUE(cell);
    EXPECT_EQ(alphaOf(cell->tagLabel()), 0.0);

    EXPECT_FALSE(card(detail)->dimView());
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    EXPECT_TRUE(card(detail)->dimView());
    EXPECT_EQ(card(detail)->dimView()->geometry(), card(detail)->thumbImageView()->rect());
    detail->userInterfaceStyleDidChange(true);
    EXPECT_FALSE(card(detail)->dimView());

    QTest::keyClick(host.get(), Qt::Key_Escape);
    step(0.55 + 0.05);
    // The row is back in place; its thumbnail and remark are fading in.
    EXPECT_LT(alphaOf(cell->remarkLabel()), 1.0);
    step(0.5);
    EXPECT_EQ(alphaOf(cell->tagLabel()), 1.0);
    EXPECT_EQ(alphaOf(cell->remarkLabel()), 1.0);
    EXPECT_NEAR(alphaOf(cell->thumbImageView()), 0.35, 0.01);
    EXPECT_EQ(played("sweapback.wav"), 1);
}

// A frame of the canvas, as the window shows it over the hidden screens.
QImage canvasFrame(QWidget *canvas)
{
    QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    canvas->render(&image);
    return image;
}

int colourDistance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The corners of an item as drawn now, inset one pixel (clear of the label's text).
QList<QPoint> cornersOf(const CanvasItem *item)
{
    const QRect r = item->visualFrame().toAlignedRect().adjusted(1, 1, -2, -2);
    return {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
}

// Around each moving label the canvas shows what lies under it: the frame is the same with the
// label's item left out, so the picture of a label has no box of the window's colour.
void expectClearAround(TransitionCanvas *canvas, const std::vector<CanvasItem *> &labels, const QString &what)
{
    const QImage frame = canvasFrame(canvas);
    for (CanvasItem *item : labels) {
        item->hidden = true;
        const QImage without = canvasFrame(canvas);
        item->hidden = false;
        for (const QPoint &p : cornersOf(item)) {
            if (!frame.rect().contains(p))
                continue;
            EXPECT_LE(colourDistance(frame.pixelColor(p), without.pixelColor(p)), 6)
                << what.toStdString() << " " << item->name.toStdString() << " at " << p.x() << "," << p.y();
        }
    }
}

// Mid-way into the detail's push and pop, by day and night: the row's labels fly over the
// receipt's paper, and the card's labels fade over what lies below, with no boxes around them.
TEST_F(DetailScreenTest, MovingLabelsCarryNoBoxOfTheWindowColour)
{
    const auto r = file(makeRecord(food, "1288.4", QDateTime(today, QTime(0, 2)), "fuel"));
    for (bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        ThemeManager::sharedInstance().setThemeVersion(night ? ThemeVersion::Night : ThemeVersion::Normal);
        showHome();
        const int row = table()->rowForRecord(r.md5);
        NMHomeFlowCell *cell = table()->cellForRow(row);
        ASSERT_TRUE(cell);
        const QRect numberFrame(cell->numberLabel()->mapTo(host.get(), QPoint(0, 0)), cell->numberLabel()->size());

        hometest::click(table(), table()->rectForRow(row).center() - QPointF(0, table()->contentOffset().y()));
        step(0.06);
        auto *canvas = host->findChild<TransitionCanvas *>("transitionCanvas");
        ASSERT_TRUE(canvas);
        std::vector<CanvasItem *> rowLabels, cardLabels;
        CanvasItem *number = nullptr;
        for (CanvasItem *item : canvas->items()) {
            if (item->name.isEmpty() && item->frame.toRect() != QRect(QPoint(), host->size()))
                rowLabels.push_back(item);
            if (item->frame.toRect() == numberFrame)
                number = item;
            if (QStringList{"detailNumber", "detailTag", "detailDay", "detailTime"}.contains(item->name))
                cardLabels.push_back(item);
        }
        ASSERT_TRUE(number);
        ASSERT_FALSE(cardLabels.empty());
        EXPECT_FALSE(number->isIdentity());
        EXPECT_GT(number->opacity, 0.5);
        nmtest::renderToPng(canvas, night ? "detail_push_60ms_night" : "detail_push_60ms");
        expectClearAround(canvas, rowLabels, "push");
        expectClearAround(canvas, cardLabels, "push");
        step(1.5);
        ASSERT_TRUE(qobject_cast<NMFlowDetailController *>(nav->topViewController()));

        QTest::keyClick(host.get(), Qt::Key_Escape);
        step(0.06);
        canvas = host->findChild<TransitionCanvas *>("transitionCanvas");
        ASSERT_TRUE(canvas);
        cardLabels.clear();
        for (CanvasItem *item : canvas->items())
            if (QStringList{"detailNumber", "detailTag", "detailDay", "detailTime"}.contains(item->name))
                cardLabels.push_back(item);
        ASSERT_FALSE(cardLabels.empty());
        nmtest::renderToPng(canvas, night ? "detail_pop_60ms_night" : "detail_pop_60ms");
        expectClearAround(canvas, cardLabels, "pop");
        step(1.5);
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Editing: the entry screen rises out of the card with the record; a save shows at once on the
// card and on the row; the same transition serves every edit; closing after a save sounds as
// the back key does. The entry screen takes no key once it closes.
TEST_F(DetailScreenTest, EditThroughTheEntryScreen)
{
    NMKeepAccountsController::registerScreen();
    const auto r = file(makeRecord(food, "12.50", QDateTime(today, QTime(0, 2))));
    showHome();
    NMFlowDetailController *detail = openDetail(r.md5);
    ASSERT_TRUE(detail);
    auto &transition = NMDetailCalculatorToggleTransition::shared();
    const auto push = transition.pushAnimator();
    const auto pop = transition.popAnimator();

    // Back key first: the sweep-back sound of the way down.
    clickOn(card(detail)->editButton());
    step(1.0);
    auto *entry = qobject_cast<NMKeepAccountsController *>(currentViewController());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->transitioningDelegate(), &transition);
    EXPECT_EQ(entry->cellRecord()->md5, r.md5);
    EXPECT_EQ(entry->record()->dayStr, r.dayStr);
    int sweeps = played("sweapback.wav");
    QTest::keyClick(host.get(), Qt::Key_Escape);
    step(1.0);
    EXPECT_EQ(currentViewController(), detail);
    EXPECT_EQ(played("sweapback.wav"), sweeps + 1);

    // Then a save: 12.50 becomes 20.
    clickOn(card(detail)->editButton());
    step(1.0);
    entry = qobject_cast<NMKeepAccountsController *>(currentViewController());
    ASSERT_TRUE(entry);
    EXPECT_EQ(transition.pushAnimator(), push);
    EXPECT_EQ(transition.popAnimator(), pop);
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(host.get(), Qt::Key_Backspace);
    QTest::keyClicks(host.get(), "20");
    sweeps = played("sweapback.wav");
    QTest::keyClick(host.get(), Qt::Key_Return);
    QTest::keyClick(host.get(), Qt::Key_Return); // a second confirm while it closes adds no record
    ASSERT_TRUE(nmtest::waitUntil([&] { return card(detail)->numberLabel()->text() == "20.00"; }));
    step(1.0);
    EXPECT_EQ(currentViewController(), detail);
    EXPECT_EQ(played("sweapback.wav"), sweeps + 1);
    EXPECT_EQ(stored(r.md5).number, "20.00");
    EXPECT_EQ(db->query<NMSingleRecordModel>("deleted == false").count(), 1);

    clickOn(card(detail)->cancelButton());
    step(1.5);
    ASSERT_EQ(nav->viewControllers().size(), 1);
    NMHomeFlowCell *cell = table()->cellForRow(table()->rowForRecord(r.md5));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->numberLabel()->text(), "20.00");
    EXPECT_DOUBLE_EQ(home->store().dayAccountOfCurrentDate()->outNumber, 20.0);
}

// After a save in the entry screen the card shows the new amount on every frame of the way
// back: the picture the dismissal animates is of the edited card.
TEST_F(DetailScreenTest, TheWayBackFromAnEditShowsTheNewAmount)
{
    NMKeepAccountsController::registerScreen();
    const auto r = file(makeRecord(food, "19.99", QDateTime(today, QTime(0, 2))));
    showHome();
    NMFlowDetailController *detail = openDetail(r.md5);
    ASSERT_TRUE(detail);
    Label *number = card(detail)->numberLabel();
    ASSERT_EQ(number->text(), "19.99");
    const QRect numberRect(number->mapTo(detail->view(), QPoint(0, 0)), number->size());
    const QImage before = TransitionContext::grabWidget(detail->view()).toImage().copy(numberRect);

    clickOn(card(detail)->editButton());
    step(1.0);
    ASSERT_TRUE(qobject_cast<NMKeepAccountsController *>(currentViewController()));
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(host.get(), Qt::Key_Backspace);
    QTest::keyClicks(host.get(), "20");
    QTest::keyClick(host.get(), Qt::Key_Return);
    EXPECT_EQ(number->text(), "20.00");
    TransitionCanvas *canvas = nullptr;
    for (TransitionCanvas *c : host->findChildren<TransitionCanvas *>())
        if (c->isVisible())
            canvas = c;
    ASSERT_TRUE(canvas);
    step(1.0 / 60); // the first frame puts the pictures on the canvas
    const CanvasItem *to = nullptr;
    for (const CanvasItem *item : canvas->items())
        if (item->name == "to")
            to = item;
    ASSERT_TRUE(to);
    const qint64 picture = to->pixmap.cacheKey();
    const QPoint cardOrigin = detail->view()->mapTo(host.get(), QPoint(0, 0)) - to->frame.topLeft().toPoint();
    const QImage shown = to->pixmap.toImage().copy(numberRect.translated(cardOrigin));
    QPointer<TransitionCanvas> running(canvas);
    int frames = 0;
    for (; running && frames < 100; ++frames) {
        EXPECT_EQ(number->text(), "20.00") << frames;
        EXPECT_EQ(to->pixmap.cacheKey(), picture) << frames;
        step(1.0 / 60);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_GT(frames, 5);
    EXPECT_EQ(currentViewController(), detail);
    // The animated picture is the card as it stands at the end, not as it was before the edit.
    const QImage after = TransitionContext::grabWidget(detail->view()).toImage().copy(numberRect);
    EXPECT_EQ(shown, after);
    EXPECT_NE(shown, before);
    EXPECT_EQ(number->text(), "20.00");
}

// Pictures to look at: the detail with photo and remark by day and night, with the menu open,
// and a frame in the middle of the push.
TEST_F(DetailScreenTest, Screenshots)
{
    const auto r = file(withPhoto(makeRecord(food, "1288.4", QDateTime(today, QTime(0, 2)),
                                             "Dinner at the harbour with the whole team, after the long week. "
                                             "Paid for everyone; they send their part later."),
                                  1200, 900));
    file(makeRecord(car, "40", QDateTime(today, QTime(0, 1)), "fuel"));
    for (bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        ThemeManager::sharedInstance().setThemeVersion(night ? ThemeVersion::Night : ThemeVersion::Normal);
        showHome();
        const QString suffix = night ? "_night" : "";
        const int row = table()->rowForRecord(r.md5);
        hometest::click(table(), table()->rectForRow(row).center() - QPointF(0, table()->contentOffset().y()));
        step(0.25);
        nmtest::renderToPng(host.get(), "detail_mid_push" + suffix);
        step(1.5);
        auto *detail = qobject_cast<NMFlowDetailController *>(nav->topViewController());
        ASSERT_TRUE(detail);
        nmtest::renderToPng(host.get(), "detail_photo_remark" + suffix);
        clickOn(card(detail)->deleteButton());
        step(0.8);
        nmtest::renderToPng(host.get(), "detail_delete_menu" + suffix);
        QTest::keyClick(host.get(), Qt::Key_Escape);
        step(0.8);
        wheel(card(detail)->scrollView(), -360);
        step(0.5);
        nmtest::renderToPng(host.get(), "detail_scrolled" + suffix);
        QTest::keyClick(host.get(), Qt::Key_Escape);
        step(0.3);
        nmtest::renderToPng(host.get(), "detail_mid_pop" + suffix);
        step(1.5);
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The pad pushes the card with the navigation's standard push: no home transition, nothing
// faded or moved on the way in; the head is held at the card's edges and photo and remark
// follow the window through a turn.
TEST_F(DetailScreenTest, OnThePadTheRowPushesTheCardPlainlyAndTheCardFollowsTheWindow)
{
    auto r = file(withPhoto(makeRecord(food, "1234.5", QDateTime(today, QTime(0, 5)), "Lunch with Ana"), 800, 600));
    showPadHome({768, 1024});
    const int row = table()->rowForRecord(r.md5);
    ASSERT_GE(row, 0);
    hometest::click(table(), table()->rectForRow(row).center() - QPointF(0, table()->contentOffset().y()));
    auto *detail = qobject_cast<NMFlowDetailController *>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->transitioningDelegate(), nullptr);
    EXPECT_NE(nav->delegate(), static_cast<NavigationControllerDelegate *>(&NMHomeDetailToggleTransition::shared()));
    NMFlowDetailContentView *c = card(detail);
    for (QWidget *w : c->headViews())
        EXPECT_EQ(alphaOf(w), 1.0) << w->objectName().toStdString();
    EXPECT_EQ(alphaOf(c->scrollView()), 1.0);
    step(1.5);
    ASSERT_EQ(nav->topViewController(), detail);
    EXPECT_TRUE(c->isInEndPosition());
    EXPECT_EQ(c->deleteButton()->geometry(), c->largeButtonFrame(0, true).toRect());

    struct Case {
        QSize window;
        QRect photo;
    };
    // The photo and the remark keep the head's side margin.
    const Case cases[] = {{{768, 1024}, QRect(53, 0, 662, 496)}, {{1024, 768}, QRect(53, 0, 918, 688)}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.window.width() << "x" << k.window.height());
        resizePadWindow(k.window);
        const int w = k.window.width();
        EXPECT_EQ(c->size(), k.window);
        EXPECT_EQ(c->iconImageView()->geometry(), QRect(53, 33, 28, 28));
        EXPECT_EQ(c->tagLabel()->x(), 53 + 28 + 5);
        EXPECT_NEAR(c->tagLabel()->geometry().center().y(), 47, 1);
        EXPECT_EQ(c->numberLabel()->geometry().right() + 1, w - 53);
        EXPECT_EQ(c->numberLabel()->y(), 33 + 28 + 5);
        EXPECT_EQ(c->timeLabel()->geometry().right() + 1, w - 53);
        EXPECT_EQ(c->timeLabel()->y(), c->numberLabel()->geometry().bottom() + 1 + 5);
        EXPECT_EQ(c->dayLabel()->geometry().right() + 1, c->timeLabel()->x() - 3);
        EXPECT_EQ(c->dayLabel()->y(), c->timeLabel()->y());
        EXPECT_EQ(c->scrollView()->geometry(), QRect(QPoint(0, 0), k.window));
        EXPECT_EQ(c->thumbImageView()->geometry(), k.photo);
        EXPECT_EQ(c->remarkLabel()->geometry().topLeft(), QPoint(53, k.photo.height() + 10));
        EXPECT_EQ(c->remarkLabel()->width(), w - 106);
        EXPECT_EQ(c->cancelButton()->geometry(), c->largeButtonFrame(2, true).toRect());
        EXPECT_NEAR(c->cancelButton()->geometry().center().x(), w / 2.0, 1);
    }
    // A turn closes an open photo browser; a resize that is no turn leaves it open.
    NMPhotoBrowser::registerMaker([](const QList<NMPhotoBrowserItem> &) { return new StandInBrowser; });
    const struct Unregister {
        ~Unregister() { NMPhotoBrowser::registerMaker({}); }
    } unregister;
    StandInBrowser::closes = 0;
    detail->openPhoto(c->thumbImageView());
    ASSERT_TRUE(detail->photoBrowser());
    resizePadWindow({1000, 700});
    EXPECT_EQ(StandInBrowser::closes, 0);
    resizePadWindow({768, 1024});
    EXPECT_EQ(StandInBrowser::closes, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(detail->photoBrowser());

    // The cancel button pops it with the standard pop.
    QTest::mouseClick(c->cancelButton(), Qt::LeftButton);
    step(1.5);
    EXPECT_EQ(nav->topViewController(), home);
}

// On the pad the remark's text lines up with the head: its left edge under the category icon's,
// its lines ending by the amount's right edge (painted frames, both ways, day and night).
TEST_F(DetailScreenTest, OnThePadTheRemarkLinesUpWithTheHead)
{
    auto r = file(makeRecord(food, "1234.5", QDateTime(today, QTime(0, 5)),
                             "Lunch with Ana at the market, then coffee by the river and a long walk home along the "
                             "water, where the boats were coming in for the evening and the light was going."));
    for (const QSize size : {QSize(1024, 768), QSize(768, 1024)}) {
        SCOPED_TRACE(size.width());
        showPadHome(size);
        for (const ThemeVersion version : {ThemeVersion::Normal, ThemeVersion::Night}) {
            SCOPED_TRACE(int(version));
            ThemeManager::sharedInstance().setThemeVersion(version);
            step(0.6);
            NMFlowDetailController *detail = openDetail(r.md5);
            ASSERT_TRUE(detail);
            NMFlowDetailContentView *c = card(detail);
            ASSERT_EQ(c->geometry(), detail->view()->rect());
            const QImage frame = nm_grab(detail->view()).toImage();
            const qreal ratio = frame.devicePixelRatio();
            const QColor page = dk_backgroundColor().color(version);
            // The leftmost and rightmost drawn points of the rows of a band of the card.
            const auto inkEdges = [&](int top, int bottom) {
                int left = INT_MAX, right = -1;
                for (int y = int(top * ratio); y < int(bottom * ratio); ++y)
                    for (int x = 0; x < frame.width(); ++x) {
                        const QColor p = frame.pixelColor(x, y);
                        if (std::abs(p.red() - page.red()) + std::abs(p.green() - page.green()) + std::abs(p.blue() - page.blue()) > 90) {
                            left = std::min(left, int(x / ratio));
                            right = std::max(right, int(x / ratio));
                        }
                    }
                return std::pair{left, right};
            };
            const QRect icon = c->iconImageView()->geometry();
            const QRect amount = c->numberLabel()->geometry();
            const QRect remark(c->remarkLabel()->mapTo(c, QPoint()), c->remarkLabel()->size());
            const int headLeft = inkEdges(icon.top(), icon.bottom()).first;
            const int amountRight = inkEdges(amount.top(), amount.bottom()).second;
            const auto [remarkLeft, remarkRight] = inkEdges(remark.top(), std::min(remark.bottom(), c->height()));
            EXPECT_NEAR(remarkLeft, headLeft, 6);
            // Its lines end where the amount ends, or a word short of it.
            EXPECT_LE(remarkRight, amountRight + 2);
            EXPECT_GE(remarkRight, amountRight - 40);
            detail->close();
            step(1.5);
        }
        ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
        host.reset();
        padWindow.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(DetailScreenTest, PadPicturesOfTheCardByDayAndNightBothWays)
{
    auto r = file(withPhoto(makeRecord(food, "1234.5", QDateTime(today, QTime(0, 5)),
                                       "Lunch with Ana at the market, then coffee by the river."),
                            800, 500));
    for (const QSize size : {QSize(768, 1024), QSize(1024, 768)}) {
        showPadHome(size);
        for (bool night : {false, true}) {
            ThemeManager::sharedInstance().setThemeVersion(night ? ThemeVersion::Night : ThemeVersion::Normal);
            step(0.6);
            NMFlowDetailController *detail = openDetail(r.md5);
            ASSERT_TRUE(detail);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const QString way = size.width() > size.height() ? "landscape" : "portrait";
            EXPECT_FALSE(
                nmtest::renderToPng(padWindow.get(), QString("pad_detail_%1_%2").arg(way, night ? "night" : "day"))
                    .isEmpty());
            detail->close();
            step(1.5);
            ASSERT_EQ(nav->topViewController(), home);
        }
        ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
        host.reset();
        padWindow.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
