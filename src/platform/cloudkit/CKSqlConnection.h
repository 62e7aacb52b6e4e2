#pragma once
// One connection of a cloud store to its database: the few statements the store needs, with
// bound parameters only. Statements are written with $1, $2 ... placeholders.

#include "CKError.h"
#include "DatabaseFileAccess.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>

class QObject;
#include <vector>

namespace nm {

class CKSqlConnection {
public:
    using Row = std::vector<QVariant>;
    using Rows = std::vector<Row>;

    virtual ~CKSqlConnection() = default;

    // Opens the connection and checks the schema (the folder store also makes it). An error: 3
    // the store cannot be reached or used, 4 the connection broke, 9 login refused, 18 a newer
    // schema, 1000 the server lacks its administrator's setup.
    virtual CKResult open() = 0;
    virtual bool isOpen() const = 0;
    // The store's file was found damaged: the connection is closed and touches the file no more
    // (the folder store; a server keeps its own files sound).
    virtual bool isDamaged() const { return false; }
    // What keeps writes out of the store now: its disk is full, or the system does not let
    // this user write its file or folder (writeRefusal() says which and why). Noted by a
    // write (or an open) that failed so, cleared by the next write that is committed.
    enum class WriteProblem { None, Full, NotWritable };
    WriteProblem writeProblem() const { return writeProblem_; }
    WriteRefusal writeRefusal() const { return writeRefusal_; }
    // The user the rows belong to.
    virtual QString owner() const = 0;

    // A transaction: a write one holds the user's row lock from lockUser() on; a read one sees
    // one consistent state.
    virtual CKResult begin(bool write) = 0;
    virtual CKResult commit() = 0;
    virtual void rollback() = 0;
    // Locks (creating when missing) the user's row, so commits of one user are serialised.
    virtual CKResult lockUser(const QString &epochIfNew) = 0;

    // Runs one statement; rows when it returns any. Parameters: qint64, QString or QByteArray.
    virtual CKResult exec(const char *sql, const std::vector<QVariant> &params, Rows *rows = nullptr) = 0;

    // Tells the other instances of the user that a commit happened (after commit()).
    virtual void announce(const QString &instanceID) = 0;
    // Calls onAnnounce(instanceID of the writer, empty when unknown) for announcements of other
    // instances, on the calling thread, which must run an event loop; context ends the listening
    // when destroyed. onLost is called (queued) when the connection is found broken; the
    // listening resumes with the next open().
    virtual void listen(QObject *context, std::function<void(const QString &)> onAnnounce,
                        std::function<void()> onLost) = 0;

protected:
    void noteWriteProblem(WriteProblem problem, const WriteRefusal &refusal = {})
    {
        writeProblem_ = problem;
        writeRefusal_ = refusal;
    }

private:
    WriteProblem writeProblem_ = WriteProblem::None;
    WriteRefusal writeRefusal_;
};

} // namespace nm
