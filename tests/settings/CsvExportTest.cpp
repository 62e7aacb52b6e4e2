// The CSV export: the file byte for byte against a golden file, quoting and the formula guard,
// an unwritable folder, one export at a time, and the mail hand-off.

#include "LockTestSupport.h"

#include "Database.h"
#include "Glossmer.h"
#include "MailComposer.h"
#include "NMCSVCreator.h"
#include "NMCacheManager.h"
#include "NMCategoryModel.h"
#include "NMDatabase.h"
#include "NMNummoModel.h"
#include "NMRecordStore.h"
#include "NMSettingProxy.h"
#include "NMSingleRecordModel.h"
#include "SharedQueues.h"
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

using namespace nm;

namespace {

// Mail composer that records each mail it is given instead of showing anything, and reports
// success at once.
class RecordingMail : public MailComposer {
public:
    // Set to false to make canSendMail report that no mail can be sent.
    bool available = true;
    std::vector<Mail> mails;
    bool canSendMail() const override { return available; }
    void compose(const Mail &mail, std::function<void(bool)> done) override
    {
        mails.push_back(mail);
        // The callback is optional; a null one is skipped.
        if (done)
            done(true);
    }
};

// Fixture with the default database configured, the first language set, a recording mailer as the
// shared composer, and exports written inside a temporary folder.
class CsvExportTest : public locktest::LockTest {
protected:
    void SetUp() override
    {
        LockTest::SetUp();
        db::DbError error;
        ASSERT_TRUE(NMDatabase::configureDefault(&error)) << error.message.toStdString();
        database = db::Database::defaultDatabase();
        ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(Glossmer::availableLanguagesArray().at(0)));
        auto mail = std::make_unique<RecordingMail>();
        // A raw pointer is kept for the checks while ownership moves to MailComposer; TearDown
        // clears it with setShared(nullptr).
        mailer = mail.get();
        MailComposer::setShared(std::move(mail));
        // Exports go to "caches" in the temporary folder; TearDown passes an empty path to restore
        // the usual folder.
        NMCSVCreator::setFolderForTesting(exports.path() + "/caches");
    }
    void TearDown() override
    {
        NMCSVCreator::setFolderForTesting({});
        MailComposer::setShared(nullptr);
        LockTest::TearDown();
        NMRecordStore::sharedInstance().reset();
        db::Database::closeThreadDatabases();
    }
    // Adds a day object for a yyyyMMdd day, created at noon of that day, optionally marked
    // deleted.
    void addDay(const QString &day, bool deleted = false)
    {
        NMNummoModel model;
        model.dayStr = day;
        model.accountName = "DEFAULT";
        model.createdTime = QDateTime(QDate::fromString(day, "yyyyMMdd"), QTime(12, 0));
        model.deleted = deleted;
        ASSERT_TRUE(database->write([&] { database->addOrUpdate(model); }));
    }
    void addRecord(const std::optional<NMCategoryModel> &category, const QString &number, bool positive,
                   const QString &day, const QDateTime &created, const QString &remark = {},
                   const QString &expression = {}, const QString &account = "DEFAULT", bool deleted = false)
    {
        NMSingleRecordModel r;
        // A running serial becomes a 32-digit uppercase hex md5, unique within the test: the first
        // record gets 31 zeros and then 1.
        r.md5 = QString("%1").arg(++serial, 32, 16, QLatin1Char('0')).toUpper();
        r.categoryModel = category;
        // A record without a category keeps an empty title.
        r.categoryTitle = category ? category->title : QString();
        r.number = number;
        r.positive = positive;
        r.dayStr = day;
        r.createdTime = created;
        r.remark = remark;
        r.expression = expression;
        r.accountName = account;
        r.deleted = deleted;
        ASSERT_TRUE(database->write([&] { database->addOrUpdate(r); }));
    }
    void fillFixtureBook()
    {
        auto food = NMCategoryModel::create("nm_tag_food", NMCategoryModel::kWayCost, "#e0861a");
        auto salary = NMCategoryModel::create("Salary", NMCategoryModel::kWayEarn, "#03a64a");
        ASSERT_TRUE(food.saveOrUpdate() && salary.saveOrUpdate());
        const auto at = [](const char *day, int h, int m) {
            return QDateTime(QDate::fromString(day, "yyyyMMdd"), QTime(h, m));
        };
        addDay("20260301");
        addDay("20260302");
        addDay("20260303");                    // live, no records
        addDay("20260304", true);              // deleted day
        // The remarks cover a comma, quotes with a newline, and a leading = or +; the other
        // records cover no category, an invalid time, another account, a deletion and a day with
        // no day object, and the golden file fixes how each is written.
        addRecord(salary, "3000", true, "20260302", at("20260302", 9, 0), "March, pay", "1000+2000");
        addRecord(food, "12.5", false, "20260302", at("20260302", 18, 30), "said \"hi\"\nthen left");
        addRecord(food, "0", false, "20260302", at("20260302", 12, 0), "=SUM(A1)");
        addRecord(std::nullopt, "7", false, "20260301", at("20260301", 8, 0), "no category");
        addRecord(food, "4.20", false, "20260301", QDateTime(), "no time");
        addRecord(food, "99", false, "20260301", at("20260301", 10, 0), "other account", {}, "Work");
        addRecord(food, "55", false, "20260301", at("20260301", 11, 0), "deleted", {}, "DEFAULT", true);
        addRecord(food, "1.5", false, "20260305", at("20260305", 7, 5), "+day without a day object");
        // Stored numbers the app does not count as written: the file shows what it counts, and
        // the stored text in the remark.
        addRecord(food, "12,50", false, "20260303", at("20260303", 9, 1), "comma decimal");
        addRecord(food, "1e3", false, "20260303", at("20260303", 9, 2), "exponent");
        addRecord(food, "-5", false, "20260303", at("20260303", 9, 3), "own sign");
        addRecord(salary, "12,50", true, "20260303", at("20260303", 10, 1));
        addRecord(salary, "1e3", true, "20260303", at("20260303", 10, 2), "exponent");
        addRecord(salary, "-5", true, "20260303", at("20260303", 10, 3), "=own sign");
        addRecord(food, "12.345", false, "20260303", at("20260303", 10, 4), "three decimals");
    }
    QByteArray exportNow()
    {
        // Both are set by the completion callback; the file is read once it has run or the
        // 30-second wait has ended.
        bool finished = false;
        QString written;
        // exportBook must accept the request; the callback's second argument is ignored.
        EXPECT_TRUE(NMCSVCreator::exportBook([&](const QString &path, const QString &) {
            finished = true;
            written = path;
        }));
        nmtest::waitUntil([&] { return finished; }, 30000);
        QFile file(written);
        // Empty when nothing was written or the file cannot be opened.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    db::Database *database = nullptr;
    RecordingMail *mailer = nullptr;
    QTemporaryDir exports;
    // Running count that keeps each record's md5 unique.
    int serial = 0;
};

TEST_F(CsvExportTest, TheFixtureBookExportsByteForByteToTheGoldenFile)
{
    fillFixtureBook();
    const QByteArray bytes = exportNow();
    const QString golden = QStringLiteral(NM_FIXTURES_DIR "/export_expected.csv");
    // With NM_WRITE_GOLDEN set, the golden file is first rewritten from this export, so the
    // comparison below passes by construction.
    if (qEnvironmentVariableIsSet("NM_WRITE_GOLDEN")) {
        QFile out(golden);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    QFile expected(golden);
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    // Compared as std::string so that a failure prints both contents.
    EXPECT_EQ(bytes.toStdString(), expected.readAll().toStdString());
    // The file must not begin with a UTF-8 byte order mark.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
}

TEST_F(CsvExportTest, FieldsAreQuotedAndGuardedAsTheirKindNeeds)
{
    // Each case gives a value, whether it is text, and the exact field field() must return.
    struct Case {
        const char *value;
        bool text;
        const char *field;
    } cases[] = {
        {"plain", true, "plain"},          {"a,b", true, "\"a,b\""},
        {"say \"x\"", true, "\"say \"\"x\"\"\""}, {"two\nlines", true, "\"two\nlines\""},
        {"cr\rhere", true, "\"cr\rhere\""}, {"=1+2", true, "'=1+2"},
        {"+1", true, "'+1"},               {"-1", true, "'-1"},
        {"@cmd", true, "'@cmd"},           {"\tx", true, "'\tx"},
        {"-12.5", false, "-12.5"},         {"2026-03-02:18:30", false, "2026-03-02:18:30"},
        {"", true, ""},                    {"=a,b", true, "\"'=a,b\""},
    };
    // Text with a comma, a quote, a newline or a carriage return is wrapped in quotes with inner
    // quotes doubled; text starting with =, +, -, @ or a tab gets a leading apostrophe; values
    // that are not text, such as -12.5, pass unchanged; for =a,b the apostrophe comes first and
    // the result is then quoted.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(NMCSVCreator::field(QString::fromUtf8(c.value), c.text), QString::fromUtf8(c.field));
    }
}

TEST_F(CsvExportTest, AnEmptyBookWritesOneLineEndPerLiveDay)
{
    addDay("20260101");
    addDay("20260102");
    addDay("20260103", true);
    // Two live days give two line ends; the deleted day writes nothing.
    EXPECT_EQ(exportNow(), QByteArray("\n\n"));
}

TEST_F(CsvExportTest, AFolderThatCannotBeMadeShowsAnErrorAndNoMail)
{
    fillFixtureBook();
    // A file where the folder should be: the folder cannot be made (also for root).
    const QString blocker = exports.path() + "/blocker";
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // The export folder lies under that plain file.
    NMCSVCreator::setFolderForTesting(blocker + "/caches");
    NMSettingProxy proxy;
    // Goes through the settings proxy, the path that shows the HUD and hands the file to the
    // mailer.
    proxy.exportCSVAndSend();
    // Waits until no export is running, then idles so the HUD status is current.
    nmtest::waitUntil([] { return !NMCSVCreator::isExporting(); }, 30000);
    idle();
    EXPECT_EQ(ProgressHud::shared().status(), NMLocalizedString("export_failed"));
    EXPECT_TRUE(mailer->mails.empty());
}

// A full disk (the file size limit stands for it): the write fails at the flush, the earlier
// export stays byte for byte, no temporary file is left, the error shows and nothing is mailed.
TEST_F(CsvExportTest, AFullDiskKeepsTheEarlierExportAndShowsAnError)
{
    fillFixtureBook();
    const QByteArray earlier = exportNow();
    ASSERT_FALSE(earlier.isEmpty());
    // A 4000-character remark makes the next export larger than the earlier one.
    addRecord(std::nullopt, "8", false, "20260306", QDateTime(QDate(2026, 3, 6), QTime(8, 0)), QString(4000, 'x'));

    // The current file size limit is saved so it can be put back after the export.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // The limit is the earlier export's size plus 64 bytes, too small for the new export with its
    // 4000-character remark.
    small.rlim_cur = rlim_t(earlier.size() + 64);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    NMSettingProxy proxy;
    proxy.exportCSVAndSend();
    nmtest::waitUntil([] { return !NMCSVCreator::isExporting(); }, 30000);
    // Limit and handler are put back as soon as the export ends, before any check can stop the
    // test.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    idle();

    EXPECT_EQ(ProgressHud::shared().status(), NMLocalizedString("export_failed"));
    EXPECT_TRUE(mailer->mails.empty());
    const QDir folder(NMCSVCreator::folder());
    // The folder must hold only the default file; Hidden is included so a leftover dot file would
    // also show up.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{NMCSVCreator::defaultFileName()});
    QFile file(folder.filePath(NMCSVCreator::defaultFileName()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), earlier);
}

// The same on a real file system that fills: after space returns the next export succeeds.
TEST_F(CsvExportTest, AFullFileSystemShowsAnErrorAndTheNextExportAfterSpaceReturnsSucceeds)
{
    nmtest::SmallDisk disk(exports.path() + "/small", 256 * 1024);
    NM_REQUIRE_SMALL_DISK(disk);
    NMCSVCreator::setFolderForTesting(disk.path());
    fillFixtureBook();
    // canSendMail reports false for the rest of this test.
    mailer->available = false;
    const QByteArray earlier = exportNow();
    ASSERT_FALSE(earlier.isEmpty());
    addRecord(std::nullopt, "8", false, "20260306", QDateTime(QDate(2026, 3, 6), QTime(8, 0)), QString(4000, 'x'));
    // Fills the small disk so the next, larger export cannot be written.
    ASSERT_TRUE(disk.fill());

    NMSettingProxy proxy;
    proxy.exportCSVAndSend();
    nmtest::waitUntil([] { return !NMCSVCreator::isExporting(); }, 30000);
    idle();
    EXPECT_EQ(ProgressHud::shared().status(), NMLocalizedString("export_failed"));
    // Only the earlier file remains on the disk.
    EXPECT_EQ(disk.files(), QStringList{NMCSVCreator::defaultFileName()});
    QFile file(disk.path() + "/" + NMCSVCreator::defaultFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), earlier);
    file.close();

