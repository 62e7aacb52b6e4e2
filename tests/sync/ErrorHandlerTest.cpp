/*
 * Checks how NMICloudErrorHandler sorts cloud errors. Each numeric code maps to a result type, a
 * reason and a message. Other domains and non-errors are handled too, two texts follow the chosen
 * language, and retries go through a replaceable scheduler. classify drives the handler's callback
 * and insists it fires exactly once. The retry test swaps in a scheduler that only records calls,
 * then restores the default.
 */
#include "Glossmer.h"
#include "NMICloudErrorHandler.h"
#include "NMSyncState.h"

#include <gtest/gtest.h>

namespace {

struct Outcome {
    NMICloudResultType type;
    NMICloudErrorReason reason;
    QString message;
};

// Starts from a Success outcome with the message "unset", so a callback that never runs shows in
// the returned text as well as in the call count.
Outcome classify(const QVariant &error)
{
    Outcome out{NMICloudResultType::Success, NMICloudErrorReason::Unknown, QStringLiteral("unset")};
    int calls = 0;
    NMICloudErrorHandler::sharedInstance().resultTypeWithError(error, [&](auto type, auto reason, const QString &message) {
        out = {type, reason, message};
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    return out;
}

// Wraps a bare code in nm::CKError inside a QVariant, the form the handler receives.
Outcome classifyCode(int code) { return classify(QVariant::fromValue(nm::CKError(code))); }

} // namespace

TEST(ErrorHandler, ClassifiesEveryCodeByItsCodeAlone)
{
    using T = NMICloudResultType;
    using R = NMICloudErrorReason;
    struct Case {
        int code;
        T type;
        R reason;
        const char *messageStart; // "" for the localised texts
    };
    // Covers codes below, inside and beyond the mapped range: -1, 0, 13, 35 and 36 all fall to
    // "Unhandled Error.". Only 6, 7 and 23 ask for a retry, and only 27 asks for chunking.
    const Case cases[] = {
        {-1, T::Fail, R::Unknown, "Unhandled Error."},
        {0, T::Fail, R::Unknown, "Unhandled Error."},
        {1, T::Fail, R::Unknown, "Internal Error:"},
        {2, T::Recoverable, R::PartialFailure, "Partial Failure:"},
        {3, T::Recoverable, R::Network, ""},
        {4, T::Recoverable, R::Network, ""},
        {5, T::Fail, R::Unknown, "Bad Container:"},
        {6, T::Retry, R::Network, "Service Unavailable:"},
        {7, T::Retry, R::Network, "Request Rate Limited:"},
        {8, T::Fail, R::Unknown, "Missing Entitlement:"},
        {9, T::Fail, R::Unknown, ""},
        {10, T::Fail, R::Unknown, "Permission Failure:"},
        {11, T::Fail, R::Unknown, "Unknown Item:  the"},
        {12, T::Fail, R::Unknown, "Invalid Arguments:"},
        {13, T::Fail, R::Unknown, "Unhandled Error."},
        {14, T::Recoverable, R::ServerRecordChanged, "Server Record Changed:"},
        {15, T::Fail, R::Unknown, "Server Rejected Request"},
        {16, T::Fail, R::Unknown, "Asset File Not Found:"},
        {17, T::Fail, R::Unknown, "Asset File Modified:"},
        {18, T::Fail, R::Unknown, "Incompatible Version:"},
        {19, T::Fail, R::Unknown, "Constraint Violation:"},
        {20, T::Fail, R::Unknown, "Operation Cancelled:"},
        {21, T::Recoverable, R::ChangeTokenExpired, "Change Token Expired: the previous server change token is too old."},
        {22, T::Fail, R::Unknown, "Batch Request Failed:"},
        {23, T::Retry, R::Network, "Zone Busy:"},
        {24, T::Fail, R::Unknown, "Bad Database:"},
        {25, T::Fail, R::QuotaExceeded, "Quota Exceeded:"},
        {26, T::Fail, R::Unknown, "Zone Not Found:"},
        {27, T::Chunk, R::Unknown, "Limit Exceeded:"},
        {28, T::Fail, R::Unknown, "User Deleted Zone:"},
        {29, T::Fail, R::ShareRelated, "Too Many Participants:"},
        {30, T::Fail, R::ShareRelated, "Already Shared:"},
        {31, T::Fail, R::ShareRelated, "Reference Violation:"},
        {32, T::Fail, R::Unknown, "Managed Account Restricted:"},
        {33, T::Fail, R::ShareRelated, "Participant May Need Verification:"},
        {34, T::Fail, R::Unknown, "Server Response Lost"},
        {35, T::Fail, R::Unknown, "Unhandled Error."},
        {36, T::Fail, R::Unknown, "Unhandled Error."},
    };
    for (const Case &c : cases) {
        const Outcome out = classifyCode(c.code);
        // Each expectation streams the code, so a failure names its row.
        EXPECT_EQ(out.type, c.type) << c.code;
        EXPECT_EQ(out.reason, c.reason) << c.code;
        EXPECT_TRUE(out.message.startsWith(QString::fromUtf8(c.messageStart))) << c.code << " " << out.message.toStdString();
        // Rows whose prefix is empty rely on this check to catch a missing localised text.
        EXPECT_FALSE(out.message.isEmpty()) << c.code;
    }

    // Another domain with code 3 is a network failure all the same.
    nm::CKError foreign(3);
    // Same code 3 under a different domain still gives Network, so the reason comes from the code
    // and not the domain.
    foreign.setDomain(QStringLiteral("NSURLErrorDomain"));
    EXPECT_EQ(classify(QVariant::fromValue(foreign)).reason, NMICloudErrorReason::Network);

    // No error, and something that is not an error.
    const Outcome none = classify(QVariant());
    EXPECT_EQ(none.type, NMICloudResultType::Success);
    EXPECT_EQ(none.reason, NMICloudErrorReason::Unknown);
    EXPECT_TRUE(none.message.isEmpty());
    const Outcome notAnError = classify(QVariant(QStringLiteral("oops")));
    EXPECT_EQ(notAnError.type, NMICloudResultType::Fail);
    EXPECT_TRUE(notAnError.message.isEmpty());
}

TEST(ErrorHandler, NetworkAndAccountTextsFollowTheLanguage)
{
    Glossmer &glossmer = Glossmer::sharedInstance();
    QStringList seen;
    for (const QString &language : {QStringLiteral("English"), QStringLiteral("日本語"), QStringLiteral("Español")}) {
        // ASSERT stops the test if a language cannot be set, since the texts below would then all
        // stay in the previous language.
        ASSERT_TRUE(glossmer.setLanguage(language));
        const QString network = classifyCode(4).message, account = classifyCode(9).message;
        EXPECT_EQ(network, glossmer.localizedStringForKey("NMCloudMessengerErrorNetwork"));
        EXPECT_EQ(account, NMSyncState::notRunningText());
        // Catches a lookup that hands back its key when a language lacks the entry.
        EXPECT_NE(network, QStringLiteral("NMCloudMessengerErrorNetwork"));
        seen.append(network);
    }
    seen.removeDuplicates();
    // Three distinct texts show that each language produced its own network message.
    EXPECT_EQ(seen.size(), 3);
}

TEST(ErrorHandler, EveryRetryRequestRunsOnceAfterItsOwnDelay)
{
    std::vector<int> delays;
    std::vector<std::function<void()>> blocks;
    // The scheduler stores each delay and block instead of running them, so nothing runs until the
    // test calls the blocks itself.
    NMICloudErrorHandler::sharedInstance().setScheduler([&](int ms, std::function<void()> block) {
        delays.push_back(ms);
        blocks.push_back(std::move(block));
    });
    int runs = 0;
    NMICloudErrorHandler::sharedInstance().retryOperationIfPossible(10.0, [&] { ++runs; });
    NMICloudErrorHandler::sharedInstance().retryOperationIfPossible(10.0, [&] { ++runs; });
    // Reset to nullptr before the blocks run, so later tests get the default scheduler back.
    NMICloudErrorHandler::sharedInstance().setScheduler(nullptr);
    // A delay of 10.0 seconds arrives as 10000 ms, and two requests give two separate schedulings
    // rather than one merged one.
    EXPECT_EQ(delays, (std::vector<int>{10000, 10000}));
    for (auto &block : blocks)
        block();
    EXPECT_EQ(runs, 2);
}
