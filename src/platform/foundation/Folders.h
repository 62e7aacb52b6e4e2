#pragma once
// The app's folders, created with their parents on first use.
//   documents   app data folder (database, attachments, custom background)
//   caches      cache folder (CSV export, cache disk layer)
//   sharedGroup the app group's shared folder, read by the widget programs
//   config      app config folder (standard user defaults)

#include <QString>

namespace nm {

inline constexpr const char *kAppName = "Nummo";
inline constexpr const char *kAppGroup = "group.tovel.nummo";

namespace Folders {
QString documents();
QString caches();
QString sharedGroup();
QString config();
QString sharedConfig(); // folder of the app-group suite file
// Folder with fonts, icons and sounds shipped beside the program.
QString resources();
} // namespace Folders

} // namespace nm
