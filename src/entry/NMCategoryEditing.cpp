/*
 * Checks, creates, saves and deletes categories of the default account in the default database,
 * keeping the comma-joined order lists for each way and the linked records in step. checkTitle
 * only reads. createCategory writes on the calling thread inside db->write. saveCategory and
 * deleteCategory run saveCategoryHere and deleteCategoryHere on the background worker and hand
 * their bool to done. Those two open a transaction explicitly and cancel it on any failed step, so
 * the category, its records, the order and the budget change together or not at all.
 */
#include "NMCategoryEditing.h"

#include "Database.h"
#include "NMAccountModel.h"
#include "NMBackgroundWorker.h"
#include "NMBudgetModel.h"
#include "NMCategoryHelper.h"
#include "NMCategoryOrderModel.h"
#include "NMSingleRecordModel.h"
#include "StringExtensions.h"

namespace {

QString defaultAccount() { return QString::fromLatin1(kNMDefaultAccountName); }

// Both the ASCII comma and the full-width comma count as separators.
bool isTagSeparator(QChar c) { return c == QLatin1Char(',') || c == QChar(0xFF0C); }

// Separators and every kind of Unicode white space are cut from a name's ends.
bool isNameEdge(QChar c) { return isTagSeparator(c) || c.isSpace() || c.category() == QChar::Separator_Space; }

// The stored order object inside an open write transaction (a fresh one when none is stored).
NMCategoryOrderModel storedOrder(nm::db::Database &db)
{
    // The order is kept as a single stored object, and the first one found is used.
    if (auto stored = db.objects<NMCategoryOrderModel>().first())
        return *stored;
    return NMCategoryOrderModel();
}

// Every record linked to the category, deleted ones included.
nm::db::Query<NMSingleRecordModel> recordsOf(nm::db::Database &db, const QString &primaryID)
{
    return db.query<NMSingleRecordModel>(QStringLiteral("categoryModel.primaryID == %@"), primaryID);
}

// The stored category; none when it is unknown or cannot be read.
std::optional<NMCategoryModel> storedCategory(nm::db::Database &db, const QString &primaryID)
{
    nm::db::DbError error;
    std::optional<NMCategoryModel> found = db.object<NMCategoryModel>(primaryID, &error);
    // A read error counts as not found, so a save or delete fails instead of acting on a category
    // that could not be read.
    return error ? std::nullopt : found;
}

void setOrderList(NMCategoryOrderModel &order, qint64 way, const QStringList &list)
{
    (way == NMCategoryModel::kWayCost ? order.orderForCosting : order.orderForEarning) = list.join(QLatin1Char(','));
}

} // namespace

QString NMCategoryEditing::trimmedName(const QString &text) { return nm_trim(text, isNameEdge); }

QString NMCategoryEditing::storedTitleFor(const NMCategoryModel &category, const QString &name)
{
    // When the display name is left as shown, the stored title is kept, so a title that
    // nm_tagWithTagKey turns into another display text is not replaced by that text.
    return name == nm_tagWithTagKey(category.title) ? category.title : name;
}

NMCategoryEditing::TitleCheck NMCategoryEditing::checkTitle(const QString &text, qint64 way,
                                                            const std::optional<NMCategoryModel> &editing)
{
    const QString name = trimmedName(text);
    if (name.isEmpty())
        return TitleCheck::Empty;
    // An unchanged name skips the length and character checks, so a category can be saved under
    // its current title even if that title would now fail them; the duplicate check still applies.
    const bool unchanged = editing && name == nm_tagWithTagKey(editing->title);
    if (!unchanged) {
        if (name.size() > kMaxTitleLength)
            return TitleCheck::TooLong;
        if (!NMCategoryHelper::isValidCategoryTitle(name))
            return TitleCheck::Invalid;
    }
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    // With no database the name is refused as a duplicate.
    if (!db)
        return TitleCheck::Duplicate;
    std::vector<NMCategoryModel> others;
    nm::db::DbError error;
    // When editing, the category itself is left out of the comparison so its own title does not
    // count as taken.
    if (editing)
        others = db->query<NMCategoryModel>(QStringLiteral("deleted == false AND accountName == %@ AND way == %@ AND primaryID != %@"),
                                            defaultAccount(), way, editing->primaryID)
                     .all(&error);
    else
        others = db->query<NMCategoryModel>(QStringLiteral("deleted == false AND accountName == %@ AND way == %@"),
                                            defaultAccount(), way)
                     .all(&error);
    if (error)
        return TitleCheck::Duplicate; // never accept a name that could not be compared
    for (const NMCategoryModel &c : others)
        if (c.title == name || trimmedName(nm_tagWithTagKey(c.title)) == name)
            return TitleCheck::Duplicate;
    // A tag of the same name would soft-delete the category's own records when deleted.
    if (editing && !unchanged) {
        // The stored copy is read for its current subcategories, falling back to the caller's copy
        // when it is not found.
        const NMCategoryModel current = db->object<NMCategoryModel>(editing->primaryID).value_or(*editing);
        for (const QString &tag : current.getSubCategories())
            if (tag.compare(name, Qt::CaseInsensitive) == 0)
                return TitleCheck::Duplicate;
    }
    return TitleCheck::Valid;
}

