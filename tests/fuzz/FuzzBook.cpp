/*
 * Opens the app's default database for fuzz targets and clears it between inputs. openBook must
 * succeed before emptyBook, which fetches that same default database. Both report failure through
 * fail(), which traps.
 */
#include "FuzzBook.h"

#include "Database.h"
#include "FuzzSupport.h"
#include "NMAccountModel.h"
#include "NMBudgetModel.h"
#include "NMCategoryModel.h"
#include "NMCategoryOrderModel.h"
#include "NMCreamAsset.h"
#include "NMDatabase.h"
#include "NMNummoModel.h"
#include "NMSingleRecordModel.h"
#include "NMUpgradedRecord.h"

namespace nmfuzz {

void openBook()
{
    if (!NMDatabase::configureDefault())
        fail("the book opens", __FILE__, __LINE__);
}

void emptyBook()
{
    nm::db::Database *book = nm::db::Database::defaultDatabase();
    // Every removal runs inside a single write call. A missing database or a write returning false
    // counts as failure.
    if (!book || !book->write([&] {
            book->removeAll(book->objects<NMSingleRecordModel>());
            book->removeAll(book->objects<NMNummoModel>());
            book->removeAll(book->objects<NMCategoryModel>());
            book->removeAll(book->objects<NMCategoryOrderModel>());
            book->removeAll(book->objects<NMAccountModel>());
            book->removeAll(book->objects<NMBudgetModel>());
            book->removeAll(book->objects<NMCreamAsset>());
            book->removeAll(book->objects<NMUpgradedRecord>());
        }))
        fail("the book can be emptied", __FILE__, __LINE__);
    // The stored pictures' folder is cleared afterwards, and its result is not checked.
    emptyFolder(NMCreamAsset::creamAssetDefaultURL());
}

} // namespace nmfuzz
