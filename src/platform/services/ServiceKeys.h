#pragma once
// The rating prompt's store identifier and the two service keys, as set at build time
// (empty when the build gives none).

#include <QString>

namespace nm::ServiceKeys {
QString ratingStoreId();
QString statsAppKey();
QString crashAppKey();
// A service key is ten lower-case hexadecimal characters.
bool isValidAppKey(const QString &key);
} // namespace nm::ServiceKeys
