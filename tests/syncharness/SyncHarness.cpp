// A device for the sync tests, driven one command a line on standard input; every answer is
// one line on standard output:
//   add NUMBER REMARK     a new expense          -> "added MD5"
//   addphoto NUMBER REMARK  the same with a photo -> "added MD5"
//   photo MD5             the photo's bytes and whether an attachment file of the record
//                         exists -> "photo TEXT|none file|nofile"
//   batch ADD DEL         one commit: ADD new expenses, DEL live ones soft-deleted -> "batched"
//   count                 live records            -> "count N"
//   default KEY           a standard user default -> "default VALUE" | "default none"
//   pushall               everything sent again  -> "pushall ok" | "pushall error CODE" (per completion)
//   erase                 Settings' "Erase Synced Data": the zones deleted on the server, then
//                         sync off here -> "erased" | "erased error CODE"
//   eraselocal            Settings' "Erase Local Data", sync stopped and started again as the
//                         app does -> "erasedlocal N" (live records erased) | "erasedlocal failed"
//   edit MD5 REMARK       a new remark           -> "edited"
//   delete MD5            soft delete            -> "deleted"
//   pass                  a fetch pass           -> "pass ok" | "pass error CODE"
//   resend                the outbox sent again  -> "resent"
//   idle                  waits for the cloud    -> "idle OUTBOX_SIZE"
//   print                 the live records       -> "record MD5 NUMBER REMARK" ... then "end"
//                         (a record with a photo ends with " photo")
//   census                live records, days, categories without a title
//                         -> "census RECORDS DAYS UNTITLED"
//   titles                the live categories' titles, sorted -> "titles T1|T2|..."
//   categorylist          the expense categories as the entry screen lists them (built-ins
//                         made when there are none) -> "categorylist N"
//   clock DAYS            the cloud's clock of this device moves DAYS ahead -> "clock"
//   crashwhen zoned       kill -9 of this process as soon as the zones are marked made
//   crashwhen uploads N   ... as soon as N uploads of records ran
//   legacy                the old store of an earlier version (the standard fixture) written
//                         into the documents folder -> "legacy N" (its records)
//   upgrade               the upgrade's steps as its screen runs them: account check, download
//                         of old-format records, the identities converted elsewhere, conversion,
//                         their listing in the cloud, deletion of the old data
//                         -> "upgraded CONVERTED KEPT GONE" | "upgrade failed" | "upgrade stopped"
//                         (a cloud that does not answer: nothing converted)
//   marks                 the converted identities listed in the cloud, as after a pass in the
//                         app -> "marked ok" | "marked error CODE"
//   oldrows               record rows of the old store -> "oldrows N"
//   purge                 the engine's clean-up, as at quit -> "purged"
//   files                 the attachment folder's files, sorted -> "files NAME|NAME..."
//   quit
// The engine's notifications are printed as they come ("didend", "first.didend"), so are its
// toasts ("toast loading TEXT", "toast dismissed", "toast success TEXT") and alerts.
// Folders come from the XDG variables, the cloud from NUMMO_CLOUD_URL. NUMMO_HARNESS_BOOK=N
// writes a book of N records over N/5 days in 20 categories before the engine starts (once
// per profile). The cloud's wake-ups reach the engine as in the app.

#include "CKModifyRecordZonesOperation.h"
#include "Folders.h"
#include "LegacyFixture.h"
#include "NMDataUpdator.h"
#include "NMLegacyStore.h"
#include "Database.h"
#include "NMBackgroundWorker.h"
#include "NMBudgetModel.h"
#include "NMCreamAsset.h"
#include "NMCategoryHelper.h"
#include "NMCategoryModel.h"
#include "NMCloudEraser.h"
#include "NMDatabase.h"
#include "NMEraseLocalData.h"
#include "NMICloudErrorHandler.h"
#include "NMNummoModel.h"
#include "NMSingleRecordModel.h"
#include "NMSyncEngine.h"
#include "NotificationCenter.h"
#include "TestSwitches.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <iostream>
#include <csignal>
#include <unistd.h>
#include <thread>

