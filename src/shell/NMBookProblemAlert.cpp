/*
 * Shows modal alerts for a book that cannot be used and reports the user's choice. A file-static
 * answerer lets tests replace the dialog in ask. A file-static guarded pointer names the box while
 * run executes it, so openAlert, dismissOpenAlert and answerOpenAlert can reach that box from
 * elsewhere, for example from a quit signal. Titles and messages are built from localised strings,
 * with the path, part or reason put into their placeholders.
 */
#include "NMBookProblemAlert.h"

#include "Glossmer.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace nm {

namespace {
NMBookProblemAlert::Answerer &answerer()
{
    // A function-local static, created on first use and shared by every call.
    static NMBookProblemAlert::Answerer a;
    return a;
}

QPointer<QMessageBox> &shown()
{
    // The guarded pointer clears itself if the box is destroyed, so openAlert never returns a
    // dangling box.
    static QPointer<QMessageBox> box;
    return box;
}

// Runs box until it is answered or dismissed; the button clicked, if any.
QAbstractButton *run(QMessageBox &box)
{
    // Window-modal over a parent, application-modal when there is none.
    box.setWindowModality(box.parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    shown() = &box;
    // exec runs a nested event loop; for its whole duration the static pointer names this box.
    box.exec();
    shown() = nullptr;
    // ask treats any result other than its new-book button as Quit.
    return box.clickedButton();
}
} // namespace

void NMBookProblemAlert::setAnswererForTesting(Answerer a) { answerer() = std::move(a); }

QString NMBookProblemAlert::title(NMDatabase::OpenProblem problem)
{
    switch (problem) {
    case NMDatabase::OpenProblem::Damaged:
        return NMLocalizedString(QStringLiteral("book_damaged_title"));
    case NMDatabase::OpenProblem::TooNew:
        return NMLocalizedString(QStringLiteral("book_too_new_title"));
    case NMDatabase::OpenProblem::NotWritable:
        return NMLocalizedString(QStringLiteral("book_not_writable_title"));
    default:
        // Any other problem gets the generic cannot-open title.
        return NMLocalizedString(QStringLiteral("book_cannot_open_title"));
    }
}

QString NMBookProblemAlert::message(const QString &path)
{
    // Every %@ in the localised text becomes the path; the unsynced-changes note follows after a
    // blank line.
    return NMLocalizedString(QStringLiteral("book_problem_message")).replace(QStringLiteral("%@"), path) +
           QStringLiteral("\n\n") + NMLocalizedString(QStringLiteral("book_problem_unsynced"));
}

QString NMBookProblemAlert::moveFailedMessage(const QString &path, const QString &reason)
{
    return NMLocalizedString(QStringLiteral("book_move_failed_message")).replace(QStringLiteral("%@"), path) +
           QStringLiteral("\n\n") + reason;
}

NMBookProblemAlert::Choice NMBookProblemAlert::ask(NMDatabase::OpenProblem problem, const QString &path, QWidget *parent)
{
    // When a test answerer is set, it replaces the dialog entirely.
    if (answerer())
        return answerer()(problem, path);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Nummo"), title(problem), QMessageBox::NoButton, parent);
    box.setInformativeText(message(path));
    QPushButton *quit = box.addButton(NMLocalizedString(QStringLiteral("book_problem_quit")), QMessageBox::RejectRole);
    QPushButton *fresh =
        box.addButton(NMLocalizedString(QStringLiteral("book_problem_new_book")), QMessageBox::AcceptRole);
    // Both the default and the escape button are quit, so Enter and Escape both choose Quit.
    box.setDefaultButton(quit);
    box.setEscapeButton(quit);
    // Only a click on the new-book button yields NewBook; closing the box any other way counts as
    // Quit.
    return run(box) == fresh ? Choice::NewBook : Choice::Quit;
}

QString NMBookProblemAlert::notWritableMessage(const QString &part, const QString &reason)
{
    // %1 takes the part and %2 the reason.
    return NMLocalizedString(QStringLiteral("book_not_writable_message"))
        .replace(QStringLiteral("%1"), part)
        .replace(QStringLiteral("%2"), reason);
}

namespace {
// An alert whose only answer is to quit.
void tellAndQuit(const QString &title, const QString &message, QWidget *parent)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Nummo"), title, QMessageBox::NoButton, parent);
    box.setInformativeText(message);
    QPushButton *quit = box.addButton(NMLocalizedString(QStringLiteral("book_problem_quit")), QMessageBox::RejectRole);
    box.setDefaultButton(quit);
    box.setEscapeButton(quit);
    // The clicked button is ignored because quit is the only answer.
    run(box);
}
} // namespace

void NMBookProblemAlert::tellMoveFailed(const QString &path, const QString &reason, QWidget *parent)
{
    tellAndQuit(NMLocalizedString(QStringLiteral("book_move_failed_title")), moveFailedMessage(path, reason), parent);
}

void NMBookProblemAlert::tellNotWritable(const QString &part, const QString &reason, QWidget *parent)
{
    tellAndQuit(title(NMDatabase::OpenProblem::NotWritable), notWritableMessage(part, reason), parent);
}

QMessageBox *NMBookProblemAlert::openAlert() { return shown(); }

void NMBookProblemAlert::dismissOpenAlert()
{
    // reject ends exec, which ask then reads as Quit.
    if (QMessageBox *box = shown())
        box->reject();
}

bool NMBookProblemAlert::answerOpenAlert(Choice choice)
{
    QMessageBox *box = shown();
    if (!box)
        return false;
    // The choice is matched by button role, since the button texts are localised.
    const QMessageBox::ButtonRole role = choice == Choice::NewBook ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
    for (QAbstractButton *button : box->buttons())
        if (box->buttonRole(button) == role) {
            // click() acts as a user click, so exec returns with this as the clicked button and
            // ask sees the choice.
            button->click();
            return true;
        }
    return false;
}

} // namespace nm
