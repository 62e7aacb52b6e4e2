/*
 * Drives the keep-account presenter against a real default database, with one calculator screen
 * per test, and checks what a save or an edit stores. Each test types keys into a screen, gives
 * the presenter the page's day object through setRecord, then calls saveARecordWithCompletion or
 * updateARecordWithCompletion; the done and zero callbacks bump counters, and records() reads the
 * undeleted rows back. Edits build a second screen filled from the stored record and call
 * setCellRecord, usually followed by captureBaseline. Other tests hold the sqlite file from a
 * second connection, lock the photo folder, keep entries for the next start or switch the time
 * zone.
 */
#include "EntryTestSupport.h"

#include "NMCalculatorScreen.h"
#include "NMCreamAsset.h"
#include "NMDateUtil.h"
#include "NMKeepAccountPresenter.h"
#include "NMKeptEntries.h"
#include "ProgressHud.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <ctime>
#include <sqlite3.h>

using namespace entrytest;

namespace {

// Adds a 375×320 calculator screen in the expense state, a presenter wired to it, and counters for
// the presenter's two callbacks.
class KeepAccountPresenterTest : public EntryTest {
protected:
    void SetUp() override
    {
        // The base configures the database and resets the shared stores first; the screen and
        // presenter below read that state.
        EntryTest::SetUp();
        screen = std::make_unique<NMCalculatorScreen>();
        screen->resize(375, 320);
        // Expense state gives the screen's grid a direction, so a category is selected; the bare
        // screen in NoSelectedCategoryWritesNothingAndDoesNotComplete shows that without it
        // nothing is selected.
        screen->changeToIncomeState(false);
        // The fixture keeps ownership of the screen and releases it in TearDown.
        presenter.setScreen(screen.get());
    }
    void TearDown() override
    {
        // The screen goes before the base TearDown closes the thread databases and resets the
        // configuration.
        screen.reset();
        EntryTest::TearDown();
    }
    // Sends each character as its own key, so "10-20" is five key presses; multi-character keys
    // such as "Del" must be sent through inputString directly.
    void type(const QString &keys)
    {
        for (QChar k : keys)
            screen->inputString(QString(k));
    }
    static NMNummoModel day(const QDate &date) { return dayOf(date); }
    // Only rows whose deleted flag is false, so an empty result means nothing live was written.
    std::vector<NMSingleRecordModel> records() { return db->query<NMSingleRecordModel>("deleted == false").all(); }
    // Saves a 42.00 expense of today with a small red photo: the book's only record.
    void saveWithPhoto()
    {
        presenter.setRecord(day(QDate::currentDate()));
        QImage photo(40, 30, QImage::Format_RGB32);
        photo.fill(Qt::red);
        screen->setImage(photo);
        type("42");
        // With completions at 1 after this call, later tests count their own completions on top of
        // it.
        presenter.saveARecordWithCompletion(onDone, onZero);
        const auto stored = records();
        // A fatal assertion inside a helper only returns from the helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_EQ(stored.size(), 1u);
        ASSERT_TRUE(stored[0].firstImageAsset);
    }

    std::unique_ptr<NMCalculatorScreen> screen;
    NMKeepAccountPresenter presenter;
    int completions = 0;
    int zeros = 0;
    // completions counts saves and updates that finished; zeros counts saves refused for a zero
    // amount.
    NMKeepAccountPresenter::Block onDone = [this] { ++completions; };
    NMKeepAccountPresenter::Block onZero = [this] { ++zeros; };
};

} // namespace

