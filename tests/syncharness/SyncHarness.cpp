// A device for the sync tests, driven one command a line on standard input; every answer is
// one line on standard output:
//   add NUMBER REMARK     a new expense          -> "added MD5"
//   edit MD5 REMARK       a new remark           -> "edited"
//   delete MD5            soft delete            -> "deleted"
//   pass                  a fetch pass           -> "pass ok" | "pass error CODE"
//   resend                the outbox sent again  -> "resent"
//   idle                  waits for the cloud    -> "idle OUTBOX_SIZE"
//   print                 the live records       -> "record MD5 NUMBER REMARK" ... then "end"
//   quit
// The engine's notifications are printed as they come ("didend", "first.didend").
// Folders come from the XDG variables, the cloud from NUMMO_CLOUD_URL.

#include "Database.h"
#include "NMCategoryModel.h"
#include "NMDatabase.h"
#include "NMICloudErrorHandler.h"
#include "NMSingleRecordModel.h"
#include "NMSyncEngine.h"
#include "NotificationCenter.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <iostream>
#include <unistd.h>

namespace {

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

void handle(const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    const QString command = words[0];
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    NMPrivateDatabaseManager *manager = NMSyncEngine::shareInstance().databaseManager();
    if (command == "add" && words.size() >= 3) {
        NMSingleRecordModel r;
        r.categoryModel = foodCategory();
        r.categoryTitle = QStringLiteral("Food");
        r.number = words[1];
        r.remark = words.mid(2).join(QLatin1Char(' '));
        r.dayStr = QStringLiteral("20240305");
        r.accountName = QStringLiteral("DEFAULT");
        r.createdTime = QDateTime(QDate(2024, 3, 5), QTime(12, 0));
        r.saveOrUpdate();
        say(QStringLiteral("added ") + r.md5);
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
    } else if (command == "resend" && manager) {
        manager->resendOutbox();
        say(QStringLiteral("resent"));
    } else if (command == "idle" && manager) {
        // Watchers hand over on the worker, uploads run on the cloud thread: let both settle.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(150);
            manager->container().waitUntilIdle();
        }
        QCoreApplication::processEvents();
        int pending = 0;
        for (const auto &names : manager->outbox().pending())
            pending += int(names.size());
        say(QStringLiteral("idle %1").arg(pending));
    } else if (command == "print") {
        nm::db::QuerySpec live(db, &NMSingleRecordModel::schema());
        live.addFilter(QStringLiteral("deleted == false"), {});
        std::deque<NMSingleRecordModel> records;
        db->fetch(live, [&]() -> void * {
            records.emplace_back();
            return &records.back();
        });
        QStringList lines;
        for (const auto &r : records)
            lines.append(QStringLiteral("record %1 %2 %3").arg(r.md5, r.number, r.remark));
        lines.sort();
        for (const QString &l : lines)
            say(l);
        say(QStringLiteral("end"));
    } else if (command == "quit") {
        qApp->quit();
    } else {
        say(QStringLiteral("unknown"));
    }
}

} // namespace

int main(int argc, char **argv)
{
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
    NMSyncEngine::shareInstance().setAlertPresenter([](const QString &message) { say(QStringLiteral("alert ") + message); });
    NMSyncEngine::start();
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