    disk.release();
    // Once space is freed, a direct export writes the newer book, which is larger and contains the
    // record of 8.
    const QByteArray after = exportNow();
    EXPECT_TRUE(after.contains("8"));
    EXPECT_GT(after.size(), earlier.size());
}

// An export that takes a while shows its progress (the loading look with the share written)
// until it ends; then the look goes and the mail opens.
TEST_F(CsvExportTest, AnExportThatTakesAWhileShowsItsProgress)
{
    fillFixtureBook();
    // The export queue is busy until released, so the export is still under way below.
    QSemaphore busy, free;
    // The task holds the export queue until free is released: busy tells the test it has started,
    // and the export queued behind it cannot finish.
    nm::sharedQueue(QStringLiteral("com.tovel.Nummo CVS Asynchronous Queue")).async([&] {
        busy.release();
        free.acquire();
    });
    busy.acquire();
    NMSettingProxy proxy;
    proxy.exportCSVAndSend();
    // The export counts as running straight after the call, before any of its work has run.
    ASSERT_TRUE(NMCSVCreator::isExporting());
    step(0.2);
    idle();
    // After 0.2 seconds there is no loading HUD yet; after 0.4 seconds there is one, at 0% because
    // nothing has been written.
    EXPECT_NE(ProgressHud::shared().kind(), ProgressHud::Kind::Loading) << "a quick export shows nothing";
    step(0.2);
    idle();
    EXPECT_EQ(ProgressHud::shared().kind(), ProgressHud::Kind::Loading);
    EXPECT_EQ(ProgressHud::shared().status(), NMLocalizedString("export_csv") + " 0%");
    // Releasing the queue lets the export run and finish.
    free.release();
    nmtest::waitUntil([] { return !NMCSVCreator::isExporting(); }, 30000);
    idle();
    EXPECT_NE(ProgressHud::shared().kind(), ProgressHud::Kind::Loading);
    // Once it is done the HUD has left the loading kind and exactly one mail was composed.
    ASSERT_EQ(mailer->mails.size(), 1u);
}