TEST_F(KeepAccountPresenterTest, SavesAnExpenseFromTheDisplayAndUpdatesTheDayTotals)
{
    const QDate today = QDate::currentDate();
    // Points the shared store at today so that dayAccountOfCurrentDate reports today's totals
    // after the save.
    ASSERT_TRUE(NMRecordStore::sharedInstance().actionToggleDate(QDateTime(today, QTime(8, 0))));
    presenter.setRecord(day(today));
    type("10-20"); // the direction comes from the display, never from the sign
    // The display shows the absolute value: 10 - 20 = -10 shows as 10.00, and the expense state
    // makes the record negative (positive false).
    EXPECT_EQ(screen->result(), "10.00");
    presenter.saveARecordWithCompletion(onDone, onZero);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(zeros, 0);

    const auto stored = records();
    ASSERT_EQ(stored.size(), 1u);
    const NMSingleRecordModel &r = stored.front();
    EXPECT_EQ(r.number, "10.00");
    EXPECT_FALSE(r.positive);
    EXPECT_EQ(r.expression, "10-20");
    // With no tag chosen, the title is the selected expense category's key; way 1 is the expense
    // direction (income gives 2 below).
    EXPECT_EQ(r.categoryTitle, "nm_tag_general");
    ASSERT_TRUE(r.categoryModel);
    EXPECT_EQ(r.categoryModel->title, "nm_tag_general");
    EXPECT_EQ(r.categoryModel->way, 1);
    EXPECT_EQ(r.dayStr, today.toString("yyyyMMdd"));
    EXPECT_EQ(r.accountName, "DEFAULT");
    EXPECT_FALSE(r.firstImageAsset);
    // The page's day is today, so the record takes the current moment; five seconds allow for a
    // slow run.
    EXPECT_LE(std::abs(r.createdTime.secsTo(QDateTime::currentDateTime())), 5);
    // The page's day object is stored and the store's totals follow.
    EXPECT_TRUE(db->object<NMNummoModel>(today.toString("yyyyMMdd")));
    ASSERT_TRUE(NMRecordStore::sharedInstance().dayAccountOfCurrentDate());
    // outNumber sums the day's expenses: the single 10.00 record gives 10.0.
    EXPECT_DOUBLE_EQ(NMRecordStore::sharedInstance().dayAccountOfCurrentDate()->outNumber, 10.0);
}

TEST_F(KeepAccountPresenterTest, ZeroAmountsAreRefusedWithoutWriting)
{
    presenter.setRecord(day(QDate::currentDate()));
    // Each pass clears up to three characters with Del and types a new amount; "5-5" evaluates to
    // 0, and "0" and "0.00" are zero, so every save takes the zero path.
    for (const QString &keys : {QString("5-5"), QString("0"), QString("0.00")}) {
        screen->inputString("Del");
        screen->inputString("Del");
        screen->inputString("Del");
        type(keys);
        presenter.saveARecordWithCompletion(onDone, onZero);
    }
    // One zero callback per attempt, three in all, and no done callback.
    EXPECT_EQ(zeros, 3);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(records().empty());
    // A refused save does not store the page's day object either.
    EXPECT_FALSE(db->object<NMNummoModel>(QDate::currentDate().toString("yyyyMMdd")));
}

TEST_F(KeepAccountPresenterTest, IncomeWithATagAndThousandsIsStoredUnsigned)
{
    presenter.setRecord(day(QDate::currentDate()));
    screen->changeToIncomeState(true);
    type("1234.5");
    // The drawer's label groups thousands as 1,234.50, while result() stays a plain two-decimal
    // string, and that string is what gets stored.
    EXPECT_EQ(screen->drawerView()->priceLabel->text(), "1,234.50");
    EXPECT_EQ(screen->result(), "1234.50");
    // The sub-tag becomes the record's categoryTitle; the category model keeps way 2, the income
    // direction.
    screen->updateSubTagString("Bonus");
    presenter.saveARecordWithCompletion(onDone, onZero);
    const auto stored = records();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].number, "1234.50");
    EXPECT_TRUE(stored[0].positive);
    EXPECT_EQ(stored[0].categoryTitle, "Bonus");
    EXPECT_EQ(stored[0].categoryModel->way, 2);
}

