/*
 * Writes an executable shell script that appends each argument it is given to a record file, one a
 * line, then end, and reads those lines back.
 */
#include "FakeApp.h"

#include <QFile>

namespace nmtest {

QString writeRecordingApp(const QString &folder, const QString &record)
{
    const QString path = folder + "/Nummo";
    QFile file(path);
    // The record path is embedded in single quotes, and each run appends, so several runs build up
    // in one file.
    const QByteArray script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.toUtf8()
                              + "'; done\nprintf 'end\\n' >> '" + record.toUtf8() + "'\n";
    // A short write, a failed flush or failed permissions give an empty path.
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size() || !file.flush())
        return {};
    file.close();
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    return path;
}

QStringList recordedLines(const QString &record)
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace nmtest
