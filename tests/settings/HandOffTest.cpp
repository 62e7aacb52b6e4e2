// Hand-offs to the desktop through the real xdg-email runner: a helper that fails (a fake
// xdg-email on PATH) shows an error toast for feedback and share, and the export names the
// saved file with its folder one click away; an export runs once per user action; feedback is
// inert without a support address.

#include "LockTestSupport.h"

#include "Glossmer.h"
#include "MailComposer.h"
#include "NMCSVCreator.h"
#include "NMSettingCell.h"
#include "NMSettingController.h"
#include "NMSettingProxy.h"
#include "NMToast.h"
#include "ProgressHud.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

using namespace nm;

namespace {

class FolderCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

class HandOffTest : public locktest::SettingsBookTest {
protected:
    void SetUp() override
    {
        SettingsBookTest::SetUp();
        ASSERT_TRUE(scratch.isValid());
        ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(Glossmer::availableLanguagesArray().at(0)));
        ASSERT_TRUE(QDir().mkpath(bin()));
        // Only the fake helpers are found (the fake runs through /bin/sh).
        oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin()));
        MailComposer::setShared(nullptr); // the real xdg-email runner
        NMCSVCreator::setFolderForTesting(scratch.path() + "/caches");
        QDesktopServices::setUrlHandler("file", &folders, "open");
        QDesktopServices::setUrlHandler("mailto", &folders, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler("file");
        QDesktopServices::unsetUrlHandler("mailto");
        NMCSVCreator::setFolderForTesting({});
        NMSettingProxy::setSupportEmailForTesting(QString());
        qputenv("PATH", oldPath);
        SettingsBookTest::TearDown();
    }
    QString bin() const { return scratch.path() + "/bin"; }
    QString log() const { return scratch.path() + "/xdg-email.log"; }
    // A fake xdg-email that logs its arguments (one line a call) and exits with status.
    void fakeXdgEmail(int status)
    {
        QFile script(bin() + "/xdg-email");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Line ends inside arguments (the mail body) become blanks: one line a call, written at
        // once, so two helpers running together do not mix their lines.
        script.write(QStringLiteral("#!/bin/sh\nline=$(printf '%s' \"$*\" | /usr/bin/tr '\\n' ' ')\n"
                                    "printf '%s\\n' \"$line\" >> '%1'\nexit %2\n")
                         .arg(log())
                         .arg(status)
                         .toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QStringList handOffs() const
    {
        QFile file(log());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    bool waitForToast(const QString &text)
    {
        return nmtest::waitUntil([&] { return ProgressHud::shared().status().contains(text); }, 10000);
    }
    bool waitForExport()
    {
        return nmtest::waitUntil([] { return !NMCSVCreator::isExporting(); }, 30000);
    }
    NMSettingController *openSettings()
    {
        auto *settings = new NMSettingController;
        nav->pushViewController(settings, false);
        idle();
        return settings;
    }

    QTemporaryDir scratch;
    QByteArray oldPath;
    FolderCatcher folders;
};

TEST_F(HandOffTest, AMailClientThatFailsShowsAnErrorForFeedbackAndShare)
{
    fakeXdgEmail(3);
    NMSettingProxy::setSupportEmailForTesting("help@example.org");
    const struct {
        const char *name;
        std::function<void()> run;
    } cases[] = {
        {"feedback", [] { NMSettingProxy().sendFeedbackEmail(); }},
        {"share by mail", [] { NMSettingProxy::shareByMail(); }},
    };
    int calls = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ProgressHud::resetShared();
        c.run();
        ASSERT_TRUE(waitForToast(NMLocalizedString("feedback_error")));
        EXPECT_EQ(ProgressHud::shared().kind(), ProgressHud::Kind::Error);
        EXPECT_EQ(handOffs().size(), ++calls);
    }
    EXPECT_TRUE(handOffs().first().endsWith("help@example.org"));
    EXPECT_TRUE(folders.urls.isEmpty());

    // A client that takes the mail: no toast at all.
    fakeXdgEmail(0);
    ProgressHud::resetShared();
    NMSettingProxy().sendFeedbackEmail();
    ASSERT_TRUE(nmtest::waitUntil([&] { return handOffs().size() == calls + 1; }, 10000));
    idle();
    EXPECT_FALSE(ProgressHud::shared().isShowing());
}

TEST_F(HandOffTest, AnExportNoMailClientTakesNamesTheFileAndOpensItsFolder)
{
    const struct {
        const char *name;
        bool installed; // else no xdg-email at all
    } cases[] = {{"client fails", true}, {"no client", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(bin() + "/xdg-email");
        if (c.installed)
            fakeXdgEmail(3);
        ProgressHud::resetShared();
        folders.urls.clear();
        NMSettingProxy proxy;
        proxy.exportCSVAndSend();
        ASSERT_TRUE(waitForExport());
        ASSERT_TRUE(waitForToast(NMCSVCreator::defaultFileName()));
        ProgressHud &hud = ProgressHud::shared();
        const QString path = QDir(NMCSVCreator::folder()).filePath(NMCSVCreator::defaultFileName());
        EXPECT_TRUE(QFile::exists(path));
        // The whole path is named (wrap points aside).
        EXPECT_TRUE(QString(hud.status()).remove(QChar(0x200B)).contains(QDir::toNativeSeparators(path)));
        EXPECT_EQ(hud.actionTitle(), NMLocalizedString("show_in_folder"));

        // Clicks beside the card and on its text open nothing; one on the title opens the folder.
        const QPoint beside(2, 2), onCard = hud.cardRect().center().toPoint(),
                     onAction = hud.actionRect().center().toPoint();
        ASSERT_EQ(hud.parentWidget(), host.data());
        for (const QPoint &point : {beside, onCard, onAction}) {
            QWidget *target = host->childAt(point);
            ASSERT_NE(target, nullptr);
            if (point == onAction)
                step(0.6);
            QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(host.data(), point));
            if (point != onAction) {
                EXPECT_TRUE(folders.urls.isEmpty());
            }
        }
        ASSERT_EQ(folders.urls.size(), 1);
        EXPECT_EQ(folders.urls[0], QUrl::fromLocalFile(NMCSVCreator::folder()));
        EXPECT_FALSE(hud.isShowing());
    }
    EXPECT_EQ(handOffs().size(), 1);
}

TEST_F(HandOffTest, TwoExportClicksInARowExportAndHandOffOnce)
{
    fakeXdgEmail(0);
    auto *settings = openSettings();
    NMSettingCell *row = settings->cellForKey("export_csv");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    QTest::qWait(50);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(nmtest::waitUntil([&] { return handOffs().size() >= 1; }, 30000));
    ASSERT_TRUE(waitForExport());
    QTest::qWait(200);
    EXPECT_EQ(handOffs().size(), 1);
    EXPECT_EQ(QDir(NMCSVCreator::folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{NMCSVCreator::defaultFileName()});
    EXPECT_TRUE(handOffs().first().contains("--attach " + QDir(NMCSVCreator::folder()).filePath(NMCSVCreator::defaultFileName())));
    EXPECT_FALSE(ProgressHud::shared().isShowing());

    // Once the second after the export has passed, a click exports again.
    QTest::qWait(NMSettingProxy::kExportQuietMs + 100);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_TRUE(nmtest::waitUntil([&] { return handOffs().size() == 2; }, 30000));
}

TEST_F(HandOffTest, AQuickSecondExportClickOpensNoFolder)
{
    auto *settings = openSettings();
    NMSettingCell *row = settings->cellForKey("export_csv");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(waitForExport());
    ASSERT_TRUE(waitForToast(NMCSVCreator::defaultFileName()));
    ProgressHud &hud = ProgressHud::shared();
    // A click on the toast's title, as the window delivers it.
    const auto clickAt = [&](QPoint point) {
        QWidget *target = host->childAt(point);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(host.data(), point));
    };
    const QPoint onAction = hud.mapTo(host.data(), hud.actionRect().center().toPoint());
    step(0.2);
    clickAt(onAction);
    idle();
    EXPECT_TRUE(folders.urls.isEmpty());
    EXPECT_TRUE(hud.isShowing());
    // Half a second on, the title opens the folder.
    step(0.35);
    clickAt(onAction);
    EXPECT_EQ(folders.urls.size(), 1);
}

TEST_F(HandOffTest, FeedbackIsDimmedAndInertWithoutASupportAddress)
{
    fakeXdgEmail(0);
    const struct {
        const char *address;
        bool available;
    } cases[] = {{"", false}, {"help@example.org", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        NMSettingProxy::setSupportEmailForTesting(QString::fromLatin1(c.address));
        EXPECT_EQ(NMSettingProxy::isAvailable("feedback"), c.available);
        auto *settings = openSettings();
        NMSettingCell *row = settings->cellForKey("feedback");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->isInert(), !c.available);
        const qsizetype before = handOffs().size();
        QTest::mouseClick(row, Qt::LeftButton);
        NMSettingProxy().sendFeedbackEmail();
        if (c.available)
            EXPECT_TRUE(nmtest::waitUntil([&] { return handOffs().size() == before + 2; }, 10000));
        else {
            QTest::qWait(200);
            EXPECT_EQ(handOffs().size(), before);
        }
        nav->popViewController(false);
        idle();
    }
}

} // namespace

#include "HandOffTest.moc"
