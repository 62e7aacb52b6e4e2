/*
 * Turns a commit log into an expectation, then checks a book and a cloud copy against it. readLog
 * keeps the last committed state of each md5, plus the states of a "?" transaction that ended its
 * process and so may or may not have landed. compare takes that expectation and accepts a stored
 * record if it matches any allowed state. It rebuilds each day's expected live sum from the chosen
 * states and sets it against the book's own sums and its live day objects. cloudDifferences
 * separately matches a cloud copy's live records with the book's live records.
 */
#include "CrashCheck.h"

#include <QByteArrayList>
#include <QMap>
#include <QSet>

namespace crashcheck {

namespace {

// "<kind> <md5> <cents> <day>"
bool parseChange(const QByteArrayList &words, qsizetype from, QString *md5, RecordState *state)
{
    // Exactly four words must follow the prefix, where from is 1 for a "?" line and 0 otherwise;
    // "? update abc 1250 d" has 5 words, which equals 1 + 4.
    if (words.size() != from + 4)
        return false;
    const QByteArray &kind = words[from];
    bool ok = false;
    const qint64 cents = words[from + 2].toLongLong(&ok);
    // A delete line also needs a numeric amount and a non-empty md5, or the whole line is
    // rejected.
    if (!ok || (kind != "insert" && kind != "update" && kind != "delete") || words[from + 1].isEmpty())
        return false;
    *md5 = QString::fromLatin1(words[from + 1]);
    // A deleted state keeps its cents and day, but operator== ignores both once live is false.
    state->live = kind != "delete";
    state->cents = cents;
    state->day = QString::fromLatin1(words[from + 3]);
    return true;
}

} // namespace

Expectation readLog(const QByteArray &text)
{
    Expectation e;
    // Holds only the latest run of consecutive "?" lines, and lastWasDoubt tells whether the line
    // just read was one of them.
    std::vector<std::pair<QString, RecordState>> doubt; // the open transaction's lines
    bool lastWasDoubt = false;
    // A transaction whose "?" lines are the last of its process may have committed.
    auto closeProcess = [&] {
        // Any committed line after the run has already cleared it, so only a process whose final
        // line was "?" leaves states in doubt.
        if (lastWasDoubt)
            for (const auto &[md5, state] : doubt)
                e.inDoubt[md5].push_back(state);
        doubt.clear();
        lastWasDoubt = false;
    };
    // A trailing newline yields an empty last piece, which the check below skips.
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        const QByteArrayList words = line.split(' ');
        // Each "start" ends the previous process, so its trailing doubt is settled before the new
        // run begins.
        if (words.first() == "start") {
            closeProcess();
            continue;
        }
        QString md5;
        RecordState state;
        if (words.first() == "?") {
            // A "?" that follows a committed line opens a new transaction, while consecutive "?"
            // lines accumulate in doubt.
            if (!lastWasDoubt)
                doubt.clear(); // the transaction before was reported or rolled back
            if (parseChange(words, 1, &md5, &state))
                doubt.emplace_back(md5, state);
            else
                ++e.malformed;
            // An unreadable "?" line still counts as the transaction's last line.
            lastWasDoubt = true;
            continue;
        }
        if (!parseChange(words, 0, &md5, &state)) {
            ++e.malformed;
            continue;
        }
        lastWasDoubt = false;
        doubt.clear();
        ++e.commits;
        // insert overwrites, so the last committed state of an md5 wins.
        e.reported.insert(md5, state);
        e.inDoubt.remove(md5); // a later report settles what an earlier kill left open
    }
    // The log may end without a further "start", so the final process is closed here.
    closeProcess();
    return e;
}