std::optional<NMCategoryModel> NMCategoryEditing::createCategory(const QString &name, const QString &hex,
                                                                 const QString &iconName, qint64 way)
{
    const QString title = trimmedName(name);
    // A name that trims to nothing creates nothing and writes nothing.
    if (title.isEmpty())
        return std::nullopt;
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    if (!db)
        return std::nullopt;
    // The colour is stored with a "#" prefix added to the hex passed in.
    NMCategoryModel category = NMCategoryModel::create(title, way, QStringLiteral("#") + hex, iconName);
    category.iconName = iconName;
    bool ok = db->write([&] {
        if (!db->addOrUpdate(category)) {
            // Cancelling inside the write block rolls back the write, and write then reports
            // failure, so nullopt is returned.
            db->cancelWrite();
            return;
        }
        NMCategoryOrderModel order = storedOrder(*db);
        const QStringList current = order.getOrderList(way);
        // The new title goes to the front of its way's order list; a title already in the list
        // stays where it is.
        if (!current.contains(title)) {
            setOrderList(order, way, QStringList{title} + current);
            if (!db->addOrUpdate(order))
                db->cancelWrite();
        }
    });
    if (!ok)
        return std::nullopt;
    return category;
}

bool NMCategoryEditing::saveCategoryHere(const QString &primaryID, const QString &name, const QString &hex,
                                         const QString &iconName, qint64 way, qint64 orderWay)
{
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    const std::optional<NMCategoryModel> found = db ? storedCategory(*db, primaryID) : std::nullopt;
    if (!found)
        return false;
    NMCategoryModel category = *found;
    const QString oldTitle = category.title;
    // The stored title is chosen after trimming, so a name differing only by edge spaces or
    // separators from the shown title keeps the stored title.
    const QString newTitle = storedTitleFor(category, trimmedName(name));
    if (newTitle.isEmpty())
        return false;
    const bool renamed = newTitle != oldTitle;
    category.title = newTitle;
    category.colorString = QStringLiteral("#") + hex;
    category.iconName = iconName;
    // The way may change here, but the order list edited below is the one for orderWay.
    category.way = way;
    category.accountName = defaultAccount();
    if (!db->beginWrite())
        return false;
    bool good = db->addOrUpdate(category);
    if (renamed) {
        // Records showing the old title or a built-in key take the new title, the others keep
        // theirs; every record of the category keeps its link and is reported as changed.
        good = good && db->updateAll(recordsOf(*db, primaryID), {QStringLiteral("categoryTitle")},
                                     [&](const QVariantList &current) {
                                         const QString title = current[0].toString();
                                         const bool moves = title == oldTitle || title.startsWith(QStringLiteral("nm_tag_"));
                                         return moves ? QVariantList{newTitle} : current;
                                     }) >= 0;
        if (good) {
            NMCategoryOrderModel order = storedOrder(*db);
            QStringList list = order.getOrderList(orderWay);
            // A title missing from the order list leaves the order unchanged without failing the
            // save.
            const int at = list.indexOf(oldTitle);
            if (at >= 0) {
                list[at] = newTitle;
                setOrderList(order, orderWay, list);
                good = db->addOrUpdate(order);
            }
        }
        // The rename hooks run inside the same transaction, so a false result rolls back the
        // category, records and order as well.
        good = good && NMCategoryHelper::runCategoryRenameHooks(*db, oldTitle, newTitle, orderWay);
    }
    if (!good) {
        db->cancelWrite();
        return false;
    }
    // A failed commit is reported as false, like a failed step.
    return db->commitWrite();
}

void NMCategoryEditing::saveCategory(const QString &primaryID, const QString &name, const QString &hex,
                                     const QString &iconName, qint64 way, qint64 orderWay, std::function<void(bool)> done)
{
    // The arguments are captured by value because the save runs later on the worker; done receives
    // saveCategoryHere's result.
    NMBackgroundWorker::sharedInstance().async(
        [=] { return saveCategoryHere(primaryID, name, hex, iconName, way, orderWay); }, std::move(done));
}

int NMCategoryEditing::liveRecordCount(const QString &primaryID)
{
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    // An empty ID or a missing database gives 0 without querying.
    if (!db || primaryID.isEmpty())
        return 0;
    // Only records not flagged deleted are counted, while deleting flags every linked record.
    return db->query<NMSingleRecordModel>(QStringLiteral("categoryModel.primaryID == %@ AND deleted == false"), primaryID)
        .count();
}

bool NMCategoryEditing::deleteCategoryHere(const QString &primaryID)
{
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    const std::optional<NMCategoryModel> found =
        db && !primaryID.isEmpty() ? storedCategory(*db, primaryID) : std::nullopt;
    if (!found)
        return false;
    NMCategoryModel category = *found;
    // The category is flagged deleted, not removed, so records keep a valid link to it.
    category.deleted = true;
    if (!db->beginWrite())
        return false;
    // Every record of the category, deleted ones included, ends flagged, keeps its link and
    // is reported as changed.
    bool good = db->updateAll(recordsOf(*db, primaryID), {QStringLiteral("deleted")},
                              [](const QVariantList &) { return QVariantList{true}; }) >= 0;
    good = good && db->addOrUpdate(category);
    if (good) {
        NMCategoryOrderModel order = storedOrder(*db);
        QStringList list = order.getOrderList(category.way);
        // Every occurrence of the title is removed from the order list.
        list.removeAll(category.title);
        // An emptied order is not stored.
        if (!list.isEmpty()) {
            setOrderList(order, category.way, list);
            good = db->addOrUpdate(order);
        }
    }
    // The category's budget is removed by title and way in the same transaction, so a failure
    // there also undoes the flags and the order change.
    good = good && NMBudgetModel::removeCategoryBudget(*db, category.title, category.way);
    if (!good) {
        db->cancelWrite();
        return false;
    }
    return db->commitWrite();
}

void NMCategoryEditing::deleteCategory(const QString &primaryID, std::function<void(bool)> done)
{
    NMBackgroundWorker::sharedInstance().async([primaryID] { return deleteCategoryHere(primaryID); }, std::move(done));
}
