// A book that cannot be used stops the launch at a blocking alert (a damaged one that needs no
// change right after the home screen shows, once its check has run); a usable book's day
// balance and later storage errors reach the user through the app's own wiring.

#include "AppTestSupport.h"
#include "Folders.h"
#include "Glossmer.h"
#include "NMAmount.h"
#include "NMBookProblemAlert.h"
#include "NMDatabase.h"
#include "NMSingleRecordModel.h"
#include "NotificationCenter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <sqlite3.h>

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

// The app's book with its file header overwritten.
void writeHeaderlessBook()
{
    ASSERT_TRUE(NMDatabase::configureDefault());
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    NMSingleRecordModel r;
    r.dayStr = QStringLiteral("20240301");
    r.number = QStringLiteral("1.00");
    db->write([&] { db->addOrUpdate(r); });
    nm::db::Database::closeThreadDatabases();
    nm::db::Configuration::resetDefault();
    QFile f(bookPath());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(QByteArray(100, char(0x5a)));
}

// A folder where the book should be: nothing to open.
void writeFolderBook()
{
    QDir().mkpath(bookPath());
}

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
