#pragma once
// Runs this test program again as a second process that does one job (see ChildProcess.cpp):
// it stands for the app writing the suite, or for a widget program under another locale.

#include <QProcessEnvironment>
#include <QStringList>

namespace widgetkit_test {

struct ChildResult {
    bool ok = false;
    QString output; // what the job printed on its last line
};

// job: "write" suiteFile key value, or "todayKey".
ChildResult runChild(const QStringList &job, const QProcessEnvironment &extra = {});

} // namespace widgetkit_test
