/*
 * Maps a language tag or locale name onto one of the fixed folder ids. It splits the tag into
 * parts, resolves Chinese by script or region, then tries a whole-tag match and finally the bare
 * language, and falls back to "en".
 */
#include "LanguageFolders.h"

#include <QLocale>
#include <QRegularExpression>

namespace nm::LanguageFolders {

QStringList ids()
{
    return {QStringLiteral("en"), QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"), QStringLiteral("ja"),
            QStringLiteral("es")};
}

QString idForTag(const QString &tag)
{
    static const QRegularExpression separators(QStringLiteral("[-_.@]"));
    // "de_DE@euro" splits into "de", "DE" and "euro".
    const QStringList parts = tag.split(separators, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("en");
    const QString language = parts.first().toLower();
    // The first script or region part decides the Chinese variant: "zh-TW" gives zh-Hant. A plain
    // "zh" falls through to "en", since no id is just "zh".
    if (language == QLatin1String("zh")) {
        for (const QString &part : parts.mid(1)) {
            const QString p = part.toLower();
            if (p == QLatin1String("hans") || p == QLatin1String("cn") || p == QLatin1String("sg"))
                return QStringLiteral("zh-Hans");
            if (p == QLatin1String("hant") || p == QLatin1String("tw") || p == QLatin1String("hk")
                || p == QLatin1String("mo"))
                return QStringLiteral("zh-Hant");
        }
    }
    const QStringList all = ids();
    // The whole tag is rejoined with hyphens and compared case-insensitively, so "zh_hant" matches
    // "zh-Hant".
    const QString normalised = parts.join(QLatin1Char('-'));
    for (const QString &id : all) {
        if (id.compare(normalised, Qt::CaseInsensitive) == 0)
            return id;
    }
    // Only ids without a hyphen are compared with the bare language: "ja-JP" gives "ja", while
    // "fa_IR.UTF-8" reaches the "en" fallback.
    for (const QString &id : all) {
        if (!id.contains(QLatin1Char('-')) && id == language)
            return id;
    }
    return QStringLiteral("en");
}

QString deviceId()
{
    const QStringList languages = QLocale::system().uiLanguages();
    // An empty language list gives an empty tag, which idForTag maps to "en".
    return idForTag(languages.isEmpty() ? QString() : languages.first());
}

} // namespace nm::LanguageFolders