TEST_F(KeepAccountPresenterTest, EarlierDayIsFiledAtTheCurrentTimeOfDay)
{
    const QDate earlier = QDate::currentDate().addDays(-3);
    presenter.setRecord(day(earlier));
    // For a day other than today, recordDate keeps that date, takes the current hour and zeroes
    // the seconds; run at 14:07:33 three days after the page's day, it has hour 14 and second 0 on
    // that day.
    const QDateTime when = presenter.recordDate();
    EXPECT_EQ(when.date(), earlier);
    EXPECT_EQ(when.time().second(), 0);
    EXPECT_EQ(when.time().hour(), QTime::currentTime().hour());

    // For today the record date is the current moment itself, within two seconds.
    presenter.setRecord(day(QDate::currentDate()));
    EXPECT_LE(std::abs(presenter.recordDate().secsTo(QDateTime::currentDateTime())), 2);

    // A date moved by the picker files under its own day while the page's day is saved too.
    presenter.setRecord(day(earlier));
    // setRecordDate overrides the page's date: the record files under the day before earlier,
    // while the day object stored is still the page's own day.
    presenter.setRecordDate(QDateTime(earlier.addDays(-1), QTime(7, 15)));
    type("3");
    presenter.saveARecordWithCompletion(onDone, onZero);
    const auto stored = records();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].dayStr, earlier.addDays(-1).toString("yyyyMMdd"));
    EXPECT_TRUE(db->object<NMNummoModel>(earlier.toString("yyyyMMdd")));
}

TEST_F(KeepAccountPresenterTest, NoSelectedCategoryWritesNothingAndDoesNotComplete)
{
    NMCalculatorScreen bare; // a display whose grid has no direction yet: nothing selected
    // For this test only, the bare screen replaces the fixture's screen.
    presenter.setScreen(&bare);
    presenter.setRecord(day(QDate::currentDate()));
    bare.inputString("7");
    ASSERT_FALSE(bare.selectedCategory());
    // With no category the save returns without calling either the done or the zero callback.
    presenter.saveARecordWithCompletion(onDone, onZero);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(zeros, 0);
    EXPECT_TRUE(records().empty());
}

TEST_F(KeepAccountPresenterTest, PhotoIsStoredAsTheRecordsAttachmentAndRemovedOnEditWithoutIt)
{
    ASSERT_NO_FATAL_FAILURE(saveWithPhoto());
    auto stored = records();
    // The attachment's file name is the record's md5 followed by a fixed suffix, so a record's
    // files can be found by md5 prefix, as AFailedPhotoEditLeavesTheStoredPhoto does.
    EXPECT_EQ(stored[0].firstImageAsset->uniqueFileName, stored[0].md5 + "WrenlogImageOne");
    const QString path = stored[0].firstImageAsset->filePath();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(stored[0].getImage().isNull());

    // Edit: a fresh display filled from the record, photo removed, amount and remark changed.
    NMCalculatorScreen edit;
    edit.resize(375, 320);
    edit.changeToIncomeState(false);
    // Fills the fresh display with the stored record's amount, tag and photo.
    edit.updateContentWithModel(stored[0]);
    EXPECT_EQ(edit.result(), "42.00");
    EXPECT_EQ(edit.tagStr(), "nm_tag_general");
    EXPECT_FALSE(edit.image().isNull());
    // An empty image marks the photo as removed; Del then 5 replaces the last digit, turning 42.00
    // into 45.00.
    edit.setImage(QImage());
    edit.inputString("Del");
    edit.inputString("5");
    edit.drawerView()->setRemark("lunch");
    NMKeepAccountPresenter editor;
    editor.setScreen(&edit);
    editor.setRecord(day(QDate::currentDate()));
    // setCellRecord makes this presenter the editor of that record; isUpdated reports that state,
    // and an update requires it.
    editor.setCellRecord(stored[0]);
    ASSERT_TRUE(editor.isUpdated());
    editor.updateARecordWithCompletion(onDone, onZero);
    // Two completions: one from saveWithPhoto and one from this update.
    EXPECT_EQ(completions, 2);
    stored = records();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].number, "45.00");
    EXPECT_EQ(stored[0].remark, "lunch");
    EXPECT_EQ(stored[0].categoryTitle, "nm_tag_general");
    EXPECT_FALSE(stored[0].firstImageAsset);
    // Removing the photo in the edit also deletes its file from disk.
    EXPECT_FALSE(QFileInfo::exists(path));
}

