#pragma once
// Whole-file replacement that reports a failure as one: the bytes go to a temporary file beside
// the target, its flush is checked before the rename (QSaveFile::commit() alone can report
// success after a failed flush), and on any failure the earlier file stays as it was and no
// temporary file is left.

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace nm {

// permissions: applied to the new file when not empty.
bool replaceFileContents(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions = {});

} // namespace nm
