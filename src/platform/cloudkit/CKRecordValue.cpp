/*
 * Conversions and stream operators of CKRecordValue. Each toX returns the held value when the kind
 * matches and an empty or zero value otherwise, and the numeric ones convert among Bool, Integer
 * and Double. The stream form is a qint32 kind followed by the payload of that kind. Reading an
 * unknown kind marks the stream corrupt.
 */
#include "CKRecordValue.h"

namespace nm {

bool CKRecordValue::toBool() const
{
    // A Double whose size is below 1, like 0.5, truncates to integer 0, so the second test is what
    // makes it true.
    return toInteger() != 0 || (kind() == Kind::Double && std::get<double>(v_) != 0.0);
}

qint64 CKRecordValue::toInteger() const
{
    switch (kind()) {
    case Kind::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Kind::Integer: return std::get<qint64>(v_);
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    case Kind::Double: return qint64(std::get<double>(v_));
    default: return 0;
    }
}

double CKRecordValue::toDouble() const
{
    switch (kind()) {
    case Kind::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
    case Kind::Integer: return double(std::get<qint64>(v_));
    case Kind::Double: return std::get<double>(v_);
    default: return 0.0;
    }
}

QString CKRecordValue::toString() const
{
    return kind() == Kind::String ? std::get<QString>(v_) : QString();
}

QDateTime CKRecordValue::toDateTime() const
{
    return kind() == Kind::Date ? std::get<QDateTime>(v_) : QDateTime();
}

QByteArray CKRecordValue::toData() const
{
    return kind() == Kind::Data ? std::get<QByteArray>(v_) : QByteArray();
}

CKReference CKRecordValue::toReference() const
{
    return kind() == Kind::Reference ? std::get<CKReference>(v_) : CKReference();
}

CKAsset CKRecordValue::toAsset() const
{
    return kind() == Kind::Asset ? std::get<CKAsset>(v_) : CKAsset();
}

QDataStream &operator<<(QDataStream &out, const CKRecordValue &value)
{
    // The kind is written as its enum number, so reordering Kind would change how stored values
    // read back.
    out << qint32(value.kind());
    switch (value.kind()) {
    case CKRecordValue::Kind::Null: break;
    case CKRecordValue::Kind::Bool: out << value.toBool(); break;
    case CKRecordValue::Kind::Integer: out << value.toInteger(); break;
    case CKRecordValue::Kind::Double: out << value.toDouble(); break;
    case CKRecordValue::Kind::String: out << value.toString(); break;
    // Dates travel as milliseconds since 1970 (UTC), the one representation used everywhere.
    case CKRecordValue::Kind::Date: out << value.toDateTime().toMSecsSinceEpoch(); break;
    case CKRecordValue::Kind::Data: out << value.toData(); break;
    case CKRecordValue::Kind::Reference: out << value.toReference(); break;
    case CKRecordValue::Kind::Asset: out << value.toAsset(); break;
    }
    return out;
}

QDataStream &operator>>(QDataStream &in, CKRecordValue &value)
{
    qint32 kind = 0;
    in >> kind;
    switch (CKRecordValue::Kind(kind)) {
    case CKRecordValue::Kind::Null: value = {}; break;
    case CKRecordValue::Kind::Bool: { bool b = false; in >> b; value = b; break; }
    case CKRecordValue::Kind::Integer: { qint64 i = 0; in >> i; value = i; break; }
    case CKRecordValue::Kind::Double: { double d = 0; in >> d; value = d; break; }
    case CKRecordValue::Kind::String: { QString s; in >> s; value = s; break; }
    case CKRecordValue::Kind::Date: {
        qint64 ms = 0;
        in >> ms;
        // Read back as UTC, so only the instant is kept, not the original offset.
        value = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        break;
    }
    case CKRecordValue::Kind::Data: { QByteArray b; in >> b; value = b; break; }
    case CKRecordValue::Kind::Reference: { CKReference r; in >> r; value = r; break; }
    case CKRecordValue::Kind::Asset: { CKAsset a; in >> a; value = a; break; }
    // An unknown kind number marks the stream corrupt and leaves a null value; CKRecord::decode
    // then refuses the whole record.
    default:
        in.setStatus(QDataStream::ReadCorruptData);
        value = {};
    }
    return in;
}

} // namespace nm
