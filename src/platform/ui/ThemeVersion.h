#pragma once
// The two versions of every themed colour and image.

#include <QString>

namespace nm {

enum class ThemeVersion { Normal, Night };

// Posted on the default notification centre, no object, after the current version changed
// (and by app code through ThemeManager::postThemeChangingNotification()).
inline const QString kNightVersionThemeChangingNotification =
    QStringLiteral("kNightVersionThemeChangingNotification");

} // namespace nm
