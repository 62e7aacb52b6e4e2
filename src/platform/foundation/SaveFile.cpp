/*
 * Writes a whole file through QSaveFile, setting permissions first when given, and commits only if
 * write, flush and error state all succeed.
 */
#include "SaveFile.h"

#include <QSaveFile>

namespace nm {

bool replaceFileContents(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // An empty permission set skips this step.
    if (permissions && !file.setPermissions(permissions)) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        file.commit(); // removes the temporary file
        return false;
    }
    return file.commit();
}

} // namespace nm
