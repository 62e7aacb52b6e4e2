#include "NMDatabase.h"

#include "Database.h"
#include "DatabaseFileAccess.h"
#include "Folders.h"
#include "Glossmer.h"
#include "NMAccountModel.h"
#include "NMBudgetModel.h"
#include "NMCategoryModel.h"
#include "NMCategoryOrderModel.h"
#include "NMCommitLog.h"
#include "NMCreamAsset.h"
#include "NMNummoModel.h"
#include "NMSingleRecordModel.h"
#include "NMSyncState.h"
#include "NMUpgradedRecord.h"

#include "KeptAside.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <map>
#include <memory>
#include <utility>
#include <vector>

std::vector<const nm::db::ClassSchema *> NMDatabase::classes()
{
    return {&NMCategoryOrderModel::schema(), &NMSingleRecordModel::schema(), &NMNummoModel::schema(),
            &NMCategoryModel::schema(),      &NMAccountModel::schema(),      &NMCreamAsset::schema(),
            &NMUpgradedRecord::schema(),     &NMBudgetModel::schema()};
}

nm::db::Configuration NMDatabase::configurationAt(const QString &path)
{
    nm::db::Configuration configuration;
    configuration.path = path;
    configuration.schemaVersion = kSchemaVersion;
    configuration.migration = [](nm::db::Database &, int) { return true; };
    configuration.classes = classes();
    return configuration;
}

nm::db::Configuration NMDatabase::defaultConfiguration()
{
    return configurationAt(QDir(nm::Folders::documents()).filePath(nm::db::Configuration::defaultFileName()));
}

bool NMDatabase::configureDefault(nm::db::DbError *error, Check check)
{
    nm::db::Configuration configuration = defaultConfiguration();
    nm::db::Configuration::setDefault(configuration);
    NMCommitLog::installFromEnvironment(configuration.path);
    // Checked once, by the first connection; the other threads' connections find it sound (or
    // wait for the check that runs after the open).
    configuration.quickCheck = true;
    configuration.checkInBackground = check == Check::AfterOpen;
    configuration.onChecked = [](const nm::db::DbError &found) {
        nm::NotificationCenter::defaultCenter().post(QString::fromLatin1(kCheckedNotification), found.message);
    };
    if (nm::db::Database::open(configuration, error))
        return true;
    // Until the user decides, no connection may reach the file (opening one writes to it).
    nm::db::Configuration none = configuration;
    none.path.clear();
    none.quickCheck = false;
    none.onChecked = nullptr;
    nm::db::Configuration::setDefault(none);
    return false;
}

nm::db::DbError NMDatabase::defaultCheck(bool *pending)
{
    return nm::db::Database::fileCheck(defaultConfiguration().path, false, pending);
}

namespace {
// The answers of the waits in whenChecked not yet answered, by waiter.
std::map<QObject *, std::function<void(NMDatabase::CheckWait)>> &checkWaits()
{
    static std::map<QObject *, std::function<void(NMDatabase::CheckWait)>> waits;
    return waits;
}
} // namespace

void NMDatabase::whenChecked(QObject *owner, int boundMs, std::function<void(CheckWait)> then)
{
    if (!owner || !then)
        return;
    // One answer: the end of the check, the bound or the quit, whichever comes first; the waiter
    // goes with it (or with its owner).
    auto *waiter = new QObject(owner);
    auto done = std::make_shared<bool>(false);
    auto answer = [waiter, done, then = std::move(then)](CheckWait outcome) {
        if (std::exchange(*done, true))
            return;
        checkWaits().erase(waiter);
        nm::NotificationCenter::defaultCenter().removeObservers(waiter);
        waiter->deleteLater();
        const auto call = then;
        call(outcome);
    };
    auto checkEnded = [answer] {
        bool pending = true;
        const nm::db::DbError found = defaultCheck(&pending);
        if (!pending)
            answer(found ? CheckWait::Damaged : CheckWait::Sound);
        return !pending;
    };
    // Watching first, so that an end between the look and the watch is not missed.
    nm::NotificationCenter::defaultCenter().addObserver(
        waiter, QString::fromLatin1(kCheckedNotification), [checkEnded](const nm::Notification &) { checkEnded(); },
        nm::NotificationCenter::Delivery::MainThread);
    if (checkEnded())
        return;
    checkWaits()[waiter] = answer;
    QObject::connect(waiter, &QObject::destroyed, [waiter] { checkWaits().erase(waiter); });
    QTimer::singleShot(boundMs, waiter, [checkEnded, answer] {
        if (!checkEnded())
            answer(CheckWait::TimedOut);
    });
}

