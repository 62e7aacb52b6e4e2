#pragma once
// The folder store: one SQLite file per user in a shared folder (WAL, busy timeout, one
// transaction per operation). A commit replaces the user's announcement file (its latest
// announcements, newest first), which the other instances watch. Busy: 23; disk full: 25;
// folder unusable: 3 (a full disk, or a file or folder the system does not let the user write,
// is noted as such: writeProblem()); a damaged or newer file is refused and left untouched. A
// file about to be written by the open (switched to its journal mode or brought to the current
// layout) is checked whole first. Damage met later (a request reading a damaged page) closes the
// connection without copying its log into the file, and the file is refused from then on until
// it is replaced or changed; a mark beside it tells the other instances, which then refuse it
// too rather than copy their log into it.
//
// A file put back (a backup restored) while an instance has the store open is never written
// with that instance's log, which holds pages of the file it replaced: before each transaction,
// each checkpoint and the close, the connection looks whether the file at the path is still the
// one it opened (its inode, and its size and time unless a checkpoint of the log changed them).
// When not, it closes without a checkpoint, the old file's -wal and -shm go aside under a dated
// name once no other process uses them, and the new file is opened with the usual checks.

#include "CKSqlConnection.h"

#include <QHash>
#include <optional>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace nm {

class CKFolderConnection : public CKSqlConnection {
public:
    // 2: zones remember the user's deletion (a file of 1 gets the column when opened).
    static constexpr int kSchemaVersion = 2;

    CKFolderConnection(const QString &folder, const QString &user);
    ~CKFolderConnection() override;

    // File name stem of a user's store: a hash of the user, so no user text reaches a path.
    static QString fileStem(const QString &user);
    QString databasePath() const;
    QString announcementPath() const;

    CKResult open() override;
    bool isOpen() const override { return db_ != nullptr; }
    bool isDamaged() const override { return damaged_.has_value(); }
    QString owner() const override { return owner_; }
    CKResult begin(bool write) override;
    CKResult commit() override;
    void rollback() override;
    CKResult lockUser(const QString &epochIfNew) override;
    CKResult exec(const char *sql, const std::vector<QVariant> &params, Rows *rows = nullptr) override;
    void announce(const QString &instanceID) override;
    void listen(QObject *context, std::function<void(const QString &)> onAnnounce,
                std::function<void()> onLost) override;

private:
    // What identifies the file on disk; a restored or rewritten file differs.
    struct FileStamp {
        qint64 size = -1;
        qint64 modifiedNs = 0;
        quint64 inode = 0;
        bool operator==(const FileStamp &) const = default;
    };
    FileStamp stamp() const;
    // The log as the shared log index tells it: its salts (new each time it starts over), its
    // frames, and how many of them have been copied into the file.
    struct CheckpointMark {
        quint32 salt1 = 0, salt2 = 0, frames = 0, backfilled = 0;
        // Whether the file was written by a checkpoint between earlier and this: more frames
        // copied from the same log, or a log started over while earlier still held frames not
        // copied (it starts over only once all are).
        bool checkpointedSince(const CheckpointMark &earlier) const
        {
            if (salt1 == earlier.salt1 && salt2 == earlier.salt2)
                return backfilled > earlier.backfilled;
            return earlier.backfilled < earlier.frames;
        }
    };
    // The inodes of the -wal and -shm files at the path (0: none).
    struct LogFiles {
        quint64 wal = 0, shm = 0;
    };
    LogFiles logFiles() const;
    enum class FileCheck { Same, Damaged, Replaced, Unknown };
    // Whether the file at the path is still the one this connection opened (see above). Unknown
    // when a checkpoint holds the log for too long to tell.
    FileCheck checkOpenedFile();
    // The file at the path and the log's checkpoint mark, read while no checkpoint runs.
    std::optional<std::pair<FileStamp, CheckpointMark>> stampBetweenCheckpoints();
    // Before a transaction: closes a connection whose file was replaced or found damaged by
    // another instance (the error), so that the next open takes the file now there.
    CKResult leaveFileIfNotOpened();
    // Closes; the log is copied into the file only when it is still the file opened. With
    // checkpoint false, never.
    void closeChecked(bool checkpoint = true);
    // The log of the file this connection had open goes aside (kept) once no other process uses
    // it; true when it is no longer at the path.
    bool keepOldLogAside();
    QString damageMarkPath() const;
    std::optional<FileStamp> damageMark() const;
    CKError errorFromCode(int rc) const;
    // The error of rc; damage (corrupt, not a database) is noted and closes the connection.
    CKError failed(int rc);
    // Notes the file as damaged and closes the connection without a checkpoint.
    CKError refuseDamaged();
    // Notes what keeps writes out (or that nothing does any more), with a log line when that
    // changes.
    void noteRefusedWrites(WriteProblem problem, const WriteRefusal &refusal);
    CKResult simple(const char *sql);
    void close();

    QString folder_;
    QString owner_;
    sqlite3 *db_ = nullptr;
    QHash<const char *, sqlite3_stmt *> statements_;
    bool inTransaction_ = false;
    bool writing_ = false; // the open transaction is a write one
    qint64 announced_ = 0;
    std::optional<FileStamp> damaged_; // the file as it was when found damaged
    // The file as this connection last knew it (at the open, then after each checkpoint), and
    // the log's checkpoint mark then.
    FileStamp opened_;
    CheckpointMark openedMark_;
    LogFiles openedLog_;
    // The log of a file that was replaced or refused, still to go aside.
    std::optional<LogFiles> oldLog_;
    int logFrames_ = 0; // frames in the log after this connection's last commit
};

} // namespace nm
