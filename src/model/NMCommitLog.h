#pragma once
// A check of durability, off unless the environment variable NUMMO_COMMIT_LOG names a file:
// every write transaction of the book that touches records appends to that file, before
// COMMIT, one line per changed record
//     ? <kind> <md5> <cents> <dayStr>
// (in doubt: the process may die before COMMIT ends), and after COMMIT succeeded the same lines
// without "?", written and flushed to the disk (fsync) before the commit returns. kind is
// insert, update or delete (a soft delete or a removal); cents are signed (income positive,
// expense negative, 0 for a removal, whose day is "-"). Each process that opens the log first
// writes "start <pid>". Nothing else about a record is written.

#include <QString>

class NMCommitLog {
public:
    static constexpr const char *kEnvironmentVariable = "NUMMO_COMMIT_LOG";
    // Observes the book at bookPath when the variable is set; otherwise does nothing.
    static void installFromEnvironment(const QString &bookPath);
    // Observes the book at bookPath, appending to logPath (tests).
    static bool install(const QString &bookPath, const QString &logPath);
    static void uninstall(const QString &bookPath);
};
