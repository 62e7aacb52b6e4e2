/*
 * Holds one value in a std::variant whose alternative index is its Kind; implicit constructors
 * take each payload type, and equality compares the variants, kind first.
 */
#pragma once
// One field value of a record: null, a number, text, date, bytes, a reference or an asset.

#include "CKAsset.h"
#include "CKReference.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <variant>

namespace nm {

class CKRecordValue {
public:
    // The order must match the variant's alternatives, since kind() casts the index straight to
    // Kind.
    enum class Kind { Null, Bool, Integer, Double, String, Date, Data, Reference, Asset };

    CKRecordValue() = default; // null
    CKRecordValue(bool v) : v_(v) {}
    // An int is stored as qint64, so CKRecordValue(1) equals CKRecordValue(qint64(1)).
    CKRecordValue(int v) : v_(qint64(v)) {}
    CKRecordValue(qint64 v) : v_(v) {}
    CKRecordValue(double v) : v_(v) {}
    CKRecordValue(const QString &v) : v_(v) {}
    // Without this overload a string literal would convert to bool, a standard conversion that
    // beats the user-defined one to QString.
    CKRecordValue(const char *v) : v_(QString::fromUtf8(v)) {}
    CKRecordValue(const QDateTime &v) : v_(v) {}
    CKRecordValue(const QByteArray &v) : v_(v) {}
    CKRecordValue(const CKReference &v) : v_(v) {}
    CKRecordValue(const CKAsset &v) : v_(v) {}

    Kind kind() const { return Kind(v_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isNumber() const { return kind() == Kind::Bool || kind() == Kind::Integer || kind() == Kind::Double; }

    // Numbers convert among themselves; any other kind gives 0 / false / empty.
    bool toBool() const;
    qint64 toInteger() const;
    double toDouble() const;
    QString toString() const;
    QDateTime toDateTime() const;
    QByteArray toData() const;
    CKReference toReference() const;
    CKAsset toAsset() const;

    // Same kind and equal payload: Integer 1 and Double 1.0 are not equal.
    friend bool operator==(const CKRecordValue &a, const CKRecordValue &b) { return a.v_ == b.v_; }
    friend bool operator!=(const CKRecordValue &a, const CKRecordValue &b) { return !(a == b); }

private:
    std::variant<std::monostate, bool, qint64, double, QString, QDateTime, QByteArray, CKReference, CKAsset> v_;
};

QDataStream &operator<<(QDataStream &out, const CKRecordValue &value);
QDataStream &operator>>(QDataStream &in, CKRecordValue &value);

} // namespace nm