namespace {

// A photo's bytes start as a PNG file does: only pictures arrive as attachments.
const QByteArray kPhotoSignature("\x89PNG\r\n\x1A\n");

void say(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

std::optional<NMCategoryModel> foodCategory()
{
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    const QString id = QStringLiteral("HARNESSFOOD");
    if (auto existing = db->object<NMCategoryModel>(id))
        return existing;
    NMCategoryModel c = NMCategoryModel::create(QStringLiteral("Food"), 1, QStringLiteral("#FF0000"));
    c.primaryID = id;
    c.saveOrUpdate();
    return c;
}

NMSingleRecordModel newRecord(const QString &number, const QString &remark)
{
    NMSingleRecordModel r;
    r.categoryModel = foodCategory();
    r.categoryTitle = QStringLiteral("Food");
    r.number = number;
    r.remark = remark;
    r.dayStr = QStringLiteral("20240305");
    r.accountName = QStringLiteral("DEFAULT");
    r.createdTime = QDateTime(QDate(2024, 3, 5), QTime(12, 0));
    return r;
}

std::deque<NMSingleRecordModel> liveRecords()
{
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    nm::db::QuerySpec live(db, &NMSingleRecordModel::schema());
    live.addFilter(QStringLiteral("deleted == false"), {});
    std::deque<NMSingleRecordModel> records;
    db->fetch(live, [&]() -> void * {
        records.emplace_back();
        return &records.back();
    });
    return records;
}

// The first start of a profile with NUMMO_HARNESS_BOOK: the book, in one commit.
void writeBookIfAsked()
{
    const int size = qEnvironmentVariableIntValue("NUMMO_HARNESS_BOOK");
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    if (size <= 0 || db->count(nm::db::QuerySpec(db, &NMSingleRecordModel::schema())) > 0)
        return;
    std::vector<NMCategoryModel> categories;
    for (int i = 0; i < 20; ++i) {
        NMCategoryModel c = NMCategoryModel::create(QStringLiteral("Cat%1").arg(i), 1, QStringLiteral("#00AA00"));
        c.primaryID = QStringLiteral("BOOKCAT%1").arg(i, 2, 10, QLatin1Char('0'));
        categories.push_back(c);
    }
    const bool ok = db->write([&] {
        for (auto &c : categories)
            db->addOrUpdate(c);
        QString lastDay;
        for (int i = 0; i < size; ++i) {
            const QDate date = QDate(2020, 1, 1).addDays(i / 5);
            NMSingleRecordModel r;
            r.md5 = QString::fromLatin1(QCryptographicHash::hash("book" + QByteArray::number(i), QCryptographicHash::Md5).toHex());
            r.categoryModel = categories[size_t(i % 20)];
            r.categoryTitle = categories[size_t(i % 20)].title;
            r.number = QString::number(i % 97 + 1);
            r.remark = QStringLiteral("book%1").arg(i);
            r.dayStr = date.toString(QStringLiteral("yyyyMMdd"));
            r.accountName = QStringLiteral("DEFAULT");
            r.createdTime = QDateTime(date, QTime(12, 0));
            db->addOrUpdate(r);
            if (r.dayStr != lastDay) {
                lastDay = r.dayStr;
                NMNummoModel day;
                day.dayStr = r.dayStr;
                day.accountName = QStringLiteral("DEFAULT");
                day.createdTime = r.createdTime;
                db->addOrUpdate(day);
            }
        }
    });
    say(ok ? QStringLiteral("book %1").arg(size) : QStringLiteral("book failed"));
}

// The upgrade as its screen runs it; says how it ended.
void upgrade()
{
    using nm::NMDataUpdator;
    auto convertAndDelete = [](bool withCloud, const QSet<QString> &elsewhere) {
        NMDataUpdator::convertOldDateUpdateToNewWithCompletion(
            [withCloud](const NMLegacyConversionResult &result) {
                auto deleteOldData = [withCloud, result] {
                    NMDataUpdator::deleteOldDateAndSyncToICloudWithCompletion(
                        result, withCloud, [result](bool rowsDeleted, const NMCloudResult &) {
                            say(rowsDeleted ? QStringLiteral("upgraded %1 %2 %3")
                                                  .arg(result.recordsConverted)
                                                  .arg(result.recordsKept)
                                                  .arg(result.recordsGone)
                                            : QStringLiteral("upgrade failed"));
                        });
                };
                if (!result.succeeded || !withCloud)
                    deleteOldData();
                else
                    NMDataUpdator::markConvertedIdentitiesWithCompletion([deleteOldData](const NMCloudResult &) { deleteOldData(); });
            },
            elsewhere);
    };
    NMDataUpdator::detectICloudAccountStateWithCompletion([convertAndDelete](const NMCloudResult &error) {
        if (error) {
            if (NMDataUpdator::isCloudOff())
                convertAndDelete(false, {});
            else
                say(QStringLiteral("upgrade stopped"));
            return;
        }
        NMDataUpdator::fetchUserOldDataFromICloudWithCompletion([convertAndDelete](const NMCloudResult &) {
            NMDataUpdator::fetchConvertedElsewhereWithCompletion(
                [convertAndDelete](const QSet<QString> &elsewhere, const NMCloudResult &error) {
                    if (error)
                        say(QStringLiteral("upgrade stopped"));
                    else
                        convertAndDelete(true, elsewhere);
                });
        });
    });
}

template <class T> std::deque<T> liveObjects()
{
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    nm::db::QuerySpec live(db, &T::schema());
    live.addFilter(QStringLiteral("deleted == false"), {});
    std::deque<T> objects;
    db->fetch(live, [&]() -> void * {
        objects.emplace_back();
        return &objects.back();
    });
    return objects;
}

void handle(const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    const QString command = words[0];
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    NMPrivateDatabaseManager *manager = NMSyncEngine::shareInstance().databaseManager();
    if ((command == "add" || command == "addphoto") && words.size() >= 3) {
        NMSingleRecordModel r = newRecord(words[1], words.mid(2).join(QLatin1Char(' ')));
        if (command == "addphoto")
            r.firstImageAsset = NMCreamAsset::createWithObject(r, QString::fromLatin1(NMCreamAsset::kPhotoKey),
                                                               kPhotoSignature + "photo:" + r.remark.toUtf8(), true);
        r.saveOrUpdate();
        say(QStringLiteral("added ") + r.md5);
    } else if (command == "setbudget" && words.size() == 2) {
        NMBudgetModel budget = NMBudgetModel::budgetObject(db).value_or(NMBudgetModel());
        budget.budgetValue = words[1];
        budget.saveOrUpdate();
        say(QStringLiteral("budgetset"));
    } else if (command == "budget") {
        const auto budget = NMBudgetModel::budgetObject(db);
        say(QStringLiteral("budget ") + (budget ? budget->budgetValue : QStringLiteral("none")));
    } else if (command == "photo" && words.size() == 2) {
        auto r = db->object<NMSingleRecordModel>(words[1]);
        bool file = false;
        for (const QString &path : NMCreamAsset::creamAssetFilesPaths())
            file = file || QFileInfo(path).fileName().startsWith(words[1]);
        const QString exists = file ? QStringLiteral("file") : QStringLiteral("nofile");
        QByteArray bytes = r && r->firstImageAsset ? r->firstImageAsset->storedData() : QByteArray();
        if (bytes.startsWith(kPhotoSignature))
            bytes.remove(0, kPhotoSignature.size());
        say(QStringLiteral("photo %1 %2").arg(bytes.isEmpty() ? QStringLiteral("none") : QString::fromUtf8(bytes), exists));
    } else if (command == "batch" && words.size() == 3) {
        const int adds = words[1].toInt();
        const int dels = words[2].toInt();
        std::deque<NMSingleRecordModel> live = liveRecords();
        std::sort(live.begin(), live.end(), [](const auto &a, const auto &b) { return a.md5 < b.md5; });
        db->write([&] {
            for (int i = 0; i < adds; ++i) {
                NMSingleRecordModel r = newRecord(QString::number(i + 1), QStringLiteral("bulk%1").arg(i));
                db->addOrUpdate(r);
            }
            for (int i = 0; i < dels && i < int(live.size()); ++i) {
                live[i].deleted = true;
                db->addOrUpdate(live[i]);
            }
        });
        say(QStringLiteral("batched"));
    } else if (command == "default" && words.size() == 2) {
        const QVariant value = nm::UserDefaults::standardUserDefaults().objectForKey(words[1]);
        say(QStringLiteral("default ") + (value.isValid() ? value.toString() : QStringLiteral("none")));
    } else if (command == "census") {
        int untitled = 0;
        for (const auto &c : liveObjects<NMCategoryModel>())
            untitled += c.title.isEmpty() ? 1 : 0;
        say(QStringLiteral("census %1 %2 %3").arg(liveRecords().size()).arg(liveObjects<NMNummoModel>().size()).arg(untitled));
    } else if (command == "titles") {
        QStringList titles;
        for (const auto &c : liveObjects<NMCategoryModel>())
            if (!titles.contains(c.title))
                titles.append(c.title);
        titles.sort();
        say(QStringLiteral("titles ") + titles.join(QLatin1Char('|')));
    } else if (command == "categorylist") {
        say(QStringLiteral("categorylist %1").arg(NMCategoryHelper::userCategoryListForCosting().size()));
    } else if (command == "clock" && words.size() == 2 && manager) {
        const qint64 days = words[1].toLongLong();
        manager->container().faults().setClock([days] { return QDateTime::currentDateTimeUtc().addDays(days); });
        say(QStringLiteral("clock"));
    } else if (command == "crashwhen" && words.size() >= 2 && manager) {
        const QString what = words[1];
        const int uploads = words.value(2).toInt();
        auto *timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, qApp, [manager, what, uploads] {
            bool now = false;
            if (what == QStringLiteral("zoned")) {
                now = NMSyncable::isCustomZoneCreated();
            } else {
                int ran = 0;
                for (const auto &[operation, saved] : manager->container().faults().runs())
                    ran += operation == QStringLiteral("modifyRecords") && saved > 0 ? 1 : 0;
                now = ran >= uploads;
            }
            if (now)
                ::raise(SIGKILL);
        });
        timer->start(0);
    } else if (command == "count") {
        say(QStringLiteral("count %1").arg(liveRecords().size()));
    } else if (command == "pushall") {
        NMSyncEngine::shareInstance().pushAllWithCompletion([](const nm::CKResult &error) {
            say(error ? QStringLiteral("pushall error %1").arg(error->code()) : QStringLiteral("pushall ok"));
        });
    } else if (command == "erase") {
        NMCloudEraser::eraseSyncedData([](const NMCloudResult &error, bool) {
            say(error ? QStringLiteral("erased error %1").arg(error->code) : QStringLiteral("erased"));
        });
    } else if (command == "eraselocal") {
        NMEraseLocalData::start({}, [](const NMEraseLocalData::Result &result) {
            say(result.ok ? QStringLiteral("erasedlocal %1").arg(result.erased) : QStringLiteral("erasedlocal failed"));
        });
    } else if ((command == "edit" && words.size() >= 3) || (command == "delete" && words.size() == 2)) {
        auto r = db->object<NMSingleRecordModel>(words[1]);
        if (!r) {
            say(QStringLiteral("missing"));
            return;
        }
        if (command == "edit")
            r->remark = words.mid(2).join(QLatin1Char(' '));
        else
            r->deleted = true;
        r->saveOrUpdate();
        say(command == "edit" ? QStringLiteral("edited") : QStringLiteral("deleted"));
    } else if (command == "pass" && manager) {
        manager->fetchChangesInDatabaseWithCallback([](const nm::CKResult &error) {
            QMetaObject::invokeMethod(qApp, [error] {
                say(error ? QStringLiteral("pass error %1").arg(error->code()) : QStringLiteral("pass ok"));
            });
        });
    } else if (command == "runs" && manager) {
        QStringList runs;
        for (const auto &[operation, saved] : manager->container().faults().runs())
            runs.append(operation + QLatin1Char(':') + QString::number(saved));
        say((QStringLiteral("runs ") + runs.join(QLatin1Char(' '))).trimmed());
    } else if (command == "resend" && manager) {
        manager->resendOutbox();
        say(QStringLiteral("resent"));
    } else if (command == "idle" && manager) {
        // Watchers hand over on the worker, pushes on their own thread, uploads run on the
        // cloud thread: let them all settle.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            // From a thread of its own: this program's main thread stands for the GUI thread.
            std::thread([] { NMBackgroundWorker::sharedInstance().start([] {}); }).join();
            manager->waitUntilHandedOver();
            manager->container().waitUntilIdle();
            QThread::msleep(50);
        }
        QCoreApplication::processEvents();
        int pending = 0;
        for (const auto &names : manager->outbox().pending())
            pending += int(names.size());
        say(QStringLiteral("idle %1").arg(pending));
    } else if (command == "print") {
        QStringList lines;
        for (const auto &r : liveRecords())
            lines.append(QStringLiteral("record %1 %2 %3%4")
                             .arg(r.md5, r.number, r.remark, r.firstImageAsset ? QStringLiteral(" photo") : QString()));
        lines.sort();
        for (const QString &l : lines)
            say(l);
        say(QStringLiteral("end"));
    } else if (command == "legacy") {
        // A new file each time (as an old store restored): rows keep their ids.
        NMLegacyStore::close();
        QFile::remove(NMLegacyStore::filePath());
        const auto rows = legacyfixture::writeStandardFixture(nm::Folders::documents());
        NMLegacyStore::close();
        say(QStringLiteral("legacy %1").arg(rows.size()));
    } else if (command == "upgrade") {
        upgrade();
    } else if (command == "marks") {
        nm::NMDataUpdator::markConvertedIdentitiesWithCompletion([](const NMCloudResult &error) {
            say(error ? QStringLiteral("marked error %1").arg(error->code) : QStringLiteral("marked ok"));
        });
    } else if (command == "oldrows") {
        say(QStringLiteral("oldrows %1").arg(NMLegacyStore::records().size()));
    } else if (command == "purge") {
        // The purge of the quit, which waits for the worker.
        NMBackgroundWorker::MainThreadWait quitting;
        NMSyncEngine::shareInstance().cleanUp();
        say(QStringLiteral("purged"));
    } else if (command == "files") {
        QStringList names = NMCreamAsset::creamAssetFilesPaths();
        names.sort();
        say((QStringLiteral("files ") + names.join(QLatin1Char('|'))).trimmed());
    } else if (command == "quit") {
        qApp->quit();
    } else {
        say(QStringLiteral("unknown"));
    }
}

} // namespace

