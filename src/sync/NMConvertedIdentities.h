#pragma once
// The cloud's list of the old-store identities that some device of the user has converted into
// its book: one record of type "NMUpgradedRecord" per identity in the default zone, named
// "NMUpgradedRecord.<identity>", with the fields "user" (for the query) and "md5". A device
// reads it before converting and converts none of them, so a record converted on one device and
// deleted there is never converted again on another (the cloud forgets a deletion after a while;
// this list is kept). Nothing deletes its records.

#include "NMCloud.h"

#include <QSet>
#include <QStringList>
#include <functional>

class NMConvertedIdentities {
public:
    static QString recordType(); // "NMUpgradedRecord"
    static nm::CKRecordID recordIDForIdentity(const QString &identity);

    using FetchCompletion = std::function<void(const QSet<QString> &identities, const NMCloudResult &error)>;
    using MarkCompletion = std::function<void(const NMCloudResult &error)>;

    // Every identity listed (names that are not safe identities are passed over); the user record
    // ID is fetched first when not known. Answers on the main thread.
    static void fetch(FetchCompletion completion, NMCloud &cloud = NMCloud::sharedCloud());
    // Lists the identities, in batches of 400 one after another; the first failed batch ends it
    // with its error (the batches before it stay listed). Answers on the main thread.
    static void mark(const QStringList &identities, MarkCompletion completion, NMCloud &cloud = NMCloud::sharedCloud());
};
