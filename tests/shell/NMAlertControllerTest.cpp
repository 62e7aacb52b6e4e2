// The action list popup: rows in order, handler with the popup and the row, fixed rows, the
// rounded group and the cancel button's colours.

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "HapticEngine.h"
#include "Label.h"
#include "NMAlertCell.h"
#include "NMAlertController.h"
#include "NMBaseController.h"
#include "NMReverseChangeButton.h"
#include "PopupController.h"
#include "ThemeManager.h"
#include "TestSupport.h"
#include "ViewExtensions.h"
#include "WidgetRendering.h"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Tests NMAlertController, a list of action rows shown in a PopupController bottom sheet, and its
// showAlert card helper. The fixture switches animations to manual stepping, resets the theme and
// installs a haptic engine that counts impacts. The present helper sizes the content, presents the
// sheet and advances one second so the geometry is final. The tests check that taps reach a
// handler with the popup and the row index, that the cells form one rounded group, that the cancel
// button keeps its grey, and that a wrapped title keeps the spacing of a one-line title.
class CountingHaptics : public HapticEngine {
public:
    int impacts = 0;
    void impact(ImpactStyle, double) override { ++impacts; }
    void selectionChanged() override {}
};

class NMAlertControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The tests advance animations themselves through step; TearDown resets with false.
        AnimationManager::shared().reset(true);
        ThemeManager::sharedInstance().reset();
        auto h = std::make_unique<CountingHaptics>();
        // The raw pointer is kept for counting after ownership moves to HapticEngine. TearDown
        // clears the shared engine, which ends the pointer's use.
        haptics = h.get();
        HapticEngine::setShared(std::move(h));
        host.resize(375, 667);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override
    {
        HapticEngine::setShared(nullptr);
        ThemeManager::sharedInstance().reset();
        AnimationManager::shared().reset(false);
    }
    void step(double s) { AnimationManager::shared().advance(s); }
    // Presents the list as the photo options do: a bottom sheet whose content is 138 high.
    PopupController *present(NMAlertController *alert)
    {
        // The content is 375 * 0.97 = 363.75 wide and 138 high; the table inside it ends up 138 -
        // 15 = 123 high.
        PopupController::setContentSizeInPopup(alert, {375 * 0.97, 138});
        auto *popup = new PopupController(alert);
        popup->setStyle(PopupController::Style::BottomSheet);
        popup->setCornerRadius(20);
        popup->setContainerBackgroundColorPicker(dk_popupBackgroundColor());
        popup->presentInView(&host);
        alert->setPopupController(popup);
        step(1.0);
        return popup;
    }

    QWidget host;
    CountingHaptics *haptics = nullptr;
};

} // namespace

TEST_F(NMAlertControllerTest, RowsInOrderAndTheHandlerGetsThePopupAndTheRow)
{
    auto *alert = new NMAlertController(QString());
    std::vector<std::pair<PopupController *, int>> calls;
    alert->setupWithItems({"Take a Photo", "Choose a Photo"},
                          [&](PopupController *p, int i) { calls.emplace_back(p, i); });
    PopupController *popup = present(alert);
    ASSERT_EQ(alert->cells().size(), 2);
    EXPECT_EQ(alert->cells()[0]->titleLabel()->text(), "Take a Photo");
    EXPECT_EQ(alert->cells()[1]->titleLabel()->text(), "Choose a Photo");
    // Rows are 54 high and stacked from the table's top.
    EXPECT_EQ(alert->cells()[0]->geometry(), QRect(0, 0, alert->tableView()->width(), 54));
    EXPECT_EQ(alert->cells()[1]->y(), 54);
    EXPECT_EQ(alert->tableView()->height(), 138 - 15);

    QTest::mouseClick(alert->cells()[0], Qt::LeftButton);
    QTest::mouseClick(alert->cells()[1], Qt::LeftButton);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(popup, 0));
    EXPECT_EQ(calls[1], std::make_pair(popup, 1));
    // Each tap gives one impact.
    EXPECT_EQ(haptics->impacts, 2);
    EXPECT_TRUE(popup->isPresented()); // the list leaves closing to its handler
    popup->dismiss();
    step(1.0);
}

