#pragma once
// A row of "bg_nummobookDeletedCellModel": the name of an old-format cloud record that still has
// to be deleted in the cloud.

#include "NMModelObject.h"

#include <QString>

class NMAccountDeletedRecord : public NMModelObject {
public:
    NMAccountDeletedRecord() = default;
    explicit NMAccountDeletedRecord(const QString &name) : recordName(name) {}

    QString recordName; // primary key
};