Findings compare(const Expectation &expected, const std::vector<BookRecord> &book, const QStringList &liveDays)
{
    Findings f;
    // A duplicate md5 keeps its last row, and a missing md5 later reads as the default, non-live
    // state, so absent and deleted compare equal.
    QHash<QString, RecordState> stored;
    for (const BookRecord &r : book)
        stored.insert(r.md5, r.state);
    // What each day should sum to: reported states, or the in-doubt state the book holds.
    QMap<QString, qint64> expectedSums;
    QSet<QString> keys(expected.reported.keyBegin(), expected.reported.keyEnd());
    for (auto it = expected.inDoubt.cbegin(); it != expected.inDoubt.cend(); ++it)
        keys.insert(it.key());
    for (const QString &md5 : keys) {
        const RecordState have = stored.value(md5);
        std::vector<RecordState> allowed;
        if (expected.reported.contains(md5))
            allowed.push_back(expected.reported.value(md5));
        else
            allowed.push_back(RecordState{}); // never reported: absent unless the doubt landed
        for (const RecordState &s : expected.inDoubt.value(md5))
            allowed.push_back(s);
        RecordState chosen = allowed.front();
        bool matched = false;
        // The first allowed state equal to the stored one is taken. For example, if the log
        // reported 500 live on day d and a "delete" is in doubt, an absent record matches the
        // delete and adds nothing to d.
        for (const RecordState &s : allowed)
            if (s == have) {
                chosen = s;
                matched = true;
                break;
            }
        if (!matched) {
            ++f.lost;
            f.details << QStringLiteral("record %1: reported %2 %3 on %4, stored %5 %6 on %7")
                             .arg(md5, chosen.live ? QStringLiteral("live") : QStringLiteral("deleted"))
                             .arg(chosen.cents)
                             .arg(chosen.day, have.live ? QStringLiteral("live") : QStringLiteral("deleted/absent"))
                             .arg(have.cents)
                             .arg(have.day);
        }
        // An unmatched record still adds its expected amount, so its day is also flagged unless
        // another difference cancels it out.
        if (chosen.live)
            expectedSums[chosen.day] += chosen.cents;
    }
    // Live book records whose md5 never appears in the log still count here, so they show up as
    // day mismatches rather than as lost records.
    QMap<QString, qint64> storedSums;
    for (const BookRecord &r : book)
        if (r.state.live)
            storedSums[r.state.day] += r.state.cents;
    QSet<QString> days(liveDays.cbegin(), liveDays.cend());
    QSet<QString> allDays;
    for (auto it = expectedSums.cbegin(); it != expectedSums.cend(); ++it)
        allDays.insert(it.key());
    for (auto it = storedSums.cbegin(); it != storedSums.cend(); ++it)
        allDays.insert(it.key());
    // The days are sorted so the details come out in a stable order.
    QStringList sorted(allDays.cbegin(), allDays.cend());
    sorted.sort();
    for (const QString &day : sorted) {
        const qint64 want = expectedSums.value(day), have = storedSums.value(day);
        const bool hasRecords = storedSums.contains(day);
        // A day with stored live records but no live day object is flagged even when the sums
        // agree.
        if (want != have || (hasRecords && !days.contains(day))) {
            ++f.totalsOff;
            f.details << QStringLiteral("day %1: live records sum to %2 cents, the log says %3%4")
                             .arg(day)
                             .arg(have)
                             .arg(want)
                             .arg(hasRecords && !days.contains(day) ? QStringLiteral(", no live day object")
                                                                    : QString());
        }
    }
    return f;
}

int cloudDifferences(const QHash<QString, RecordState> &cloud, const std::vector<BookRecord> &book, QStringList *details)
{
    int differences = 0;
    QSet<QString> seen;
    for (const BookRecord &r : book) {
        // Only live book records take part, and seen lets the second loop find cloud-only records.
        if (!r.state.live)
            continue;
        seen.insert(r.md5);
        const auto it = cloud.constFind(r.md5);
        // Both states are live here, so equality means the same cents and the same day.
        if (it == cloud.cend() || !(*it == r.state)) {
            ++differences;
            if (details)
                *details << QStringLiteral("cloud: record %1 (%2 cents on %3) %4")
                                .arg(r.md5)
                                .arg(r.state.cents)
                                .arg(r.state.day, it == cloud.cend() ? QStringLiteral("missing") : QStringLiteral("differs"));
        }
    }
    for (auto it = cloud.cbegin(); it != cloud.cend(); ++it)
        if (it->live && !seen.contains(it.key())) {
            ++differences;
            if (details)
                *details << QStringLiteral("cloud: record %1 is live there only").arg(it.key());
        }
    return differences;
}

} // namespace crashcheck
