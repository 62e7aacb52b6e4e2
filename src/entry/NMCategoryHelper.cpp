/*
 * Keeps the category lists and their stored order for the default account on the default database.
 * initialize() runs once per process and, with createDefaultCategoiesIfNeeded(), fills a book with
 * no live category with the built-ins of both ways and resets both order lists. The list readers
 * call both first, then sort the live categories by the way's order list and put unlisted ones
 * last. Each order change reads the one stored NMCategoryOrderModel through categoryOrderModel(),
 * which never replaces an unreadable order, edits a copy of the way's list and stores it back.
 * Rename hooks, registered under a mutex, run in registration order inside a rename's transaction.
 */
#include "NMCategoryHelper.h"

#include "Database.h"
#include "NMAccountModel.h"
#include "NMBudgetModel.h"
#include "NMGobalModel.h"
#include "NMToast.h"
#include "NMUserDefaults.h"
#include "StringExtensions.h"
#include "Glossmer.h"

#include <algorithm>
#include <mutex>

namespace {

struct BuiltIn {
    const char *key;
    const char *color;
};

// The table's order is the built-in order defaultCategoryKeys() returns; each of the 20 entries is
// made once per way, giving the 40 categories created below.
const BuiltIn kBuiltIns[] = {
    {"nm_tag_general", "#2687FB"},   {"nm_tag_food", "#e0861a"},      {"nm_tag_drinks", "#009ad6"},
    {"nm_tag_groceries", "#fdb933"}, {"nm_tag_shopping", "#ea66a6"},  {"nm_tag_car", "#ed1941"},
    {"nm_tag_entertain", "#81006E"}, {"nm_tag_social", "#d93a49"},    {"nm_tag_transport", "#006178"},
    {"nm_tag_mobile", "#d1c7b7"},    {"nm_tag_personal", "#905d1d"},  {"nm_tag_computer", "#444693"},
    {"nm_tag_gifts", "#c77eb5"},     {"nm_tag_housing", "#9d9087"},   {"nm_tag_travel", "#1d953f"},
    {"nm_tag_tickets", "#b76f40"},   {"nm_tag_books", "#40835e"},     {"nm_tag_medical", "#aa2116"},
    {"nm_tag_app_store", "#426ab3"}, {"nm_tag_transfer", "#63434f"},
};

// Set before the work starts; cleared again when the count cannot be read, so the next call
// retries, and by resetInitializeGuard().
bool initializeRan = false;

// The only account whose categories the list readers return.
QString helperAccount() { return QString::fromLatin1(kNMDefaultAccountName); }

// The number of live categories; -1 when they cannot be read (never taken for "none").
int liveCategoryCount(nm::db::Database &db)
{
    nm::db::DbError error;
    const int n = db.query<NMCategoryModel>(QStringLiteral("deleted == false")).count(&error);
    return error ? -1 : n;
}

// True when text holds any single character of characters; an empty characters text gives false.
bool hasForbidden(const QString &text, const QString &characters)
{
    for (QChar c : characters)
        if (text.contains(c))
            return true;
    return false;
}

bool isBlankOrReserved(const QString &title)
{
    // Display titles translate any text containing the prefix.
    return title.trimmed().isEmpty() || title.contains(QStringLiteral("nm_tag_"));
}

} // namespace

const QStringList &NMCategoryHelper::defaultCategoryKeys()
{
    // Built once on the first call; the static's initialisation is thread-safe by the language.
    static const QStringList keys = [] {
        QStringList out;
        for (const auto &b : kBuiltIns)
            out << QString::fromLatin1(b.key);
        return out;
    }();
    return keys;
}

QString NMCategoryHelper::colorStringForKey(const QString &key)
{
    // Exact, case-sensitive match, so any text that is not one of the table's keys gives an empty
    // string.
    for (const auto &b : kBuiltIns)
        if (key == QLatin1String(b.key))
            return QString::fromLatin1(b.color);
    return {};
}