// An edit writes the photo only when one was picked on the screen: keeping the record's photo
// leaves its file as it was, so no other device downloads it again.
TEST_F(KeepAccountPresenterTest, EditKeepsThePhotoFileUnlessAPhotoWasPicked)
{
    ASSERT_NO_FATAL_FAILURE(saveWithPhoto());
    auto stored = records();
    const QString path = stored[0].firstImageAsset->filePath();
    // Takes the file's bytes and its modification time together, so a rewrite with identical bytes
    // still shows a different time.
    auto fileState = [&path] {
        QFile f(path);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return std::make_pair(bytes, QFileInfo(path).fileTime(QFileDevice::FileModificationTime));
    };
    // Back-date the file so that a rewrite in the same second still shows.
    {
        // The file is opened so that setFileTime can move its modification time two days back.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    }
    const auto before = fileState();
    ASSERT_FALSE(before.first.isEmpty());

    // Each edit builds a fresh display and editor from the latest stored record, applies change,
    // updates, then reloads stored; with baseline false, captureBaseline is skipped.
    auto edit = [&](const std::function<void(NMCalculatorScreen &, NMKeepAccountPresenter &)> &change,
                    bool baseline = true) {
        NMCalculatorScreen display;
        display.resize(375, 320);
        display.changeToIncomeState(false);
        display.updateContentWithModel(stored[0]);
        NMKeepAccountPresenter editor;
        editor.setScreen(&display);
        editor.setRecord(day(QDate::currentDate()));
        editor.setCellRecord(stored[0]);
        // captureBaseline runs after the display holds the record and before change, the order
        // every edit here uses.
        if (baseline)
            editor.captureBaseline();
        change(display, editor);
        editor.updateARecordWithCompletion(onDone, onZero);
        stored = records();
    };

    // An amount-only edit: Del then 7 turns 42.00 into 47.00, and the photo's path and file state
    // must stay as they were.
    edit([](NMCalculatorScreen &display, NMKeepAccountPresenter &) {
        display.inputString("Del");
        display.inputString("7");
    });
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].number, "47.00");
    ASSERT_TRUE(stored[0].firstImageAsset);
    EXPECT_EQ(stored[0].firstImageAsset->filePath(), path);
    EXPECT_EQ(fileState(), before) << "an amount-only edit rewrote the photo";
    // Without a baseline the display's photo is still the record's own.
    edit(
        [](NMCalculatorScreen &display, NMKeepAccountPresenter &) {
            display.inputString("Del");
            display.inputString("8");
        },
        false);
    EXPECT_EQ(stored[0].number, "48.00");
    EXPECT_EQ(fileState(), before) << "an edit without a baseline rewrote the photo";

    // A picked photo is passed both to the editor through setImageInfoDict and to the display;
    // only then is the file rewritten, with 30×40 replacing 40×30.
    QImage picked(30, 40, QImage::Format_RGB32);
    picked.fill(Qt::blue);
    edit([&picked](NMCalculatorScreen &display, NMKeepAccountPresenter &editor) {
        editor.setImageInfoDict({{"UIImagePickerControllerOriginalImage", picked}});
        display.setImage(picked);
    });
    ASSERT_TRUE(stored[0].firstImageAsset);
    EXPECT_NE(fileState().first, before.first);
    const QImage read = stored[0].getImage();
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), QSize(30, 40));
    // Four completions: the first save plus three edits.
    EXPECT_EQ(completions, 4);
}

