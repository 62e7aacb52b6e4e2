#pragma once
// Runs this test program again as a second process with one job: it stands for the app writing
// the suite, or for a tile under another locale.

#include <QProcessEnvironment>
#include <QStringList>

namespace glance_test {

struct ChildOutcome {
    bool ok = false;
    QString line; // the child's answer
};

// Jobs: "write" suiteFile key value [key value ...] writes the pairs as one batch;
// "budget" progressText stores the progress in its own suite and prints the locale and the
// budget tile's percentage.
ChildOutcome runGlanceChild(const QStringList &job, const QProcessEnvironment &extra = {});

} // namespace glance_test
