/*
 * Tests the reader of the shared app-group settings file that the widgets take their figures from.
 * Values reach the file in three ways: through UserDefaults::appGroup via store, as raw INI bytes
 * written to WidgetData::suitePath, or from a second process. They are read back through
 * WidgetData::load, whose WidgetFigures hands out the amounts, the budget progress and the period
 * title. The tests check the fallbacks when nothing, or a value that is not text, is stored. They
 * also check the strict parse of the progress text, that each load sees the last write, and that a
 * damaged, oversized or variant-bearing file reads as Unreadable. DefaultsBeforeAnyWrite asserts
 * that no suite file exists yet, so it needs a config folder that nothing has written to.
 */
#include "ChildProcess.h"
#include "UserDefaults.h"
#include "WidgetData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <clocale>
#include <optional>
#include <gtest/gtest.h>

using nm::WidgetData;

namespace {

// Writes one value through the shared app-group suite and synchronizes it. A failed ASSERT inside
// this void helper returns only from the helper, so the calling test records the failure but
// carries on.
void store(const QString &key, const QVariant &value)
{
    auto &suite = nm::UserDefaults::appGroup();
    suite.setObject(value, key);
    ASSERT_TRUE(suite.synchronize());
}

// The value of key as a QSettings that has never seen the file parses it from disk.
QVariant parsedFromDisk(const QString &key)
{
    QTemporaryDir dir;
    const QString copy = dir.path() + "/copy.conf";
    // If the copy fails, for example because the suite was never written, the result is an invalid
    // QVariant. Its type then fails the string-type check in TextsSurviveTheFile.
    if (!QFile::copy(WidgetData::suitePath(), copy))
        return {};
    return QSettings(copy, QSettings::IniFormat).value(key);
}

} // namespace

TEST(WidgetData, DefaultsBeforeAnyWrite)
{
    // Every expectation below reads from a missing file, so a suite left behind by earlier code
    // must stop the test here.
    ASSERT_FALSE(QFile::exists(WidgetData::suitePath()));
    const QString yen = WidgetData::defaultAmount();
    // The default amount is one character outside ASCII followed by 0.00. That is five UTF-16
    // units but seven UTF-8 bytes, because the first character alone takes 7 - 4 = 3 bytes.
    EXPECT_EQ(yen, QStringLiteral(u"\uFFE50.00"));
    EXPECT_EQ(yen.size(), 5);
    EXPECT_EQ(yen.toUtf8().size(), 7);
    EXPECT_EQ(WidgetData::load().todayCost(), yen);
    EXPECT_EQ(WidgetData::load().todayEarn(), yen);
    EXPECT_EQ(WidgetData::load().monthCost(), yen);
    EXPECT_EQ(WidgetData::load().monthEarn(), yen);
    EXPECT_EQ(WidgetData::load().budgetRest(), yen);
    // With nothing stored, the progress is zero and the period title falls back to the short name
    // of the current month.
    EXPECT_EQ(WidgetData::load().budgetProgress(), 0.0f);
    EXPECT_EQ(WidgetData::load().budgetPeriodTitle(), WidgetData::monthCaption());
    // todayValue and monthValue stay empty instead of taking a default, so the caller picks its
    // own fallback through value_or.
    EXPECT_FALSE(WidgetData::load().todayValue().has_value());
    EXPECT_FALSE(WidgetData::load().monthValue().has_value());
    EXPECT_EQ(WidgetData::load().todayValue().value_or(QStringLiteral("$0.00")), "$0.00");
}

