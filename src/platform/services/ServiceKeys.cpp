/*
 * Returns identifiers fixed at build time through the NM_ macros and checks the format of service
 * keys.
 */
#include "ServiceKeys.h"

#include <QRegularExpression>

namespace nm::ServiceKeys {

QString ratingStoreId() { return QStringLiteral(NM_RATING_STORE_ID); }
QString statsAppKey() { return QStringLiteral(NM_STATS_APP_KEY); }
QString crashAppKey() { return QStringLiteral(NM_CRASH_APP_KEY); }

bool isValidAppKey(const QString &key)
{
    // The anchors reject longer strings; upper-case hexadecimal fails too.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{10}$"));
    return pattern.match(key).hasMatch();
}

} // namespace nm::ServiceKeys
