/*
 * Stores and edits the single budget object. Amount texts are read into cents through one
 * leading-number pattern, and the "title:amount;" text is parsed into a title-to-amount dictionary
 * and rebuilt from that dictionary plus the title order. updateBudgetValue and storeOrder open
 * their own write transaction on the default database and change this object only after it
 * commits. removeCategoryBudget, moveCategoryBudget and updateBudgetValueWithoutInWriteTransaction
 * write inside the caller's transaction. Expense category titles, split into live and deleted-only
 * sets, decide which category amounts count toward the total and which are dropped.
 */
#include "NMBudgetModel.h"

#include "NMAmount.h"
#include "NMCategoryModel.h"

#include <QRegularExpression>
#include <algorithm>

const nm::db::ClassSchema &NMBudgetModel::schema()
{
    // categoriesOrder is ignored here because it is the in-memory parse of categoriesOrderStr. The
    // fixed default primary key makes every save target the same stored object.
    static const auto s = nm::db::SchemaBuilder<NMBudgetModel>(QStringLiteral("NMBudgetModel"))
                              .property(QStringLiteral("categoriesBudgetValues"), &NMBudgetModel::categoriesBudgetValues)
                              .property(QStringLiteral("categoriesOrderStr"), &NMBudgetModel::categoriesOrderStr)
                              .primaryKey(QStringLiteral("budgetModelID"), &NMBudgetModel::budgetModelID)
                              .property(QStringLiteral("monthStartDay"), &NMBudgetModel::monthStartDay)
                              .property(QStringLiteral("budgetValue"), &NMBudgetModel::budgetValue)
                              .property(QStringLiteral("month"), &NMBudgetModel::month)
                              .property(QStringLiteral("deleted"), &NMBudgetModel::deleted)
                              .ignored(QStringLiteral("categoriesOrder"))
                              .build();
    return s;
}

std::optional<NMBudgetModel> NMBudgetModel::budgetObject(nm::db::Database *db)
{
    if (!db)
        return std::nullopt;
    // first() yields none when db holds no budget object.
    return db->objects<NMBudgetModel>().first();
}

std::optional<NMBudgetModel> NMBudgetModel::budgetObject()
{
    return budgetObject(nm::db::Database::defaultDatabase());
}

namespace {
// "title:amount;" for each title of the order that has an amount.
QString joinedValues(const QStringList &order, const NMBudgetModel::ValueDict &dict)
{
    // Titles in the order with no amount are skipped, and amounts whose title is not in the order
    // are dropped.
    QString text;
    for (const QString &title : order)
        if (dict.contains(title))
            text += title + QLatin1Char(':') + dict.value(title) + QLatin1Char(';');
    return text;
}

const QRegularExpression &leadingAmount()
{
    // The pattern accepts an optional sign, digits with an optional fraction, or a fraction with a
    // leading dot. For example, "12.5kg" matches "12.5", " -3." matches "-3." and ".5" matches
    // ".5".
    static const QRegularExpression leading(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)"));
    return leading;
}
} // namespace

qint64 NMBudgetModel::amountCents(const QString &text)
{
    const QRegularExpressionMatch m = leadingAmount().match(text);
    if (!m.hasMatch())
        return 0;
    QString number = m.captured(0).trimmed();
    // A trailing dot is removed before conversion, so "7." is read as "7".
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    return NMAmount::centsFromText(number);
}

bool NMBudgetModel::hasAmount(const QString &text)
{
    return leadingAmount().match(text).hasMatch();
}

int NMBudgetModel::startDay() const
{
    // 0 and values outside 0 to 28 both mean calendar months.
    return monthStartDay >= 0 && monthStartDay <= 28 ? int(monthStartDay) : 0;
}

QStringList &NMBudgetModel::categoriesOrder()
{
    // The order is parsed once and cached in order_, and copies keep the cache. Assigning
    // categoriesOrderStr directly does not refresh it. The empty check keeps an empty string from
    // becoming a list with one empty title.
    if (!order_) {
        order_ = QStringList();
        if (!categoriesOrderStr.isEmpty())
            *order_ = categoriesOrderStr.split(QLatin1Char(','));
    }
    return *order_;
}

