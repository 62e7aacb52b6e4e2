/*
 * Reads untrusted QDataStream data into QStringList and QVariant values without trusting the
 * counts it contains. readVariant() starts readVariantAt() at depth 0. That function reads a type
 * id and a null flag, then dispatches: lists and maps recurse at depth + 1, date-times go through
 * readDateTime(), and the listed scalar types load through QMetaType. Containers grow one element
 * at a time, so memory follows the bytes that arrived rather than the claimed count. An unknown
 * type, time spec, depth or stream version sets ReadCorruptData through corrupt().
 */
#include "StreamReading.h"

#include <QDateTime>

namespace nm {

namespace {

// The top-level value is depth 0, so a value nested inside 17 containers is refused.
constexpr int kMaxVariantDepth = 16;

bool readVariantAt(QDataStream &in, QVariant &value, int depth);

// Returning false lets a caller set the status and fail in one return statement.
bool corrupt(QDataStream &in)
{
    in.setStatus(QDataStream::ReadCorruptData);
    return false;
}

// Keys and values one at a time, as QDataStream writes a QMap or QHash.
template <typename Map>
bool readMap(QDataStream &in, QVariant &value, int depth)
{
    quint32 count = 0;
    in >> count;
    Map map;
    // Status is checked on each round, so a short stream ends the loop however large the count
    // claims to be.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString key;
        QVariant element;
        in >> key;
        if (!readVariantAt(in, element, depth + 1))
            return false;
        map.insert(key, element);
    }
    value = map;
    return in.status() == QDataStream::Ok;
}

bool readDateTime(QDataStream &in, QVariant &value)
{
    QDate date;
    QTime time;
    qint8 timeSpec = 0;
    in >> date >> time >> timeSpec;
    if (in.status() != QDataStream::Ok)
        return false;
    QDateTime moment;
    // Qt::TimeZone and any other spec fall to default and are refused; only OffsetFromUTC carries
    // an extra qint32 of seconds.
    switch (timeSpec) {
    case Qt::LocalTime:
        moment = QDateTime(date, time, Qt::LocalTime);
        break;
    case Qt::UTC:
        moment = QDateTime(date, time, Qt::UTC);
        break;
    case Qt::OffsetFromUTC: {
        qint32 offset = 0;
        in >> offset;
        moment = QDateTime(date, time, Qt::OffsetFromUTC, offset);
        break;
    }
    default:
        return corrupt(in);
    }
    value = moment;
    return in.status() == QDataStream::Ok;
}

bool readVariantAt(QDataStream &in, QVariant &value, int depth)
{
    value = QVariant();
    // Stream versions below Qt_6_0 are refused outright, as is nesting deeper than
    // kMaxVariantDepth.
    if (depth > kMaxVariantDepth || in.version() < QDataStream::Qt_6_0)
        return corrupt(in);
    quint32 typeId = 0;
    qint8 isNull = 0;
    in >> typeId >> isNull;
    if (in.status() != QDataStream::Ok)
        return false;
    switch (typeId) {
    // An invalid QVariant: value stays empty and the read counts as a success.
    case QMetaType::UnknownType:
        return true;
    case QMetaType::QVariantList: {
        quint32 count = 0;
        in >> count;
        QVariantList list;
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            QVariant element;
            if (!readVariantAt(in, element, depth + 1))
                return false;
            list.append(element);
        }
        value = list;
        return in.status() == QDataStream::Ok;
    }
    case QMetaType::QStringList: {
        QStringList list;
        // This goes through readStringList(), so a huge claimed count reserves no memory.
        readStringList(in, list);
        value = list;
        return in.status() == QDataStream::Ok;
    }
    case QMetaType::QVariantMap:
        return readMap<QVariantMap>(in, value, depth);
    case QMetaType::QVariantHash:
        return readMap<QVariantHash>(in, value, depth);
    case QMetaType::QDateTime:
        return readDateTime(in, value);
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
    case QMetaType::QChar: case QMetaType::QString: case QMetaType::QByteArray: case QMetaType::QDate:
    case QMetaType::QTime: {
        // Fixed sizes, or texts and bytes that Qt reads in pieces as they arrive.
        const QMetaType type{int(typeId)};
        QVariant read(type);
        if (!type.load(in, read.data()))
            return corrupt(in);
        value = read;
        return in.status() == QDataStream::Ok;
    }
    default:
        return corrupt(in);
    }
}

} // namespace

QDataStream &readStringList(QDataStream &in, QStringList &list)
{
    list.clear();
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString text;
        in >> text;
        // A text whose read failed is not appended, so list holds only complete strings.
        if (in.status() == QDataStream::Ok)
            list.append(text);
    }
    return in;
}

QDataStream &readVariant(QDataStream &in, QVariant &value)
{
    // Any failure resets value, so a partly built list or map never reaches the caller; the stream
    // status tells why.
    if (!readVariantAt(in, value, 0))
        value = QVariant();
    return in;
}

} // namespace nm