// The file is handed on in parts while the book is read, with the records written so far.
TEST_F(CsvExportTest, TheFileIsWrittenInPartsAsTheBookIsRead)
{
    // Three full progress steps plus 7, so the reports below are 2000, 4000 and 6000 and then
    // count at the end.
    const int count = 3 * NMCSVCreator::kProgressStep + 7;
    auto food = NMCategoryModel::create("nm_tag_food", NMCategoryModel::kWayCost, "#e0861a");
    ASSERT_TRUE(food.saveOrUpdate());
    ASSERT_TRUE(database->write([&] {
        for (int i = 0; i < count; ++i) {
            NMSingleRecordModel r;
            r.md5 = QString("%1").arg(i, 32, 16, QLatin1Char('0')).toUpper();
            r.categoryModel = food;
            r.categoryTitle = food.title;
            r.number = "12.50";
            // Forty records per day, a minute apart from 8:00: record 85 falls on January 3 at
            // 8:05.
            r.dayStr = QDate(2026, 1, 1).addDays(i / 40).toString("yyyyMMdd");
            r.createdTime = QDateTime(QDate(2026, 1, 1).addDays(i / 40), QTime(8, 0).addSecs(i % 40 * 60));
            // The long remarks make the output big enough to be handed on in several parts.
            r.remark = QString(120, QLatin1Char('r'));
            r.accountName = "DEFAULT";
            database->addOrUpdate(r);
        }
    }));
    std::vector<std::pair<qint64, qint64>> told;
    std::vector<size_t> partsAt; // progress reports made when each part was handed on
    QByteArray joined;
    ASSERT_TRUE(NMCSVCreator::writeCsvOfBook(
        *database,
        [&](const QByteArray &part) {
            // Notes how many progress reports had arrived when each part came.
            partsAt.push_back(told.size());
            // A part may exceed kPartSize by at most 1024 bytes.
            EXPECT_LE(part.size(), NMCSVCreator::kPartSize + 1024);
            joined += part;
            // Returning true lets the writer go on.
            return true;
        },
        [&](qint64 written, qint64 total) { told.push_back({written, total}); }));
    // The joined parts must equal the whole-book CSV made in one go.
    EXPECT_EQ(joined, NMCSVCreator::csvOfBook(*database));
    EXPECT_EQ(told, (std::vector<std::pair<qint64, qint64>>{
                        {2000, count}, {4000, count}, {6000, count}, {count, count}}));
    ASSERT_GE(partsAt.size(), 3u);
    // The second part arrives before the last progress report, so parts are handed on while the
    // book is still being read.
    EXPECT_LT(partsAt[1], told.size()) << "the parts waited for the whole book";

    // A sink that refuses stops the export there.
    int parts = 0;
    // The sink takes the first part and refuses the second; the writer then returns false and
    // calls the sink no more, leaving parts at 2.
    EXPECT_FALSE(NMCSVCreator::writeCsvOfBook(*database, [&](const QByteArray &) { return ++parts < 2; }));
    EXPECT_EQ(parts, 2);
}

