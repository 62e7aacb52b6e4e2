#pragma once
// Runs a desktop helper program (xdg-email, xdg-open, ...) without blocking the GUI thread.
// The hand-off worked only when the program started and exited normally with status 0; done
// runs once on the main thread with that answer, never before runDesktopHelper returns. The
// arguments are passed apart (never a shell line); the helper's output is dropped.
//
//   runDesktopHelper(QStandardPaths::findExecutable("xdg-email"), args, [](bool ok) { ... });

#include <QString>
#include <QStringList>
#include <functional>

namespace nm {

// An empty program counts as one that cannot start.
void runDesktopHelper(const QString &program, const QStringList &arguments, std::function<void(bool ok)> done);

} // namespace nm
