/*
 * Keeps an optional durability log of record changes, kept per book by a commit observer. In
 * willCommit it gathers one line per inserted, updated or deleted NMSingleRecordModel row into
 * lines_ and appends them prefixed with "?" and without fsync. didCommit then appends the same
 * lines unprefixed and fsyncs them only when the commit succeeded, so lines_ carries state between
 * the two calls of one transaction. install opens the file and registers the observer, replacing
 * any earlier one for the same book; a process-wide map guarded by a mutex holds the installed
 * logs.
 */
#include "NMCommitLog.h"

#include "CommitObserver.h"
#include "Database.h"
#include "NMSingleRecordModel.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A single write may store fewer bytes than asked, so it loops from the offset reached; for
// example, 100 bytes with a first write of 60 continues with the last 40. EINTR retries, while an
// error or a zero-byte write fails.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

class RecordCommitLog : public nm::db::CommitObserver {
public:
    // The object owns fd from here on and closes it in the destructor; the start line is fsynced
    // at once.
    explicit RecordCommitLog(int fd) : fd_(fd)
    {
        append("start " + QByteArray::number(qint64(::getpid())) + '\n', true);
    }
    ~RecordCommitLog() override { ::close(fd_); }

    void willCommit(nm::db::Database &db, const std::vector<ClassChanges> &all,
                    const std::vector<const nm::db::NotificationToken *> &) override
    {
        // Starts each transaction empty, so lines from an earlier transaction cannot leak into
        // this one.
        lines_.clear();
        const QString className = NMSingleRecordModel::schema().className;
        for (const ClassChanges &c : all) {
            if (c.className != className)
                continue;
            for (const QVariant &key : c.changes.insertions)
                addLine(db, key, "insert");
            for (const QVariant &key : c.changes.modifications)
                addLine(db, key, "update");
            // A removed row can no longer be queried, so its cents are 0 and its day is "-".
            for (const QVariant &key : c.changes.deletions)
                lines_ += "delete " + key.toString().toLatin1() + " 0 -\n";
        }
        if (lines_.isEmpty())
            return;
        // Example: "update k 1250 -" is written as "? update k 1250 -", marking it as not yet
        // known to be committed.
        QByteArray doubtful;
        for (const QByteArray &line : lines_.split('\n'))
            if (!line.isEmpty())
                doubtful += "? " + line + '\n';
        append(doubtful, false);
    }

    void didCommit(bool committed) override
    {
        // Only a committed transaction gets its lines written again and fsynced; a rolled-back one
        // leaves just its "?" lines.
        if (committed && !lines_.isEmpty())
            append(lines_, true);
        lines_.clear();
    }

private:
    void addLine(nm::db::Database &db, const QVariant &key, const char *kind)
    {
        nm::db::DbError error;
        // The row indices used below follow this column order: 0 number, 1 positive, 2 deleted, 3
        // dayStr.
        const auto rows = db.query<NMSingleRecordModel>(QStringLiteral("md5 == %@"), key.toString())
                              .values({QStringLiteral("number"), QStringLiteral("positive"), QStringLiteral("deleted"),
                                       QStringLiteral("dayStr")},
                                      &error);
        // A failed query or a missing row writes no line for that key.
        if (error || rows.empty())
            return;
        const QVariantList &row = rows.front();
        const qint64 cents = NMSingleRecordModel::centsOfNumber(row.value(0).toString());
        // A soft-deleted row is logged as "delete" whatever kind the change had. The sign comes
        // from positive: 1250 cents with positive false is logged as -1250.
        const bool deleted = row.value(2).toBool();
        lines_ += QByteArray(deleted ? "delete" : kind) + ' ' + key.toString().toLatin1() + ' ' +
                  QByteArray::number(row.value(1).toBool() ? cents : -cents) + ' ' +
                  (row.value(3).toString().isEmpty() ? QByteArray("-") : row.value(3).toString().toLatin1()) + '\n';
    }

    void append(const QByteArray &bytes, bool durable)
    {
        // durable adds an fsync after the write. Only the first failure is warned about; later
        // failures stay silent, so a full disk does not flood the log output.
        if (!writeAll(fd_, bytes) || (durable && ::fsync(fd_) != 0)) {
            if (!warned_)
                qWarning("commit log: cannot write: %s", strerror(errno));
            warned_ = true;
        }
    }

    int fd_;
    QByteArray lines_;
    bool warned_ = false;
};

} // namespace

void NMCommitLog::installFromEnvironment(const QString &bookPath)
{
    // An unset or empty variable leaves the book unobserved; a file that cannot be opened only
    // produces a warning.
    const QString logPath = qEnvironmentVariable(kEnvironmentVariable);
    if (!logPath.isEmpty() && !install(bookPath, logPath))
        qWarning().noquote() << "commit log: cannot open" << logPath;
}

namespace {
// The log installed for each book, so that installing again replaces it.
QHash<QString, std::shared_ptr<RecordCommitLog>> &installed()
{
    // The map is allocated once and never freed, so it stays valid even during static destruction.
    static auto *logs = new QHash<QString, std::shared_ptr<RecordCommitLog>>;
    return *logs;
}
QMutex installedMutex;
} // namespace

bool NMCommitLog::install(const QString &bookPath, const QString &logPath)
{
    const QByteArray name = QFile::encodeName(logPath);
    // O_APPEND puts every write at the end, O_CREAT with 0600 makes a new file readable only by
    // its owner, and O_CLOEXEC keeps the descriptor out of child processes. Opening first means a
    // failure leaves any earlier log installed.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // uninstall takes installedMutex itself, so it runs before the lock here; a plain QMutex is
    // not recursive and would deadlock.
    uninstall(bookPath);
    auto log = std::make_shared<RecordCommitLog>(fd);
    QMutexLocker lock(&installedMutex);
    installed().insert(bookPath, log);
    nm::db::addCommitObserver(bookPath, log);
    return true;
}

void NMCommitLog::uninstall(const QString &bookPath)
{
    QMutexLocker lock(&installedMutex);
    // take removes the entry from the map; the observer is then removed by its pointer, and the
    // file closes when the last shared owner releases the log.
    if (auto log = installed().take(bookPath))
        nm::db::removeCommitObserver(bookPath, log.get());
}
