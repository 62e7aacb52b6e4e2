#pragma once

#include <QByteArray>
#include <QString>

namespace nm {

// Writes bytes to a temporary file beside path and renames it over path, so a reader sees the
// old file or the new one whole. Not flushed to disk. False when nothing was replaced.
bool replaceFileUnflushed(const QString &path, const QByteArray &bytes);

} // namespace nm
