#pragma once
// Hears every write transaction committed to one database file by any connection of this
// process, on the committing thread, while the file's other commits wait:
//   willCommit  just before COMMIT, inside the transaction (the changed objects can be read
//               there as they are about to be committed), with the watchers the commit skips;
//   didCommit   right after, with whether COMMIT succeeded.
// Transactions that change nothing are not reported. An observer must not write to the
// database; it may write elsewhere what has to be on disk before the commit (an intent).

#include "NotificationToken.h"

#include <QString>
#include <memory>
#include <vector>

namespace nm::db {

class Database;

class CommitObserver {
public:
    struct ClassChanges {
        QString className;
        ChangeSet changes;
    };
    virtual ~CommitObserver() = default;
    virtual void willCommit(Database &db, const std::vector<ClassChanges> &changes,
                            const std::vector<const NotificationToken *> &skipped) = 0;
    virtual void didCommit(bool committed) = 0;
};

// Adds an observer of the file at path (observers hear a commit in the order they were added),
// or removes it.
void addCommitObserver(const QString &path, std::shared_ptr<CommitObserver> observer);
void removeCommitObserver(const QString &path, const CommitObserver *observer);

} // namespace nm::db
