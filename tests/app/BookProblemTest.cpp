// A book that cannot be used stops the launch at a blocking alert (a damaged one that needs no
// change right after the home screen shows, once its check has run); a usable book's day
// balance and later storage errors reach the user through the app's own wiring.

#include "AppTestSupport.h"
#include "Folders.h"
#include "UserDefaults.h"
#include "Glossmer.h"
#include "NMAmount.h"
#include "NMBookProblemAlert.h"
#include "NMDatabase.h"
#include "NMSingleRecordModel.h"
#include "NotificationCenter.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace apptest;
using nm::NMBookProblemAlert;
using Problem = NMDatabase::OpenProblem;

namespace {

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QString bookPath() { return NMDatabase::defaultConfiguration().path; }

// The app's book with records, closed, then middle pages overwritten with noise.
void writeDamagedBook()
{
    ASSERT_TRUE(NMDatabase::configureDefault());
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    db->write([&] {
        for (int i = 0; i < 3000; ++i) {
            NMSingleRecordModel r;
            r.dayStr = QStringLiteral("20240301");
            r.number = QStringLiteral("1.00");
            r.remark = QString(200, QChar('r'));
            db->addOrUpdate(r);
        }
    });
    nm::db::Database::finishFileChecks();
    nm::db::Database::closeThreadDatabases();
    nm::db::Configuration::resetDefault();
    QFile f(bookPath());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 pages = f.size() / 4096;
    for (qint64 p = pages / 2; p < pages / 2 + 4; ++p) {
        f.seek(p * 4096);
        f.write(QByteArray(4096, char(0x5a + p)));
    }
}

void writeNewerBook()
{
    QDir().mkpath(QFileInfo(bookPath()).absolutePath());
    sqlite3 *raw = nullptr;
    sqlite3_open(bookPath().toUtf8().constData(), &raw);
    sqlite3_exec(raw, "PRAGMA user_version=9; CREATE TABLE Later(x)", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
}

void writeJunkBook()
{
    QDir().mkpath(QFileInfo(bookPath()).absolutePath());
    QFile f(bookPath());
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(8192, 'x'));
}

// The app's book with one record, closed.
void writeSoundBook()
{
    ASSERT_TRUE(NMDatabase::configureDefault());
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    NMSingleRecordModel r;
    r.dayStr = QStringLiteral("20240301");
    r.number = QStringLiteral("1.00");
    ASSERT_TRUE(db->write([&] { db->addOrUpdate(r); }));
    // The check after the open reads on a connection of its own; once it has ended this close is
    // the last one and puts the log into the file.
    nm::db::Database::finishFileChecks();
    nm::db::Database::closeThreadDatabases();
    nm::db::Configuration::resetDefault();
}

// The app's book with its file header overwritten.
void writeHeaderlessBook()
{
    writeSoundBook();
    // A log left beside it would hold the first page and hide the overwritten header.
    ASSERT_LE(QFileInfo(bookPath() + QStringLiteral("-wal")).size(), 0);
    QFile f(bookPath());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(QByteArray(100, char(0x5a)));
}

// A folder where the book should be: nothing to open.
void writeFolderBook()
{
    QDir().mkpath(bookPath());
}

// What the old book's sync kept on the device: tokens, marks and flags in the settings, an
// outbox with a change not sent yet, an upload in flight. Settings of the app stay.
const QStringList kSyncKeys = {"NMSingleRecordModelzoneChangesTokenKey", "NMCategoryModelzoneChangesTokenKey",
                               "databaseChangesTokenKey", "NummosZonehasCustomZoneCreatedKey",
                               "nm_is_category_synced", "subscriptionIsLocallyCachedKey"};

struct SyncLeftovers {
    QByteArray outbox = QByteArray("outbox of the old book");
    QByteArray operation = QByteArray("upload in flight");
};

void writeSyncLeftovers(const SyncLeftovers &leftovers)
{
    auto &defaults = nm::UserDefaults::standardUserDefaults();
    for (const QString &key : kSyncKeys)
        defaults.setObject(QByteArray("old book"), key);
    defaults.setObject(QStringLiteral("off"), QStringLiteral("cloudURL"));
    ASSERT_TRUE(defaults.synchronize());
    const QDir documents(nm::Folders::documents());
    QFile outbox(documents.filePath("NMSyncOutbox.sqlite"));
    ASSERT_TRUE(outbox.open(QIODevice::WriteOnly));
    outbox.write(leftovers.outbox);
    outbox.close();
    ASSERT_TRUE(documents.mkpath("NummoCloudOperations"));
    QFile operation(documents.filePath("NummoCloudOperations/1.op"));
    ASSERT_TRUE(operation.open(QIODevice::WriteOnly));
    operation.write(leftovers.operation);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The two ways to a new book: the damage found at the open (before any window), or after the
// launch (the new book made at the quit).
const struct {
    const char *name;
    void (*make)();
    bool afterLaunch;
} kWaysToANewBook[] = {{"at the open", writeHeaderlessBook, false}, {"after the launch", writeDamagedBook, true}};

void emptyFolder(const QDir &folder)
{
    for (const QFileInfo &entry : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        entry.isDir() ? void(QDir(entry.filePath()).removeRecursively()) : void(QFile::remove(entry.filePath()));
}

// Plays the user at the real alerts: each alert that shows gets the next answer.
class AlertPlayer : public QObject {
public:
    using Answer = std::function<void(QMessageBox *)>;
    explicit AlertPlayer(std::vector<Answer> answers) : answers_(std::move(answers))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QMessageBox *box = NMBookProblemAlert::openAlert();
            if (!box || box == last_ || answered_ >= answers_.size())
                return;
            last_ = box;
            answers_[answered_++](box);
        });
        timer_.start(10);
    }
    size_t answered() const { return answered_; }
    static Answer choose(NMBookProblemAlert::Choice choice)
    {
        return [choice](QMessageBox *) { NMBookProblemAlert::answerOpenAlert(choice); };
    }

private:
    QTimer timer_;
    std::vector<Answer> answers_;
    size_t answered_ = 0;
    QPointer<QMessageBox> last_;
};

} // namespace

