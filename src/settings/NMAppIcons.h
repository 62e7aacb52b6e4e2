#pragma once
// The app's three icons: the primary green one ("" as alternate icon name), "appiconBlue" and
// "appiconYellow"; their theme names in the hicolor theme (nummo, nummo-blue, nummo-yellow)
// and their pictures, drawn from the bundled SVGs.

#include <QIcon>
#include <QImage>
#include <QString>

namespace nm {

class NMAppIcons {
public:
    static QString themeIconName(const QString &alternateName);
    static QIcon icon(const QString &alternateName);
    // A preview at size points, at the device scale.
    static QImage image(const QString &alternateName, int size);
    // The window icon provider and the desktop entry of AlternateAppIcon, and the kept icon.
    static void install();
};

} // namespace nm
