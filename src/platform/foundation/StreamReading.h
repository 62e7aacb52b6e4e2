#pragma once
// Reading lists from a QDataStream of outside data. QDataStream's own list reader reserves room
// for the count it is told before any element arrives, so a few bytes claiming billions end
// the process; these read one element at a time and grow only with what arrived.

#include <QDataStream>
#include <QStringList>
#include <QVariant>

namespace nm {

// A QStringList as operator<< wrote it; on a short or corrupt stream the stream's status says
// so and list holds what was read.
QDataStream &readStringList(QDataStream &in, QStringList &list);

// A QVariant as operator<< wrote it (stream version Qt 6.0 or later), of the kinds the app
// keeps: numbers, bools, texts, bytes, dates, times, and lists, string lists and maps of them
// nested at most 16 deep. Date-times naming a time zone are refused (Qt would open a file by
// that name). Anything else sets ReadCorruptData; value is then invalid.
QDataStream &readVariant(QDataStream &in, QVariant &value);

} // namespace nm