TEST(WidgetData, SuiteIsTheAppGroupFile)
{
    EXPECT_EQ(WidgetData::suitePath(), nm::UserDefaults::appGroup().filePath());
    EXPECT_TRUE(WidgetData::suitePath().endsWith("/group.tovel.nummo/group.tovel.nummo.conf"));
    EXPECT_TRUE(WidgetData::suitePath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
}

TEST(WidgetData, AmountsAreReturnedAsStored)
{
    // Member pointers to the WidgetFigures getters let one loop check each amount key against the
    // getter that must read it.
    const struct {
        const char *key;
        QString (nm::WidgetFigures::*read)() const;
    } readers[] = {{nm::kWidgetTodayCostKey, &nm::WidgetFigures::todayCost},
                   {nm::kWidgetTodayEarnKey, &nm::WidgetFigures::todayEarn},
                   {nm::kWidgetMonCostKey, &nm::WidgetFigures::monthCost},
                   {nm::kWidgetMonEarnKey, &nm::WidgetFigures::monthEarn},
                   {nm::kWidgetBudgetRestKey, &nm::WidgetFigures::budgetRest}};
    int n = 0;
    for (const auto &r : readers) {
        // Each key gets a different text ($12.50, $12.51, ... $12.54), so a getter that reads the
        // wrong key fails the comparison.
        const QString text = QStringLiteral("$12.5%1").arg(n++);
        store(r.key, text);
        EXPECT_EQ((WidgetData::load().*r.read)(), text) << r.key;
    }
    // Empty text is text; other kinds of value are not.
    store(nm::kWidgetTodayCostKey, QString());
    EXPECT_EQ(WidgetData::load().todayCost(), QString());
    // storedText reports the empty string as present, which sets it apart from a missing key that
    // would read as the default.
    EXPECT_TRUE(WidgetData::load().storedText(nm::kWidgetTodayCostKey).has_value());
    // A string list and a byte array are not turned into text; both getters fall back to the
    // default amount.
    store(nm::kWidgetMonCostKey, QStringList{"a", "b"});
    EXPECT_EQ(WidgetData::load().monthCost(), WidgetData::defaultAmount());
    store(nm::kWidgetMonEarnKey, QByteArray("\x01\x02", 2));
    EXPECT_EQ(WidgetData::load().monthEarn(), WidgetData::defaultAmount());
}

TEST(WidgetData, ProgressParsesTheWholeText)
{
    // Only the whole text in plain C notation counts. Surrounding whitespace, a leading plus, a
    // decimal comma, trailing letters, nan, infinities and 1e60 (beyond float range) all read as
    // 0. A bare integer such as 2 reads as 2.0.
    const struct {
        const char *text;
        float expected;
    } cases[] = {{"0.00", 0.0f},  {"1.25", 1.25f}, {"0.35", 0.35f}, {"-0.5", -0.5f}, {" 0.5", 0},
                 {"\t0.5", 0},    {"0.5 ", 0},     {"", 0},         {"x", 0},        {"0.5x", 0},
                 {"nan", 0},      {"inf", 0},      {"-inf", 0},     {"1e60", 0},     {"0,35", 0},
                 {"+0.5", 0},     {"2", 2.0f}};
    for (const auto &c : cases) {
        store(nm::kWidgetBudgetProgressKey, QString::fromUtf8(c.text));
        EXPECT_FLOAT_EQ(WidgetData::load().budgetProgress(), c.expected) << '"' << c.text << '"';
        // The stored path and the bare parser are held to the same table, so the two cannot drift
        // apart.
        EXPECT_FLOAT_EQ(WidgetData::parseProgress(QString::fromUtf8(c.text)), c.expected) << '"' << c.text << '"';
    }
}

TEST(WidgetData, ProgressIgnoresTheLocale)
{
    // Both the Qt default locale and the C library locale are saved, switched to German, and put
    // back before the check. Later tests therefore run under the locales they started with.
    const QLocale before;
    const std::string cLocale = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // may be missing; from_chars ignores it either way
    store(nm::kWidgetBudgetProgressKey, QStringLiteral("0.35"));
    const float progress = WidgetData::load().budgetProgress();
    std::setlocale(LC_ALL, cLocale.c_str());
    QLocale::setDefault(before);
    EXPECT_FLOAT_EQ(progress, 0.35f);
}

TEST(WidgetData, PeriodTitle)
{
    // A stored empty string stays an empty title. An invalid QVariant counts as nothing stored and
    // falls back to the month caption.
    store(nm::kWidgetBudgetDurKey, QString());
    EXPECT_EQ(WidgetData::load().budgetPeriodTitle(), QString());
    store(nm::kWidgetBudgetDurKey, QStringLiteral("01.15 - 02.14"));
    EXPECT_EQ(WidgetData::load().budgetPeriodTitle(), "01.15 - 02.14");
    store(nm::kWidgetBudgetDurKey, QVariant());
    EXPECT_EQ(WidgetData::load().budgetPeriodTitle(), WidgetData::monthCaption());
}

TEST(WidgetData, CaptionsAndWeekdays)
{
    // The expected texts come from QLocale::system(), so the test holds under whatever locale the
    // machine runs.
    const QLocale system = QLocale::system();
    EXPECT_EQ(WidgetData::monthCaption(),
              system.standaloneMonthName(QDate::currentDate().month(), QLocale::ShortFormat));
    // 2024-03-03 is a Sunday, 2024-03-09 a Saturday.
    EXPECT_EQ(WidgetData::weekdayName(QDate(2024, 3, 3)), system.dayName(7, QLocale::LongFormat));
    // QLocale numbers the days from Monday as 1, so Sunday is 7 and Saturday is 6.
    EXPECT_EQ(WidgetData::weekdayName(QDate(2024, 3, 9)), system.dayName(6, QLocale::LongFormat));
    EXPECT_FALSE(WidgetData::weekdayName(QDate(2024, 3, 4)).isEmpty());
}

// Texts the app writes with characters that the INI format quotes or escapes must come back as
// one text, both through the reader and through a parse of the file itself.
TEST(WidgetData, TextsSurviveTheFile)
{
    // Each text holds something the INI writer has to quote or escape: commas, a semicolon, a
    // percent sign, a leading @, edge spaces, quotes, a backslash, or characters outside ASCII.
    const QString texts[] = {QStringLiteral("01,15 - 02,15"), QStringLiteral("a, b"), QStringLiteral("+$1.00;20240105"),
                             QStringLiteral("35%"), QStringLiteral(u"\uFFE512.50"), QStringLiteral("@String"),
                             QStringLiteral(" padded "), QStringLiteral("\"quoted\" \\ back"), QStringLiteral("MÄR")};
    for (const QString &text : texts) {
        store(nm::kWidgetBudgetDurKey, text);
        EXPECT_EQ(WidgetData::load().budgetPeriodTitle(), text);
        const QVariant parsed = parsedFromDisk(nm::kWidgetBudgetDurKey);
        // The raw parse must also give back a single QString. A list or another type here would
        // mean the text was not written in a form that reads back as one text.
        EXPECT_EQ(parsed.typeId(), QMetaType::QString) << text.toStdString();
        EXPECT_EQ(parsed.toString(), text);
    }
}

TEST(WidgetData, SecondWriteIsSeenByTheNextRead)
{
    // Two stores to the same key in a row; the second load must see the new value, not the first.
    store(nm::kWidgetTodayCostKey, QStringLiteral("$1.00"));
    EXPECT_EQ(WidgetData::load().todayCost(), "$1.00");
    store(nm::kWidgetTodayCostKey, QStringLiteral("$2.00"));
    EXPECT_EQ(WidgetData::load().todayCost(), "$2.00");
}

// A rewrite of the same length that keeps the file's time, as two writes within one
// millisecond do, is still read.
TEST(WidgetData, ARewriteOfTheSameLengthAndTimeIsRead)
{
    const QString path = WidgetData::suitePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    // Both writes have the same length and are pinned to the same modification time. Size and time
    // therefore cannot tell the two contents apart; only reading the bytes again does.
    const auto write = [&path](const QByteArray &amount) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray text = "[General]\nnm_widgetTodayCostKey=" + amount + "\n";
        ASSERT_EQ(file.write(text), text.size());
        ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(1700000000000), QFileDevice::FileModificationTime));
    };
    write("$12.50");
    EXPECT_EQ(WidgetData::load().todayCost(), "$12.50");
    write("$12.60");
    EXPECT_EQ(WidgetData::load().todayCost(), "$12.60");
}

