/*
 * Tests the widget string tables and the mapping from locale tags to table folders. LanguageScope
 * forces WidgetStrings to one language for its lifetime and clears the override when destroyed, so
 * the next test gets the device language again. A lookup falls back to English for an unknown
 * language and to the key itself for a missing key. Every folder listed by LanguageFolders must
 * carry the same keys, each with a non-blank text.
 */
#include "LanguageFolders.h"
#include "NMStringsFileReader.h"
#include "WidgetStrings.h"

#include <gtest/gtest.h>
#include <set>

using nm::WidgetStrings;

namespace {
// Scopes do not stack: a destructor clears the override completely instead of restoring an outer
// scope's language.
struct LanguageScope {
    explicit LanguageScope(const QString &id) { WidgetStrings::setLanguageForTesting(id); }
    ~LanguageScope() { WidgetStrings::setLanguageForTesting({}); }
};
} // namespace

TEST(WidgetStrings, EachLanguageHasItsOwnTexts)
{
    const struct {
        const char *id;
        QString rest;
        QString earn;
    } cases[] = {{"en", "Left", "Income"},
                 {"zh-Hans", QStringLiteral("剩余"), QStringLiteral("收入")},
                 {"zh-Hant", QStringLiteral("剩餘"), QStringLiteral("收入")},
                 {"ja", QStringLiteral("残り"), QStringLiteral("収入")},
                 {"es", "Quedan", "Ingresos"}};
    for (const auto &c : cases) {
        LanguageScope scope(c.id);
        // Two keys per language are enough to tell the tables apart. The two Chinese tables share
        // the text for earn but differ for the budget rest.
        EXPECT_EQ(WidgetStrings::text("widget_month_budget_rest"), c.rest) << c.id;
        EXPECT_EQ(WidgetStrings::text("earn"), c.earn) << c.id;
    }
    LanguageScope english("en");
    EXPECT_EQ(WidgetStrings::text("widget_today_displayname"), "Today");
    EXPECT_EQ(WidgetStrings::text("cost"), "New record");
}

TEST(WidgetStrings, MissingKeyShowsTheKey)
{
    LanguageScope scope("ja");
    EXPECT_EQ(WidgetStrings::text("no_such_widget_key"), "no_such_widget_key");
    // A null key comes back as a null string, following the rule that a missing key shows itself.
    EXPECT_EQ(WidgetStrings::text(QString()), QString());
}

TEST(WidgetStrings, AnUnknownLanguageReadsEnglish)
{
    LanguageScope scope("xx");
    EXPECT_EQ(WidgetStrings::text("widget_month_budget_rest"), "Left");
}

TEST(WidgetStrings, EveryTableHasTheSameKeys)
{
    // The English table is the reference: its keys must be exactly this set, and each other folder
    // must match it.
    const auto english = NMStringsFileReader::readFile(WidgetStrings::tablePath("en"));
    ASSERT_TRUE(english);
    const std::set<QString> expectedKeys = {
        "widget_today_displayname", "widget_today_description", "widget_month_displayname",
        "widget_month_description", "widget_budget_displayname", "widget_budget_description",
        "widget_today_cost",        "widget_month_cost",        "earn",
        "widget_month_budget_rest", "today_view_displayname",   "today_balance",
        "month_balance",            "cost",                     "glance_displayname",
        "glance_description",       "figures_unreadable",       "figures_unreadable_hint"};
    const QStringList keys = english->keys();
    EXPECT_EQ(std::set<QString>(keys.begin(), keys.end()), expectedKeys);
    // A missing, extra or blank entry in any language folder fails, with the folder id and the
    // reader's error in the message.
    for (const QString &id : nm::LanguageFolders::ids()) {
        QString error;
        const auto table = NMStringsFileReader::readFile(WidgetStrings::tablePath(id), &error);
        ASSERT_TRUE(table) << id.toStdString() << ": " << error.toStdString();
        const QStringList ks = table->keys();
        EXPECT_EQ(std::set<QString>(ks.begin(), ks.end()), expectedKeys) << id.toStdString();
        for (auto it = table->begin(); it != table->end(); ++it)
            EXPECT_FALSE(it.value().trimmed().isEmpty()) << id.toStdString() << " " << it.key().toStdString();
    }
}

TEST(LanguageFolders, TagsAndLocaleNames)
{
    // Both BCP 47 tags and POSIX locale names are accepted. Region, encoding and @modifier are
    // dropped, and Chinese picks Hans or Hant by script or by region. Anything unsupported,
    // including bare zh, C, the empty tag and "_", falls back to en.
    const struct {
        const char *tag;
        const char *id;
    } cases[] = {{"en-US", "en"},         {"en", "en"},           {"ja-JP", "ja"},       {"ja_JP.UTF-8", "ja"},
                 {"es-419", "es"},        {"es_ES@euro", "es"},   {"zh-Hans-CN", "zh-Hans"},
                 {"zh_CN.UTF-8", "zh-Hans"}, {"zh-SG", "zh-Hans"}, {"zh-Hant", "zh-Hant"},
                 {"zh_TW.UTF-8", "zh-Hant"}, {"zh-HK", "zh-Hant"}, {"zh-Hant-MO", "zh-Hant"},
                 {"zh", "en"},            {"fa_IR.UTF-8", "en"},  {"de_DE@euro", "en"},  {"C", "en"},
                 {"", "en"},              {"_", "en"}};
    for (const auto &c : cases)
        EXPECT_EQ(nm::LanguageFolders::idForTag(QString::fromLatin1(c.tag)), c.id) << c.tag;
    EXPECT_EQ(nm::LanguageFolders::ids(), (QStringList{"en", "zh-Hans", "zh-Hant", "ja", "es"}));
    // Whatever the machine's locale is, deviceId must be one of the listed folders.
    EXPECT_TRUE(nm::LanguageFolders::ids().contains(nm::LanguageFolders::deviceId()));
}
