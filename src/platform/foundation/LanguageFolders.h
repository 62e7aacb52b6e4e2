#pragma once
// The five interface languages as resource folder ids ("en", "zh-Hans", "zh-Hant", "ja", "es")
// and the rule that maps a language tag or locale name onto one of them.

#include <QString>
#include <QStringList>

namespace nm::LanguageFolders {

// The folder ids in the app's order.
QStringList ids();
// The folder id of a BCP 47 tag or a POSIX locale name ("zh-Hant-TW", "fa_IR.UTF-8",
// "de_DE@euro"); "en" when none fits.
QString idForTag(const QString &tag);
// The folder id of the device's first preferred language.
QString deviceId();

} // namespace nm::LanguageFolders
