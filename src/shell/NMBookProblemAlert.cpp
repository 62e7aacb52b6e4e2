#include "NMBookProblemAlert.h"

#include "Glossmer.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace nm {

namespace {
NMBookProblemAlert::Answerer &answerer()
{
    static NMBookProblemAlert::Answerer a;
    return a;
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
    default:
        return NMLocalizedString(QStringLiteral("book_cannot_open_title"));
    }
}

QString NMBookProblemAlert::message(const QString &path)
{
    return NMLocalizedString(QStringLiteral("book_problem_message")).replace(QStringLiteral("%@"), path);
}

NMBookProblemAlert::Choice NMBookProblemAlert::ask(NMDatabase::OpenProblem problem, const QString &path)
{
    if (answerer())
        return answerer()(problem, path);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Nummo"), title(problem));
    box.setInformativeText(message(path));
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton *quit = box.addButton(NMLocalizedString(QStringLiteral("book_problem_quit")), QMessageBox::RejectRole);
    QPushButton *fresh =
        box.addButton(NMLocalizedString(QStringLiteral("book_problem_new_book")), QMessageBox::AcceptRole);
    box.setDefaultButton(quit);
    box.setEscapeButton(quit);
    box.exec();
    return box.clickedButton() == fresh ? Choice::NewBook : Choice::Quit;
}

} // namespace nm
