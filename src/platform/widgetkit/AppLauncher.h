#pragma once
// Starts the app program "Nummo" from a widget program, with an argument list and no shell: the
// program beside the running one, else the app of the build tree. A running app receives the
// arguments through its single-instance forwarding.

#include <QString>
#include <QStringList>

namespace nm {

class AppLauncher {
public:
    AppLauncher() = delete;

    // False, with one line on stderr, when the app cannot be started.
    static bool startApp(const QStringList &arguments = {});
    // The program startApp would run; empty when none is found.
    static QString appProgram();
    // Runs path instead of looking for the app; empty restores the lookup.
    static void setAppProgramForTesting(const QString &path);
};

} // namespace nm
