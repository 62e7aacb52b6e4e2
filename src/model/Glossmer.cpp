/*
 * Resolves interface texts in one of five languages through one lazily created shared manager.
 * Construction takes the stored display name, or maps the device's preferred folder id onto the
 * five, and loads that table from the resources. setLanguage() later swaps the table, updates the
 * name, posts the change and stores the name. Lookups copy the table pointer under the manager's
 * mutex and search it without the lock. The count and size strings choose a format by the current
 * name's position in the display list.
 */
#include "Glossmer.h"

#include "LanguageFolders.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <QLocale>

namespace {

std::mutex &sharedMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::unique_ptr<Glossmer> &sharedSlot()
{
    static std::unique_ptr<Glossmer> instance;
    return instance;
}
std::mutex &overrideMutex()
{
    static std::mutex mutex;
    return mutex;
}
QString &deviceLanguageOverride()
{
    static QString tag;
    return tag;
}

// Replaces every occurrence of %ld, so a format with none comes back unchanged.
QString fill(QString format, qint64 count)
{
    return format.replace(QLatin1String("%ld"), QString::number(count));
}

} // namespace

// Created on the first call under the mutex, so concurrent first calls build one manager; after
// resetShared() the next call builds a new one and rereads the stored language.
Glossmer &Glossmer::sharedInstance()
{
    std::lock_guard lock(sharedMutex());
    if (!sharedSlot())
        sharedSlot().reset(new Glossmer);
    return *sharedSlot();
}

void Glossmer::resetShared()
{
    std::lock_guard lock(sharedMutex());
    sharedSlot().reset();
}

void Glossmer::setDeviceLanguageForTesting(const QString &tag)
{
    std::lock_guard lock(overrideMutex());
    deviceLanguageOverride() = tag;
}

QStringList Glossmer::availableLanguagesArray()
{
    return {QStringLiteral("English"), QStringLiteral("简体中文"), QStringLiteral("繁體中文"),
            QStringLiteral("日本語"), QStringLiteral("Español")};
}

QStringList Glossmer::fileNames()
{
    return nm::LanguageFolders::ids();
}

QString Glossmer::tablePath(const QString &folderId)
{
    return QStringLiteral(":/strings/%1.lproj/Localizable.strings").arg(folderId);
}

Glossmer::TablePtr Glossmer::loadTable(const QString &folderId)
{
    auto table = NMStringsFileReader::readFile(tablePath(folderId));
    if (!table)
        return nullptr;
    return std::make_shared<const NMStringsFileReader::Table>(std::move(*table));
}

Glossmer::Glossmer()
{
    const QString stored = nm::UserDefaults::standardUserDefaults().stringForKey(kSaveLanguageDefaultKey);
    QString language;
    // A stored name that is not one of the five counts as absent.
    if (availableLanguagesArray().contains(stored)) {
        language = stored;
    } else {
        // An unknown preferred id gives −1, and an index above 4 is treated the same, so both fall
        // back to English at index 0.
        int index = int(fileNames().indexOf(preferredLanguage()));
        if (index < 0 || index > 4)
            index = 0;
        language = availableLanguagesArray().at(index);
    }
    currentLanguage_ = language;
    loadDictionaryForLanguage(language);
}

QString Glossmer::currentLanguage() const
{
    std::lock_guard lock(mutex_);
    return currentLanguage_;
}

int Glossmer::currentLanguageIndex() const
{
    return int(availableLanguagesArray().indexOf(currentLanguage()));
}

QString Glossmer::localizedStringForKey(const QString &key) const
{
    TablePtr table;
    {
        std::lock_guard lock(mutex_);
        // Only the pointer is copied under the lock; the table it holds stays alive for this
        // lookup even if setLanguage() replaces it meanwhile.
        table = dictLocalistaion_;
    }
    if (!table) {
        // No table of the current language: the default (English) table answers.
        static const TablePtr fallback = loadTable(QStringLiteral("en"));
        table = fallback;
    }
    if (table) {
        const auto it = table->constFind(key);
        if (it != table->constEnd())
            return it.value();
    }
    return key;
}

// Fails for a name outside the five or for a table that does not load, and leaves the current
// table as it was.
bool Glossmer::loadDictionaryForLanguage(const QString &displayName)
{
    const int index = int(availableLanguagesArray().indexOf(displayName));
    if (index < 0)
        return false;
    TablePtr table = loadTable(fileNames().at(index));
    if (!table)
        return false;
    std::lock_guard lock(mutex_);
    dictLocalistaion_ = std::move(table);
    return true;
}

