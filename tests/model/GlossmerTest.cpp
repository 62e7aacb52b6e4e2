/*
 * Tests the language switcher Glossmer and the reader of the strings tables it loads. Covered are:
 * how a device language tag picks one of five display languages; how a chosen language is stored
 * in the settings, posts one change notice and survives a restart; lookups and count or size
 * texts; per-object change handlers; the strings file syntax; and that every table holds every
 * English key and every key quoted in the sources. Tests use the shared instance and the shared
 * settings. The reset hook in HelpersTestHooks.cpp sets en-US before each test, so each test
 * starts in English.
 */
#include "Glossmer.h"
#include "NMStringsFileReader.h"
#include "NotificationCenter.h"
#include "ObjectExtensions.h"
#include "UserDefaults.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

namespace {

// Counts the language-change posts made while action runs, through an observer registered under a
// local owner object, and returns that count.
int countLanguagePosts(const std::function<void()> &action)
{
    int posts = 0;
    QObject owner;
    nm::NotificationCenter::defaultCenter().addObserver(&owner, kNotificationLanguageChanged,
                                                        [&](const nm::Notification &) { ++posts; });
    action();
    return posts;
}

} // namespace

TEST(Glossmer, DeviceLanguageTable)
{
    struct Case { const char *tag; const char *language; };
    // Tags outside the five languages, such as fr-FR and de, fall back to English. zh-SG counts as
    // simplified and zh-HK and zh-MO as traditional Chinese. The empty tag is passed on as "C".
    const Case cases[] = {
        {"zh-Hans-CN", "简体中文"}, {"zh-CN", "简体中文"}, {"zh-SG", "简体中文"}, {"zh_Hans", "简体中文"},
        {"zh-Hant-TW", "繁體中文"}, {"zh-TW", "繁體中文"}, {"zh-HK", "繁體中文"}, {"zh-MO", "繁體中文"},
        {"en-US", "English"},       {"fr-FR", "English"},  {"ja-JP", "日本語"},    {"ja", "日本語"},
        {"es-ES", "Español"},       {"es-419", "Español"}, {"de", "English"},      {"", "English"},
    };
    for (const Case &c : cases) {
        // The shared instance is dropped before the device language is set, so the next
        // sharedInstance call is built from this case's tag.
        Glossmer::resetShared();
        Glossmer::setDeviceLanguageForTesting(QString::fromLatin1(c.tag).isEmpty() ? QStringLiteral("C") : QString::fromLatin1(c.tag));
        EXPECT_EQ(Glossmer::sharedInstance().currentLanguage(), QString::fromUtf8(c.language)) << c.tag;
    }
    // Only the script part is kept after the language: "zh-Hans-CN" maps to the folder "zh-Hans".
    EXPECT_EQ(Glossmer::folderIdForLanguageTag("zh-Hans-CN"), "zh-Hans");
}

TEST(Glossmer, SetLanguageStoresPostsOnceAndSurvivesRestart)
{
    auto &g = Glossmer::sharedInstance();
    // English here comes from the en-US device language set by the reset hook.
    EXPECT_EQ(g.currentLanguage(), "English");
    EXPECT_EQ(countLanguagePosts([&] { EXPECT_TRUE(g.setLanguage(QStringLiteral("Español"))); }), 1);
    EXPECT_EQ(nm::UserDefaults::standardUserDefaults().stringForKey(kSaveLanguageDefaultKey), "Español");
    EXPECT_EQ(g.localizedStringForKey("cancel"), "Cancelar");
    // A name outside the five is refused with no post, and the earlier choice stays.
    EXPECT_EQ(countLanguagePosts([&] { EXPECT_FALSE(g.setLanguage(QStringLiteral("Deutsch"))); }), 0);
    EXPECT_EQ(g.currentLanguage(), "Español");

    // Both shared objects are rebuilt, and the settings are read again from their file, as in a
    // relaunch. Under a Japanese device the stored Español must still win.
    nm::UserDefaults::resetShared();
    Glossmer::resetShared();
    Glossmer::setDeviceLanguageForTesting("ja-JP");
    EXPECT_EQ(Glossmer::sharedInstance().currentLanguage(), "Español"); // the stored choice wins

    // A stored name that is not one of the five counts as absent.
    nm::UserDefaults::standardUserDefaults().setObject("Klingon", kSaveLanguageDefaultKey);
    // Klingon is treated as no stored choice, so the device tag ja-JP decides and gives 日本語.
    Glossmer::resetShared();
    EXPECT_EQ(Glossmer::sharedInstance().currentLanguage(), "日本語");
    // Turning saving off removes the stored key, not just future writes.
    Glossmer::sharedInstance().setSaveInUserDefaults(false);
    EXPECT_FALSE(nm::UserDefaults::standardUserDefaults().hasKey(kSaveLanguageDefaultKey));
}

