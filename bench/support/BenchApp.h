#pragma once
// What the benchmarks of the app's screens share: a private profile, the run itself in an
// offscreen application, the shared objects reset between starts, and memory readings.

#include <functional>

namespace nmbench {

enum class Book {
    None,    // an empty default database, opened before the run
    Here,    // the generated book written into it before the run
    InChild, // written by a child process first, so that its memory does not count; the
             // database is left for the measured starts to open
};

struct RunOptions {
    Book book = Book::None;
    std::function<void()> beforeRun;      // after the fonts and the book, before the first benchmark
    std::function<void()> beforeShutdown; // after the last benchmark, before the workers stop
};

// Runs the benchmarks registered in this program with HOME and the XDG folders in a temporary
// folder, the app's fonts and the default database; stops every worker thread and the sound
// backend while the application exists. Returns the process's exit status.
int runAppBenchmarks(int argc, char **argv, const RunOptions &options = {});

// Kilobytes of a field of /proc/<pid>/status ("VmRSS:", "VmHWM:"); pid 0 is this process.
double statusKb(const char *field, long long pid = 0);

// Resets the shared objects of the app to the state a new process has.
void resetProcessState();

} // namespace nmbench
