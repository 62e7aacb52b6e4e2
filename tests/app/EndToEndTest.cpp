/*
 * Runs the whole app inside the test through the AppTest fixture: launch, settle, quit,
 * relaunchState and launch again. This checks what a restart keeps. The helpers read the visible
 * texts of the home screen's current page so a test can look for an amount. The second test
 * follows the rating prompt's configuration and its per-version rated key across three starts.
 */
#include "AppTestSupport.h"

#include "Label.h"
#include "NMUserDefaults.h"
#include "RatingPrompt.h"
#include "ServiceKeys.h"
#include "ServiceStore.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>

using namespace nm;
using apptest::AppTest;

namespace {

class EndToEndTest : public AppTest {
protected:
    // Texts shown on the home screen's current day page.
    QStringList homeTexts() const
    {
        QStringList texts;
        // Before the home screen exists, home() is null and the list is empty.
        QWidget *page = home() ? home()->view() : nullptr;
        if (!page)
            return texts;
        // The two label classes are searched separately. isVisibleTo(page) skips hidden labels
        // even while the page itself is not shown.
        for (Label *label : page->findChildren<Label *>())
            if (label->isVisibleTo(page))
                texts << label->text();
        for (QLabel *label : page->findChildren<QLabel *>())
            if (label->isVisibleTo(page))
                texts << label->text();
        return texts;
    }
    bool homeShows(const QString &text) const
    {
        const QStringList texts = homeTexts();
        // A substring match, so "12.50" is also found inside a longer text that holds it.
        return std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.contains(text); });
    }
};

// Start with empty folders, ask for a new record, type 12.5, confirm, see "12.50" on today's
// page; quit, start again and see it still there.
TEST_F(EndToEndTest, NewRecordSurvivesARestart)
{
    launch();
    settle();
    ASSERT_EQ(currentScreenName(), "NMHomeViewController");
    nmtest::renderToPng(delegate->window(), "e2e_1_home");
    EXPECT_FALSE(homeShows("12.50"));

    delegate->performActionForShortcutItem("New");
    settle();
    ASSERT_EQ(currentScreenName(), "NMKeepAccountsController");
    ViewController *entry = currentViewController();

    // When no widget has focus, the keys go to the entry screen's view. keyClicks types '1', '2',
    // '.', '5' one at a time.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : entry->view();
    QTest::keyClicks(target, "12.5");
    settle(2);
    nmtest::renderToPng(delegate->window(), "e2e_2_entry");
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : entry->view(), Qt::Key_Return);
    settle();
    ASSERT_EQ(currentScreenName(), "NMHomeViewController");
    nmtest::renderToPng(delegate->window(), "e2e_3_home_after");
    EXPECT_TRUE(homeShows("12.50")) << homeTexts().join(" | ").toStdString();

    // The amount must reach the temporary folders, since the app is started again from stored
    // state.
    quit();
    relaunchState();
    launch();
    settle();
    nmtest::renderToPng(delegate->window(), "e2e_4_home_restarted");
    EXPECT_TRUE(homeShows("12.50")) << homeTexts().join(" | ").toStdString();
}

TEST_F(EndToEndTest, OutsideServicesStartOnceAndTheRatingPromptSkipsARatedVersion)
{
    // The version is set before launch because the rated key is built from it, here
    // "nm_UserDefaultHasRatedAppKey2.3".
    QCoreApplication::setApplicationVersion("2.3");
    launch();
    settle(1);
    EXPECT_TRUE(RatingPrompt::shared().isConfigured());
    EXPECT_EQ(RatingPrompt::shared().configuration().daysUntilPrompt, 2);
    EXPECT_EQ(RatingPrompt::shared().configuration().usesUntilPrompt, 2);
    EXPECT_EQ(RatingPrompt::shared().configuration().significantEventsUntilPrompt, -1);
    // The user chooses to rate: the key of this version is stored.
    RatingPrompt::shared().userDidChooseRate();
    EXPECT_TRUE(NMUserDefaults::nm_objectForKey("nm_UserDefaultHasRatedAppKey2.3").toBool());
    quit();

    relaunchState();
    launch();
    settle(1);
    // Once 2.3 is rated, the same version stays unconfigured after a restart, while 2.4 below is
    // configured again.
    EXPECT_FALSE(RatingPrompt::shared().isConfigured());
    quit();

    QCoreApplication::setApplicationVersion("2.4");
    relaunchState();
    launch();
    settle(1);
    EXPECT_TRUE(RatingPrompt::shared().isConfigured());
    // Without a valid key from the build the client stays off and writes nothing.
    EXPECT_EQ(QFile::exists(ServiceStore::path("usage.log")), ServiceKeys::isValidAppKey(ServiceKeys::statsAppKey()));
    // Clears the version so later tests do not start as 2.4.
    QCoreApplication::setApplicationVersion(QString());
}

} // namespace