TEST(Glossmer, LookupsAndNumberTexts)
{
    auto &g = Glossmer::sharedInstance();
    // A key missing from every table comes back unchanged as its own text.
    EXPECT_EQ(g.localizedStringForKey("no_such_key_anywhere"), "no_such_key_anywhere");
    EXPECT_EQ(NMLocalizedString("food"), "Food");
    EXPECT_EQ(g.availableLanguagesArray(),
              QStringList({"English", "简体中文", "繁體中文", "日本語", "Español"}));
    ASSERT_TRUE(g.setLanguage(QStringLiteral("日本語")));
    EXPECT_EQ(g.savingStringWithCount(3), QStringLiteral("3 レコードを保存する"));
    ASSERT_TRUE(g.setLanguage(QStringLiteral("Español")));
    EXPECT_EQ(g.erasingStringWithErasedCount(2), QStringLiteral("Se borran un total de 2 datos"));
    ASSERT_TRUE(g.setLanguage(QStringLiteral("English")));
    // English counts use the singular only at 1: zero and 12 both take "records".
    const std::pair<qint64, const char *> erased[] = {
        {7, "7 records erased"}, {1, "1 record erased"}, {0, "0 records erased"}, {12, "12 records erased"}};
    for (const auto &[count, text] : erased)
        EXPECT_EQ(g.erasingStringWithErasedCount(count), QString::fromUtf8(text));
    // 1234567 bytes is shown as 1.2 MB. Below it, 0 bytes reads "Zero KB", 512 stays in bytes and
    // 12345 rounds to 12 KB.
    EXPECT_EQ(g.uploadingStringWithFileCount(4, 1234567), QStringLiteral("4 records contain image,total size 1.2 MB"));
    EXPECT_EQ(Glossmer::fileSizeString(0), "Zero KB");
    EXPECT_EQ(Glossmer::fileSizeString(512), "512 bytes");
    EXPECT_EQ(Glossmer::fileSizeString(12345), "12 KB");
}

TEST(Glossmer, LanguageChangedHandlerFollowsTheObject)
{
    // Trace: setting the handler calls it at once with "English"; switching gives "繁體中文"; the
    // replacing handler is called at once too ("2:繁體中文"); then "2:English". The change to 日本語
    // after label is destroyed adds nothing.
    QStringList seen;
    {
        QObject label;
        nm_setLanguageChangedHandler(&label, [&](QObject *, const QString &language) { seen << language; });
        EXPECT_EQ(seen, QStringList({"English"}));
        Glossmer::sharedInstance().setLanguage(QStringLiteral("繁體中文"));
        // A second handler replaces the first.
        nm_setLanguageChangedHandler(&label, [&](QObject *, const QString &language) { seen << "2:" + language; });
        Glossmer::sharedInstance().setLanguage(QStringLiteral("English"));
    }
    Glossmer::sharedInstance().setLanguage(QStringLiteral("日本語")); // the object is gone
    EXPECT_EQ(seen, QStringList({"English", "繁體中文", "2:繁體中文", "2:English"}));
}