// A photo edit that cannot be saved (the book locked by another program longer than a save
// waits, or the write refused) leaves the record and its photo file as they were, and no file
// of the new picture behind; the next save that works keeps only the new picture's file.
TEST_F(KeepAccountPresenterTest, AFailedPhotoEditLeavesTheStoredPhoto)
{
    ASSERT_NO_FATAL_FAILURE(saveWithPhoto());
    // A copy taken before any edit, so its md5, file name and bytes stay the reference for every
    // case.
    const NMSingleRecordModel original = records()[0];
    const QString oldName = original.firstImageAsset->uniqueFileName;
    const QByteArray oldBytes = original.firstImageAsset->storedData();
    ASSERT_FALSE(oldBytes.isEmpty());
    // Lists the names of the photo folder's files that start with the record's md5, that is, this
    // record's photo files only.
    auto filesOfRecord = [&original] {
        return NMCreamAsset::creamAssetFilesPaths().filter(QRegularExpression("^" + original.md5));
    };
    QImage picked(30, 40, QImage::Format_RGB32);
    picked.fill(Qt::blue);
    // edit(true) clears the display's photo; edit(false) picks the blue 30×40 picture through both
    // the editor and the display.
    auto edit = [&](bool removePhoto) {
        NMCalculatorScreen display;
        display.resize(375, 320);
        display.changeToIncomeState(false);
        display.updateContentWithModel(records()[0]);
        NMKeepAccountPresenter editor;
        editor.setScreen(&display);
        editor.setRecord(day(QDate::currentDate()));
        editor.setCellRecord(records()[0]);
        editor.captureBaseline();
        if (removePhoto) {
            display.setImage(QImage());
        } else {
            editor.setImageInfoDict({{"UIImagePickerControllerOriginalImage", picked}});
            display.setImage(picked);
        }
        editor.updateARecordWithCompletion(onDone, onZero);
    };

    // A second sqlite connection to the same file stands in for another program.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(db->configuration().path.toUtf8().constData(), &other), SQLITE_OK);
    // Each case runs hold on the other connection, tries an edit, then runs release: BEGIN
    // IMMEDIATE takes the write lock, and the trigger aborts any update of the record table.
    const struct {
        const char *name;
        bool removePhoto;
        const char *hold;    // run on the other connection before the edit
        const char *release; // and after it
    } cases[] = {
        {"replaced while locked", false, "BEGIN IMMEDIATE", "ROLLBACK"},
        {"replaced, write refused", false,
         "CREATE TRIGGER refuse BEFORE UPDATE ON NMSingleRecordModel BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "DROP TRIGGER refuse"},
        {"removed, write refused", true,
         "CREATE TRIGGER refuse BEFORE UPDATE ON NMSingleRecordModel BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "DROP TRIGGER refuse"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sqlite3_exec(other, c.hold, nullptr, nullptr, nullptr), SQLITE_OK);
        edit(c.removePhoto);
        ASSERT_EQ(sqlite3_exec(other, c.release, nullptr, nullptr, nullptr), SQLITE_OK);
        // Completions stay at 1 through the failing cases, so a failed edit never calls done.
        EXPECT_EQ(completions, 1);
        const auto stored = records();
        ASSERT_EQ(stored.size(), 1u);
        ASSERT_TRUE(stored[0].firstImageAsset);
        EXPECT_EQ(stored[0].firstImageAsset->uniqueFileName, oldName);
        EXPECT_EQ(stored[0].firstImageAsset->storedData(), oldBytes) << "the stored photo was overwritten";
        // Only the old photo file remains, so the new picture's file was not left behind.
        EXPECT_EQ(filesOfRecord(), QStringList{oldName});
    }
    sqlite3_close(other);

    // With the lock and the trigger gone, the replacement succeeds (completions 2), and only the
    // new picture's file is left for the md5.
    edit(false);
    EXPECT_EQ(completions, 2);
    const auto stored = records();
    ASSERT_TRUE(stored[0].firstImageAsset);
    EXPECT_EQ(stored[0].getImage().size(), QSize(30, 40));
    EXPECT_EQ(filesOfRecord(), QStringList{stored[0].firstImageAsset->uniqueFileName});
    // Removing the photo then leaves no file for the md5.
    edit(true);
    EXPECT_EQ(completions, 3);
    EXPECT_FALSE(records()[0].firstImageAsset);
    EXPECT_TRUE(filesOfRecord().isEmpty());
}

// A photo the system does not let the app write (its folder locked) is said with the folder and
// the system's reason, not only that the record could not be saved; nothing is saved, neither a
// new record with a photo nor an edit that picked one.
TEST_F(KeepAccountPresenterTest, APhotoRefusedForAPermissionSaysWhichFolderAndWhy)
{
    ASSERT_NO_FATAL_FAILURE(saveWithPhoto());
    const NMSingleRecordModel original = records()[0];
    const QString folder = NMCreamAsset::creamAssetDefaultURL();
    // WriteLock makes the photo folder unwritable while in scope and sets reason to the system's
    // reason; an empty reason means the folder could not be locked, so the test is skipped.
    nmtest::WriteLock lock(folder);
    if (lock.reason.isEmpty())
        GTEST_SKIP() << "this process cannot make a folder unwritable for itself";
    QImage picked(30, 40, QImage::Format_RGB32);
    picked.fill(Qt::blue);
    // Runs once as a new record and once as an edit of the original; completions stays at 1, from
    // saveWithPhoto, in both passes.
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "an edit" : "a new record");
        // Dismissing the hud first means any status read below comes from this pass.
        nm::ProgressHud::shared().dismiss();
        nmtest::LogCapture log;
        NMCalculatorScreen display;
        display.resize(375, 320);
        display.changeToIncomeState(false);
        NMKeepAccountPresenter other;
        other.setScreen(&display);
        other.setRecord(day(QDate::currentDate()));
        if (edit) {
            display.updateContentWithModel(original);
            other.setCellRecord(original);
            other.captureBaseline();
            other.setImageInfoDict({{"UIImagePickerControllerOriginalImage", picked}});
        } else {
            display.inputString("7");
        }
        display.setImage(picked);
        edit ? other.updateARecordWithCompletion(onDone, onZero) : other.saveARecordWithCompletion(onDone, onZero);
        EXPECT_EQ(completions, 1);
        const QString toast = nm::ProgressHud::shared().isShowing() ? nm::ProgressHud::shared().status() : QString();
        EXPECT_TRUE(toast.startsWith(NMLocalizedString("save_record_failed"))) << toast.toStdString();
        // The toast must contain the folder followed by a space, and the lock's reason.
        EXPECT_TRUE(toast.contains(folder + " ") && toast.contains(lock.reason)) << toast.toStdString();
        // Exactly one log line names both "photo" and the folder; on failure, the other log lines
        // are printed.
        EXPECT_EQ(log.linesWith({"photo", folder}).size(), 1) << log.linesWith({"Nummo"}).join('\n').toStdString();
        const auto stored = records();
        ASSERT_EQ(stored.size(), 1u);
        ASSERT_TRUE(stored[0].firstImageAsset);
        EXPECT_EQ(stored[0].firstImageAsset->uniqueFileName, original.firstImageAsset->uniqueFileName);
        EXPECT_EQ(stored[0].number, original.number);
    }
}

