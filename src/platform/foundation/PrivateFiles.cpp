#include "PrivateFiles.h"

#include "Folders.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace nm {

namespace {

// Takes every right of the group and of others off the folder; whether it changed.
bool restrict(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return false;
    return ::chmod(name.constData(), st.st_mode & S_IRWXU) == 0;
}

} // namespace

mode_t restrictNewFileModes()
{
    return ::umask(S_IRWXG | S_IRWXO);
}

void makeFoldersPrivate(const QStringList &folders)
{
    for (const QString &given : folders) {
        // The folder itself may be a link the user made to another place: its target is meant.
        const QString folder = QFileInfo(given).canonicalFilePath();
        if (folder.isEmpty())
            continue;
        int changed = restrict(folder) ? 1 : 0;
        QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            changed += restrict(it.next()) ? 1 : 0;
        if (changed > 0)
            qWarning("Nummo: %d folder(s) in %s could be read by other users; they are now the user's alone", changed,
                     qPrintable(given));
    }
}

void makeAppFilesPrivate()
{
    restrictNewFileModes();
    makeFoldersPrivate({Folders::documents(), Folders::config(), Folders::sharedConfig(), Folders::caches()});
}

} // namespace nm
