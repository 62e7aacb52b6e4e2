/*
 * Checks the shipped desktop entry for the glance launcher against the code's list of glance kinds
 * and the string tables. readDesktopFile parses the file into groups of raw key-value strings and
 * records the last problem it met in error. expectNamesFromTables compares each localized Name or
 * Comment with the text in the table for that language. The test expects exactly one Desktop Entry
 * group plus one Desktop Action group per kind, with matching Exec lines.
 */
#include "GlanceKind.h"
#include "NMStringsFileReader.h"
#include "WidgetStrings.h"

#include <QFile>
#include <QHash>
#include <gtest/gtest.h>

using namespace nm;

namespace {

using Group = QHash<QString, QString>;

// The groups of a Desktop Entry file, read line by line: "[name]", "key=value", comments.
// Values stay as written (a list keeps its ";").
QHash<QString, Group> readDesktopFile(const QString &path, QString *error)
{
    QHash<QString, Group> groups;
    QFile file(path);
    // On failure the error is set and an empty map is returned; the caller's check on error then
    // stops the test.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "cannot open " + path;
        return {};
    }
    QString current;
    int number = 0;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
        ++number;
        // Blank lines and # comments are skipped. A line counts as a group header only when it
        // both starts with [ and ends with ].
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            current = line.mid(1, line.size() - 2);
            // A repeated group is reported, and its earlier keys are lost, because insert replaces
            // the group with an empty one.
            if (groups.contains(current))
                *error = "group twice: " + current;
            groups.insert(current, {});
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // eq <= 0 rejects both a line with no = and a line that starts with =, that is, one with
        // an empty key. Later messages overwrite earlier ones, so error keeps only the last
        // problem.
        if (current.isEmpty() || eq <= 0) {
            *error = QString("line %1 is not in a group or has no key").arg(number);
            continue;
        }
        const QString key = line.left(eq);
        if (groups[current].contains(key))
            *error = "key twice: " + key;
        // Only the first = splits the line, so a value may itself contain =.
        groups[current].insert(key, line.mid(eq + 1));
    }
    return groups;
}

// The desktop's locale names and the string-table folders they read.
const std::pair<const char *, const char *> kLanguages[] = {
    {"", "en"}, {"zh_CN", "zh-Hans"}, {"zh_TW", "zh-Hant"}, {"ja", "ja"}, {"es", "es"}};

void expectNamesFromTables(const Group &group, const QString &nameKey, const QString &field = "Name")
{
    for (const auto &[locale, folder] : kLanguages) {
        const auto table = NMStringsFileReader::readFile(WidgetStrings::tablePath(folder));
        ASSERT_TRUE(table.has_value()) << folder;
        ASSERT_TRUE(table->contains(nameKey)) << folder;
        // The English table fills the plain key and each other language fills the bracketed one.
        // For example, zh_CN with field Name checks Name[zh_CN].
        const QString key = *locale ? QString("%1[%2]").arg(field, locale) : field;
        EXPECT_EQ(group.value(key), table->value(nameKey)) << key.toStdString();
    }
}

} // namespace

TEST(GlanceDesktopFile, OffersEachKindAsAnAction)
{
    QString error;
    const auto groups = readDesktopFile(NM_SOURCE_ROOT "/resources/nummoglance.desktop", &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    const Group entry = groups.value("Desktop Entry");
    EXPECT_EQ(entry.value("Type"), "Application");
    EXPECT_EQ(entry.value("Exec"), "Nummoglance --kind today_balance");
    EXPECT_EQ(entry.value("Icon"), "nummo");
    EXPECT_EQ(entry.value("Categories"), "Office;Finance;");
    expectNamesFromTables(entry, "glance_displayname");
    expectNamesFromTables(entry, "glance_description", "Comment");

    // Actions lists the kinds in glanceKindNames order, each followed by ';', including the last
    // one.
    EXPECT_EQ(entry.value("Actions"), glanceKindNames().join(';') + ';');
    for (GlanceKind kind : kGlanceKinds) {
        const QString name = glanceKindName(kind);
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(groups.contains("Desktop Action " + name));
        const Group action = groups.value("Desktop Action " + name);
        EXPECT_EQ(action.value("Exec"), "Nummoglance --kind " + name);
        expectNamesFromTables(action, glanceDisplayNameKey(kind));
    }
    // Nothing but the entry and its actions.
    EXPECT_EQ(groups.size(), 1 + std::size(kGlanceKinds));
}
