#pragma once
// What a killed app must have left behind, judged from its commit log (NMCommitLog): every
// record whose commit the log reported holds its last reported state (an in-doubt transaction,
// cut short by the kill before its commit was reported, may have landed or not), and each day's
// sum of live records in cents is the sum the log implies, with a live day object.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace crashcheck {

struct RecordState {
    bool live = false;
    qint64 cents = 0; // signed: income positive
    QString day;
    friend bool operator==(const RecordState &a, const RecordState &b)
    {
        return a.live == b.live && (!a.live || (a.cents == b.cents && a.day == b.day));
    }
};

struct Expectation {
    QHash<QString, RecordState> reported;               // last committed state by md5
    QHash<QString, std::vector<RecordState>> inDoubt; // states that may also have landed
    int commits = 0;                                  // committed lines
    int malformed = 0;                                // lines that could not be read
};

// Reads a commit log's text.
Expectation readLog(const QByteArray &text);

struct BookRecord {
    QString md5;
    RecordState state;
};

struct Findings {
    int lost = 0;       // reported records missing or not in a reported state
    int totalsOff = 0;  // days whose live sum differs, or that lack a live day object
    QStringList details;
};

// Compares the book's records and its live day objects with the expectation.
Findings compare(const Expectation &expected, const std::vector<BookRecord> &book, const QStringList &liveDays);

// Live records of a cloud copy (md5 -> state) against the book's live records: the number of
// records missing on either side or with another amount or day.
int cloudDifferences(const QHash<QString, RecordState> &cloud, const std::vector<BookRecord> &book,
                     QStringList *details = nullptr);

} // namespace crashcheck
