/*
 * Checks the NMUserDefaults settings facade and its passcode handling against the shared
 * nm::UserDefaults stores and a swappable keychain. Settings tests write through NMUserDefaults.
 * They then call nm::UserDefaults::resetShared to act as a restart and read the values back, or
 * they open the app-group file with a second nm::UserDefaults reader. Passcode tests first install
 * an nm::MemorySecretStore through useMemoryKeychain, so each one sees an empty keychain whose
 * reads, writes and removes can be made to fail. filesContaining scans the test root on disk to
 * show that passcode digits never reach a file in plain text, and the last test drives
 * nm::FileSecretStore directly.
 */
#include "NMUserDefaults.h"
#include "PasscodeStore.h"
#include "SecretStore.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

using namespace NMUserDefaultsKeys;

namespace {

// Installs a fresh in-memory store as the shared keychain and returns it, so the test can inspect
// raw items, count writes and switch failures on while NMUserDefaults passcode calls go through
// it.
std::shared_ptr<nm::MemorySecretStore> useMemoryKeychain()
{
    auto store = std::make_shared<nm::MemorySecretStore>();
    nm::Keychain::setSharedForTesting(store);
    return store;
}

// Every file under the test's folders whose bytes contain the text.
QStringList filesContaining(const QByteArray &needle)
{
    QStringList hits;
    // Hidden files are listed and subdirectories walked, so a settings file kept under a
    // dot-directory is still scanned.
    QDirIterator it(nmtest::testRoot(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened is skipped rather than failing the scan, and the whole file
        // is searched, so a match anywhere in its bytes counts.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            hits << path;
    }
    return hits;
}

} // namespace

// The first block expects the values an empty store yields. The second writes four settings,
// restarts, and expects exactly those four changed, while impact feedback, never written, keeps
// its default of true.
TEST(Settings, FreshInstallDefaultsAndRestart)
{
    EXPECT_TRUE(NMUserDefaults::soundEffectEnabled());
    EXPECT_TRUE(NMUserDefaults::impactFeedbackEnabled());
    EXPECT_TRUE(NMUserDefaults::specialEffectEnabled());
    EXPECT_EQ(NMUserDefaults::skinStyle(), 0);
    EXPECT_FALSE(NMUserDefaults::needBudgetOverCostTip());
    EXPECT_FALSE(NMUserDefaults::haveSetCustomThemeImage());
    EXPECT_FALSE(NMUserDefaults::haveSynchronizedDataFromICloud());

    NMUserDefaults::setSoundEffectEnabled(false);
    NMUserDefaults::setSpecialEffectEnabled(false);
    NMUserDefaults::setSkinToggleStyle(2);
    NMUserDefaults::setBudgetOverCostTip(true);
    // Drops the shared in-memory instance so the next reads reload what was persisted; without it
    // the checks below would only read back the cache.
    nm::UserDefaults::resetShared(); // restart
    EXPECT_FALSE(NMUserDefaults::soundEffectEnabled());
    EXPECT_TRUE(NMUserDefaults::impactFeedbackEnabled());
    EXPECT_FALSE(NMUserDefaults::specialEffectEnabled());
    EXPECT_EQ(NMUserDefaults::skinStyle(), 2);
    EXPECT_TRUE(NMUserDefaults::needBudgetOverCostTip());
    // The flag must come back as a real bool, not as text or a number, so the persisted type
    // survives the restart.
    EXPECT_EQ(nm::UserDefaults::standardUserDefaults().objectForKey(kSoundEffect).typeId(), QMetaType::Bool);
}

TEST(Settings, GenericPairAndHomeColour)
{
    // Saving an invalid QVariant removes the key, so the later read is invalid rather than an
    // empty string.
    NMUserDefaults::nm_saveObject("x", "nmud_NMHomeViewController");
    EXPECT_EQ(NMUserDefaults::nm_objectForKey("nmud_NMHomeViewController").toString(), "x");
    NMUserDefaults::nm_saveObject(QVariant(), "nmud_NMHomeViewController");
    EXPECT_FALSE(NMUserDefaults::nm_objectForKey("nmud_NMHomeViewController").isValid());
    // With an empty key, reading that key afterwards still gives an invalid variant.
    NMUserDefaults::nm_saveObject("y", QString());
    EXPECT_FALSE(NMUserDefaults::nm_objectForKey(QString()).isValid());

    struct Case { QVariant colour; bool custom; };
    // haveSetCustomThemeImage is true only for the literal "CUSTOM"; a hex colour or a removed
    // value both read as false.
    for (const Case &c : {Case{"#F66771", false}, Case{"CUSTOM", true}, Case{QVariant(), false}}) {
        NMUserDefaults::nm_saveObject(c.colour, kHomeDayColor);
        EXPECT_EQ(NMUserDefaults::haveSetCustomThemeImage(), c.custom) << c.colour.toString().toStdString();
    }
    // Only the key's presence matters here, so a stored false still reports the data as
    // synchronized.
    NMUserDefaults::nm_saveObject(false, kSyncICloud);
    EXPECT_TRUE(NMUserDefaults::haveSynchronizedDataFromICloud()); // any value counts
}

TEST(Settings, WidgetValuesReachTheAppGroupFile)
{
    // Widget values go to the app-group store, not the standard one, which is why the reader below
    // opens the group's file.
    NMUserDefaults::widgetSetValues({{"nm_widgetTodayCostKey", "$12.00"}, {"nm_widgetMonCostKey", "$99.50"}});
    NMUserDefaults::widgetSetObject("+$1.00;20240310", "nm_UserDefaultTodayExpenseKey");
    // Writes the group store to disk before a second reader opens the same file; without it the
    // reader could see an older file.
    nm::UserDefaults::appGroup().flush();
    nm::UserDefaults reader(nm::UserDefaults::appGroup().filePath()); // another program of the group
    EXPECT_EQ(reader.stringForKey("nm_widgetTodayCostKey"), "$12.00");
    EXPECT_EQ(reader.stringForKey("nm_widgetMonCostKey"), "$99.50");
    EXPECT_EQ(reader.stringForKey("nm_UserDefaultTodayExpenseKey"), "+$1.00;20240310");
}

TEST(Passcode, SetVerifyRemoveWithoutDigitsAnywhere)
{
    auto keychain = useMemoryKeychain();
    EXPECT_EQ(NMUserDefaults::passcodeState(), NMUserDefaults::PasscodeState::None);
    EXPECT_FALSE(NMUserDefaults::haveSetPasscode());
    // setPasscode returns a bool because a keychain write can fail, as the next test shows.
    ASSERT_TRUE(NMUserDefaults::setPasscode("482913"));
    EXPECT_TRUE(NMUserDefaults::haveSetPasscode());
    EXPECT_EQ(NMUserDefaults::verifyPasscode("482913"), NMUserDefaults::PasscodeCheck::Match);
    EXPECT_EQ(NMUserDefaults::verifyPasscode("482914"), NMUserDefaults::PasscodeCheck::Mismatch);
    const QByteArray item = keychain->rawItem(nm::PasscodeStore::service(), nm::PasscodeStore::account());
    // The item is a salted PBKDF2-SHA256 record whose text begins with the 100000 iteration count,
    // and it holds no plain digits.
    EXPECT_TRUE(item.startsWith("pbkdf2-sha256$100000$"));
    EXPECT_FALSE(item.contains("482913"));
    // Settings are flushed first so that anything written about the passcode is on disk before the
    // scan.
    nm::UserDefaults::standardUserDefaults().synchronize();
    EXPECT_TRUE(filesContaining("482913").isEmpty());

    // The same passcode set twice is stored with different salts.
    ASSERT_TRUE(NMUserDefaults::setPasscode("482913"));
    EXPECT_NE(keychain->rawItem(nm::PasscodeStore::service(), nm::PasscodeStore::account()), item);

    // An empty passcode removes the item, and verification then reports NoPasscode rather than
    // Mismatch.
    ASSERT_TRUE(NMUserDefaults::setPasscode(QString()));
    EXPECT_FALSE(NMUserDefaults::haveSetPasscode());
    EXPECT_EQ(NMUserDefaults::verifyPasscode("482913"), NMUserDefaults::PasscodeCheck::NoPasscode);
}

TEST(Passcode, KeychainErrorsFailClosed)
{
    auto keychain = useMemoryKeychain();
    ASSERT_TRUE(NMUserDefaults::setPasscode("111111"));
    // With reads failing, the state is Error and haveSetPasscode stays true, so an unreadable
    // keychain does not unlock the app.
    keychain->setFailReads(true);
    EXPECT_EQ(NMUserDefaults::passcodeState(), NMUserDefaults::PasscodeState::Error);
    EXPECT_TRUE(NMUserDefaults::haveSetPasscode());
    EXPECT_EQ(NMUserDefaults::verifyPasscode("111111"), NMUserDefaults::PasscodeCheck::Error);
    keychain->setFailReads(false);
    // A failed write leaves the old item in place, so "111111" still matches.
    keychain->setFailWrites(true);
    EXPECT_FALSE(NMUserDefaults::setPasscode("222222"));
    EXPECT_EQ(NMUserDefaults::verifyPasscode("111111"), NMUserDefaults::PasscodeCheck::Match);
    // Writes and removes both fail here, so clearing the passcode reports false and the passcode
    // stays set.
    keychain->setFailRemoves(true);
    EXPECT_FALSE(NMUserDefaults::setPasscode(QString()));
    EXPECT_TRUE(NMUserDefaults::haveSetPasscode());

    // A damaged item is an error, not "no passcode".
    keychain->setFailWrites(false);
    // Stores bytes that are no hash record; verification must report Error, not Mismatch or
    // NoPasscode.
    keychain->write(nm::PasscodeStore::service(), nm::PasscodeStore::account(), "garbage");
    EXPECT_EQ(NMUserDefaults::verifyPasscode("111111"), NMUserDefaults::PasscodeCheck::Error);
}

// Which keychain holds a set passcode is noted in the settings; without that note (or with one
// this program does not know) a keychain that cannot be read locks nobody out, while one that
// holds a set passcode stays closed. A passcode found in the keychain always counts.
TEST(Passcode, AnUnreadableKeychainFailsClosedOnlyForAPasscodeThatWasSet)
{
    // setPasscode records the keychain's name under this key, "memory" for the in-memory store, as
    // checked below.
    const QString noteKey = QStringLiteral("nm_UserDefaultPasscodeBackendKey");
    using State = NMUserDefaults::PasscodeState;
    const struct {
        const char *name;
        bool passcode;
        const char *note; // replaces the note; null keeps it
        bool failReads;
        State state;
    } cases[] = {
        {"nothing set, keychain sound", false, nullptr, false, State::None},
        {"nothing set, keychain unreadable", false, nullptr, true, State::None},
        {"unknown note, keychain sound", false, "kwallet", false, State::None},
        {"unknown note, keychain unreadable", false, "kwallet", true, State::None},
        {"set", true, nullptr, false, State::Set},
        {"set, keychain unreadable", true, nullptr, true, State::Error},
        {"set, note lost", true, "", false, State::Set},
        {"set, note damaged", true, "kwallet", false, State::Set},
        {"set, note damaged, keychain unreadable", true, "kwallet", true, State::None},
    };
    // Each case gets its own keychain and a cleared note, so nothing carries over from the case
    // before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto keychain = useMemoryKeychain();
        NMUserDefaults::nm_saveObject(QVariant(), noteKey);
        if (c.passcode) {
            ASSERT_TRUE(NMUserDefaults::setPasscode("482913"));
            EXPECT_EQ(NMUserDefaults::nm_objectForKey(noteKey).toString(), "memory");
        }
        // An empty string ("note lost") and an unknown name both replace the note. Only in the
        // last case does an unknown note plus an unreadable keychain give None.
        if (c.note)
            NMUserDefaults::nm_saveObject(QString::fromLatin1(c.note), noteKey);
        keychain->setFailReads(c.failReads);
        EXPECT_EQ(NMUserDefaults::passcodeState(), c.state);
        // haveSetPasscode is true for both Set and Error, so only None counts as unlocked.
        EXPECT_EQ(NMUserDefaults::haveSetPasscode(), c.state != State::None);
        if (c.state == State::Error) {
            EXPECT_EQ(NMUserDefaults::verifyPasscode("482913"), NMUserDefaults::PasscodeCheck::Error);
        }
    }
    // Resets the testing override with null once all cases have run.
    nm::Keychain::setSharedForTesting(nullptr);
}