void NMDatabase::stopCheckWaits()
{
    std::vector<std::function<void(CheckWait)>> answers;
    for (const auto &[waiter, answer] : checkWaits())
        answers.push_back(answer);
    for (const auto &answer : answers)
        answer(CheckWait::Stopped);
}

NMDatabase::OpenProblem NMDatabase::problemOf(const nm::db::DbError &error)
{
    switch (error.code) {
    case nm::db::DbError::None:
        return OpenProblem::None;
    case nm::db::DbError::Damaged:
        return OpenProblem::Damaged;
    case nm::db::DbError::SchemaTooNew:
        return OpenProblem::TooNew;
    case nm::db::DbError::NotWritable:
        return OpenProblem::NotWritable;
    default:
        return OpenProblem::CannotOpen;
    }
}

QString NMDatabase::startNewBookKeepingOld(const QDateTime &now, nm::db::DbError *error)
{
    nm::db::Database::closeThreadDatabases();
    const QString path = defaultConfiguration().path;
    const QString outbox = NMSyncState::outboxPath();
    const QString operations = NMSyncState::operationsFolder();
    // What the old book's sync kept goes aside with it, under the same dated name.
    const QStringList companions = {path + QStringLiteral("-wal"), outbox, outbox + QStringLiteral("-wal"), operations};
    const QString suffix = nm::freeKeptAsideSuffix(now, QStringList{path} + companions);
    const QString target = nm::keptAsideName(path, suffix);
    nm::KeptAsideMoves moves;
    QString why;
    auto refuse = [&] {
        moves.undo();
        if (error)
            *error = nm::db::DbError{nm::db::DbError::OpenFailed, why};
        return QString();
    };
    // The old book's unsent changes stay with it: its outbox and the uploads in flight are
    // kept beside it, never sent for the new book.
    if (!moves.move(outbox + QStringLiteral("-wal"), nm::keptAsideName(outbox + QStringLiteral("-wal"), suffix), &why) ||
        !moves.move(outbox, nm::keptAsideName(outbox, suffix), &why) || !moves.move(operations, nm::keptAsideName(operations, suffix), &why))
        return refuse();
    QFile::remove(outbox + QStringLiteral("-shm"));
    // The new book is a new device for sync: the old book's tokens, marks and flags go before
    // the book moves, so that no start finds a new book with them.
    auto &defaults = nm::UserDefaults::standardUserDefaults();
    QVariantMap before, forgotten;
    for (const QString &key : NMSyncState::keys()) {
        before.insert(key, defaults.objectForKey(key));
        forgotten.insert(key, QVariant());
    }
    if (!defaults.setValues(forgotten) || !defaults.synchronize()) {
        defaults.setValues(before);
        why = QStringLiteral("cannot forget the sync state of %1: the settings file cannot be written").arg(path);
        return refuse();
    }
    // The write-ahead log belongs to the old book (it may hold its last commits): it moves
    // with it, or nothing moves.
    if (!moves.move(path + QStringLiteral("-wal"), nm::keptAsideName(path + QStringLiteral("-wal"), suffix), &why) ||
        !moves.move(path, target, &why)) {
        defaults.setValues(before);
        defaults.synchronize();
        return refuse();
    }
    QFile::remove(path + QStringLiteral("-shm"));
    if (!configureDefault(error))
        return {};
    return target;
}

QString NMDatabase::saveFailedText(const QString &key, const QString &refusedFile)
{
    // What the system refuses now, else what a write or an open found refused.
    const QString path = defaultConfiguration().path;
    std::optional<nm::WriteRefusal> refused;
    if (!refusedFile.isEmpty())
        refused = nm::unwritablePartOfFile(refusedFile);
    if (!refused)
        refused = nm::unwritablePartOfDatabase(path);
    if (const auto noted = nm::db::Database::writeRefusal(path); !refused && noted)
        refused = nm::WriteRefusal{noted->file, noted->reason};
    QString text = NMLocalizedString(key);
    if (refused)
        text += QStringLiteral("\n") + NMLocalizedString(QStringLiteral("book_part_not_writable"))
                                          .replace(QStringLiteral("%1"), refused->part)
                                          .replace(QStringLiteral("%2"), refused->reason);
    return text;
}

void NMDatabase::reportError(const nm::db::DbError &error)
{
    qWarning().noquote() << "database:" << error.message;
    nm::NotificationCenter::defaultCenter().post(QString::fromLatin1(kErrorNotification), error.message);
}
