#pragma once
// An identity of an old-store record that the upgrade has converted into the book, or that
// arrived through sync while the old store still held it (converted on another device). Kept
// for good, so that a later upgrade (here, or over old data downloaded again) never converts
// the identity a second time, also after the record was deleted and purged. Stored in the book
// beside the synced classes and never synced itself.

#include "ClassSchema.h"

#include <QString>

struct NMUpgradedRecord {
    QString md5; // primary key: the record's identity in the book

    static const nm::db::ClassSchema &schema();
};
