// The cloud server's password dialog, asked from another thread as the cloud layer does.

#include "Glossmer.h"
#include "NMCloudPasswordDialog.h"
#include "SecretStore.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <future>
#include <thread>

namespace {

const QString kAddress = QStringLiteral("postgresql://alice@/books?host=/run/pg");

// Scans the top-level widgets for a visible password dialog and returns the first one, or nullptr.
// The dialog appears some time after ask starts on another thread, so the tests poll this through
// waitUntil rather than call it once.
NMCloudPasswordDialog *shownDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<NMCloudPasswordDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

class PasswordDialog : public ::testing::Test {
protected:
    // Each test starts with asking allowed, whatever an earlier test's cancel or cancelAll left
    // behind.
    void SetUp() override { NMCloudPasswordDialog::allowAsking(); }
    void TearDown() override
    {
        // Cancelling first lets any ask still waiting on its own thread return. Delivering the
        // posted DeferredDelete events then frees dialogs scheduled for deletion before the next
        // test looks at the top-level widgets.
        NMCloudPasswordDialog::cancelAll();
        NMCloudPasswordDialog::allowAsking();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    using Answer = std::shared_future<std::optional<QByteArray>>;
    // Asks on a thread of its own; the fixture keeps the answer until after TearDown ended it.
    Answer askAway(const QString &address = kAddress, bool refused = false)
    {
        // The future from std::async waits for its thread when the last copy is destroyed. Keeping
        // a shared copy in answers_ moves that wait to the fixture's destruction, after TearDown's
        // cancelAll has ended any open dialog, so a test that stops early does not hang there.
        Answer answer =
            std::async(std::launch::async, [address, refused] { return NMCloudPasswordDialog::ask(address, refused); })
                .share();
        answers_.push_back(answer);
        return answer;
    }
    // A zero timeout only looks at the state and never blocks the thread that must keep the dialog
    // working.
    static bool ready(const Answer &f) { return f.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }

private:
    std::vector<Answer> answers_;
};

TEST_F(PasswordDialog, TypedPasswordReachesTheAskingThread)
{
    auto answer = askAway();
    ASSERT_TRUE(nmtest::waitUntil([] { return shownDialog() != nullptr; }));
    NMCloudPasswordDialog *dialog = shownDialog();
    // With the field still empty there is nothing to confirm.
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    QTest::keyClicks(dialog->passwordField(), QStringLiteral("s3cret pass"));
    EXPECT_EQ(dialog->passwordField()->echoMode(), QLineEdit::Password);
    ASSERT_TRUE(dialog->confirmButton()->isEnabled());
    nmtest::renderToPng(dialog, QStringLiteral("sync_password_dialog"));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(nmtest::waitUntil([&] { return ready(answer); }));
    EXPECT_EQ(answer.get(), std::optional<QByteArray>("s3cret pass"));
    EXPECT_TRUE(nmtest::waitUntil([] { return shownDialog() == nullptr; }));
}

TEST_F(PasswordDialog, CancelledOnceIsNotAskedAgain)
{
    auto answer = askAway();
    ASSERT_TRUE(nmtest::waitUntil([] { return shownDialog() != nullptr; }));
    // A cancel answers nullopt. The second ask for the same address below returns nullopt at once,
    // with no dialog shown.
    QTest::mouseClick(shownDialog()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(nmtest::waitUntil([&] { return ready(answer); }));
    EXPECT_EQ(answer.get(), std::nullopt);
    auto again = askAway();
    ASSERT_TRUE(nmtest::waitUntil([&] { return ready(again); }));
    EXPECT_EQ(again.get(), std::nullopt);
    EXPECT_EQ(shownDialog(), nullptr);
}

TEST_F(PasswordDialog, QuittingEndsAWaitingAskAndRefusesNewOnes)
{
    auto answer = askAway();
    ASSERT_TRUE(nmtest::waitUntil([] { return shownDialog() != nullptr; }));
    // cancelAll ends the ask that is waiting. Until allowAsking runs again, it also refuses later
    // asks, even for another address, as the ask below shows.
    NMCloudPasswordDialog::cancelAll();
    ASSERT_TRUE(nmtest::waitUntil([&] { return ready(answer); }));
    EXPECT_EQ(answer.get(), std::nullopt);
    EXPECT_TRUE(nmtest::waitUntil([] { return shownDialog() == nullptr; }));
    auto later = askAway(QStringLiteral("postgresql://bob@/books"));
    ASSERT_TRUE(nmtest::waitUntil([&] { return ready(later); }));
    EXPECT_EQ(later.get(), std::nullopt);
}

TEST_F(PasswordDialog, TheMessageSaysWhereThePasswordIsKeptAndWhetherTheLastWasRefused)
{
    // A file-backed store and an in-memory service, which the cases below choose between through
    // the shared keychain.
    const auto file = std::make_shared<nm::FileSecretStore>(nmtest::testRoot() + "/Keychain.dat");
    const auto service = std::make_shared<nm::MemorySecretStore>();
    // A keychain file that cannot be read: the saved password is asked for again, and the
    // dialog names the file and what to do.
    const QString damagedPath = nmtest::testRoot() + "/Damaged/Keychain.dat";
    QDir().mkpath(QFileInfo(damagedPath).absolutePath());
    {
        QFile junk(damagedPath);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        // A JSON text cut short, which the file store cannot read as a keychain.
        junk.write("{\"half a keychain");
    }
    const auto damaged = std::make_shared<nm::FileSecretStore>(damagedPath);
    struct Case {
        const char *name;
        std::shared_ptr<nm::SecretStore> store;
        const char *message;
        bool refused;
        const char *picture; // nullptr: none
        QString unreadable;  // the file the dialog names as unreadable
    };
    // Each case asks under its own name as the address. The loop relies on a cancel for one
    // address not stopping the next address from being asked.
    const Case cases[] = {
        {"no keychain service: the file", file, "cloud_password_message_file", false, "sync_password_dialog_file", {}},
        {"a keychain service", service, "cloud_password_message", false, nullptr, {}},
        {"after a refused password", service, "cloud_password_message", true, "sync_password_dialog_refused", {}},
        {"after a refused password, the file", file, "cloud_password_message_file", true, nullptr, {}},
        {"the file cannot be read", damaged, "cloud_password_message_file", false, "sync_password_dialog_keychain_unreadable",
         damagedPath},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nm::Keychain::setSharedForTesting(c.store);
        auto answer = askAway(QString::fromLatin1(c.name), c.refused);
        ASSERT_TRUE(nmtest::waitUntil([] { return shownDialog() != nullptr; }));
        const auto *message = shownDialog()->findChild<QLabel *>(QStringLiteral("cloudPasswordMessage"));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text(), NMLocalizedString(QString::fromLatin1(c.message)));
        const auto *refusal = shownDialog()->findChild<QLabel *>(QStringLiteral("cloudPasswordRefused"));
        // A missing refusal label counts as empty text, so the label may either be absent or be
        // present but empty when the last password was not refused.
        EXPECT_EQ(refusal ? refusal->text() : QString(), c.refused ? NMLocalizedString("cloud_password_refused") : QString());
        const auto *unreadable = shownDialog()->findChild<QLabel *>(QStringLiteral("cloudPasswordKeychainUnreadable"));
        // The expected text is the localized template with %1 replaced by the damaged file's path.
        EXPECT_EQ(unreadable ? unreadable->text() : QString(),
                  c.unreadable.isEmpty() ? QString()
                                         : NMLocalizedString("cloud_password_keychain_unreadable").replace("%1", c.unreadable));
        if (c.picture)
            nmtest::renderToPng(shownDialog(), QString::fromLatin1(c.picture));
        QTest::mouseClick(shownDialog()->cancelButton(), Qt::LeftButton);
        ASSERT_TRUE(nmtest::waitUntil([&] { return ready(answer); }));
        // Waiting for the dialog to close keeps the next case's shownDialog from finding this
        // case's dialog.
        EXPECT_TRUE(nmtest::waitUntil([] { return shownDialog() == nullptr; }));
    }
    // Clears the store set for testing so later tests see the keychain's usual store.
    nm::Keychain::setSharedForTesting(nullptr);
}

} // namespace