TEST_F(CsvExportTest, OneExportAtATimeAndItsMailByLanguage)
{
    fillFixtureBook();
    const QStringList languages = Glossmer::availableLanguagesArray();
    NMSettingProxy proxy;
    proxy.exportCSVAndSend();
    proxy.exportCSVAndSend(); // a second tap while the first runs does nothing
    nmtest::waitUntil([] { return !NMCSVCreator::isExporting(); }, 30000);
    idle();
    ASSERT_EQ(mailer->mails.size(), 1u);
    const MailComposer::Mail &mail = mailer->mails.front();
    // The subject joins the app name and version with the localized word for backup, and no
    // recipient is filled in.
    EXPECT_EQ(mail.subject, "Nummo(1.0.0)" + NMLocalizedString("backup"));
    EXPECT_TRUE(mail.recipients.isEmpty());
    EXPECT_TRUE(mail.attachmentPath.endsWith(NMCSVCreator::defaultFileName()));
    EXPECT_TRUE(QFile::exists(mail.attachmentPath));
    // The body is the first language's text, which SetUp made active.
    EXPECT_TRUE(mail.body.startsWith("Easy come and clear go\n\nIf the file"));

    // The body follows the in-app language: both Chinese get the simplified text.
    for (const QString &language : languages) {
        SCOPED_TRACE(language.toStdString());
        // A language that cannot be set is skipped.
        if (!Glossmer::sharedInstance().setLanguage(language))
            continue;
        const bool chinese = language == QStringLiteral("简体中文") || language == QStringLiteral("繁體中文");
        // exportMailBody is called directly, without another export.
        EXPECT_EQ(NMSettingProxy::exportMailBody().contains("如果文件打开显示乱码"), chinese);
    }
    // The first language is restored for later tests.
    Glossmer::sharedInstance().setLanguage(languages.at(0));
}

} // namespace

