/*
 * Tests key validation, the start-up of usage statistics and crash reporting, crash detection
 * across restarts, rating-prompt timing and the custom exception log format. The fixture resets
 * every shared service before and after each test and replaces the rating prompt's clock with a
 * lambda that reads the fixture's now field, so a test moves time by reassigning now. Results are
 * checked through files found with ServiceStore::path: lines in usage.log, the presence of
 * session.json and JSON lines in crash-reports.log. A restart is simulated by calling the reset
 * functions and starting again, so anything that survives this must come from stored state.
 */
#include "CrashReporter.h"
#include "RatingPrompt.h"
#include "ServiceKeys.h"
#include "ServiceStore.h"
#include "TestSupport.h"
#include "UsageStatistics.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace nm;

namespace {

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RatingPrompt::resetShared();
        UsageStatistics::resetForTesting();
        CrashReporter::resetForTesting();
        now = QDateTime(QDate(2024, 6, 1), QTime(9, 0), Qt::UTC);
        // The lambda captures this, so the clock always returns the current value of now even
        // after a test changes it.
        RatingPrompt::setNowForTesting([this] { return now; });
    }
    void TearDown() override
    {
        // The clock hook is cleared before the fixture object goes away, so no stored lambda keeps
        // a pointer to it.
        RatingPrompt::setNowForTesting({});
        RatingPrompt::resetShared();
        UsageStatistics::resetForTesting();
        CrashReporter::resetForTesting();
    }
    static int lines(const QString &file)
    {
        QFile f(ServiceStore::path(file));
        // Counts newline characters; a file that cannot be opened counts as 0, so "nothing
        // written" and "no file" read the same.
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }
    QDateTime now;
};

TEST_F(ServicesTest, KeysAreTenLowerCaseHexCharacters)
{
    // Only exactly ten characters from 0-9 and a-f pass: upper case, nine or eleven characters, a
    // non-hex 'g' and the empty string all fail.
    for (const auto &[key, valid] : {std::pair<const char *, bool>{"0123456789", true},
                                     {"abcdef0123", true},
                                     {"ABCDEF0123", false},
                                     {"012345678", false},
                                     {"01234567890", false},
                                     {"01234567g9", false},
                                     {"", false}}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(ServiceKeys::isValidAppKey(QString::fromLatin1(key)), valid);
    }
}

TEST_F(ServicesTest, ClientsStartOnceWithAValidKeyAndStayOffWithout)
{
    // Both services refuse a bad key and, as the next checks show, leave no usage line and no
    // session file behind.
    EXPECT_FALSE(UsageStatistics::startWithAppKey(""));
    EXPECT_FALSE(CrashReporter::startWithAppId("not-a-key"));
    EXPECT_FALSE(UsageStatistics::isStarted());
    EXPECT_EQ(lines("usage.log"), 0);
    EXPECT_FALSE(QFile::exists(ServiceStore::path("session.json")));

    EXPECT_TRUE(UsageStatistics::startWithAppKey("0a1b2c3d4e"));
    // A second start with the same key still returns true, but usage.log keeps a single line, so
    // starting twice is logged only once.
    EXPECT_TRUE(UsageStatistics::startWithAppKey("0a1b2c3d4e"));
    EXPECT_EQ(lines("usage.log"), 1);
    EXPECT_TRUE(CrashReporter::startWithAppId("0a1b2c3d4e"));
    // A successful crash-reporter start leaves session.json as the mark of a running session; a
    // first start has nothing to report.
    EXPECT_TRUE(QFile::exists(ServiceStore::path("session.json")));
    EXPECT_EQ(CrashReporter::reportCount(), 0);
}

TEST_F(ServicesTest, ASessionThatDidNotEndIsReportedAtTheNextStart)
{
    ASSERT_TRUE(CrashReporter::startWithAppId("0a1b2c3d4e"));
    // The process dies: the mark stays. The next start reports it once.
    CrashReporter::resetForTesting();
    ASSERT_TRUE(CrashReporter::startWithAppId("0a1b2c3d4e"));
    EXPECT_EQ(CrashReporter::reportCount(), 1);
    // A normal end clears the mark: nothing more to report.
    CrashReporter::endSession();
    CrashReporter::resetForTesting();
    ASSERT_TRUE(CrashReporter::startWithAppId("0a1b2c3d4e"));
    // Still 1, not 2: the earlier report stays counted across resetForTesting, and the cleanly
    // ended session adds none.
    EXPECT_EQ(CrashReporter::reportCount(), 1);
}

