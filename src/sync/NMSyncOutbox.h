#pragma once
// The records handed to the cloud and not yet confirmed, kept in a small SQLite file of the
// device: (record type, record name). An entry leaves only when an upload of it succeeded, so
// nothing changed offline is lost; the manager sends what is left again.

#include <QHash>
#include <QSet>
#include <QString>
#include <mutex>

struct sqlite3;

class NMSyncOutbox {
public:
    explicit NMSyncOutbox(const QString &path);
    ~NMSyncOutbox();

    // Entries are (record type, record name).
    void add(const QString &type, const QStringList &names);
    void remove(const QString &type, const QStringList &names);
    // Every waiting name, by record type.
    QHash<QString, QSet<QString>> pending() const;
    bool isEmpty() const;

private:
    void exec(const char *sql, const QString &type, const QStringList &names);

    mutable std::mutex mutex_;
    sqlite3 *db_ = nullptr;
};
