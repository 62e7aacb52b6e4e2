/*
 * Checks that NMPrivateDatabaseManager::chunk splits records and deletion IDs into request pairs
 * matching expected sizes, each item landing in exactly one request.
 */
#include "NMPrivateDatabaseManager.h"

#include <gtest/gtest.h>

using namespace nm;

TEST(UploadChunks, RequestsStayWithinTheLimitAndKeepEveryItemOnce)
{
    struct Case {
        int records, deletions;
        std::vector<std::pair<int, int>> requests; // (records, deletions)
    };
    // Each expected split holds at most 300 records and 400 items per request, with deletions
    // filling what records leave, e.g. 799+150 gives 300+100, 300+50, 199+0.
    const Case cases[] = {
        {250, 0, {{250, 0}}},
        {650, 0, {{300, 0}, {300, 0}, {50, 0}}},
        {799, 150, {{300, 100}, {300, 50}, {199, 0}}},
        {0, 900, {{0, 400}, {0, 400}, {0, 100}}},
        {1, 0, {{1, 0}}},
    };
    for (const Case &c : cases) {
        std::vector<CKRecord> records;
        std::vector<CKRecordID> ids;
        // The "r" and "d" prefixes keep record and deletion names apart.
        for (int i = 0; i < c.records; ++i)
            records.emplace_back("T", CKRecordID(QStringLiteral("r%1").arg(i)));
        for (int i = 0; i < c.deletions; ++i)
            ids.emplace_back(QStringLiteral("d%1").arg(i));
        const auto parts = NMPrivateDatabaseManager::chunk(records, ids);
        ASSERT_EQ(parts.size(), c.requests.size()) << c.records << "+" << c.deletions;
        QStringList seen;
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(int(parts[i].first.size()), c.requests[i].first);
            EXPECT_EQ(int(parts[i].second.size()), c.requests[i].second);
            for (const auto &r : parts[i].first)
                seen.append(r.recordID().recordName());
            for (const auto &id : parts[i].second)
                seen.append(id.recordName());
        }
        // Part sizes already sum to the total, so a full count after removing duplicates shows no
        // item repeated or lost.
        seen.removeDuplicates();
        EXPECT_EQ(seen.size(), c.records + c.deletions);
    }
}