void NMCategoryHelper::initialize()
{
    if (initializeRan)
        return;
    initializeRan = true;
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    if (!db)
        return;
    // Any stored value counts as flagged, not only 1.
    const bool flagged = NMUserDefaults::nm_objectForKey(QString::fromLatin1(kIsFirstLoadCategoryListKey)).isValid();
    const int count = liveCategoryCount(*db);
    if (count < 0) {
        initializeRan = false; // tried again on the next use
        return;
    }
    // Cases: flagged with live categories does nothing; unflagged with live categories only writes
    // the flag; no live category creates the built-ins first. A failed creation leaves the flag
    // unwritten while the guard stays set, so this process does not retry here; the list readers
    // still call the creation themselves.
    if (flagged && count != 0)
        return;
    // Creation answers true without creating while a first sync or an erase runs, so the flag is
    // written then as well.
    if (count == 0 && !createDefaultCategoiesIfNeeded())
        return;
    NMUserDefaults::nm_saveObject(1, QString::fromLatin1(kIsFirstLoadCategoryListKey));
}

void NMCategoryHelper::resetInitializeGuard() { initializeRan = false; }

bool NMCategoryHelper::createDefaultCategoiesIfNeeded()
{
    // The cloud's categories are on their way (a first sync fills the book), or the book is
    // being erased: built-ins made now would join the cloud's under identities of their own.
    const NMGobalModel &global = NMGobalModel::sharedInstance();
    if (global.isFirstSyncing() || global.isErasingLocalData())
        return true;
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    if (!db)
        return false;
    // Counted again because the list readers call this directly on every read, not only through
    // initialize().
    const int live = liveCategoryCount(*db);
    if (live < 0)
        return false;
    if (live != 0)
        return true;
    std::vector<NMCategoryModel> categories;
    // 20 built-ins times 2 ways.
    categories.reserve(40);
    for (qint64 way : {NMCategoryModel::kWayCost, NMCategoryModel::kWayEarn})
        for (const auto &b : kBuiltIns) {
            const QString key = QString::fromLatin1(b.key);
            categories.push_back(NMCategoryModel::create(key, way, QString::fromLatin1(b.color),
                                                         nm_imageNameWithTagKey(key)));
        }
    nm::db::DbError error;
    // Read before anything is written, so an unreadable stored order stops the whole creation.
    NMCategoryOrderModel order = categoryOrderModel(&error);
    if (error)
        return false;
    // Both order lists are reset to the built-in keys; the "&& ok" placed last keeps every write
    // running after an earlier one failed.
    bool ok = order.updateOrderWith(NMCategoryModel::kWayCost, defaultCategoryKeys(), *db);
    ok = order.updateOrderWith(NMCategoryModel::kWayEarn, defaultCategoryKeys(), *db) && ok;
    // A failed batch cancels this transaction, so none of the 40 categories is kept; the order
    // writes above run before and outside it.
    ok = db->write([&] {
        if (!db->addOrUpdate(categories))
            db->cancelWrite();
    }) && ok;
    return ok;
}

NMCategoryHelper::CategoryList NMCategoryHelper::userCategoryListForWithWay(qint64 way, bool isFrozen)
{
    Q_UNUSED(isFrozen); // query results are snapshots already
    initialize();
    // Runs on each read, so a book whose categories were all deleted gets the built-ins again on
    // its next read.
    createDefaultCategoiesIfNeeded();
    const NMCategoryOrderModel order = categoryOrderModel();
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    if (!db)
        return {};
    CategoryList leftovers =
        db->query<NMCategoryModel>(QStringLiteral("accountName == %@ AND way == %@ AND deleted == false"),
                                   helperAccount(), way)
            .all();
    CategoryList result;
    result.reserve(leftovers.size());
    // Any way other than 1 reads list 2. Each listed title moves its first matching category from
    // leftovers to result, e.g. order ["b","a"] with live a, b, c in database order gives b, a, c.
    for (const QString &title : order.getOrderList(way == 1 ? 1 : 2)) {
        auto it = std::find_if(leftovers.begin(), leftovers.end(),
                               [&](const NMCategoryModel &c) { return c.title == title; });
        if (it == leftovers.end())
            continue;
        result.push_back(std::move(*it));
        leftovers.erase(it);
    }
    for (auto &c : leftovers)
        result.push_back(std::move(c));
    return result;
}

