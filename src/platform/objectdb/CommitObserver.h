#pragma once
// Hears every write transaction committed to one database file by any connection of this
// process, on the committing thread, while the file's other commits wait:
//   willCommit  just before COMMIT, inside the transaction (the changed objects can be read
//               there as they are about to be committed);
//   didCommit   right after, with whether COMMIT succeeded.
// Transactions that change nothing are not reported. Meant for checks of durability (tests
// and crash checks); an observer must not write to the database.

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
    virtual void willCommit(Database &db, const std::vector<ClassChanges> &changes) = 0;
    virtual void didCommit(bool committed) = 0;
};

// Sets the observer of the file at path; nullptr removes it.
void setCommitObserver(const QString &path, std::shared_ptr<CommitObserver> observer);

} // namespace nm::db