class BookProblemTest : public AppTest {
protected:
    void TearDown() override
    {
        NMBookProblemAlert::setAnswererForTesting(nullptr);
        AppTest::TearDown();
    }
    // Launches with the alert answered by choice; the problems it was shown for.
    std::vector<Problem> launchAnswering(NMBookProblemAlert::Choice choice)
    {
        std::vector<Problem> asked;
        NMBookProblemAlert::setAnswererForTesting([&asked, choice](Problem p, const QString &path) {
            EXPECT_EQ(path, bookPath());
            asked.push_back(p);
            return choice;
        });
        launch();
        return asked;
    }
    // Launches over a book whose check runs after the open; the home screen is up, then the
    // alert is answered by choice once the check has found the damage.
    void launchUntilTheAlert(NMBookProblemAlert::Choice choice)
    {
        NMBookProblemAlert::setAnswererForTesting([this, choice](Problem p, const QString &path) {
            EXPECT_EQ(path, bookPath());
            EXPECT_TRUE(delegate && delegate->window() && delegate->window()->isVisible());
            asked.push_back(p);
            return choice;
        });
        launch();
        ASSERT_TRUE(delegate->window());
        EXPECT_FALSE(delegate->quitAtStart());
        QElapsedTimer waited;
        waited.start();
        while (asked.empty() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(asked, std::vector<Problem>{Problem::Damaged});
    }
    // An empty book folder, then the damaged book and what the old book's sync left.
    SyncLeftovers prepare(void (*make)())
    {
        emptyFolder(QDir(QFileInfo(bookPath()).absolutePath()));
        relaunchState();
        make();
        const SyncLeftovers leftovers;
        writeSyncLeftovers(leftovers);
        return leftovers;
    }
    std::vector<Problem> asked;
};

TEST_F(BookProblemTest, EachUnusableBookStopsAtTheAlertAndQuitLeavesItUntouched)
{
    struct Case {
        const char *name;
        void (*make)();
        Problem problem;
    };
    const Case cases[] = {
        {"newer", writeNewerBook, Problem::TooNew},
        {"not a database", writeJunkBook, Problem::Damaged},
        {"header overwritten", writeHeaderlessBook, Problem::Damaged},
        {"a folder", writeFolderBook, Problem::CannotOpen},
    };
    for (const Case &c : cases) {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(bookPath() + suffix);
        QDir(bookPath()).removeRecursively();
        c.make();
        const QByteArray before = fileHash(bookPath());
        const auto asked = launchAnswering(NMBookProblemAlert::Choice::Quit);
        EXPECT_EQ(asked, std::vector<Problem>{c.problem}) << c.name;
        EXPECT_TRUE(delegate->quitAtStart()) << c.name;
        EXPECT_FALSE(delegate->window()) << c.name; // no screen over a book that failed
        EXPECT_EQ(fileHash(bookPath()), before) << c.name;
        quit();
        EXPECT_EQ(fileHash(bookPath()), before) << c.name;
    }
    // The alert says which problem it is and names the file.
    EXPECT_NE(NMBookProblemAlert::title(Problem::Damaged), NMBookProblemAlert::title(Problem::TooNew));
    EXPECT_NE(NMBookProblemAlert::title(Problem::Damaged), NMBookProblemAlert::title(Problem::CannotOpen));
    EXPECT_EQ(NMBookProblemAlert::title(Problem::Damaged), NMLocalizedString("book_damaged_title"));
    EXPECT_TRUE(NMBookProblemAlert::message(bookPath()).contains(bookPath()));
}

TEST_F(BookProblemTest, ADamagedBookFoundAfterTheHomeScreenShowsQuitsAndIsNeverWritten)
{
    writeDamagedBook();
    const QByteArray before = fileHash(bookPath());
    launchUntilTheAlert(NMBookProblemAlert::Choice::Quit);
    EXPECT_FALSE(delegate->window()->isVisible()); // the quit closes the window
    EXPECT_FALSE(delegate->startsNewBookAtQuit());
    // Nothing reaches the damaged book, nor the services that would send it.
    NMSingleRecordModel r;
    r.dayStr = QStringLiteral("20240310");
    r.number = QStringLiteral("5.00");
    EXPECT_FALSE(NMRecordStore().actionAddRecord(r));
    EXPECT_FALSE(nm::NMThirdPartService::isSetUp());
    quit();
    EXPECT_EQ(fileHash(bookPath()), before);
    const QDir folder(QFileInfo(bookPath()).absolutePath());
    EXPECT_TRUE(folder.entryList({QStringLiteral("default-2*.sqlite")}, QDir::Files).isEmpty());
}

TEST_F(BookProblemTest, NewEmptyBookKeepsTheOldFileUnderADatedName)
{
    // Found at the open (a header SQLite cannot read): the launch goes on with the new book.
    writeHeaderlessBook();
    const QByteArray before = fileHash(bookPath());
    EXPECT_EQ(launchAnswering(NMBookProblemAlert::Choice::NewBook), std::vector<Problem>{Problem::Damaged});
    ASSERT_TRUE(delegate->window());
    EXPECT_FALSE(delegate->quitAtStart());

    const QDir folder(QFileInfo(bookPath()).absolutePath());
    const QStringList kept = folder.entryList({QStringLiteral("default-2*.sqlite")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << folder.entryList().join(' ').toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^default-\\d{8}-\\d{6}\\.sqlite$")).match(kept[0]).hasMatch());
    EXPECT_EQ(fileHash(folder.filePath(kept[0])), before);
    // The new book is empty and in use.
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    ASSERT_TRUE(db);
    EXPECT_EQ(db->objects<NMSingleRecordModel>().count(), 0);
}

// Found after the launch: the app quits, the book moves aside at the quit (the program then
// starts again on the new one).
TEST_F(BookProblemTest, ANewBookForADamagedBookFoundAfterTheLaunchReplacesItAtTheQuit)
{
    writeDamagedBook();
    const QByteArray before = fileHash(bookPath());
    launchUntilTheAlert(NMBookProblemAlert::Choice::NewBook);
    EXPECT_TRUE(delegate->startsNewBookAtQuit());
    EXPECT_FALSE(delegate->window()->isVisible());
    quit();

    const QDir folder(QFileInfo(bookPath()).absolutePath());
    const QStringList kept = folder.entryList({QStringLiteral("default-2*.sqlite")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << folder.entryList().join(' ').toStdString();
    EXPECT_EQ(fileHash(folder.filePath(kept[0])), before);
    ASSERT_TRUE(NMDatabase::configureDefault());
    EXPECT_EQ(nm::db::Database::defaultDatabase()->objects<NMSingleRecordModel>().count(), 0);
    nm::db::Database::closeThreadDatabases();
}

TEST_F(BookProblemTest, DayBalanceAndLaterErrorsGoThroughTheAppsWiring)
{
    launch();
    ASSERT_TRUE(delegate->window());
    NMSingleRecordModel income, expense;
    income.dayStr = expense.dayStr = QStringLiteral("20240310");
    income.createdTime = expense.createdTime = QDateTime(QDate(2024, 3, 10), QTime(9, 0));
    income.number = QStringLiteral("100.00");
    income.positive = true;
    expense.number = QStringLiteral("30.55");
    ASSERT_TRUE(NMRecordStore().actionAddRecord(income));
    ASSERT_TRUE(NMRecordStore().actionAddRecord(expense));
    EXPECT_EQ(NMCacheManager::sharedInstance().balanceWithDayStr(QStringLiteral("20240310")),
              NMAmount::toDouble(6945));
    EXPECT_EQ(NMCacheManager::sharedInstance().balanceWithDayStr(QStringLiteral("20240311")), 0.0);

    // A storage error later on reaches the user as an error toast.
    NMDatabase::reportError(nm::db::DbError{nm::db::DbError::Sql, QStringLiteral("disk I/O error")});
    QCoreApplication::processEvents();
    EXPECT_TRUE(nm::ProgressHud::shared().isShowing());
    EXPECT_EQ(nm::ProgressHud::shared().status(), NMLocalizedString(QStringLiteral("database_access_failed")));
}

// Both ways to a new book (the damage found at the open, or after the launch and then a quit):
// the new book starts sync as a new device, and what the old book's sync kept goes aside with
// it under its dated name.
TEST_F(BookProblemTest, ANewBookForgetsTheOldBooksSyncStateAndKeepsItsUnsentChangesWithTheOldFile)
{
    for (const auto &c : kWaysToANewBook) {
        SCOPED_TRACE(c.name);
        const QDir folder(QFileInfo(bookPath()).absolutePath());
        const SyncLeftovers leftovers = prepare(c.make);
        if (c.afterLaunch) {
            launchUntilTheAlert(NMBookProblemAlert::Choice::NewBook);
            asked.clear();
            EXPECT_TRUE(nm::closeApp(delegate));
        } else {
            EXPECT_EQ(launchAnswering(NMBookProblemAlert::Choice::NewBook), std::vector<Problem>{Problem::Damaged});
            quit();
        }
        const QStringList kept = folder.entryList({QStringLiteral("default-2*.sqlite")}, QDir::Files);
        ASSERT_EQ(kept.size(), 1) << folder.entryList().join(' ').toStdString();
        const QString suffix = kept[0].mid(7, kept[0].size() - 14);
        EXPECT_EQ(fileBytes(folder.filePath("NMSyncOutbox" + suffix + ".sqlite")), leftovers.outbox);
        EXPECT_EQ(fileBytes(folder.filePath("NummoCloudOperations" + suffix + "/1.op")), leftovers.operation);
        EXPECT_FALSE(QFileInfo::exists(folder.filePath("NMSyncOutbox.sqlite")));
        EXPECT_FALSE(QFileInfo::exists(folder.filePath("NummoCloudOperations")));
        // As the settings file says it to the next start.
        nm::UserDefaults::resetShared();
        auto &defaults = nm::UserDefaults::standardUserDefaults();
        for (const QString &key : kSyncKeys)
            EXPECT_FALSE(defaults.hasKey(key)) << key.toStdString();
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("cloudURL")), QStringLiteral("off"));
    }
}

// The alert found after the launch stands over the app's window; a quit signal (a logout) ends
// it as "quit", and the book stays as it was.
TEST_F(BookProblemTest, TheAlertStandsOverTheWindowAndAQuitSignalEndsItAsQuit)
{
    writeDamagedBook();
    const QByteArray before = fileHash(bookPath());
    QPointer<QWidget> parent;
    Qt::WindowModality modality = Qt::NonModal;
    AlertPlayer player({[&](QMessageBox *box) {
        parent = box->parentWidget();
        modality = box->windowModality();
        NMBookProblemAlert::dismissOpenAlert();
    }});
    launch();
    ASSERT_TRUE(nmtest::waitUntil([&] { return player.answered() == 1; }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(parent, delegate->window());
    EXPECT_EQ(modality, Qt::WindowModal);
    EXPECT_FALSE(delegate->window()->isVisible());
    EXPECT_FALSE(delegate->startsNewBookAtQuit());
    EXPECT_FALSE(nm::closeApp(delegate));
    EXPECT_EQ(fileHash(bookPath()), before);
    EXPECT_TRUE(QDir(QFileInfo(bookPath()).absolutePath()).entryList({QStringLiteral("default-2*.sqlite")}).isEmpty());
}

// "Start with a new empty book" where the old file cannot be moved (its folder cannot be
// written): an alert says so and why, instead of the same alert again, and nothing changes.
TEST_F(BookProblemTest, WhenTheOldBookCannotBeMovedTheAlertSaysWhyAndNothingChanges)
{
    for (const auto &c : kWaysToANewBook) {
        SCOPED_TRACE(c.name);
        const QDir folder(QFileInfo(bookPath()).absolutePath());
        const SyncLeftovers leftovers = prepare(c.make);
        const QByteArray before = fileHash(bookPath());
        QString title, text;
        // The folder is made unwritable once the damage alert shows: a folder that is not
        // writable at the open is said as such first (see below).
        std::unique_ptr<nmtest::WriteLock> locked;
        auto lock = [&] {
            locked = std::make_unique<nmtest::WriteLock>(folder.path());
            return !locked->reason.isEmpty();
        };
        AlertPlayer player({[&](QMessageBox *) {
                                if (!c.afterLaunch)
                                    lock();
                                NMBookProblemAlert::answerOpenAlert(NMBookProblemAlert::Choice::NewBook);
                            },
                            [&](QMessageBox *box) {
                                title = box->text();
                                text = box->informativeText();
                                NMBookProblemAlert::answerOpenAlert(NMBookProblemAlert::Choice::Quit);
                            }});
        if (!c.afterLaunch) {
            launch();
            if (!locked || locked->reason.isEmpty())
                GTEST_SKIP() << "this process cannot make a folder unwritable for itself (root without CAP_LINUX_IMMUTABLE)";
            EXPECT_TRUE(delegate->quitAtStart());
            EXPECT_FALSE(delegate->window());
        } else {
            launch();
            ASSERT_TRUE(nmtest::waitUntil([&] { return player.answered() == 1; }, 30000));
            QCoreApplication::processEvents();
            EXPECT_TRUE(delegate->startsNewBookAtQuit());
            if (!lock())
                GTEST_SKIP() << "this process cannot make a folder unwritable for itself (root without CAP_LINUX_IMMUTABLE)";
            EXPECT_FALSE(nm::closeApp(delegate)); // no new book: the program does not start again
        }
        EXPECT_EQ(player.answered(), 2u);
        EXPECT_EQ(title, NMLocalizedString("book_move_failed_title"));
        EXPECT_TRUE(text.contains(bookPath())) << text.toStdString();
        EXPECT_TRUE(text.contains(locked->reason)) << text.toStdString();
        locked.reset();
        quit();
        EXPECT_EQ(fileHash(bookPath()), before);
        EXPECT_TRUE(folder.entryList({QStringLiteral("default-2*"), QStringLiteral("NMSyncOutbox-*"),
                                      QStringLiteral("NummoCloudOperations-*")})
                        .isEmpty())
            << folder.entryList().join(' ').toStdString();
        EXPECT_EQ(fileBytes(folder.filePath("NMSyncOutbox.sqlite")), leftovers.outbox);
        nm::UserDefaults::resetShared();
        for (const QString &key : kSyncKeys)
            EXPECT_TRUE(nm::UserDefaults::standardUserDefaults().hasKey(key)) << key.toStdString();
    }
}

// A sound book whose file or folder the system does not let the user write: the alert says
// that it cannot be written, naming the file or folder and the system's reason, and offers only
// to quit (no new book: nothing is wrong with it). The book stays as it was.
TEST_F(BookProblemTest, ABookTheUserMayNotWriteIsSaidSoAndOnlyQuitIsOffered)
{
    const QString folder = QFileInfo(bookPath()).absolutePath();
    for (const QString &locked : {bookPath(), folder}) {
        SCOPED_TRACE(locked.toStdString());
        emptyFolder(QDir(folder));
        relaunchState();
        writeSoundBook();
        const QByteArray before = fileHash(bookPath());
        nmtest::WriteLock lock(locked);
        if (lock.reason.isEmpty())
            GTEST_SKIP() << "this process cannot make a file unwritable for itself";
        QString title, text;
        int buttons = 0;
        AlertPlayer player({[&](QMessageBox *box) {
            title = box->text();
            text = box->informativeText();
            buttons = int(box->buttons().size());
            NMBookProblemAlert::answerOpenAlert(NMBookProblemAlert::Choice::Quit);
        }});
        nmtest::LogCapture log;
        launch();
        EXPECT_EQ(player.answered(), 1u);
        EXPECT_TRUE(delegate->quitAtStart());
        EXPECT_FALSE(delegate->window());
        EXPECT_EQ(title, NMLocalizedString("book_not_writable_title"));
        EXPECT_TRUE(text.contains(locked + ": " + lock.reason)) << text.toStdString();
        EXPECT_EQ(buttons, 1) << "only Quit";
        EXPECT_EQ(log.linesWith({locked, lock.reason}).size(), 1) << log.linesWith({"Nummo"}).join('\n').toStdString();
        quit();
        EXPECT_EQ(fileHash(bookPath()), before);
        EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("default-2*")}).isEmpty());
    }
}

// A save the system refuses for a permission says which file or folder and why, not only that
// the record could not be saved.
TEST_F(BookProblemTest, ASaveRefusedForAPermissionSaysWhichFileAndWhy)
{
    launch();
    ASSERT_TRUE(delegate->window());
    settle();
    delegate->performActionForShortcutItem("New");
    settle();
    ASSERT_EQ(currentScreenName(), "NMKeepAccountsController");
    nm::ViewController *entry = nm::currentViewController();
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : entry->view();
    QTest::keyClicks(focus, "5");
    settle(2);
    // The window's connection closed, then the book locked: the save opens it anew.
    nm::db::Database::closeThreadDatabases();
    nmtest::WriteLock lock(bookPath());
    if (lock.reason.isEmpty())
        GTEST_SKIP() << "this process cannot make a file unwritable for itself";
    focus = QApplication::focusWidget() ? QApplication::focusWidget() : entry->view();
    QTest::keyClick(focus, Qt::Key_Return);
    QCoreApplication::processEvents();
    const QString toast = nm::ProgressHud::shared().isShowing() ? nm::ProgressHud::shared().status() : QString();
    EXPECT_TRUE(toast.startsWith(NMLocalizedString("save_record_failed"))) << toast.toStdString();
    EXPECT_TRUE(toast.contains(bookPath())) << toast.toStdString();
    EXPECT_TRUE(toast.contains(lock.reason)) << toast.toStdString();
    step(0.4);
    nmtest::renderToPng(delegate->window(), "book_save_refused_permission");
    EXPECT_EQ(currentScreenName(), "NMKeepAccountsController");
}

// The program run by a user who may not write the book (mode 0400) or its folder (0500), as
// users meet it (root ignores modes): the alert says that the file or folder cannot be written
// and why, never that the book is damaged or cannot be opened.
TEST_F(BookProblemTest, TheProgramRunByAUserWhoMayNotWriteTheBookSaysSo)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    const passwd *nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || setpriv.isEmpty() || !nobody)
        GTEST_SKIP() << "running the program as another user needs root, setpriv and the user nobody";
    writeSoundBook(); // made here, copied to the other user's folder
    const struct {
        const char *name;
        bool folder;
    } cases[] = {{"the book read-only", false}, {"its folder read-only", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home(QDir::tempPath() + QStringLiteral("/nummo-user-XXXXXX"));
        ASSERT_TRUE(home.isValid());
        ::chmod(QFile::encodeName(home.path()).constData(), 0755);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = home.path() + QLatin1Char('/') + QString::fromLatin1(var);
            ASSERT_TRUE(QDir().mkpath(dir));
            env.insert(QString::fromLatin1(var), dir);
        }
        const QString folder = home.path() + QStringLiteral("/XDG_DATA_HOME/Nummo");
        const QString book = folder + QStringLiteral("/default.sqlite");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(bookPath(), book));
        const QByteArray before = fileHash(book);
        ASSERT_EQ(QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("nobody:"), home.path()}), 0);
        for (const char *var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            ::chmod(QFile::encodeName(home.path() + QLatin1Char('/') + QString::fromLatin1(var)).constData(), 0700);
        const QString locked = c.folder ? folder : book;
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), c.folder ? 0500 : 0400), 0);
        env.insert(QStringLiteral("NM_TEST_BOOK_ALERT"), QStringLiteral("note"));
        env.insert(QStringLiteral("NUMMO_CLOUD_URL"), QStringLiteral("off"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(setpriv, {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                            QStringLiteral("--clear-groups"), QStringLiteral(NM_APP_BINARY)});
        QByteArray log;
        const bool alerted = nmtest::waitUntil(
            [&] {
                app.waitForReadyRead(20);
                log += app.readAll();
                return log.contains("nummo: book alert");
            },
            60000);
        app.terminate();
        if (!app.waitForFinished(60000)) {
            app.kill();
            app.waitForFinished();
        }
        log += app.readAll();
        ASSERT_TRUE(alerted) << log.toStdString();
        const QString said = QString::fromUtf8(log.mid(log.indexOf("nummo: book alert")).split('\n').first());
        EXPECT_TRUE(said.contains(NMLocalizedString("book_not_writable_title"))) << said.toStdString();
        EXPECT_TRUE(said.contains(locked + ": " + QString::fromLocal8Bit(std::strerror(EACCES)))) << said.toStdString();
        ::chmod(QFile::encodeName(locked).constData(), c.folder ? 0700 : 0600);
        EXPECT_EQ(fileHash(book), before);
        EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("default-2*")}).isEmpty());
    }
}