int main(int argc, char **argv)
{
    nm::TestSwitches::allow();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nummo"));
    if (!NMDatabase::configureDefault()) {
        say(QStringLiteral("database failed"));
        return 1;
    }
    // Retries without the 10-second pause, so the tests move on.
    NMICloudErrorHandler::sharedInstance().setScheduler([](int, std::function<void()> block) {
        QTimer::singleShot(50, qApp, [block] { block(); });
    });
    for (const QString &name : {kNMSyncEngineDidEndNotification, kNMSyncEngineFirstDidEndNotification})
        nm::NotificationCenter::defaultCenter().addObserver(
            &app, name, [name](const nm::Notification &) { say(name == kNMSyncEngineDidEndNotification ? "didend" : "first.didend"); },
            nm::NotificationCenter::Delivery::MainThread);
    NMSyncEngine::Presenter presenter;
    presenter.showBlockingToast = [](const QString &text) { say(QStringLiteral("toast loading ") + text); };
    presenter.dismissBlockingToast = [] { say(QStringLiteral("toast dismissed")); };
    presenter.showSuccessToast = [](const QString &text) { say(QStringLiteral("toast success ") + text); };
    presenter.showAlert = [](const QString &, const QString &message, const QString &) { say(QStringLiteral("alert ") + message); };
    NMSyncEngine::shareInstance().setPresenter(std::move(presenter));
    writeBookIfAsked();
    NMEraseLocalData::setSync({[] { return NMSyncEngine::shareInstance().stopForNewBook(); }, [] { NMSyncEngine::start(); }});
    NMSyncEngine::start();
    // The cloud's wake-ups, as the app delivers them.
    if (NMPrivateDatabaseManager *manager = NMSyncEngine::shareInstance().databaseManager())
        manager->container().setRemoteNotificationHandler([](const QVariantMap &payload) {
            QMetaObject::invokeMethod(qApp, [payload] {
                if (payload.value(QStringLiteral("subscriptionID")).toString() == QStringLiteral("private_changes"))
                    nm::NotificationCenter::defaultCenter().post(QStringLiteral("kNMCloudKitDataDidChangeRemotelyNofication"),
                                                                 QVariant(), payload);
            });
        });
    say(QStringLiteral("ready"));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        handle(QString::fromStdString(line));
    });
    const int code = app.exec();
    if (auto *manager = NMSyncEngine::shareInstance().databaseManager())
        manager->container().waitUntilIdle();
    NMSyncEngine::shareInstance().resetForTesting();
    return code;
}
