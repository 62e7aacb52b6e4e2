#pragma once
// The records handed to the cloud and not yet confirmed, kept in a small SQLite file of the
// device: (record type, record name) with the generation of its last hand-over. An entry leaves
// only when an upload of its latest hand-over succeeded, so nothing changed offline is lost and
// an older upload's success never clears a newer change; the manager sends what is left again.
// A copy is kept in memory for quick look-ups.
//
// Beside it, the names of a whole push still to be reconciled with the cloud ("whole"): every
// stored object when the zones are made or the account comes back. A fetch that brings the
// server's copy or deletion of such a name settles it (the server's version stands); what is
// left after a successful fetch pass goes to the pending entries and is uploaded. Recorded in
// one transaction before anything is marked done, so a crash at any moment resumes the push.
//
// A write the file refuses (a full disk, a read-only file) leaves the copy in memory ahead of
// the file: the next call writes the whole copy again in one transaction before its own
// change, so the file catches up once space returns, and until then the session works from
// memory. Since a kill meanwhile would lose what only the memory holds, the first refused
// write leaves a mark beside the file (NMSyncOutbox.sqlite-wholepush, empty): a start that
// finds it owes a whole push. The file caught up, or a whole push recorded, removes it.
//
// A file found damaged at the open (not a database, or its check fails) is moved aside, with
// its log, under a dated name (NMSyncOutbox-yyyyMMdd-HHmmss.sqlite) and a new outbox takes its
// place. What waited in the old one is lost to it but not to the book, so the new one owes a
// whole push, a mark kept in its file until a whole push is recorded. A new one that cannot be
// put in place is never replaced by an empty file: the session works from memory, owing the
// whole push (the mark beside, and the new file the next start puts in place, keep it).

#include <QHash>
#include <QSet>
#include <QString>
#include <mutex>

struct sqlite3;

class NMSyncOutbox {
public:
    explicit NMSyncOutbox(const QString &path);
    ~NMSyncOutbox();

    // Entries are (record type, record name). add returns the generation of this hand-over;
    // remove clears the entries whose last hand-over is not newer than generation.
    qint64 add(const QString &type, const QStringList &names);
    void remove(const QString &type, const QStringList &names, qint64 generation);
    // Clears the entries whatever their generation (the object is gone for good).
    void forget(const QString &type, const QStringList &names);
    // Every waiting name, by record type.
    QHash<QString, QSet<QString>> pending() const;
    bool contains(const QString &type, const QString &name) const;
    bool isEmpty() const;

    // The whole push: record (one transaction; false when it failed), settle names the fetch
    // brought, and move what is left into the pending entries (one transaction).
    bool addWhole(const QHash<QString, QStringList> &names);
    bool containsWhole(const QString &type, const QString &name) const;
    // The whole push's names still to settle, by record type.
    QHash<QString, QSet<QString>> whole() const;
    bool hasWhole() const;
    bool settleWhole(const QString &type, const QStringList &names);
    bool promoteWhole();
    // True when the file holds everything the memory copy holds.
    bool isSaved() const;
    // A damaged file was replaced at the open, or a session before could not write everything
    // into the file, and no whole push was recorded since (addWhole records one).
    bool owesWholePush() const;

private:
    bool exec(const char *sql, const QString &type, const QStringList &names, qint64 generation);
    // Notes a failed write of the file; true for a successful one.
    bool saved(bool ok);
    // Writes the whole memory copy when an earlier write failed (under mutex_).
    void catchUp();
    // The session keeps the outbox in memory only, owing the whole push (the open).
    void workFromMemoryOwingWhole(const QString &why);
    // The mark beside the file that a whole push is owed: written, and removed once the file
    // holds everything (under mutex_ after the open).
    void noteOwed();
    void clearOwed();

    mutable std::mutex mutex_;
    sqlite3 *db_ = nullptr;
    qint64 generation_ = 0;
    QHash<QString, QHash<QString, qint64>> entries_;
    QHash<QString, QSet<QString>> whole_;
    bool owesWhole_ = false;
    bool unsaved_ = false;
    QString path_;
    bool owedNoted_ = false; // this session wrote the mark beside the file
};
