#pragma once
// The app's small settings and flags in the standard user defaults, the app-group suite that the
// widget programs read, and the lock passcode, kept as a salted hash in the keychain layer.
// Class operations only; safe from any thread.

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace NMUserDefaultsKeys {
inline constexpr const char *kSoundEffect = "nm_UserDefaultSoundEffectKey";
inline constexpr const char *kImpactFeedbackEffect = "nm_UserDefaultImpactFeedbackEffectKey";
inline constexpr const char *kSpecialEffect = "nm_UserDefaultSpecialEffectKey";
inline constexpr const char *kSkinToggleStyle = "nm_UserDefaultSkinToggleStyleKey";
inline constexpr const char *kHomeDayColor = "nm_UserDefaultHomeDayColor";
inline constexpr const char *kNeedBudgetOverCostTip = "nm_UserDefaultNeedBudgetOverCostTipKey";
inline constexpr const char *kSyncICloud = "nm_UserDefaultSyncICloudKey";
inline constexpr const char *kLegacyPasscode = "nm_UserDefaultPasscodeKey";
inline constexpr const char *kSaveLanguage = "kSaveLanguageDefaultKey";
inline constexpr const char *kIsAlreadyUpToDate = "nq_kIsAlreadyUpToDateKey";
inline constexpr const char *kIsAlreadyCancelUpdateICloud = "nq_kIsAlreadyCancelUpdateICloud";
inline constexpr const char *kZoneChangesTokenSuffix = "zoneChangesTokenKey";         // after a class name
inline constexpr const char *kCustomZoneCreated = "NummosZonehasCustomZoneCreatedKey";
inline constexpr const char *kHasRatedAppPrefix = "nm_UserDefaultHasRatedAppKey";    // + short version
inline constexpr const char *kGuidePrefix = "nmud_";                                 // + screen class name
inline constexpr const char *kDragdownOperShow = "nm_UserDefaultDragdownOperShowKey";
inline constexpr const char *kIsFirstLoadCategoryList = "kIsFirstLoadCategoryList";
inline constexpr const char *kHomeLineChartShouldShowInfo = "nm_UserDefaultHomeLineChartShouldShowInfoKey";
inline constexpr const char *kHasPushLocalToICloud = "kHasPushLocalToICloudKey";
inline constexpr const char *kIsCategorySynced = "nm_is_category_synced";
inline constexpr const char *kICloudLatestUpdateDate = "ilcoudlatestUpdateDate";
inline constexpr const char *kDatabaseChangesToken = "databaseChangesTokenKey";
inline constexpr const char *kSubscriptionIsLocallyCached = "subscriptionIsLocallyCachedKey";
inline constexpr const char *kCloudUserRecordName = "nm_cloud_user_record_name";
inline constexpr const char *kIsFirstOpenAPP = "kIsFirstOpenAPPKey";
inline constexpr const char *kCustomThemeValue = "CUSTOM";
inline constexpr const char *kDefaultHomeDayColor = "#02D39A";
} // namespace NMUserDefaultsKeys

class NMUserDefaults {
public:
    enum class PasscodeState { None, Set, Error };
    enum class PasscodeCheck { Match, Mismatch, NoPasscode, Error };

    // Generic pair: a null value removes the key, an empty key does nothing; every write is
    // synchronised at once. A write the disk refuses is logged (naming the settings file),
    // posted as kSettingsNotSavedNotification and returns false; the value stays in memory and
    // is written with the next successful write.
    static bool nm_saveObject(const QVariant &object, const QString &key);
    // Posted (any thread) when a setting could not be written to the settings file.
    static constexpr const char *kSettingsNotSavedNotification = "NMSettingsNotSavedNotification";
    static QVariant nm_objectForKey(const QString &key);

    static bool soundEffectEnabled();
    static void setSoundEffectEnabled(bool enabled);
    static bool impactFeedbackEnabled();
    static void setImpactFeedbackEnabled(bool enabled);
    static bool specialEffectEnabled();
    static void setSpecialEffectEnabled(bool enabled);
    static qint64 skinStyle();
    static void setSkinToggleStyle(qint64 style);
    static bool haveSetCustomThemeImage();
    static bool needBudgetOverCostTip();
    static void setBudgetOverCostTip(bool need);
    static bool haveSynchronizedDataFromICloud();

    // The passcode. The keychain holds only a salted hash: the digits cannot be read back, so
    // the lock verifies instead of comparing texts. Errors fail closed for a passcode that was
    // set: the settings note its keychain then.
    // Error: a passcode was set and its keychain cannot be read now (the lock stays on). A
    // keychain that cannot be read when none was set gives None.
    static PasscodeState passcodeState();
    // YES when a passcode is set, and also when its keychain cannot tell (the lock stays on).
    static bool haveSetPasscode();
    // The file of the keychain that holds (or would hold) the passcode; empty when it is the
    // desktop's keyring.
    static QString passcodeKeychainFile();
    static PasscodeCheck verifyPasscode(const QString &passcode);
    // A passcode stores its hash, replacing any earlier one; an empty text removes it.
    static bool setPasscode(const QString &passcode);
    // Moves a passcode that an earlier version left in the user defaults into the keychain; the
    // key is removed only after the keychain write succeeded. Returns whether nothing is left
    // to move.
    static bool migrateLegacyPasscode();

    // Writes to the app-group suite go through its serial writer, a batch at a time; false
    // when the file could not be written.
    static bool widgetSetObject(const QVariant &value, const QString &key);
    static bool widgetSetValues(const QVariantMap &batch);
};
