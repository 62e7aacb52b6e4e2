#pragma once
// The application's alternate icon: the name of the icon in use ("" = the primary icon). Kept in
// the standard user defaults so that it survives restarts; setting it also sets the window icon
// through an optional icon provider.

#include <QIcon>
#include <QString>
#include <functional>

namespace nm {

class AlternateAppIcon {
public:
    // The alternate icon's name, empty when the primary icon is in use.
    static QString alternateIconName();
    // Sets the icon in use; completion gets true on success.
    static void setAlternateIconName(const QString &name,
                                     const std::function<void(bool)> &completion = {});
    // Maps an icon name ("" for the primary) to an icon for the application's windows.
    static void setIconProvider(std::function<QIcon(const QString &)> provider);
};

} // namespace nm