// The export read back with Python's csv module (scripts/check_csv_export.py): every row is
// the record's figure as the app counts it, value and direction, and its stored text is in it.
TEST_F(CsvExportTest, ReadBackByPythonEveryRowIsTheAppsFigure)
{
    // The test is skipped where python3 is not on the path.
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        GTEST_SKIP() << "no python3";
    fillFixtureBook();
    const QString folder = exports.path() + "/roundtrip";
    // The exported bytes are written as book.csv in a folder of their own, beside the figures file
    // the script reads.
    ASSERT_TRUE(NMCSVCreator::writeFile(folder, "book.csv", exportNow()));

    qint64 count = 0, income = 0, expense = 0;
    QJsonArray rows;
    // The live records, sorted by day and then by created time, with their stored number and
    // direction.
    database->query<NMSingleRecordModel>("deleted == false")
        .sorted("dayStr", false)
        .sorted("createdTime", false)
        .forEachValues({"number", "positive"}, [&](const QVariantList &row) {
            const QString number = row.value(0).toString();
            // The app's own parser turns the stored text into cents, so the script checks the CSV
            // against the figures the app counts.
            const qint64 cents = NMSingleRecordModel::centsOfNumber(number);
            ++count;
            (row.value(1).toBool() ? income : expense) += cents;
            // Expenses are stored as negative cents, and each row keeps the stored text for the
            // script to find in the CSV.
            rows.append(QJsonObject{{"cents", row.value(1).toBool() ? cents : -cents}, {"stored", number}});
            return true;
        });
    // The record count, the income and expense totals and the per-row figures are written as JSON
    // next to the CSV.
    const QJsonObject figures{{"records", count}, {"income_cents", income}, {"expense_cents", expense}, {"rows", rows}};
    ASSERT_TRUE(NMCSVCreator::writeFile(folder, "figures.json", QJsonDocument(figures).toJson()));

    QProcess check;
    check.start(python, {QStringLiteral(NM_FIXTURES_DIR "/../../scripts/check_csv_export.py"), folder});
    ASSERT_TRUE(check.waitForFinished(60000));
    // The script must exit with 0 and print "round trip ok"; its error output is shown on failure.
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
    EXPECT_TRUE(check.readAllStandardOutput().startsWith("round trip ok"));
}
