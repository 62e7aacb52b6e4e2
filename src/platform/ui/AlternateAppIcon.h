#pragma once
// The application's alternate icon: the name of the icon in use ("" = the primary icon). Kept in
// the standard user defaults so that it survives restarts; setting it also sets the window icon
// through an optional icon provider.
//
// With an installed desktop entry, a non-primary icon also writes the user's own copy of that
// entry ($XDG_DATA_HOME/applications/<same name>) naming the icon's theme name, atomically and
// marked as the app's; the primary icon removes that copy. A file of the same name without the
// mark is the user's and is never touched. Without an installed entry (running from the build
// tree) only the window icon changes.

#include <QIcon>
#include <QString>
#include <functional>

namespace nm {

class AlternateAppIcon {
public:
    // The line that marks a user entry as written by the app.
    static constexpr const char *kEntryMark = "X-Nummo-Alternate-Icon=true";

    // The alternate icon's name, empty when the primary icon is in use.
    static QString alternateIconName();
    // Sets the icon in use; completion gets true on success.
    static void setAlternateIconName(const QString &name,
                                     const std::function<void(bool)> &completion = {});
    // Maps an icon name ("" for the primary) to an icon for the application's windows.
    static void setIconProvider(std::function<QIcon(const QString &)> provider);
    // The installed desktop entry ("" for none) and the theme icon name of an icon name.
    static void setDesktopEntry(const QString &installedEntry, std::function<QString(const QString &)> themeIconName);
    // Where the user's copy of the entry goes ("" without an installed entry).
    static QString userDesktopEntryPath();
    // Sets the window icon of the kept choice (at start).
    static void applyKeptIcon();
};

} // namespace nm
