#include "NMDatabase.h"

#include "Database.h"
#include "Folders.h"
#include "NMAccountModel.h"
#include "NMBudgetModel.h"
#include "NMCategoryModel.h"
#include "NMCategoryOrderModel.h"
#include "NMCommitLog.h"
#include "NMCreamAsset.h"
#include "NMNummoModel.h"
#include "NMSingleRecordModel.h"
#include "NMUpgradedRecord.h"

#include "NotificationCenter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

NMDatabase::OpenProblem NMDatabase::problemOf(const nm::db::DbError &error)
{
    switch (error.code) {
    case nm::db::DbError::None:
        return OpenProblem::None;
    case nm::db::DbError::Damaged:
        return OpenProblem::Damaged;
    case nm::db::DbError::SchemaTooNew:
        return OpenProblem::TooNew;
    default:
        return OpenProblem::CannotOpen;
    }
}

QString NMDatabase::startNewBookKeepingOld(const QDateTime &now, nm::db::DbError *error)
{
    nm::db::Database::closeThreadDatabases();
    const QString path = defaultConfiguration().path;
    const QFileInfo info(path);
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target;
    for (int n = 1;; ++n) {
        const QString name = info.completeBaseName() + u'-' + stamp + (n > 1 ? u'-' + QString::number(n) : QString()) +
                             u'.' + info.suffix();
        target = info.dir().filePath(name);
        if (!QFileInfo::exists(target) && !QFileInfo::exists(target + QStringLiteral("-wal")))
            break;
    }
    auto refuse = [&] {
        if (error)
            *error = nm::db::DbError{nm::db::DbError::OpenFailed, QStringLiteral("cannot move %1 aside").arg(path)};
        return QString();
    };
    // The write-ahead log belongs to the old book (it may hold its last commits): it moves
    // with it, or nothing moves.
    const QString wal = path + QStringLiteral("-wal");
    if (QFileInfo::exists(wal) && !QFile::rename(wal, target + QStringLiteral("-wal")))
        return refuse();
    if (QFileInfo::exists(path) && !QFile::rename(path, target)) {
        QFile::rename(target + QStringLiteral("-wal"), wal);
        return refuse();
    }
    QFile::remove(path + QStringLiteral("-shm"));
    if (!configureDefault(error))
        return {};
    return target;
}

void NMDatabase::reportError(const nm::db::DbError &error)
{
    qWarning().noquote() << "database:" << error.message;
    nm::NotificationCenter::defaultCenter().post(QString::fromLatin1(kErrorNotification), error.message);
}
