// The sync engine's alert in the app: one themed alert inside the phone window, never a
// system message box, and never a second one over the first.

#include "AppTestSupport.h"

#include "NMAlertController.h"
#include "PopupController.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

using namespace nm;
using apptest::AppTest;

// Shows the same sync alert twice after the app reaches its home screen, and checks that the
// second call leaves the first popup on top with exactly one visible label carrying the message.
// The counting lambda walks every QLabel under the window, so a second alert or a duplicated label
// would raise the count above one. Every top-level widget is checked not to be a QMessageBox, and
// the card's geometry must start at x ≥ 0 and be no wider than the window. After the first popup
// is dismissed and events are pumped, a new call must show a popup again, again with a single
// matching label.
TEST_F(AppTest, SyncAlertShowsOnceInsideTheWindow)
{
    launch();
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        step(0.5);
    }
    ASSERT_EQ(currentScreenName(), "NMHomeViewController");
    QWidget *window = delegate->window();
    ASSERT_TRUE(window);

    const QString message = QStringLiteral("The upload was refused: the store is full.");
    auto labelsWithMessage = [&] {
        int n = 0;
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->text() == message && label->isVisible())
                ++n;
        return n;
    };
    showSyncAlert(QStringLiteral("Error"), message, QStringLiteral("OK"));
    step(1.0);
    PopupController *first = PopupController::topmostIn(window);
    ASSERT_TRUE(first);
    showSyncAlert(QStringLiteral("Error"), message, QStringLiteral("OK"));
    step(1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(PopupController::topmostIn(window), first);
    EXPECT_EQ(labelsWithMessage(), 1);
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox *>(top));
    const QRect card = first->containerView()->geometry();
    EXPECT_LE(card.width(), window->width());
    EXPECT_GE(card.x(), 0);
    nmtest::renderToPng(window, "sync_alert_in_window");

    // Closed, the next failure shows again.
    auto *alert = qobject_cast<NMAlertController *>(first->topViewController());
    ASSERT_TRUE(alert);
    QPointer<PopupController> closing(first);
    first->dismiss();
    step(1.0);
    QCoreApplication::processEvents();
    showSyncAlert(QStringLiteral("Error"), message, QStringLiteral("OK"));
    step(1.0);
    EXPECT_TRUE(PopupController::topmostIn(window));
    EXPECT_EQ(labelsWithMessage(), 1);
}
