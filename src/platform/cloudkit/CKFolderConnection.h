#pragma once
// The folder store: one SQLite file per user in a shared folder (WAL, busy timeout, one
// transaction per operation). A commit replaces the user's announcement file (its latest
// announcements, newest first), which the other instances watch. Busy: 23; disk full: 25; folder unusable: 3; a damaged or newer file is
// refused and left untouched. A file about to be written by the open (switched to its journal
// mode or brought to the current layout) is checked whole first. Damage met later (a request
// reading a damaged page) closes the connection without copying its log into the file, and
// the file is refused from then on until it is replaced or changed.

#include "CKSqlConnection.h"

#include <QHash>
#include <optional>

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
    CKError errorFromCode(int rc) const;
    // The error of rc; damage (corrupt, not a database) is noted and closes the connection.
    CKError failed(int rc);
    // Notes the file as damaged and closes the connection without a checkpoint.
    CKError refuseDamaged();
    CKResult simple(const char *sql);
    void close();

    QString folder_;
    QString owner_;
    sqlite3 *db_ = nullptr;
    QHash<const char *, sqlite3_stmt *> statements_;
    bool inTransaction_ = false;
    qint64 announced_ = 0;
    std::optional<FileStamp> damaged_; // the file as it was when found damaged
};

} // namespace nm
