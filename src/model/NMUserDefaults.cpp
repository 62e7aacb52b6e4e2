#include "NMUserDefaults.h"

#include "NotificationCenter.h"
#include "PasscodeStore.h"
#include "UserDefaults.h"

#include <QSet>
#include <mutex>

using namespace NMUserDefaultsKeys;

namespace {

nm::UserDefaults &standard()
{
    return nm::UserDefaults::standardUserDefaults();
}

bool switchValue(const char *key)
{
    const QVariant value = standard().objectForKey(QString::fromLatin1(key));
    return value.isValid() ? value.toBool() : true; // never set reads as on
}

// The keychain kind that holds the passcode is noted (it is no secret) when the passcode is set
// and removed with it, so that an item in the Secret Service is never looked for in the file
// when the session bus is missing, and so that a keychain that cannot be read locks only a
// user who set a passcode.
const QString kPasscodeBackendKey = QStringLiteral("nm_UserDefaultPasscodeBackendKey");

struct PasscodeKeychain {
    std::shared_ptr<nm::SecretStore> store;
    // Whether the settings name it as the passcode's keychain.
    bool noted = false;
};

// The noted keychain; without a note, or with one this program does not know, the one the app
// uses now.
PasscodeKeychain passcodeKeychain()
{
    const QString kind = standard().stringForKey(kPasscodeBackendKey);
    if (nm::Keychain::isKnownBackend(kind))
        return {nm::Keychain::forBackend(kind), true};
    if (!kind.isEmpty()) {
        static std::mutex mutex;
        static QSet<QString> told;
        std::lock_guard lock(mutex);
        if (!told.contains(kind)) {
            told.insert(kind);
            qWarning("Nummo: the settings name an unknown passcode keychain \"%s\"; the note is ignored",
                     qPrintable(kind.left(64)));
        }
    }
    return {nm::Keychain::shared(), false};
}

nm::PasscodeStore passcodeStore()
{
    return nm::PasscodeStore(passcodeKeychain().store);
}

// Stores (or, for an empty text, removes) the passcode and keeps the note of its keychain.
bool writePasscode(const QString &passcode)
{
    auto secret = passcodeKeychain().store;
    nm::PasscodeStore store(secret);
    const bool ok = passcode.isEmpty() ? store.remove() : store.setPasscode(passcode);
    if (!ok)
        return false;
    if (passcode.isEmpty())
        standard().removeObjectForKey(kPasscodeBackendKey);
    else
        standard().setObject(nm::Keychain::backendName(secret.get()), kPasscodeBackendKey);
    standard().synchronize();
    return true;
}

// Serialises the legacy move, so that two first reads do not both run it.
std::mutex &passcodeMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

bool NMUserDefaults::nm_saveObject(const QVariant &object, const QString &key)
{
    if (key.isEmpty())
        return true;
    if (object.isValid() && !object.isNull())
        standard().setObject(object, key);
    else
        standard().removeObjectForKey(key);
    if (standard().synchronize())
        return true;
    qWarning("Nummo: the setting %s could not be written to %s; it applies until Nummo quits", qPrintable(key),
             qPrintable(standard().filePath()));
    nm::NotificationCenter::defaultCenter().post(QString::fromLatin1(kSettingsNotSavedNotification), key);
    return false;
}

QVariant NMUserDefaults::nm_objectForKey(const QString &key)
{
    if (key.isEmpty())
        return {};
    return standard().objectForKey(key);
}

bool NMUserDefaults::soundEffectEnabled() { return switchValue(kSoundEffect); }
void NMUserDefaults::setSoundEffectEnabled(bool enabled) { nm_saveObject(enabled, QString::fromLatin1(kSoundEffect)); }
bool NMUserDefaults::impactFeedbackEnabled() { return switchValue(kImpactFeedbackEffect); }
void NMUserDefaults::setImpactFeedbackEnabled(bool enabled) { nm_saveObject(enabled, QString::fromLatin1(kImpactFeedbackEffect)); }
bool NMUserDefaults::specialEffectEnabled() { return switchValue(kSpecialEffect); }
void NMUserDefaults::setSpecialEffectEnabled(bool enabled) { nm_saveObject(enabled, QString::fromLatin1(kSpecialEffect)); }

qint64 NMUserDefaults::skinStyle()
{
    return standard().integerForKey(QString::fromLatin1(kSkinToggleStyle));
}

void NMUserDefaults::setSkinToggleStyle(qint64 style)
{
    nm_saveObject(style, QString::fromLatin1(kSkinToggleStyle));
}

bool NMUserDefaults::haveSetCustomThemeImage()
{
    return standard().stringForKey(QString::fromLatin1(kHomeDayColor)) == QLatin1String(kCustomThemeValue);
}

bool NMUserDefaults::needBudgetOverCostTip()
{
    return standard().boolForKey(QString::fromLatin1(kNeedBudgetOverCostTip));
}

void NMUserDefaults::setBudgetOverCostTip(bool need)
{
    nm_saveObject(need, QString::fromLatin1(kNeedBudgetOverCostTip));
}

bool NMUserDefaults::haveSynchronizedDataFromICloud()
{
    return standard().hasKey(QString::fromLatin1(kSyncICloud));
}

bool NMUserDefaults::migrateLegacyPasscode()
{
    std::lock_guard lock(passcodeMutex());
    const QString key = QString::fromLatin1(kLegacyPasscode);
    if (!standard().hasKey(key))
        return true;
    const QString legacy = standard().stringForKey(key);
    if (!legacy.isEmpty() && !writePasscode(legacy))
        return false; // kept for the next start
    standard().removeObjectForKey(key);
    standard().synchronize();
    return true;
}

NMUserDefaults::PasscodeState NMUserDefaults::passcodeState()
{
    if (!migrateLegacyPasscode())
        return PasscodeState::Set; // the old passcode is still in force
    const PasscodeKeychain keychain = passcodeKeychain();
    switch (nm::PasscodeStore(keychain.store).presence()) {
    case nm::PasscodeStore::Presence::Present:
        return PasscodeState::Set;
    case nm::PasscodeStore::Presence::Absent:
        return PasscodeState::None;
    case nm::PasscodeStore::Presence::Error:
        break;
    }
    // No passcode was set: a keychain that cannot be read (it may hold only a sync password)
    // locks nobody out. One that holds a set passcode keeps the lock closed.
    return keychain.noted ? PasscodeState::Error : PasscodeState::None;
}

QString NMUserDefaults::passcodeKeychainFile()
{
    const PasscodeKeychain keychain = passcodeKeychain();
    const auto *file = dynamic_cast<const nm::FileSecretStore *>(keychain.store.get());
    return file ? file->filePath() : QString();
}

bool NMUserDefaults::haveSetPasscode()
{
    return passcodeState() != PasscodeState::None;
}

NMUserDefaults::PasscodeCheck NMUserDefaults::verifyPasscode(const QString &passcode)
{
    if (!migrateLegacyPasscode()) {
        // The keychain refused the move; the old value still guards the lock.
        const QString legacy = standard().stringForKey(QString::fromLatin1(kLegacyPasscode));
        const QByteArray a = legacy.toUtf8(), b = passcode.toUtf8();
        unsigned char diff = a.size() == b.size() ? 0 : 1;
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
            diff |= static_cast<unsigned char>(a[i] ^ b[i]);
        return diff == 0 ? PasscodeCheck::Match : PasscodeCheck::Mismatch;
    }
    switch (passcodeStore().verify(passcode)) {
    case nm::PasscodeStore::Verdict::Match:
        return PasscodeCheck::Match;
    case nm::PasscodeStore::Verdict::Mismatch:
        return PasscodeCheck::Mismatch;
    case nm::PasscodeStore::Verdict::NoPasscode:
        return PasscodeCheck::NoPasscode;
    case nm::PasscodeStore::Verdict::Error:
        break;
    }
    return PasscodeCheck::Error;
}

bool NMUserDefaults::setPasscode(const QString &passcode)
{
    std::lock_guard lock(passcodeMutex());
    const bool ok = writePasscode(passcode);
    if (ok && standard().hasKey(QString::fromLatin1(kLegacyPasscode))) {
        // A new choice replaces whatever an earlier version left behind.
        standard().removeObjectForKey(QString::fromLatin1(kLegacyPasscode));
        standard().synchronize();
    }
    return ok;
}

bool NMUserDefaults::widgetSetObject(const QVariant &value, const QString &key)
{
    if (key.isEmpty())
        return true;
    return widgetSetValues({{key, value}});
}

bool NMUserDefaults::widgetSetValues(const QVariantMap &batch)
{
    return batch.isEmpty() || nm::UserDefaults::appGroup().setValues(batch);
}
