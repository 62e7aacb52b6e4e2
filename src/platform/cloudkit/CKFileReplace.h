#pragma once

#include <QByteArray>
#include <QString>

namespace nm {

// Writes bytes to a temporary file beside path and renames it over path, so a reader sees the
// old file or the new one whole. The file is the user's alone (0600). Not flushed to disk.
// False when nothing was replaced.
bool replaceFileUnflushed(const QString &path, const QByteArray &bytes);

// Makes the folder (and its parents) when missing; a folder made here is the user's alone
// (0700). An existing folder keeps its mode. False when it is not there afterwards.
bool makePrivateFolder(const QString &path);

// Makes an empty file the user's alone (0600) when none is there, so that what fills it later
// never had wider access. False when it is not there afterwards.
bool makePrivateFile(const QString &path);

} // namespace nm
