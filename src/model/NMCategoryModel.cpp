#include "NMCategoryModel.h"

#include "NMAccountModel.h"
#include "NMCreamAsset.h"
#include "NMDateUtil.h"
#include "NMSingleRecordModel.h"
#include "NMSyncable.h"
#include "NotificationCenter.h"

#include <QUuid>
#include <algorithm>

using nm::db::Database;

namespace {

const QString kLiveSameKind =
    QStringLiteral("title == %@ AND accountName == %@ AND way == %ld AND deleted == false");

QStringList splitTags(const QString &text)
{
    QStringList tags = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return tags;
}

// The first live category of a title, way and account other than except, by primaryID.
std::optional<NMCategoryModel> liveCategoryLike(Database &db, const QString &title, qint64 way,
                                                const QString &account, const QString &except)
{
    if (title.isEmpty())
        return std::nullopt;
    return db.query<NMCategoryModel>(kLiveSameKind + QStringLiteral(" AND primaryID != %@"), title, account, way, except)
        .sorted(QStringLiteral("primaryID"))
        .first();
}

} // namespace

const nm::db::ClassSchema &NMCategoryModel::schema()
{
    using S = NMCategoryModel;
    static const auto s = nm::db::SchemaBuilder<S>(QStringLiteral("NMCategoryModel"))
                              .primaryKey(QStringLiteral("primaryID"), &S::primaryID)
                              .property(QStringLiteral("accountName"), &S::accountName)
                              .property(QStringLiteral("way"), &S::way)
                              .property(QStringLiteral("title"), &S::title)
                              .property(QStringLiteral("subCategoryString"), &S::subCategoryString)
                              .property(QStringLiteral("colorString"), &S::colorString)
                              .property(QStringLiteral("iconName"), &S::iconName)
                              .property(QStringLiteral("deleted"), &S::deleted)
                              .build();
    return s;
}

NMCategoryModel NMCategoryModel::create(const QString &title, qint64 way, const QString &colorString,
                                        const QString &iconName)
{
    NMCategoryModel category;
    category.title = title;
    category.way = way;
    category.accountName = QString::fromLatin1(kNMDefaultAccountName);
    category.colorString = colorString;
    static const QString prefix = QStringLiteral("nm_tag_");
    if (!iconName.isEmpty())
        category.iconName = iconName;
    else if (title.contains(prefix))
        category.iconName = title.mid(title.indexOf(prefix) + prefix.size()).toLower();
    category.generatePrimaryID();
    return category;
}

QStringList NMCategoryModel::getSubCategories() const
{
    return splitTags(subCategoryString);
}

void NMCategoryModel::generatePrimaryID()
{
    if (!primaryID.isEmpty() || title.isEmpty())
        return;
    primaryID = NMDateUtil::nm_md5WithDate(QDateTime::currentDateTime(),
                                           QUuid::createUuid().toString(QUuid::WithoutBraces));
}

std::optional<QString> NMCategoryModel::resolveRecordID(const nm::CKRecordID &recordID, Database &db)
{
    const QString name = recordID.recordName();
    if (!NMCreamAsset::isSafeRecordName(name))
        return QString();
    if (auto found = db.object<NMCategoryModel>(name)) {
        if (!found->deleted)
            return name;
        // Same title, account and way: an expense never moves to the income category of a title.
        if (auto live = liveCategoryLike(db, found->title, found->way, found->accountName, name))
            return live->primaryID;
        return name;
    }
    // Unknown yet: hold the link with an empty category, completed when its own record arrives.
    // It has no title, so its watcher never uploads it; the commit skips that watcher anyway.
    NMCategoryModel placeholder;
    placeholder.primaryID = name;
    if (db.inWriteTransaction()) {
        if (!db.addOrUpdate(placeholder))
            return std::nullopt;
        return name;
    }
    const nm::db::NotificationToken *watcher = NMSyncable::registeredWatcher(schema(), db.configuration().path);
    std::vector<const nm::db::NotificationToken *> skip;
    if (watcher)
        skip.push_back(watcher);
    const bool ok = db.write([&] {
        if (!db.addOrUpdate(placeholder))
            db.cancelWrite();
    }, skip);
    if (!ok)
        return std::nullopt;
    return name;
}