NMBudgetModel::ValueDict NMBudgetModel::getBudgetValueDict() const
{
    ValueDict dict;
    if (categoriesBudgetValues.isEmpty())
        return dict;
    // "a:1;b:2;" yields {a:1, b:2}. The empty piece after the last ";" and any title containing
    // ":" have a part count other than 2 and are skipped.
    for (const QString &piece : categoriesBudgetValues.split(QLatin1Char(';'))) {
        const QStringList parts = piece.split(QLatin1Char(':'));
        if (parts.size() == 2)
            dict.insert(parts.first(), parts.last());
    }
    return dict;
}

namespace {
// Titles of db's live expense categories, and of its deleted ones without a live namesake.
std::pair<QSet<QString>, QSet<QString>> expenseTitles(nm::db::Database &db)
{
    QSet<QString> live;
    QSet<QString> deleted;
    for (const QVariantList &row :
         db.query<NMCategoryModel>(QStringLiteral("way == %@"), NMCategoryModel::kWayCost)
             .values({QStringLiteral("title"), QStringLiteral("deleted")}))
        (row.value(1).toBool() ? deleted : live).insert(row.value(0).toString());
    // A title that has both a live and a deleted expense category counts as live.
    deleted.subtract(live);
    return {live, deleted};
}
} // namespace

QSet<QString> NMBudgetModel::liveExpenseTitles(nm::db::Database &db)
{
    return expenseTitles(db).first;
}

QSet<QString> NMBudgetModel::deletedOnlyExpenseTitles(nm::db::Database &db)
{
    return expenseTitles(db).second;
}

qint64 NMBudgetModel::getBudgetValueDictTotalBudget(const QSet<QString> &liveTitles) const
{
    qint64 sum = 0;
    const ValueDict dict = getBudgetValueDict();
    for (auto it = dict.cbegin(); it != dict.cend(); ++it)
        if (liveTitles.contains(it.key()))
            sum += amountCents(it.value());
    return sum;
}

bool NMBudgetModel::removeDeletedCategoryBudgets(nm::db::Database &db)
{
    std::optional<NMBudgetModel> read = budgetObject(&db);
    if (!read)
        return true;
    const QSet<QString> deleted = deletedOnlyExpenseTitles(db);
    const QStringList order = read->categoriesOrder();
    const ValueDict dict = read->getBudgetValueDict();
    // No write transaction is opened unless a deleted-only title actually appears, so reading the
    // figures usually writes nothing.
    if (std::none_of(deleted.cbegin(), deleted.cend(),
                     [&](const QString &title) { return order.contains(title) || dict.contains(title); }))
        return true;
    // Each removal reads the budget object again through budgetObject. The first failure cancels
    // the whole write, so none of the removals are kept, and the result of db.write is returned.
    return db.write([&] {
        for (const QString &title : deleted)
            if (!removeCategoryBudget(db, title, NMCategoryModel::kWayCost)) {
                db.cancelWrite();
                return;
            }
    });
}

bool NMBudgetModel::storeOrder()
{
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    if (!db)
        return false;
    const QString joined = categoriesOrder().join(QLatin1Char(','));
    const bool ok = db->write([&] {
        // Only the order text of the stored copy changes, so its other fields stay as stored. When
        // no object is stored yet, this object is added.
        NMBudgetModel stored = db->object<NMBudgetModel>(budgetModelID).value_or(*this);
        stored.categoriesOrderStr = joined;
        if (!db->addOrUpdate(stored))
            db->cancelWrite();
    });
    if (ok)
        categoriesOrderStr = joined;
    return ok;
}

bool NMBudgetModel::addObjectToCategoriesOrder(const QString &title)
{
    // append does not check for duplicates, while removeAll drops every copy of the title.
    categoriesOrder().append(title);
    return storeOrder();
}

