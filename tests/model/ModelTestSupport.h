#pragma once
// Fixtures of the data-model tests: a configured default database per test, pipe recorders
// and small object makers.

#include "Database.h"
#include "NMBackgroundWorker.h"
#include "WorkerSupport.h"
#include "NMCategoryModel.h"
#include "NMDatabase.h"
#include "NMSingleRecordModel.h"
#include "NMSyncable.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <mutex>

namespace modeltest {

struct PipeCall {
    std::vector<nm::CKRecord> saves;
    std::vector<nm::CKRecordID> deletes;
};

// Records every hand-over of a pipe (called on the worker thread).
class PipeRecorder {
public:
    NMSyncPipe pipe()
    {
        return [this](const std::vector<nm::CKRecord> &saves, const std::vector<nm::CKRecordID> &deletes) {
            std::lock_guard lock(mutex_);
            calls_.push_back({saves, deletes});
        };
    }
    std::vector<PipeCall> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }
    // Waits until a hand-over saved a record with this name.
    bool waitForSave(const QString &recordName) const
    {
        return nmtest::waitUntil([&] {
            for (const auto &call : calls())
                for (const auto &r : call.saves)
                    if (r.recordID().recordName() == recordName)
                        return true;
            return false;
        });
    }

private:
    mutable std::mutex mutex_;
    std::vector<PipeCall> calls_;
};

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        nm::db::DbError error;
        ASSERT_TRUE(NMDatabase::configureDefault(&error)) << error.message.toStdString();
        db = nm::db::Database::defaultDatabase();
        ASSERT_NE(db, nullptr);
    }
    void TearDown() override
    {
        nmtest::closeWorkerDatabases();
        nm::db::Database::closeThreadDatabases();
        nm::db::Configuration::resetDefault();
    }

    nm::db::Database *db = nullptr;
    // These tests call the model's waiting hand-overs themselves, as the sync engine does from
    // its own threads.
    NMBackgroundWorker::MainThreadWait drivesTheWorker;
};

inline NMCategoryModel category(const QString &title, qint64 way, const QString &id = {})
{
    NMCategoryModel c = NMCategoryModel::create(title, way, QStringLiteral("#FF0000"));
    if (!id.isEmpty())
        c.primaryID = id;
    return c;
}

inline NMSingleRecordModel record(const std::optional<NMCategoryModel> &cat, const QString &number, bool positive,
                                  const QString &dayStr = QStringLiteral("20240305"),
                                  const QDateTime &created = QDateTime(QDate(2024, 3, 5), QTime(12, 0)))
{
    NMSingleRecordModel r;
    r.categoryModel = cat;
    r.categoryTitle = cat ? cat->title : QString();
    r.number = number;
    r.positive = positive;
    r.dayStr = dayStr;
    r.accountName = QStringLiteral("DEFAULT");
    r.createdTime = created;
    return r;
}

} // namespace modeltest
