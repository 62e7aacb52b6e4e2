#pragma once
// The category lists of one direction as every screen shows them (live categories of the
// account "DEFAULT" in the user's order), the 20 built-in categories made for both directions
// whenever no live category exists (not while the first sync brings the cloud's), and the
// user's order kept in the one NMCategoryOrderModel. Every method runs on the calling thread's
// default database; writes open their own write transaction, so none may be called inside
// one. Lists are snapshots (plain values).

#include "NMBudgetInfo.h"
#include "NMCategoryModel.h"
#include "NMCategoryOrderModel.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace nm::db {
class Database;
}

class NMCategoryHelper {
public:
    NMCategoryHelper() = delete;

    using CategoryList = std::vector<NMCategoryModel>;

    // Standard user-defaults key written once the built-in categories exist.
    static constexpr const char *kIsFirstLoadCategoryListKey = "kIsFirstLoadCategoryList";

    // The 20 built-in keys in their built-in order ("nm_tag_general" ... "nm_tag_transfer").
    static const QStringList &defaultCategoryKeys();
    // Colour text of a built-in key, stored exactly as it is ("#e0861a"); empty for other keys.
    static QString colorStringForKey(const QString &key);

    // Start-up check, once per process (later calls do nothing): makes the built-in categories
    // when none is live and writes "kIsFirstLoadCategoryList" = 1.
    static void initialize();
    // Forgets that initialize() ran (tests).
    static void resetInitializeGuard();

    // Makes the 40 built-in categories and resets both stored orders when no live category
    // exists, except while a first sync or an erase of the book runs; false only when a write
    // failed.
    static bool createDefaultCategoiesIfNeeded();

    // The live categories of "DEFAULT" and way (1 expense, 2 income): first in the order of
    // the way's order list, then those missing from it in database order. Frozen lists are
    // the same snapshots; the flag is kept for the callers that ask for it.
    static CategoryList userCategoryListForWithWay(qint64 way, bool isFrozen);
    static CategoryList userCategoryListForCosting(bool isFrozen = false);
    static CategoryList userCategoryListForEarning(bool isFrozen = false);

    // True while category objects exist but no live expense category of "DEFAULT" does (the
    // first cloud import of categories has not finished).
    static bool isCategorySyncNotCompleted();

    // Display titles of the categories in list order.
    static QStringList categoryTitlesWithCategoryList(const CategoryList &list);
    static QStringList costingCategoryTitles();
    static QStringList earningCategoryTitles();

    // Moves one entry (to index counted in the shortened list) and returns the list; nothing
    // is stored. Indices out of range leave the list as it is.
    static CategoryList &moveCategoryList(CategoryList &list, int fromIndex, int toIndex);

    // The stored order object; made and stored when there is none (never when it cannot be
    // read: then error is set and a blank order is returned).
    static NMCategoryOrderModel categoryOrderModel(nm::db::DbError *error = nullptr);

    // Puts title first in way's order unless it is there already (index is not used).
    static bool insertACateogryOrder(const QString &title, int index, qint64 way);
    // Replaces the first occurrence of oldTitle in way's order by newTitle; else nothing.
    static bool updateAOldCateogryOrder(const QString &oldTitle, const QString &newTitle, qint64 way);
    // Removes every occurrence of title from way's order; an emptied order is not stored.
    static bool removeACateogryOrder(const QString &title, qint64 way);
    // Stores the non-empty titles of the list, in list order, as way's order.
    static bool updateCategoryOrderWithWay(qint64 way, const CategoryList &categoryList);
    static bool updateCategoryOrderWithWay(qint64 way, const QStringList &categoryTitlesList);

    // Names the user gives: a category title may not contain ",", "，", ":" or ";" (the
    // separators of the tag, order and budget texts), a tag title not "," or "，" (the tag list
    // separators); neither may be blank or contain "nm_tag_" (the built-in key prefix).
    static bool isValidCategoryTitle(const QString &title);
    static bool isValidTagTitle(const QString &title);
    // The same checks; a refused name shows the error toast and answers false.
    static bool checkCategoryTitle(const QString &title);
    static bool checkTagTitle(const QString &title);

    // The figures of the budget period containing today, computed off the main thread and
    // handed to completion on the main thread, always exactly once: (remaining days, today's
    // month 1 to 12, the period title or an empty text for calendar months, the figures, whose
    // hasBudgetObject is false when no budget is stored, with the records of the category
    // titled recordsOfCategory when one is given). Nothing is written.
    using BudgetInfoCompletion = std::function<void(quint64 restDayCount, int month, const QString &title,
                                                    std::shared_ptr<const NMBudgetInfo> info)>;
    static void getBudgetInfoWithCompletion(BudgetInfoCompletion completion, const QString &recordsOfCategory = {});

    // Work that follows a category's rename, run inside the rename's write transaction on db
    // with (old title, new title, way); false makes the rename cancel its transaction. The
    // budget's move of the category's amount and place in its order is registered from the
    // start; other features add theirs.
    using CategoryRenameHook = std::function<bool(nm::db::Database &db, const QString &oldTitle,
                                                  const QString &newTitle, qint64 way)>;
    static void registerCategoryRenameHook(CategoryRenameHook hook);
    // Runs every registered hook in registration order; stops at the first that fails.
    static bool runCategoryRenameHooks(nm::db::Database &db, const QString &oldTitle, const QString &newTitle,
                                       qint64 way);
};