NMCategoryHelper::CategoryList NMCategoryHelper::userCategoryListForCosting(bool isFrozen)
{
    return userCategoryListForWithWay(NMCategoryModel::kWayCost, isFrozen);
}

NMCategoryHelper::CategoryList NMCategoryHelper::userCategoryListForEarning(bool isFrozen)
{
    return userCategoryListForWithWay(NMCategoryModel::kWayEarn, isFrozen);
}

bool NMCategoryHelper::isCategorySyncNotCompleted()
{
    initialize();
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    nm::db::DbError error;
    // False with no database, no category objects at all (deleted ones included) or an unreadable
    // count.
    if (!db || db->objects<NMCategoryModel>().count(&error) == 0 || error)
        return false;
    // This read may itself create the built-ins when none is live and no first sync or erase runs,
    // and then answers false.
    return userCategoryListForCosting().empty();
}

QStringList NMCategoryHelper::categoryTitlesWithCategoryList(const CategoryList &list)
{
    QStringList titles;
    for (const auto &c : list) {
        // Categories with a null display title are left out; an empty non-null one is kept.
        const QString t = nm_tagWithTagKey(c.title);
        if (!t.isNull())
            titles << t;
    }
    return titles;
}

QStringList NMCategoryHelper::costingCategoryTitles()
{
    return categoryTitlesWithCategoryList(userCategoryListForCosting());
}

QStringList NMCategoryHelper::earningCategoryTitles()
{
    return categoryTitlesWithCategoryList(userCategoryListForEarning());
}

NMCategoryHelper::CategoryList &NMCategoryHelper::moveCategoryList(CategoryList &list, int fromIndex, int toIndex)
{
    const int n = int(list.size());
    if (fromIndex < 0 || fromIndex >= n || toIndex < 0 || toIndex >= n)
        return list;
    // toIndex counts in the shortened list: [A,B,C] from 0 to 2 removes A giving [B,C], then
    // inserts at 2 giving [B,C,A]. Both indices are checked against the original size.
    NMCategoryModel moved = std::move(list[size_t(fromIndex)]);
    list.erase(list.begin() + fromIndex);
    list.insert(list.begin() + toIndex, std::move(moved));
    return list;
}

NMCategoryOrderModel NMCategoryHelper::categoryOrderModel(nm::db::DbError *error)
{
    // Cleared first so callers can test error after any return.
    if (error)
        *error = nm::db::DbError();
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    if (!db) {
        if (error)
            *error = nm::db::DbError{nm::db::DbError::OpenFailed, QStringLiteral("no database")};
        return {};
    }
    nm::db::DbError readError;
    // Only the first stored order object is used.
    if (auto stored = db->objects<NMCategoryOrderModel>().first(&readError))
        return *stored;
    if (readError) {
        // A stored order that cannot be read is never replaced by an empty one.
        if (error)
            *error = readError;
        return {};
    }
    // Nothing stored and nothing failed: a new order is stored; the save's result is not checked,
    // so it is returned even when storing failed.
    NMCategoryOrderModel fresh;
    fresh.saveOrUpdate(*db);
    return fresh;
}

bool NMCategoryHelper::insertACateogryOrder(const QString &title, int index, qint64 way)
{
    Q_UNUSED(index); // new titles always go first
    nm::db::DbError error;
    NMCategoryOrderModel order = categoryOrderModel(&error);
    if (error)
        return false;
    const QStringList current = order.getOrderList(way);
    // Already listed answers true with no write; otherwise ["a","b"] with "c" becomes
    // ["c","a","b"].
    if (current.contains(title))
        return true;
    return order.updateOrderWith(way, QStringList{title} + current);
}