bool Glossmer::setLanguage(const QString &displayName)
{
    if (!availableLanguagesArray().contains(displayName))
        return false;
    // The table loads before the name changes, so a failed load leaves both untouched; the name is
    // set before the notification, so observers reading currentLanguage() see the new one.
    if (!loadDictionaryForLanguage(displayName))
        return false;
    {
        std::lock_guard lock(mutex_);
        currentLanguage_ = displayName;
    }
    nm::NotificationCenter::defaultCenter().post(QString::fromLatin1(kNotificationLanguageChanged));
    setSaveInUserDefaults(true);
    return true;
}

void Glossmer::setSaveInUserDefaults(bool save)
{
    auto &defaults = nm::UserDefaults::standardUserDefaults();
    if (save)
        defaults.setObject(currentLanguage(), kSaveLanguageDefaultKey);
    else
        defaults.removeObjectForKey(kSaveLanguageDefaultKey);
    defaults.synchronize();
}

QString Glossmer::folderIdForLanguageTag(const QString &tag)
{
    return nm::LanguageFolders::idForTag(tag);
}

QString Glossmer::preferredLanguage()
{
    QString tag;
    {
        std::lock_guard lock(overrideMutex());
        tag = deviceLanguageOverride();
    }
    if (tag.isEmpty())
        return nm::LanguageFolders::deviceId();
    return folderIdForLanguageTag(tag);
}

QString Glossmer::fileSizeString(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    // Decimal units with the sign kept apart: 1500 gives "2 KB" (1.5 rounds up), 1234567 gives
    // "1.2 MB", and −999 gives "-999 bytes".
    const double b = double(bytes < 0 ? -bytes : bytes);
    const QString sign = bytes < 0 ? QStringLiteral("-") : QString();
    if (b < 1000)
        return sign + QString::number(qint64(b)) + (b == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    if (b < 1000.0 * 1000)
        return sign + QString::number(qRound64(b / 1000)) + QStringLiteral(" KB");
    if (b < 1000.0 * 1000 * 1000)
        return sign + QLocale::c().toString(b / 1e6, 'f', 1) + QStringLiteral(" MB");
    return sign + QLocale::c().toString(b / 1e9, 'f', 2) + QStringLiteral(" GB");
}

QString Glossmer::savingStringWithCount(qint64 count) const
{
    static const QStringList formats = {
        QStringLiteral("Saving %ld records"), QStringLiteral("正在存储 %ld 条记录"),
        QStringLiteral("正在存儲 %ld 條記錄"), QStringLiteral("%ld レコードを保存する"),
        QStringLiteral("Almacenando de %ld registro")};
    // When the current name is not in the list the index is −1, and value() then falls back to the
    // English format.
    const int index = currentLanguageIndex();
    return fill(formats.value(index, formats.first()), count);
}

QString Glossmer::erasingStringWithErasedCount(qint64 count) const
{
    static const QStringList formats = {
        QStringLiteral("%ld records erased"), QStringLiteral("一共抹掉 %ld 条数据"),
        QStringLiteral("壹共抹掉 %ld 條數據"), QStringLiteral("合計 %ld つのデータが消去され"),
        QStringLiteral("Se borran un total de %ld datos")};
    const int index = currentLanguageIndex();
    // Only the English form, or the −1 fallback, has a singular: a count of 1 reads "1 record
    // erased".
    if (index <= 0 && count == 1)
        return QStringLiteral("1 record erased");
    return fill(formats.value(index, formats.first()), count);
}

QString Glossmer::uploadingStringWithFileCount(qint64 count, qint64 totalFileSize) const
{
    static const QStringList formats = {
        QStringLiteral("%ld records contain image,total size %@"), QStringLiteral("有%ld条包含图片，总共%@"),
        QStringLiteral("有%ld條包含圖片，總共%@"), QStringLiteral("画像を含む %ld つ、合計%@"),
        QStringLiteral("Hay %ld imágen de %@")};
    const int index = currentLanguageIndex();
    // The count fills %ld first, then %@ takes the formatted size; 3 files of 2500000 bytes in
    // English give "3 records contain image,total size 2.5 MB".
    return fill(formats.value(index, formats.first()), count)
        .replace(QLatin1String("%@"), fileSizeString(totalFileSize));
}

// The first call creates the shared manager, which reads the stored language and loads its table.
QString NMLocalizedString(const QString &key)
{
    return Glossmer::sharedInstance().localizedStringForKey(key);
}
