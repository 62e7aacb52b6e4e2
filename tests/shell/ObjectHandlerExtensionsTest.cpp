// Theme handlers, localised texts that follow the language, delayed blocks and notification
// blocks: each registered once, replaced by a later call, and gone with its object.

#include "AnimationManager.h"
#include "Glossmer.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "ObjectHandlerExtensions.h"
#include "ThemeManager.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace nm;

namespace {
// Each test starts from a reset animation manager and theme, and TearDown puts back the language,
// the theme and the animation manager, because all three are shared singletons that one test could
// otherwise leak into the next.
class ObjectHandlersTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        ThemeManager::sharedInstance().reset();
    }
    void TearDown() override
    {
        // The Glossmer test switches to Español, so English is restored here; later tests expect
        // the English text "Cancel".
        Glossmer::sharedInstance().setLanguage(QStringLiteral("English"));
        ThemeManager::sharedInstance().reset();
        AnimationManager::shared().reset(false);
    }
};
} // namespace

TEST_F(ObjectHandlersTest, ThemeHandlerRunsAtOnceOnEveryNotificationAndEndsWithTheObject)
{
    auto &center = NotificationCenter::defaultCenter();
    // Other code may already observe this notification, so the count is taken first and later
    // checks compare against it.
    const int before = center.observerCount(kNightVersionThemeChangingNotification);
    std::vector<QString> seen;
    {
        QObject owner;
        // The handler runs once at registration with the current version, which is why the
        // expected list starts with "day": SetUp reset the theme.
        nm_setUserInterfaceStyleChangedHandler(&owner, [&](QObject *o, ThemeVersion v) {
            EXPECT_EQ(o, &owner);
            seen.push_back(v == ThemeVersion::Night ? "night" : "day");
        });
        ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
        // A second handler replaces the first; the object stays registered once.
        nm_setUserInterfaceStyleChangedHandler(&owner, [&](QObject *, ThemeVersion v) {
            seen.push_back(v == ThemeVersion::Night ? "2:night" : "2:day");
        });
        // The second registration also ran at once, adding "2:night", yet the count rose by one
        // only. The post below adds a second "2:night" although the version did not change.
        EXPECT_EQ(center.observerCount(kNightVersionThemeChangingNotification), before + 1);
        // App code posting without a change of version reaches the handler too.
        ThemeManager::postThemeChangingNotification();
    }
    // Leaving the block destroyed the owner, which took its observer with it.
    EXPECT_EQ(center.observerCount(kNightVersionThemeChangingNotification), before);
    // This change of version reaches no handler, so no "day" follows in the expected list.
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    EXPECT_EQ(seen, (std::vector<QString>{"day", "night", "2:night", "2:night"}));
}

TEST_F(ObjectHandlersTest, GlossmerKeyFollowsTheLanguageOnLabelsAndButtonsOnly)
{
    QLabel qlabel;
    Label label;
    QPushButton button;
    QWidget plain;
    // A plain QWidget is given the key as well; the checks below show it neither takes text nor
    // keeps the key.
    for (QObject *o : {static_cast<QObject *>(&qlabel), static_cast<QObject *>(&label),
                       static_cast<QObject *>(&button), static_cast<QObject *>(&plain)})
        nm_setGlossmerKey(o, QStringLiteral("cancel"));
    EXPECT_EQ(qlabel.text(), "Cancel");
    EXPECT_EQ(label.text(), "Cancel");
    EXPECT_EQ(button.text(), "Cancel");
    EXPECT_EQ(nm_glossmerKey(&button), "cancel");
    EXPECT_TRUE(nm_glossmerKey(&plain).isEmpty());

    // Changing the language updates every label and button that holds a key, with no further call.
    Glossmer::sharedInstance().setLanguage(QStringLiteral("Español"));
    const QString spanish = Glossmer::sharedInstance().localizedStringForKey(QStringLiteral("cancel"));
    EXPECT_NE(spanish, "Cancel");
    EXPECT_EQ(qlabel.text(), spanish);
    EXPECT_EQ(label.text(), spanish);
    EXPECT_EQ(button.text(), spanish);
}

TEST_F(ObjectHandlersTest, DelayedBlockIsReplacedCancelledAndDroppedWithItsObject)
{
    auto &clock = AnimationManager::shared();
    QStringList ran;
    QObject owner;
    nm_performBlock(&owner, [&] { ran << "first"; }, 1.0);
    // The second block replaces the first while keeping the 1.0 second delay.
    nm_performBlock(&owner, [&] { ran << "second"; }, 1.0); // replaces the first
    // After 0.9 seconds the delay of 1.0 has not passed; the next step brings the total to 1.1 and
    // only "second" runs.
    clock.advance(0.9);
    EXPECT_TRUE(ran.isEmpty());
    clock.advance(0.2);
    EXPECT_EQ(ran, QStringList{"second"});
    clock.advance(5);
    EXPECT_EQ(ran, QStringList{"second"}); // runs once

    nm_performBlock(&owner, [&] { ran << "cancelled"; }, 1.0);
    // Cancelling before the delay ends means the two seconds below run nothing.
    nm_cancelPerformBlock(&owner);
    clock.advance(2);
    EXPECT_EQ(ran, QStringList{"second"});

    {
        QObject gone;
        // The object is destroyed before its delay ends, and its pending block is dropped with it.
        nm_performBlock(&gone, [&] { ran << "gone"; }, 1.0);
    }
    clock.advance(2);
    EXPECT_EQ(ran, QStringList{"second"});
}

TEST_F(ObjectHandlersTest, NotificationBlocksEndWithTheirObject)
{
    auto &center = NotificationCenter::defaultCenter();
    int calls = 0;
    {
        QObject owner;
        // The block receives the posted object, here the integer 7.
        nm_addNotifications(&owner, QStringLiteral("NMTestNote"), [&](const Notification &n) {
            EXPECT_EQ(n.object.toInt(), 7);
            ++calls;
        });
        center.post(QStringLiteral("NMTestNote"), 7);
        EXPECT_EQ(calls, 1);
    }
    // The owner is gone, so this post reaches no block and the name has no observers left.
    center.post(QStringLiteral("NMTestNote"), 7);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(QStringLiteral("NMTestNote")), 0);
}
