#pragma once
// Local stand-in of the usage-statistics client: started once with its app key, it notes each
// session start in "<documents>/Services/usage.log" (one JSON line each). No network. A key
// that is not ten lower-case hexadecimal characters leaves it off.

#include <QString>

namespace nm {

class UsageStatistics {
public:
    // True when the client is running after the call.
    static bool startWithAppKey(const QString &appKey);
    static bool isStarted();
    static void logEvent(const QString &name);
    static void resetForTesting();
};

} // namespace nm
