// Converts the old store of the profile in the environment (XDG folders) into its book, in a
// process of its own. With NM_KILL_AFTER_DAYS=n it ends itself by SIGKILL right after the n-th
// day committed, as a crash or a power cut would. Exit status 0 when the conversion succeeded.

#include "NMBackgroundWorker.h"
#include "NMDatabase.h"
#include "NMLegacyConversion.h"
#include "SharedQueues.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Nummo"));
    nm::db::DbError error;
    if (!NMDatabase::configureDefault(&error)) {
        std::fprintf(stderr, "cannot open the book: %s\n", qPrintable(error.message));
        return 2;
    }
    const int killAfter = qEnvironmentVariableIntValue("NM_KILL_AFTER_DAYS");
    NMLegacyConversion::Options options;
    options.dayCommitted = [killAfter](int done, int) {
        if (killAfter > 0 && done >= killAfter)
            ::kill(::getpid(), SIGKILL);
    };
    // No window here: this program waits for the conversion as the app's queue for it does.
    NMBackgroundWorker::MainThreadWait waits;
    const NMLegacyConversionResult result = NMLegacyConversion::convert(options);
    const bool ok = result.succeeded && NMLegacyConversion::deleteConvertedRows(result);
    std::printf("days %d records %d kept %d\n", result.daysConverted, result.recordsConverted, result.recordsKept);
    NMBackgroundWorker::sharedInstance().stop();
    nm::stopSharedQueues();
    return ok ? 0 : 1;
}
