#pragma once
// The in-app language manager: one of five interface languages, chosen in the app and kept under
// "kSaveLanguageDefaultKey", with its string table loaded from the app's resources. Every
// user-visible text is a key resolved through NMLocalizedString() at display time; a change is
// announced with "kNotificationLanguageChanged" through the notification centre.

#include "NMStringsFileReader.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

inline constexpr const char *kNotificationLanguageChanged = "kNotificationLanguageChanged";
inline constexpr const char *kSaveLanguageDefaultKey = "kSaveLanguageDefaultKey";

// Marks a text as a localisation key that is resolved elsewhere (tables of keys).
#define NM_LOCALIZED_KEY(key) QStringLiteral(key)

class Glossmer {
public:
    static Glossmer &sharedInstance();
    // Drops the shared manager so that the next use starts afresh (tests).
    static void resetShared();
    // Replaces the device language (a BCP 47 tag) for preferredLanguage(); empty restores it.
    static void setDeviceLanguageForTesting(const QString &tag);

    QString currentLanguage() const;
    int currentLanguageIndex() const;
    static QStringList availableLanguagesArray(); // display names
    static QStringList fileNames();               // resource folder ids, same order

    QString localizedStringForKey(const QString &key) const;
    bool setLanguage(const QString &displayName);
    void setSaveInUserDefaults(bool save);
    bool loadDictionaryForLanguage(const QString &displayName);

    // The device's first preferred language as a resource folder id ("en" when none fits).
    static QString preferredLanguage();
    static QString folderIdForLanguageTag(const QString &tag);
    // The resource path of a language's table.
    static QString tablePath(const QString &folderId);

    QString savingStringWithCount(qint64 count) const;
    QString erasingStringWithErasedCount(qint64 count) const;
    QString uploadingStringWithFileCount(qint64 count, qint64 totalFileSize) const;
    // The byte-count text of file sizes ("Zero KB", "512 bytes", "12 KB", "1.2 MB", "3.45 GB").
    static QString fileSizeString(qint64 bytes);

private:
    Glossmer();
    using TablePtr = std::shared_ptr<const NMStringsFileReader::Table>;
    static TablePtr loadTable(const QString &folderId);

    mutable std::mutex mutex_;
    QString currentLanguage_;
    TablePtr dictLocalistaion_;
};

// The text of a localisation key in the current interface language; the key itself when the
// table has no text for it.
QString NMLocalizedString(const QString &key);
