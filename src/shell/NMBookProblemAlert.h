#pragma once
// The blocking alert shown when the book cannot be used: it says whether the file cannot be
// opened, is damaged or comes from a newer version, names the file, and offers to quit or to
// start with a new empty book (the old file is kept beside it under a dated name, with the
// changes sync had not sent yet). It stands over the app's window when there is one. A book the
// system does not let the user write is said as such, naming the file or folder and the
// system's reason, and offers only to quit: the book is sound.

#include "NMDatabase.h"

#include <QString>
#include <functional>

class QMessageBox;
class QWidget;

namespace nm {

class NMBookProblemAlert {
public:
    enum class Choice { Quit, NewBook };

    // The alert's title for a problem ("The book is damaged" ...), localised.
    static QString title(NMDatabase::OpenProblem problem);
    // The explanation naming the file, localised.
    static QString message(const QString &path);

    // Shows the alert over parent (none: on its own) and waits for the answer.
    static Choice ask(NMDatabase::OpenProblem problem, const QString &path, QWidget *parent = nullptr);
    // No new book could be made (the old file could not be moved aside): says so and why
    // (reason, the system's words), that the old book is kept, and waits until it is closed;
    // the app then quits.
    static void tellMoveFailed(const QString &path, const QString &reason, QWidget *parent = nullptr);
    static QString moveFailedMessage(const QString &path, const QString &reason);
    // The book's file or folder part cannot be written (reason: the system's words): says so and
    // what to do, and waits until it is closed; the app then quits.
    static void tellNotWritable(const QString &part, const QString &reason, QWidget *parent = nullptr);
    static QString notWritableMessage(const QString &part, const QString &reason);

    // The alert on screen, if any.
    static QMessageBox *openAlert();
    // Ends the alert on screen as "quit" (a quit signal while it shows).
    static void dismissOpenAlert();
    // Answers the alert on screen as the user would; false when none shows.
    static bool answerOpenAlert(Choice choice);

    // Tests answer ask() in place of a user; the answerer gets the problem and the path.
    using Answerer = std::function<Choice(NMDatabase::OpenProblem, const QString &)>;
    static void setAnswererForTesting(Answerer answerer);
};

} // namespace nm