bool NMBudgetModel::removeObjectForCategoriesOrder(const QString &title)
{
    categoriesOrder().removeAll(title);
    return storeOrder();
}

void NMBudgetModel::rebuild(const ValueDict &dict, nm::db::Database &db)
{
    // Worked example: order [a, b, c], dict {a:10, c:5.5, d:3}, with c deleted-only. b has no
    // amount and c is deleted, so kept is [a]. d is not in the order and is dropped. The sum is
    // 1000 cents, so a budgetValue of "5" is raised.
    const auto [live, deleted] = expenseTitles(db);
    QStringList &order = categoriesOrder();
    QStringList kept;
    for (const QString &title : order)
        if (dict.contains(title) && !deleted.contains(title))
            kept << title;
    order = kept;
    categoriesOrderStr = order.join(QLatin1Char(','));

    qint64 sum = 0;
    QString text;
    for (const QString &title : order) {
        const QString &amount = dict.value(title);
        // Titles that no stored category names yet stay in the text but add nothing to the sum.
        if (live.contains(title))
            sum += amountCents(amount);
        text += title + QLatin1Char(':') + amount + QLatin1Char(';');
    }
    // The total is only ever raised here, never lowered.
    if (sum > budgetCents())
        budgetValue = NMAmount::plainText(sum);
    categoriesBudgetValues = text;
}

bool NMBudgetModel::updateBudgetValue(const ValueDict &dict)
{
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    if (!db)
        return false;
    // The edit runs on a copy, so this object stays unchanged when the write fails.
    NMBudgetModel next = *this;
    const bool ok = db->write([&] {
        if (!next.updateBudgetValueWithoutInWriteTransaction(dict, *db))
            db->cancelWrite();
    });
    if (ok)
        *this = next;
    return ok;
}

bool NMBudgetModel::updateBudgetValueWithoutInWriteTransaction(const ValueDict &dict, nm::db::Database &db)
{
    rebuild(dict, db);
    return db.addOrUpdate(*this);
}

bool NMBudgetModel::changeCategoryBudget(nm::db::Database &db, const QString &title,
                                         const std::function<void(QStringList &, ValueDict &)> &change)
{
    std::optional<NMBudgetModel> budget = budgetObject(&db);
    if (!budget)
        return true;
    QStringList &order = budget->categoriesOrder();
    ValueDict dict = budget->getBudgetValueDict();
    // With nothing to change, the method returns true without writing.
    if (!order.contains(title) && !dict.contains(title))
        return true;
    change(order, dict);
    budget->categoriesOrderStr = order.join(QLatin1Char(','));
    // Pieces are rebuilt in the order; the total stays.
    budget->categoriesBudgetValues = joinedValues(order, dict);
    return db.addOrUpdate(*budget);
}

bool NMBudgetModel::removeCategoryBudget(nm::db::Database &db, const QString &title, qint64 way)
{
    // Only way 1 has category budgets; any other way returns true with no change.
    if (way != 1)
        return true;
    return changeCategoryBudget(db, title, [&](QStringList &order, ValueDict &dict) {
        order.removeAll(title);
        dict.remove(title);
    });
}

bool NMBudgetModel::moveCategoryBudget(nm::db::Database &db, const QString &oldTitle, const QString &newTitle,
                                       qint64 way)
{
    // A rename that merges into an existing title keeps that title's first place, so [a, b, c]
    // with b renamed to a becomes [a, c]. The old title's amount replaces the new title's amount.
    if (way != 1 || oldTitle == newTitle)
        return true;
    return changeCategoryBudget(db, oldTitle, [&](QStringList &order, ValueDict &dict) {
        QStringList moved;
        for (const QString &title : order) {
            const QString t = title == oldTitle ? newTitle : title;
            if (!moved.contains(t))
                moved << t;
        }
        order = moved;
        if (dict.contains(oldTitle))
            dict.insert(newTitle, dict.take(oldTitle));
    });
}