// The program itself, with the alert on screen at the open or over its window: SIGTERM (a
// logout) ends it with status 0, the book byte for byte as it was.
TEST_F(BookProblemTest, TheProgramQuitsOnSIGTERMWhileTheAlertWaits)
{
    const struct {
        const char *name;
        void (*make)();
    } cases[] = {{"at the open", writeHeaderlessBook}, {"after the launch", writeDamagedBook}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(bookPath() + suffix);
        c.make();
        const QByteArray before = fileHash(bookPath());
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NM_TEST_BOOK_ALERT"), QStringLiteral("note"));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(NM_APP_BINARY), {});
        QByteArray log;
        ASSERT_TRUE(nmtest::waitUntil(
            [&] {
                app.waitForReadyRead(20);
                log += app.readAll();
                return log.contains("nummo: book alert");
            },
            60000))
            << log.toStdString();
        app.terminate();
        const bool ended = app.waitForFinished(60000);
        log += app.readAll();
        if (!ended) {
            app.kill();
            app.waitForFinished();
        }
        ASSERT_TRUE(ended) << "still running a minute after SIGTERM\n" << log.toStdString();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << log.toStdString();
        EXPECT_EQ(app.exitCode(), 0) << log.toStdString();
        EXPECT_EQ(fileHash(bookPath()), before);
        EXPECT_TRUE(QDir(QFileInfo(bookPath()).absolutePath()).entryList({QStringLiteral("default-2*")}).isEmpty());
    }
}
