#pragma once
// A stand-in for the app program: a script that appends each of its arguments to a file, one a
// line, then "end".

#include <QString>
#include <QStringList>

namespace nmtest {

// Writes the script as <folder>/Nummo; returns its path, or empty when it could not be written.
QString writeRecordingApp(const QString &folder, const QString &record);
// The lines recorded so far.
QStringList recordedLines(const QString &record);

} // namespace nmtest
