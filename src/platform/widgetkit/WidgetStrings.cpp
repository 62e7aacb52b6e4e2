/*
 * Looks up widget texts in per-language string tables read from resources. text picks the test
 * language or the device language. It falls back to the en table when that table cannot be read,
 * and to the key itself when the table has no such key. Each table is read at most once and kept,
 * failures included, in tables under tablesMutex.
 */
#include "WidgetStrings.h"

#include "LanguageFolders.h"
#include "NMStringsFileReader.h"

#include <QHash>
#include <mutex>

namespace nm {

namespace {

std::mutex tablesMutex;
QHash<QString, std::optional<NMStringsFileReader::Table>> tables;
QString languageOverride;

// The table of folderId, read once; nothing when it cannot be read.
const std::optional<NMStringsFileReader::Table> &tableLocked(const QString &folderId)
{
    auto it = tables.find(folderId);
    if (it == tables.end())
        it = tables.insert(folderId, NMStringsFileReader::readFile(WidgetStrings::tablePath(folderId)));
    return it.value();
}

} // namespace

QString WidgetStrings::tablePath(const QString &folderId)
{
    return QStringLiteral(":/widgets/%1.lproj/Widgets.strings").arg(folderId);
}

QString WidgetStrings::text(const QString &key)
{
    std::lock_guard lock(tablesMutex);
    const QString id = languageOverride.isEmpty() ? LanguageFolders::deviceId() : languageOverride;
    const auto *table = &tableLocked(id);
    // Only an unreadable table falls back to en; a readable table without the key returns the key,
    // not the en text.
    if (!*table)
        table = &tableLocked(QStringLiteral("en"));
    if (*table) {
        const auto found = (*table)->constFind(key);
        if (found != (*table)->constEnd())
            return found.value();
    }
    return key;
}

void WidgetStrings::setLanguageForTesting(const QString &folderId)
{
    std::lock_guard lock(tablesMutex);
    languageOverride = folderId;
}

} // namespace nm