bool NMCategoryHelper::updateAOldCateogryOrder(const QString &oldTitle, const QString &newTitle, qint64 way)
{
    nm::db::DbError error;
    NMCategoryOrderModel order = categoryOrderModel(&error);
    if (error)
        return false;
    QStringList list = order.getOrderList(way);
    const int at = list.indexOf(oldTitle);
    // A title that is not listed counts as success and nothing is written.
    if (at < 0)
        return true;
    list[at] = newTitle;
    return order.updateOrderWith(way, list);
}

bool NMCategoryHelper::removeACateogryOrder(const QString &title, qint64 way)
{
    nm::db::DbError error;
    NMCategoryOrderModel order = categoryOrderModel(&error);
    if (error)
        return false;
    QStringList list = order.getOrderList(way);
    list.removeAll(title);
    return order.updateOrderWith(way, list);
}

bool NMCategoryHelper::updateCategoryOrderWithWay(qint64 way, const CategoryList &categoryList)
{
    QStringList titles;
    // Empty titles are dropped before storing.
    for (const auto &c : categoryList)
        if (!c.title.isEmpty())
            titles << c.title;
    return updateCategoryOrderWithWay(way, titles);
}

bool NMCategoryHelper::updateCategoryOrderWithWay(qint64 way, const QStringList &categoryTitlesList)
{
    nm::db::DbError error;
    NMCategoryOrderModel order = categoryOrderModel(&error);
    // The error check comes first, so a blank order from an unreadable store is never written over
    // it.
    return !error && order.updateOrderWith(way, categoryTitlesList);
}

bool NMCategoryHelper::isValidCategoryTitle(const QString &title)
{
    // Category titles also refuse ":" and ";", which tag titles accept.
    return !isBlankOrReserved(title) && !hasForbidden(title, QStringLiteral(",\uFF0C:;"));
}

bool NMCategoryHelper::isValidTagTitle(const QString &title)
{
    return !isBlankOrReserved(title) && !hasForbidden(title, QStringLiteral(",\uFF0C"));
}

bool NMCategoryHelper::checkCategoryTitle(const QString &title)
{
    if (isValidCategoryTitle(title))
        return true;
    nm::NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("category_name_invalid")));
    return false;
}

bool NMCategoryHelper::checkTagTitle(const QString &title)
{
    if (isValidTagTitle(title))
        return true;
    nm::NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("tag_name_invalid")));
    return false;
}

namespace {
struct RenameHooks {
    std::mutex mutex;
    // The budget's move is in the list from the start, so it always runs first.
    std::vector<NMCategoryHelper::CategoryRenameHook> hooks{&NMBudgetModel::moveCategoryBudget};
};

RenameHooks &renameHooks()
{
    static RenameHooks hooks;
    return hooks;
}
} // namespace

void NMCategoryHelper::registerCategoryRenameHook(CategoryRenameHook hook)
{
    if (!hook)
        return;
    RenameHooks &r = renameHooks();
    std::lock_guard lock(r.mutex);
    r.hooks.push_back(std::move(hook));
}

bool NMCategoryHelper::runCategoryRenameHooks(nm::db::Database &db, const QString &oldTitle, const QString &newTitle,
                                              qint64 way)
{
    std::vector<CategoryRenameHook> hooks;
    {
        RenameHooks &r = renameHooks();
        std::lock_guard lock(r.mutex);
        // Copied under the lock and run without it, so a hook may register another without a
        // deadlock; registrations made during a run count only for later runs.
        hooks = r.hooks;
    }
    for (const CategoryRenameHook &hook : hooks)
        if (!hook(db, oldTitle, newTitle, way))
            return false;
    return true;
}

void NMCategoryHelper::getBudgetInfoWithCompletion(BudgetInfoCompletion completion, const QString &recordsOfCategory)
{
    NMBudgetInfo::computeAsync(
        [completion = std::move(completion)](std::shared_ptr<const NMBudgetInfo> info) {
            // A null completion is skipped; the info is not read then.
            if (completion)
                completion(info->restDayCount, info->period.month, info->period.title, info);
        },
        recordsOfCategory);
}
