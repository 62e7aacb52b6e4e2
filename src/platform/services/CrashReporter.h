#pragma once
// Local stand-in of the crash-reporting client. Started with its app id, it marks the session
// as running in "<documents>/Services/session.json" and clears the mark when the program
// quits normally; a mark found at the next start means the last session ended abnormally, and
// a report line is added to "crash-reports.log". No network. An id that is not ten lower-case
// hexadecimal characters leaves it off.

#include <QString>

namespace nm {

class CrashReporter {
public:
    static bool startWithAppId(const QString &appId);
    static bool isStarted();
    // Clears the running mark (called at normal quit).
    static void endSession();
    // Reports noted so far (lines of the log).
    static int reportCount();
    static void resetForTesting();
};

} // namespace nm
