/*
 * Maps property names to the asset's fields for key-value reading; modificationDate is answered
 * too, media type comes back as its int, and any other key, filePath included, gives an invalid
 * QVariant.
 */
#include "PhotoTypes.h"

namespace nm {

QVariant PhotoAsset::valueForKey(const QString &key) const
{
    if (key == QLatin1String("isCloudPlaceholder"))
        return isCloudPlaceholder;
    if (key == QLatin1String("localIdentifier"))
        return localIdentifier;
    if (key == QLatin1String("mediaType"))
        return static_cast<int>(mediaType);
    if (key == QLatin1String("creationDate"))
        return creationDate;
    if (key == QLatin1String("modificationDate"))
        return modificationDate;
    if (key == QLatin1String("pixelWidth"))
        return pixelWidth;
    if (key == QLatin1String("pixelHeight"))
        return pixelHeight;
    return {};
}

} // namespace nm
