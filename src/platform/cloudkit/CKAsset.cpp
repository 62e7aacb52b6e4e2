/*
 * Streams an asset as just its file path and rebuilds it from that path.
 */
#include "CKAsset.h"

namespace nm {

QDataStream &operator<<(QDataStream &out, const CKAsset &asset)
{
    return out << asset.fileURL();
}

QDataStream &operator>>(QDataStream &in, CKAsset &asset)
{
    QString path;
    in >> path;
    asset = CKAsset(path);
    return in;
}

} // namespace nm