bool NMCategoryModel::applyIncomingRecord(const NMSyncContext &context, const nm::CKRecord &record)
{
    Database &db = context.db;
    std::optional<NMCategoryModel> incoming(std::in_place);
    switch (parseInto(schema(), &*incoming, record, db)) {
    case ParseResult::Refused: return true; // not ours to store: ignored
    case ParseResult::Failed: return false;
    case ParseResult::Parsed: break;
    }
    const QString incomingID = incoming->primaryID;
    auto postUpdate = [&] {
        if (!incomingID.isEmpty())
            context.afterCommit([incomingID] {
                nm::NotificationCenter::defaultCenter().post(QString::fromLatin1(kNMCloudDidUpdateACategoryNotification),
                                                             incomingID);
            });
    };

    if (!context.beginWrite())
        return false;
    auto fail = [&] {
        context.cancelWrite();
        return false;
    };

    if (incoming->deleted || incoming->title.isEmpty()) {
        // Nothing to merge with.
        if (!db.addOrUpdate(*incoming))
            return fail();
        if (!context.commitSkippingWatcher())
            return false;
        postUpdate();
        return true;
    }

    const QString account = QString::fromLatin1(kNMDefaultAccountName);
    // Candidates: the live categories of the same title, way and account, and the incoming one.
    std::vector<NMCategoryModel> candidates =
        db.query<NMCategoryModel>(kLiveSameKind + QStringLiteral(" AND primaryID != %@"), incoming->title, account,
                                  incoming->way, incomingID)
            .all();
    candidates.push_back(*incoming);
    std::sort(candidates.begin(), candidates.end(),
              [](const NMCategoryModel &a, const NMCategoryModel &b) { return a.primaryID < b.primaryID; });
    // The smallest primaryID survives, so every device keeps the same one.
    NMCategoryModel survivor = candidates.front();
    std::vector<NMCategoryModel> losers(candidates.begin() + 1, candidates.end());

    // Tags: the survivor's, then each loser's, then tags records were filed under.
    QStringList tags = survivor.getSubCategories();
    for (const auto &loser : losers)
        for (const QString &tag : loser.getSubCategories())
            if (!tags.contains(tag))
                tags.append(tag);
    // The records filed under these categories are read a few values at a time (a category
    // may hold most of a large book); only those that move are read whole.
    const auto affected =
        db.query<NMSingleRecordModel>(QStringLiteral("categoryModel.title == %@ AND categoryModel.accountName == %@ "
                                                     "AND categoryModel.way == %ld OR categoryModel.primaryID == %@"),
                                      incoming->title, account, incoming->way, incomingID);
    QStringList relinked;
    const bool read = db.fetchValues(
        affected.plan(), {QStringLiteral("md5"), QStringLiteral("categoryTitle"), QStringLiteral("categoryModel.primaryID"),
                          QStringLiteral("categoryModel.title")},
        [&](const QVariantList &row) {
            const QString categoryTitle = row.at(1).toString();
            // No linked category: its key reads as null.
            const bool linked = !row.at(2).isNull();
            const QString linkedID = row.at(2).toString();
            // A record filed under the incoming category (a stand-in when the record came
            // first) has that category's new title, not a tag.
            const QString ownTitle = !linked ? QString() : linkedID == incomingID ? incoming->title : row.at(3).toString();
            if (!categoryTitle.isEmpty() && categoryTitle != ownTitle && categoryTitle != survivor.title
                && !tags.contains(categoryTitle))
                tags.append(categoryTitle);
            if (!linked || linkedID != survivor.primaryID)
                relinked.append(row.at(0).toString());
            return true;
        });
    if (!read)
        return fail();
    if (tags != survivor.getSubCategories())
        survivor.subCategoryString = tags.join(QLatin1Char(','));

    const bool merged = !losers.empty() || !relinked.empty();
    for (const QString &key : relinked) {
        auto r = db.object<NMSingleRecordModel>(key);
        if (!r)
            return fail();
        if (r->categoryTitle.isEmpty())
            r->categoryTitle = survivor.title;
        r->categoryModel = survivor;
        if (!db.addOrUpdate(*r))
            return fail();
    }
    for (auto loser : losers) {
        loser.deleted = true;
        if (!db.addOrUpdate(loser))
            return fail();
    }
    if (!db.addOrUpdate(survivor))
        return fail();

    // A merge changed what the cloud holds: let the watchers upload it.
    const bool committed = merged ? context.commitHeard() : context.commitSkippingWatcher();
    if (!committed)
        return false;
    postUpdate();
    return true;
}

bool NMCategoryModel::applyIncomingDeletion(const NMSyncContext &context, const nm::CKRecordID &recordID)
{
    const QString name = recordID.recordName();
    if (!NMCreamAsset::isSafeRecordName(name))
        return true;
    Database &db = context.db;
    // The record watcher hears the moved records (within a page too: the page skips only the
    // category watcher).
    auto relink = [&] {
        const auto records = db.query<NMSingleRecordModel>(QStringLiteral("categoryModel.primaryID == %@"), name).all();
        if (records.empty())
            return true;
        std::optional<NMCategoryModel> target;
        if (auto category = db.object<NMCategoryModel>(name))
            target = liveCategoryLike(db, category->title, category->way, category->accountName, name);
        for (auto r : records) {
            // Records move to a live category of the same title and way; only without one are
            // they deleted with their category.
            if (target)
                r.categoryModel = target;
            else
                r.deleted = true;
            if (!db.addOrUpdate(r))
                return false;
        }
        return true;
    };
    const bool relinked = context.page ? relink() : db.write([&] {
        if (!relink())
            db.cancelWrite();
    });
    if (!relinked)
        return false;
    const bool removed = NMSyncable::defaultApplyDeletion(schema(), context, recordID);
    auto post = [name] {
        nm::NotificationCenter::defaultCenter().post(QString::fromLatin1(kNMCloudDidRemoveACategoryNotification),
                                                     QVariantMap{{QStringLiteral("primaryID"), name}});
    };
    if (removed)
        context.afterCommit(post);
    else
        post();
    return removed;
}
