#include "NMEraseLocalData.h"

#include "Database.h"
#include "NMBackgroundWorker.h"
#include "NMBudgetModel.h"
#include "NMCacheManager.h"
#include "NMCategoryModel.h"
#include "NMNummoModel.h"
#include "NMSingleRecordModel.h"
#include "NMSyncable.h"
#include "UserDefaults.h"

using nm::db::Database;
using nm::db::DbError;

namespace {

std::function<void()> gBeforeCommit;
std::function<void()> gAfterCommit;

void setPending(bool pending)
{
    auto &defaults = nm::UserDefaults::standardUserDefaults();
    if (pending)
        defaults.setBool(true, NMEraseLocalData::kPendingEraseKey);
    else
        defaults.removeObjectForKey(NMEraseLocalData::kPendingEraseKey);
    defaults.synchronize();
}

// Inside the open transaction: every step checked.
bool eraseInTransaction(Database &db)
{
    if (auto budget = NMBudgetModel::budgetObject(&db)) {
        budget->budgetValue.clear();
        budget->monthStartDay = 0;
        if (!budget->updateBudgetValueWithoutInWriteTransaction({}, db))
            return false;
    }
    const QString live = QStringLiteral("deleted == false");
    return db.removeAll(db.query<NMNummoModel>(live)) >= 0 && db.removeAll(db.query<NMSingleRecordModel>(live)) >= 0
           && db.removeAll(db.query<NMCategoryModel>(live)) >= 0;
}

} // namespace

NMEraseLocalData::Result NMEraseLocalData::eraseAllData()
{
    setPending(true);
    Result result;
    NMBackgroundWorker::sharedInstance().start([&result] {
        Database *db = Database::defaultDatabase();
        if (!db)
            return;
        const QString path = db->configuration().path;
        std::vector<const nm::db::NotificationToken *> skip;
        for (const nm::db::ClassSchema *schema : {&NMNummoModel::schema(), &NMSingleRecordModel::schema(),
                                                  &NMCategoryModel::schema(), &NMBudgetModel::schema()})
            if (const auto *token = NMSyncable::registeredWatcher(*schema, path))
                skip.push_back(token);
        DbError error;
        const int count = db->query<NMSingleRecordModel>(QStringLiteral("deleted == false")).count(&error);
        if (error || count < 0 || !db->beginWrite())
            return;
        if (!eraseInTransaction(*db)) {
            db->cancelWrite();
            return;
        }
        if (gBeforeCommit)
            gBeforeCommit();
        if (!db->commitWrite(skip))
            return;
        if (gAfterCommit)
            gAfterCommit();
        result = {true, count};
    });
    if (result.ok)
        NMCacheManager::sharedInstance().clean();
    setPending(false);
    return result;
}

void NMEraseLocalData::finishPendingErase()
{
    if (!nm::UserDefaults::standardUserDefaults().boolForKey(kPendingEraseKey))
        return;
    NMCacheManager::sharedInstance().clean();
    setPending(false);
}

void NMEraseLocalData::setCommitHooksForTesting(std::function<void()> beforeCommit, std::function<void()> afterCommit)
{
    gBeforeCommit = std::move(beforeCommit);
    gAfterCommit = std::move(afterCommit);
}