// Another process replaces the file while this one keeps reading: each read sees the last
// write, including one of the same length as the one before.
TEST(WidgetData, WritesOfAnotherProcessAreSeen)
{
    const QString suite = WidgetData::suitePath();
    // The first load happens while the file is absent, so later loads must pick up a file that
    // appeared after this process first looked.
    EXPECT_EQ(WidgetData::load().todayCost(), WidgetData::defaultAmount());
    // The second value is exactly as long as the first. The third holds a comma that the writer
    // has to quote.
    const QString values[] = {QStringLiteral("$12.50"), QStringLiteral("$12.60"), QStringLiteral("01,15 - 02,15")};
    for (const QString &value : values) {
        ASSERT_TRUE(widgetkit_test::runChild({"write", suite, nm::kWidgetTodayCostKey, value}).ok);
        EXPECT_EQ(WidgetData::load().todayCost(), value);
    }
}

// A value the INI reader would decode through QDataStream ("@Variant(...)", however spelled)
// can claim a list of billions in a few bytes; such a suite is not read at all. What the app
// itself writes still is.
TEST(WidgetData, ASuiteThatMayHoldAVariantIsNotRead)
{
    // Each line follows a valid today cost, and read says whether that cost still comes back. The
    // first four spell the variant prefix directly, after a quoted list item, through escapes, or
    // with the @ quoted. The last three look similar but must not trip the check.
    const struct {
        const char *line;
        bool read;
    } cases[] = {
        {"nm_widgetMonEarnKey=@Variant(\\0\\0\\0\\v\\xff\\xff\\xff\\xf0)", false},
        {"nm_widgetMonEarnKey=\"a\", \\x40Variant(\\0\\0\\0\\v\\xff\\xff\\xff\\xf0)", false},
        {"nm_widgetMonEarnKey=\\100Variant(\\0\\0\\0\\v\\xff\\xff\\xff\\xf0)", false},
        {"nm_widgetMonEarnKey=\"@\"Variant(\\0\\0\\0\\v\\xff\\xff\\xff\\xf0)", false},
        {"nm_widgetMonEarnKey=@@Variant(x)", true},
        {"nm_widgetMonEarnKey=@ByteArray(\\x1\\x2)", true},
        {"nm_widgetMonEarnKey=\\\"quoted\\\" \\\\ back", true},
    };
    for (const auto &c : cases) {
        QFile file(WidgetData::suitePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray text = QByteArray("[General]\nnm_widgetTodayCostKey=$1.00\n") + c.line + "\n";
        ASSERT_EQ(file.write(text), text.size());
        file.close();
        const nm::WidgetFigures figures = WidgetData::load();
        EXPECT_EQ(figures.isUnreadable(), !c.read) << c.line;
        // When the suite is refused, no figure at all is read, so even the valid today cost gives
        // way to the default.
        EXPECT_EQ(figures.todayCost(), c.read ? QStringLiteral("$1.00") : WidgetData::defaultAmount()) << c.line;
    }
}

// A suite file that is there but cannot be read is told apart from one never written, and
// holds no figures at all: the widgets then say so instead of showing fallback amounts.
TEST(WidgetData, ADamagedOrOversizedSuiteReadsAsUnreadable)
{
    using State = nm::WidgetFigures::State;
    const QByteArray good = "[General]\nnm_widgetTodayCostKey=$1.00\n";
    // Blank lines up to size bytes in all.
    const auto padded = [&good](qint64 size) { return good + QByteArray(size - good.size(), '\n'); };
    // An empty file reads as Read, not Missing: only the file's existence decides that, and an
    // empty file simply holds no figures.
    const struct {
        const char *name;
        std::optional<QByteArray> bytes; // none: no file
        State state;
    } cases[] = {
        {"no file", std::nullopt, State::Missing},
        {"empty", QByteArray(), State::Read},
        {"the app's own", good, State::Read},
        {"at the size limit", padded(WidgetData::kMaxSuiteBytes), State::Read},
        {"a byte over the size limit", padded(WidgetData::kMaxSuiteBytes + 1), State::Unreadable},
        {"100 MB", padded(100 * 1000 * 1000), State::Unreadable},
        {"a line cut short", good + "nm_widgetMonCost", State::Unreadable},
        {"a section cut short", good + "[Gen", State::Unreadable},
        {"binary", QByteArray("\x7f\x45\x4c\x46\x02\x01\x01\0\0\0\xff\xfe\n\x13\x37", 16), State::Unreadable},
        {"a value the app never writes", good + "nm_widgetMonEarnKey=@Variant(\\0\\0\\0\\v\\xff\\xff\\xff\\xf0)\n",
         State::Unreadable},
    };
    const QString path = WidgetData::suitePath();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no file. The "no file" case therefore sees none, and a shorter
        // write cannot keep the tail of a longer one, since the open below does not truncate.
        QFile::remove(path);
        if (c.bytes) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(*c.bytes), c.bytes->size());
        }
        // fromBytes is checked directly only for sizes up to twice the limit, so the 100 MB case
        // goes through load alone.
        if (c.bytes && c.bytes->size() <= 2 * WidgetData::kMaxSuiteBytes) {
            EXPECT_EQ(nm::WidgetFigures::fromBytes(*c.bytes).state(), c.state);
        }
        // loadCount must rise by exactly one per load, whether or not the file could be read.
        const quint64 loads = WidgetData::loadCount();
        const nm::WidgetFigures figures = WidgetData::load();
        EXPECT_EQ(WidgetData::loadCount(), loads + 1);
        EXPECT_EQ(figures.state(), c.state);
        EXPECT_EQ(figures.isUnreadable(), c.state == State::Unreadable);
        // Only a readable file that begins with the good line exposes the today cost. An empty
        // file reads but holds nothing, and an unreadable file holds nothing even when its first
        // line is good.
        EXPECT_EQ(figures.storedText(nm::kWidgetTodayCostKey).has_value(),
                  c.state == State::Read && c.bytes && c.bytes->startsWith(good));
    }

    // A file this process may not read.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(good), good.size());
    file.close();
    // With every permission bit cleared, the file exists but opening it for reading should fail.
    // load must report that as Unreadable rather than Missing.
    ASSERT_TRUE(QFile::setPermissions(path, {}));
    if (!QFile(path).open(QIODevice::ReadOnly)) { // not when run as root
        EXPECT_TRUE(WidgetData::load().isUnreadable());
    }
}