// What a save would store, kept at a quit instead of written, is stored at the next start: a new
// record with its photo and an edit (amount and a new photo) over the record as stored, the
// record's earlier photo file going only then.
TEST_F(KeepAccountPresenterTest, EntriesKeptAtAQuitAreSavedAtTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(saveWithPhoto());
    const NMSingleRecordModel original = records()[0];
    const QString oldPath = original.firstImageAsset->filePath();

    NMCalculatorScreen display;
    display.resize(375, 320);
    display.changeToIncomeState(false);
    display.updateContentWithModel(original);
    NMKeepAccountPresenter editor;
    editor.setScreen(&display);
    editor.setRecord(day(QDate::currentDate()));
    editor.setCellRecord(original);
    editor.captureBaseline();
    display.inputString("Del");
    display.inputString("7");
    QImage picked(30, 40, QImage::Format_RGB32);
    picked.fill(Qt::blue);
    editor.setImageInfoDict({{"UIImagePickerControllerOriginalImage", picked}});
    display.setImage(picked);
    // keepForNextStart holds what this edit would write, 47.00 and the blue photo, instead of
    // writing it.
    ASSERT_TRUE(editor.keepForNextStart());

    // The fixture's presenter then keeps a new 9.00 expense; its screen still holds the red 40×30
    // photo from saveWithPhoto, which stored[1] carries later.
    screen->inputString("Del");
    screen->inputString("Del");
    type("9");
    ASSERT_TRUE(presenter.keepForNextStart());
    // Nothing is written to the book meanwhile, and the stored photo stays.
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].number, "42.00");
    EXPECT_TRUE(QFileInfo::exists(oldPath));

    // saveKept writes both kept entries and returns their count, 2; the kept file is then gone,
    // and a second call returns 0.
    EXPECT_EQ(NMKeptEntries::saveKept(NMRecordStore::sharedInstance()), 2);
    auto stored = records();
    ASSERT_EQ(stored.size(), 2u);
    // Sorting compares numbers as strings, so "47.00" comes before "9.00": index 0 is the edit and
    // index 1 the new record.
    std::sort(stored.begin(), stored.end(), [](const auto &a, const auto &b) { return a.number < b.number; });
    EXPECT_EQ(stored[0].md5, original.md5);
    EXPECT_EQ(stored[0].number, "47.00");
    // The edit keeps the record's md5 and createdTime; only its amount and photo change, and only
    // the new photo's file remains.
    EXPECT_EQ(stored[0].createdTime, original.createdTime);
    EXPECT_EQ(stored[0].getImage().size(), QSize(30, 40));
    EXPECT_EQ(NMCreamAsset::creamAssetFilesPaths().filter(QRegularExpression("^" + original.md5)),
              QStringList{stored[0].firstImageAsset->uniqueFileName});
    EXPECT_EQ(stored[1].number, "9.00");
    EXPECT_FALSE(stored[1].positive);
    EXPECT_EQ(stored[1].categoryTitle, "nm_tag_general");
    EXPECT_EQ(stored[1].getImage().size(), QSize(40, 30));
    EXPECT_FALSE(QFileInfo::exists(NMKeptEntries::filePath()));
    EXPECT_EQ(NMKeptEntries::saveKept(NMRecordStore::sharedInstance()), 0);
    EXPECT_EQ(records().size(), 2u);
}

