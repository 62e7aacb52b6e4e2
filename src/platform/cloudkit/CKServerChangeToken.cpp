/*
 * Archives a token as a fixed eight-byte prefix followed by its data; unarchive strips the prefix
 * and rejects bytes without it.
 */
#include "CKServerChangeToken.h"

namespace nm {

namespace {
const QByteArray kMagic("NMCKTOK1", 8);
}

QByteArray CKServerChangeToken::archivedData() const
{
    return kMagic + data_;
}

std::optional<CKServerChangeToken> CKServerChangeToken::unarchive(const QByteArray &archived)
{
    if (!archived.startsWith(kMagic))
        return std::nullopt;
    return CKServerChangeToken(archived.mid(kMagic.size()));
}

} // namespace nm
