/*
 * Stores the chosen alternate icon name in the standard user defaults and applies it in two
 * places: the application window icon, through a provider function, and a user-level copy of an
 * installed desktop entry whose main group names the icon. The provider, the installed entry path
 * and the theme-name mapping live in function-local statics filled by setIconProvider and
 * setDesktopEntry, so those must be set before setAlternateIconName or applyKeptIcon can reach the
 * window or the file. The file step never writes over or removes an existing file that lacks the
 * mark line.
 */
#include "AlternateAppIcon.h"

#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>

namespace nm {

namespace {
const char *const kKey = "AlternateAppIconName";
// Empty until setIconProvider is called; while empty, setWindowIcon does nothing.
std::function<QIcon(const QString &)> &provider()
{
    static std::function<QIcon(const QString &)> p;
    return p;
}
// Empty means there is no desktop-file step at all, because userDesktopEntryPath then returns an
// empty path.
QString &installedEntry()
{
    static QString path;
    return path;
}
std::function<QString(const QString &)> &themeName()
{
    static std::function<QString(const QString &)> f;
    return f;
}

void setWindowIcon(const QString &name)
{
    if (!provider())
        return;
    const QIcon icon = provider()(name);
    // A null icon from the provider leaves the current window icon in place instead of clearing
    // it.
    if (!icon.isNull())
        QGuiApplication::setWindowIcon(icon);
}

// True when any line of the file, once trimmed, equals the mark, in any group. A file that cannot
// be opened counts as not ours, so it is left alone.
bool isOurs(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.trimmed() == AlternateAppIcon::kEntryMark)
            return true;
    return false;
}

// The installed entry with its main group's Icon line naming icon, and the mark.
QByteArray entryNaming(const QByteArray &installed, const QString &icon)
{
    QList<QByteArray> out;
    // inMain is true while walking the [Desktop Entry] group. endMain closes that group by adding
    // an Icon line if the group had none, and then the mark.
    bool inMain = false;
    bool iconWritten = false;
    auto endMain = [&] {
        if (!iconWritten)
            out << "Icon=" + icon.toUtf8();
        out << AlternateAppIcon::kEntryMark;
        iconWritten = true;
    };
    for (const QByteArray &line : installed.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // A header ends the main group. For example, "[Desktop Entry]", "Icon=app", "[Desktop
        // Action New]" becomes the header, "Icon=<icon>", the mark, and then the action group
        // copied unchanged.
        if (trimmed.startsWith('[')) {
            if (inMain)
                endMain();
            inMain = trimmed == "[Desktop Entry]";
        } else if (inMain && trimmed.startsWith("Icon=")) {
            out << "Icon=" + icon.toUtf8();
            iconWritten = true;
            continue;
        } else if (inMain && trimmed == AlternateAppIcon::kEntryMark) {
            // An old mark is dropped because endMain writes a fresh one, so repeated rewrites keep
            // a single mark.
            continue;
        }
        out << line;
    }
    // This closes a main group that runs to the end of the file. A source with no [Desktop Entry]
    // group gets neither the Icon line nor the mark.
    if (inMain)
        endMain();
    // Trailing blank lines are trimmed so the result ends in exactly one newline.
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out.join('\n') + '\n';
}

bool updateDesktopEntry(const QString &name)
{
    const QString target = AlternateAppIcon::userDesktopEntryPath();
    // With no installed entry or no writable data location there is no file to manage, and that
    // counts as success.
    if (target.isEmpty())
        return true; // the build tree: the window icon only
    const bool exists = QFileInfo::exists(target);
    if (exists && !isOurs(target))
        return true; // the user's own file
    // For the primary icon our copy is removed; an absent copy is already the wanted state.
    if (name.isEmpty())
        return !exists || QFile::remove(target);
    QFile source(installedEntry());
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QString icon = themeName() ? themeName()(name) : name;
    const QByteArray bytes = entryNaming(source.readAll(), icon);
    if (!QDir().mkpath(QFileInfo(target).path()))
        return false;
    // QSaveFile writes to a temporary file and commit() replaces the target in one step, so a
    // short write never leaves a partial entry; cancelWriting discards the temporary file.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
} // namespace

QString AlternateAppIcon::alternateIconName()
{
    return UserDefaults::standardUserDefaults().stringForKey(kKey);
}

void AlternateAppIcon::setAlternateIconName(const QString &name,
                                            const std::function<void(bool)> &completion)
{
    auto &defaults = UserDefaults::standardUserDefaults();
    // The choice is stored before the window icon and the file are updated, and it stays stored
    // even when the file step fails. The completion reports only the file step, and it runs
    // synchronously.
    if (name.isEmpty())
        defaults.removeObjectForKey(kKey);
    else
        defaults.setObject(name, kKey);
    setWindowIcon(name);
    const bool ok = updateDesktopEntry(name);
    if (completion)
        completion(ok);
}

void AlternateAppIcon::setIconProvider(std::function<QIcon(const QString &)> p)
{
    provider() = std::move(p);
}

void AlternateAppIcon::setDesktopEntry(const QString &installed, std::function<QString(const QString &)> f)
{
    installedEntry() = installed;
    themeName() = std::move(f);
}

QString AlternateAppIcon::userDesktopEntryPath()
{
    if (installedEntry().isEmpty())
        return {};
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    return data + QStringLiteral("/applications/") + QFileInfo(installedEntry()).fileName();
}

// Only the window icon is reapplied; the desktop entry copy stays as it was last written.
void AlternateAppIcon::applyKeptIcon() { setWindowIcon(alternateIconName()); }

} // namespace nm
