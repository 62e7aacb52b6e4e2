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
    // An error the app handled but wants known: one line in the log with the exception's
    // category, name and reason and the error's code, domain and a short message (its first
    // line, at most kMaxMessageLength characters). Nothing else of the error is kept, so no
    // record content reaches the log. Dropped (false) while the client is not started.
    struct CustomException {
        int category = 0;
        QString name;
        QString reason;
        int errorCode = 0;
        QString errorDomain;
        QString errorMessage;
    };
    static constexpr int kMaxMessageLength = 160;
    static bool reportException(const CustomException &exception);

    // Reports noted so far (lines of the log).
    static int reportCount();
    static void resetForTesting();
};

} // namespace nm