TEST_F(NMAlertControllerTest, RowsNeverScrollAndFormARoundedGroup)
{
    auto *alert = new NMAlertController("Pick");
    // Five rows of 54 need 270 points, more than the 123-point table holds.
    alert->setupWithItems({"a", "b", "c", "d", "e"}, {});
    present(alert);
    QWidget *table = alert->tableView();
    const QList<NMAlertCell *> cells = alert->cells();
    // A wheel event aimed at the first cell must not move any row; each stays at i x 54.
    QWheelEvent wheel(QPointF(50, 30), table->mapToGlobal(QPointF(50, 30)), {}, QPoint(0, -240), Qt::NoButton, {},
                      Qt::ScrollUpdate, false);
    QCoreApplication::sendEvent(cells[0], &wheel);
    for (int i = 0; i < cells.size(); ++i)
        EXPECT_EQ(cells[i]->y(), i * 54);
    // Only the rows inside the content show: the list clips the rest.
    EXPECT_LT(table->height(), cells[3]->y());

    // Only the first row rounds its top corners and only the last its bottom ones; the middle rows
    // stay square.
    const int corners[] = {TopLeft | TopRight, 0, 0, 0, BottomLeft | BottomRight};
    for (int i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i]->roundedCorners(), corners[i]);
        // Each card is inset 15 on both sides of the 363.75 width, giving 333.75. It starts 0.25
        // from the top and loses 0.5 of the height, which leaves a half-point gap between rows.
        EXPECT_DOUBLE_EQ(cells[i]->cardRect().left(), 15);
        EXPECT_DOUBLE_EQ(cells[i]->cardRect().width(), 375 * 0.97 - 30);
        EXPECT_DOUBLE_EQ(cells[i]->cardRect().top(), 0.25);
        EXPECT_DOUBLE_EQ(cells[i]->cardRect().height(), 54 - 0.5);
    }
    NMAlertCell lone;
    // A lone row is both first and last, so all four corners round. Before it is laid out, its
    // card uses a 10 margin on a 375 width and a 44 height.
    lone.updateUIWithRow(0, 1, {});
    EXPECT_EQ(lone.roundedCorners(), AllCorners);
    EXPECT_EQ(lone.cardRect().size(), QSizeF(375 - 20, 44 - 0.5)); // margin 10 until updated
}

TEST_F(NMAlertControllerTest, CancelButtonCallsItsHandlerAndKeepsItsGreyAcrossThemes)
{
    auto *alert = new NMAlertController(QString());
    alert->view();
    int cancels = 0;
    alert->setCancelHandler([&] { ++cancels; });
    NMReverseChangeButton *cancel = alert->cancelButton();
    EXPECT_EQ(cancel->titleLabel()->text(), "Cancel");
    EXPECT_EQ(cancel->textColor(), QColor(0x999999));
    EXPECT_EQ(cancel->bgColor(), nm_dimGrayBackgroundColor());
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    // At night the background is 0x181818 at about 55% alpha; switching back restores the day
    // grey.
    EXPECT_EQ(cancel->bgColor().rgb(), QColor(0x181818).rgb());
    EXPECT_NEAR(cancel->bgColor().alphaF(), 0.55, 0.01);
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    EXPECT_EQ(cancel->bgColor(), nm_dimGrayBackgroundColor());
    // click() runs the handler without a mouse event.
    cancel->click();
    EXPECT_EQ(cancels, 1);
    delete alert;
}

// The app's alert card with a title too long for one line (the photo alert in Spanish): the two
// lines keep as much room above them, under the card's top, as a one-line title has, and the
// message starts below them (painted frames).
TEST_F(NMAlertControllerTest, ATwoLineTitleKeepsTheRoomOfAOneLineTitle)
{
    NMBaseController presenter;
    presenter.view()->setParent(&host);
    presenter.view()->setGeometry(host.rect());
    presenter.view()->show();
    // A pixel counts as title ink when its summed channel distance from this dark grey is under
    // 60.
    const QColor titleInk(0x21, 0x21, 0x21);
    // The title's drawn rows, in points below the card's top.
    const auto titleRows = [&](const QString &title) {
        PopupController *popup = NMAlertController::showAlert(title, QStringLiteral("Allow access in Settings."),
                                                              {QStringLiteral("Cancel"), QStringLiteral("Settings")},
                                                              &presenter, {});
        step(1.0);
        const QImage frame = nm_grab(&host).toImage();
        const qreal ratio = frame.devicePixelRatio();
        const QRectF card = popup->containerRestFrame();
        const double bar = popup->navigationBar()->height();
        int first = -1, last = -1;
        // The scan covers the card's navigation-bar band, 20 points in from each side, in device
        // pixels. The first ink pixel on a row marks the row and ends that row's scan.
        for (int y = int(card.top() * ratio); y < int((card.top() + bar) * ratio); ++y)
            for (int x = int((card.left() + 20) * ratio); x < int((card.right() - 20) * ratio); ++x) {
                const QColor p = frame.pixelColor(x, y);
                if (std::abs(p.red() - titleInk.red()) + std::abs(p.green() - titleInk.green()) + std::abs(p.blue() - titleInk.blue()) < 60) {
                    if (first < 0)
                        first = y;
                    last = y;
                    break;
                }
            }
        nmtest::renderToPng(&host, title.size() > 25 ? "alert_title_two_lines" : "alert_title_one_line");
        popup->dismiss();
        step(1.0);
        // Returns the top and bottom ink rows and the bar height, all in points measured from the
        // card's top.
        return std::tuple{(first / ratio) - card.top(), (last / ratio) - card.top(), bar};
    };
    const auto [oneTop, oneBottom, oneBar] = titleRows(QStringLiteral("Unable to Access Photos"));
    const auto [twoTop, twoBottom, twoBar] = titleRows(QStringLiteral("No se puede acceder a las fotos de tu ordenador"));
    ASSERT_GT(oneTop, 0);
    // Two lines must be at least 1.6 times as tall as one, and the space above and below the title
    // may each shrink by at most 3 points.
    EXPECT_GT(twoBottom - twoTop, 1.6 * (oneBottom - oneTop)) << "two lines";
    EXPECT_GE(twoTop, oneTop - 3);
    EXPECT_GE(twoBar - twoBottom, oneBar - oneBottom - 3);
}