TEST_F(ServicesTest, RatingPromptWaitsForTwoDaysAndTwoUsesAndNeverAfterRating)
{
    int prompts = 0, rated = 0;
    RatingPrompt::Configuration config;
    config.appID = "12345";
    // Each call drops the shared instance and configures a new one, so only stored state carries
    // across; the handlers are installed again every time.
    auto start = [&](const QString &version) {
        RatingPrompt::resetShared();
        RatingPrompt &prompt = RatingPrompt::shared();
        prompt.setPromptHandler([&] { ++prompts; });
        prompt.configure(config, version, [&] { ++rated; });
        prompt.appLaunched(true);
        return &prompt;
    };
    // Day 0 launch is use one; day 1 foreground is use two but only one day has passed; day 2
    // meets both limits, yet the call with false is still refused and only the next call with true
    // prompts.
    RatingPrompt *prompt = start("2.3");
    EXPECT_EQ(prompts, 0);
    now = now.addDays(1);
    prompt->appEnteredForeground(true);
    EXPECT_EQ(prompts, 0); // two uses, one day
    now = now.addDays(1);
    prompt->appEnteredForeground(false);
    EXPECT_EQ(prompts, 0); // not allowed to prompt now
    prompt->appEnteredForeground(true);
    EXPECT_EQ(prompts, 1);
    // Remind later: two more days.
    prompt->userDidChooseRemindLater();
    // Remind-later was chosen on day 2; the restart on day 3 does not prompt, and the foreground
    // on day 4 does, two days after the choice.
    now = now.addDays(1);
    prompt = start("2.3"); // the state survives a restart
    EXPECT_EQ(prompts, 1);
    now = now.addDays(1);
    prompt->appEnteredForeground(true);
    EXPECT_EQ(prompts, 2);
    prompt->userDidChooseRate();
    EXPECT_EQ(rated, 1);
    // After rating, even ten days later, a restart plus a foreground use prompts no more for the
    // same version.
    now = now.addDays(10);
    prompt = start("2.3");
    prompt->appEnteredForeground(true);
    EXPECT_EQ(prompts, 2);
    // A new version starts afresh.
    prompt = start("2.4");
    EXPECT_FALSE(prompt->ratingConditionsHaveBeenMet());
    // Not configured: uses are not counted and nothing is written.
    RatingPrompt::resetShared();
    RatingPrompt::shared().appEnteredForeground(true);
    EXPECT_FALSE(RatingPrompt::shared().isConfigured());
}

} // namespace

// The message is 200 'm' characters, a newline and a second line, so the logged message must be
// the first line cut to kMaxMessageLength characters with the second line gone.
TEST_F(ServicesTest, ACustomExceptionKeepsCodeDomainAndAShortFirstLineOnly)
{
    CrashReporter::CustomException e;
    e.category = 3;
    e.name = "name";
    e.reason = "reason";
    e.errorCode = 4;
    e.errorDomain = "Domain";
    e.errorMessage = QString(200, QLatin1Char('m')) + "\nsecond line";
    // Reporting before any start returns false and counts nothing.
    EXPECT_FALSE(CrashReporter::reportException(e)); // not started: dropped
    EXPECT_EQ(CrashReporter::reportCount(), 0);

    ASSERT_TRUE(CrashReporter::startWithAppId("0a1b2c3d4e"));
    ASSERT_TRUE(CrashReporter::reportException(e));
    ASSERT_EQ(CrashReporter::reportCount(), 1);
    QFile log(ServiceStore::path("crash-reports.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is trimmed and parsed as a single JSON object, which holds only while the file
    // contains exactly this one report line.
    const QJsonObject line = QJsonDocument::fromJson(log.readAll().trimmed()).object();
    EXPECT_EQ(line.value("category").toInt(), 3);
    EXPECT_EQ(line.value("name").toString(), "name");
    EXPECT_EQ(line.value("reason").toString(), "reason");
    EXPECT_EQ(line.value("code").toInt(), 4);
    EXPECT_EQ(line.value("domain").toString(), "Domain");
    EXPECT_EQ(line.value("message").toString(), QString(CrashReporter::kMaxMessageLength, QLatin1Char('m')));
}