TEST(StringsReader, ParsesTheFormat)
{
    const QByteArray text = R"(/* header
 comment */
"a" = "1";   // trailing comment
"quote" = "say \"hi\"\n\tnext \\ end";
bare_key = "x";
"uni" = "\U00e9\u4e2d";
"same";
)";
    QString error;
    const auto table = NMStringsFileReader::parse(text, &error);
    ASSERT_TRUE(table) << error.toStdString();
    EXPECT_EQ(table->value("a"), "1");
    EXPECT_EQ(table->value("quote"), "say \"hi\"\n\tnext \\ end");
    EXPECT_EQ(table->value("bare_key"), "x");
    EXPECT_EQ(table->value("uni"), QStringLiteral("é中"));
    EXPECT_EQ(table->value("same"), "same");

    // These are rejected in turn: a missing semicolon, a missing '=', an unterminated string, an
    // unclosed comment and a missing key.
    for (const char *bad : {"\"a\" = \"1\"", "\"a\" \"1\";", "\"a\" = \"1;", "/* open", "= \"x\";"})
        EXPECT_FALSE(NMStringsFileReader::parse(bad).has_value()) << bad;
    // A UTF-16 text starting with the FF FE byte-order mark must parse like UTF-8.
    QByteArray utf16("\xFF\xFE", 2);
    const QString s = QStringLiteral("\"k\" = \"v\";");
    utf16.append(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    EXPECT_EQ(NMStringsFileReader::parse(utf16)->value("k"), "v");
}

TEST(StringTables, EveryKeyInEveryLanguage)
{
    std::map<QString, NMStringsFileReader::Table> tables;
    for (const QString &id : Glossmer::fileNames()) {
        QString error;
        auto table = NMStringsFileReader::readFile(Glossmer::tablePath(id), &error);
        ASSERT_TRUE(table) << id.toStdString() << ": " << error.toStdString();
        tables[id] = *table;
    }
    const auto &english = tables["en"];
    // At least 80 English keys guards against an empty or truncated English table passing the
    // comparisons below.
    EXPECT_GE(english.size(), 80);
    for (const auto &[id, table] : tables) {
        for (auto it = english.begin(); it != english.end(); ++it) {
            EXPECT_TRUE(table.contains(it.key())) << id.toStdString() << " lacks " << it.key().toStdString();
            EXPECT_FALSE(table.value(it.key()).trimmed().isEmpty()) << id.toStdString() << " " << it.key().toStdString();
        }
        // With every English key present, equal sizes also mean no table has keys that English
        // lacks.
        EXPECT_EQ(table.size(), english.size()) << id.toStdString();
    }

    // Keys used in code: NMLocalizedString("…"), localizedStringForKey("…") and NM_LOCALIZED_KEY("…").
    const QRegularExpression use(
        R"re((?:NMLocalizedString|localizedStringForKey|NM_LOCALIZED_KEY)\(\s*(?:QStringLiteral\(\s*)?"([^"]+)")re");
    std::set<QString> used;
    // Scans every .cpp and .h file under the source tree for literal keys passed to the three
    // lookup forms, including keys wrapped in QStringLiteral.
    QDirIterator it(QStringLiteral(NM_SOURCE_ROOT "/src"), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString source = QString::fromUtf8(file.readAll());
        for (auto m = use.globalMatch(source); m.hasNext();) {
            const QString key = m.next().captured(1);
            // The literal "key" is left out of the set and is not checked against the tables.
            if (key != QLatin1String("key"))
                used.insert(key);
        }
    }
    // A floor of 20 keys fails the test if the pattern stops matching the sources, instead of
    // letting an empty set pass.
    EXPECT_GE(used.size(), 20u);
    for (const QString &key : used) {
        for (const auto &[id, table] : tables)
            EXPECT_TRUE(table.contains(key)) << id.toStdString() << " lacks the key \"" << key.toStdString() << "\" used in code";
    }
}
