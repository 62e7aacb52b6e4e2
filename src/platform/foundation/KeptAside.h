#pragma once
// Files kept aside under a dated name (a damaged book, a damaged outbox), moved together and
// put back when a later step fails.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace nm {

// The name path is kept under: "default.sqlite" with "-20261214-093005" gives
// "default-20261214-093005.sqlite" beside it ("x.sqlite-wal" keeps "-wal" after the suffix).
QString keptAsideName(const QString &path, const QString &suffix);

// "-yyyyMMdd-HHmmss" of now, then "-2", "-3"… added, whichever first has none of paths kept
// under it yet.
QString freeKeptAsideSuffix(const QDateTime &now, const QStringList &paths);

// Renames done so far, undone in reverse order when a later step fails.
class KeptAsideMoves {
public:
    // Moves from to to when from exists (true when it does not); false, with the reason in
    // why, when it could not.
    bool move(const QString &from, const QString &to, QString *why = nullptr);
    void undo();

private:
    std::vector<std::pair<QString, QString>> done_;
};

} // namespace nm