TEST(Passcode, LegacyValueMovesOnceIntoTheKeychain)
{
    auto keychain = useMemoryKeychain();
    NMUserDefaults::nm_saveObject("135790", kLegacyPasscode);
    // The first passcode query moves the plain legacy value: it makes one keychain write and
    // removes the legacy settings key.
    EXPECT_TRUE(NMUserDefaults::haveSetPasscode());
    EXPECT_FALSE(nm::UserDefaults::standardUserDefaults().hasKey(kLegacyPasscode));
    EXPECT_EQ(keychain->writeCount(), 1);
    EXPECT_EQ(NMUserDefaults::verifyPasscode("135790"), NMUserDefaults::PasscodeCheck::Match);
    nm::UserDefaults::resetShared();
    EXPECT_TRUE(NMUserDefaults::haveSetPasscode());
    // After the restart the legacy key is gone, so no second write happens.
    EXPECT_EQ(keychain->writeCount(), 1); // moved once
    nm::UserDefaults::standardUserDefaults().synchronize();
    EXPECT_TRUE(filesContaining("135790").isEmpty());
}

TEST(Passcode, FailedLegacyMoveKeepsTheKeyForTheNextStart)
{
    auto keychain = useMemoryKeychain();
    NMUserDefaults::nm_saveObject("246801", kLegacyPasscode);
    // With writes failing, the move cannot finish. The legacy value still counts as a set
    // passcode, is checked directly, and stays in settings for a later try.
    keychain->setFailWrites(true);
    EXPECT_TRUE(NMUserDefaults::haveSetPasscode()); // still locked
    EXPECT_EQ(NMUserDefaults::verifyPasscode("246801"), NMUserDefaults::PasscodeCheck::Match);
    EXPECT_EQ(NMUserDefaults::verifyPasscode("000000"), NMUserDefaults::PasscodeCheck::Mismatch);
    EXPECT_EQ(NMUserDefaults::nm_objectForKey(kLegacyPasscode).toString(), "246801");
    keychain->setFailWrites(false);
    // On the next start, with writes working again, the move completes and the legacy key is
    // removed.
    nm::UserDefaults::resetShared(); // next start
    EXPECT_TRUE(NMUserDefaults::haveSetPasscode());
    EXPECT_FALSE(nm::UserDefaults::standardUserDefaults().hasKey(kLegacyPasscode));
    EXPECT_EQ(NMUserDefaults::verifyPasscode("246801"), NMUserDefaults::PasscodeCheck::Match);
}

