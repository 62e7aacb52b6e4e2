/*
 * Defines how the single category-order object is stored, the built-in order of category keys, and
 * how the expense and income orders are kept as comma-joined strings. updateOrderWith writes one
 * of the two orders inside a write transaction and then mirrors it into this in-memory copy.
 * getOrderList splits a stored order back into a list, or falls back to builtInOrder when none is
 * stored.
 */
#include "NMCategoryOrderModel.h"

const nm::db::ClassSchema &NMCategoryOrderModel::schema()
{
    // Built once on first call; only these five members are persisted, with primaryID as the key,
    // so every copy of the model maps to the same row.
    static const auto s = nm::db::SchemaBuilder<NMCategoryOrderModel>(QStringLiteral("NMCategoryOrderModel"))
                              .primaryKey(QStringLiteral("primaryID"), &NMCategoryOrderModel::primaryID)
                              .property(QStringLiteral("accountName"), &NMCategoryOrderModel::accountName)
                              .property(QStringLiteral("orderForCosting"), &NMCategoryOrderModel::orderForCosting)
                              .property(QStringLiteral("orderForEarning"), &NMCategoryOrderModel::orderForEarning)
                              .property(QStringLiteral("deleted"), &NMCategoryOrderModel::deleted)
                              .build();
    return s;
}

const QStringList &NMCategoryOrderModel::builtInOrder()
{
    // A function-local static, so the list is built once and every caller gets a reference to the
    // same list.
    static const QStringList keys{
        QStringLiteral("nm_tag_general"),  QStringLiteral("nm_tag_food"),      QStringLiteral("nm_tag_drinks"),
        QStringLiteral("nm_tag_groceries"), QStringLiteral("nm_tag_shopping"), QStringLiteral("nm_tag_car"),
        QStringLiteral("nm_tag_entertain"), QStringLiteral("nm_tag_social"),   QStringLiteral("nm_tag_transport"),
        QStringLiteral("nm_tag_mobile"),   QStringLiteral("nm_tag_personal"),  QStringLiteral("nm_tag_computer"),
        QStringLiteral("nm_tag_gifts"),    QStringLiteral("nm_tag_housing"),   QStringLiteral("nm_tag_travel"),
        QStringLiteral("nm_tag_tickets"),  QStringLiteral("nm_tag_books"),     QStringLiteral("nm_tag_medical"),
        QStringLiteral("nm_tag_app_store"), QStringLiteral("nm_tag_transfer")};
    return keys;
}

bool NMCategoryOrderModel::updateOrderWith(qint64 way, const QStringList &list)
{
    // With no default database the call fails without writing and leaves this copy unchanged.
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    return db && updateOrderWith(way, list, *db);
}

bool NMCategoryOrderModel::updateOrderWith(qint64 way, const QStringList &list, nm::db::Database &db)
{
    // An empty list would otherwise be stored as an empty string, which getOrderList reads as "use
    // the built-in order".
    if (list.isEmpty())
        return true;
    // Example: {"food", "car"} becomes "food,car", which getOrderList later splits back into the
    // same two entries.
    const QString joined = list.join(QLatin1Char(','));
    // Only the one order changes; the other keeps what is stored.
    const bool ok = db.write([&] {
        // If no row exists yet, this object's own values are the base, so the first save creates
        // the row with the other order taken from memory.
        NMCategoryOrderModel stored = db.object<NMCategoryOrderModel>(primaryID).value_or(*this);
        (way == 1 ? stored.orderForCosting : stored.orderForEarning) = joined;
        // Cancelling keeps a failed add or update from committing half a change.
        if (!db.addOrUpdate(stored))
            db.cancelWrite();
    });
    // This copy only changes after the write reports success, so memory never shows an order the
    // database lacks.
    if (ok)
        (way == 1 ? orderForCosting : orderForEarning) = joined;
    return ok;
}

QStringList NMCategoryOrderModel::getOrderList(qint64 way) const
{
    // way 1 selects the expense order; any other value selects the income order, as in
    // updateOrderWith.
    const QString &text = way == 1 ? orderForCosting : orderForEarning;
    if (text.isEmpty())
        return builtInOrder();
    return text.split(QLatin1Char(','));
}