TEST_F(KeepAccountPresenterTest, UpdateNeedsADayObjectAndARecord)
{
    // Without a day object the update does nothing; with one but no setCellRecord it still does
    // nothing, and isUpdated stays false.
    type("9");
    presenter.updateARecordWithCompletion(onDone, onZero);
    presenter.setRecord(day(QDate::currentDate()));
    presenter.updateARecordWithCompletion(onDone, onZero);
    EXPECT_FALSE(presenter.isUpdated());
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(records().empty());
}

// The page's day decides the record's day by its key: a day object made in UTC just after
// midnight lies on the evening before in New York.
TEST_F(KeepAccountPresenterTest, RecordDateFollowsThePageDayKeyInAnotherZone)
{
    // Switches the process's local zone to New York for this test.
    nmtest::ZoneScope zone("America/New_York");
    const QDate today = QDate::currentDate();
    // A page made at 00:30 UTC lies on the evening before in New York, yet recordDate keeps the
    // day key's date in every case; only today's page follows today.
    const struct {
        QDate day;
        QTime utc;
        bool followsToday;
    } cases[] = {
        {today, QTime(0, 30), true},
        {today, QTime(23, 0), true},
        {today.addDays(-3), QTime(0, 30), false},
        {today.addDays(-3), QTime(12, 0), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString() + " " + c.utc.toString().toStdString());
        NMNummoModel page = day(c.day);
        // createdTime is set in UTC, so in New York it can fall on the previous local day.
        page.createdTime = QDateTime(c.day, c.utc, Qt::UTC);
        presenter.setRecord(page);
        EXPECT_EQ(presenter.recordDate().date(), c.day);
        // followsToday is true for today's page whatever the UTC time, and false for the page from
        // three days back.
        EXPECT_EQ(presenter.followsToday(), c.followsToday);
    }
    // A date set through setRecordDate stops the record date from following today, even on today's
    // page.
    presenter.setRecordDate(QDateTime(today, QTime(7, 15)));
    EXPECT_FALSE(presenter.followsToday()) << "a date the user picked stays";
}
