#pragma once
// The blocking alert shown at start-up when the book cannot be used: it says whether the file
// cannot be opened, is damaged or comes from a newer version, names the file, and offers to
// quit or to start with a new empty book (the old file is kept beside it under a dated name).

#include "NMDatabase.h"

#include <QString>
#include <functional>

namespace nm {

class NMBookProblemAlert {
public:
    enum class Choice { Quit, NewBook };

    // The alert's title for a problem ("The book is damaged" ...), localised.
    static QString title(NMDatabase::OpenProblem problem);
    // The explanation naming the file, localised.
    static QString message(const QString &path);

    // Shows the alert and waits for the answer.
    static Choice ask(NMDatabase::OpenProblem problem, const QString &path);

    // Tests answer in place of a user; the answerer gets the problem and the path.
    using Answerer = std::function<Choice(NMDatabase::OpenProblem, const QString &)>;
    static void setAnswererForTesting(Answerer answerer);
};

} // namespace nm