TEST(Keychain, FileStoreIsPrivateAndTellsAbsentFromBroken)
{
    const QString path = nmtest::testRoot() + "/data/Keychain.dat";
    nm::FileSecretStore store(path);
    // A missing file reads as NotFound, not Error, so a first start counts as having no secret.
    EXPECT_EQ(store.read("s", "a").status, nm::SecretStore::Status::NotFound);
    ASSERT_EQ(store.write("s", "a", "secret-hash"), nm::SecretStore::Status::Ok);
    // After the first write the file must be readable and writable by its owner, with no group or
    // other bits set.
    const QFileDevice::Permissions mode = QFile::permissions(path);
    EXPECT_TRUE(mode.testFlag(QFileDevice::ReadOwner) && mode.testFlag(QFileDevice::WriteOwner));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_FALSE(mode & others);
    const auto read = store.read("s", "a");
    EXPECT_EQ(read.status, nm::SecretStore::Status::Ok);
    EXPECT_EQ(read.data, "secret-hash");
    EXPECT_EQ(store.remove("s", "a"), nm::SecretStore::Status::Ok);
    EXPECT_EQ(store.read("s", "a").status, nm::SecretStore::Status::NotFound);
    // Removing an item that is already absent still returns Ok.
    EXPECT_EQ(store.remove("s", "a"), nm::SecretStore::Status::Ok);

    QFile broken(path);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{not json");
    broken.close();
    // Once the file holds bytes that are not valid JSON, reads report Error, and writes refuse
    // with Error too.
    EXPECT_EQ(store.read("s", "a").status, nm::SecretStore::Status::Error);
    EXPECT_EQ(store.write("s", "a", "x"), nm::SecretStore::Status::Error); // never overwrites what it cannot read

    // Without a session bus offering the Secret Service, the app uses this file.
    if (!nm::Keychain::secretServiceAvailable()) {
        // When the Secret Service is absent, the shared keychain must be this file store, kept
        // under a Nummo directory.
        auto shared = std::dynamic_pointer_cast<nm::FileSecretStore>(nm::Keychain::shared());
        ASSERT_TRUE(shared);
        EXPECT_TRUE(shared->filePath().endsWith("/Nummo/Keychain.dat"));
    }
}
