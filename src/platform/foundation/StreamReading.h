#pragma once
// Reading lists from a QDataStream of outside data. QDataStream's own list reader reserves room
// for the count it is told before any element arrives, so a few bytes claiming billions end
// the process; these read one element at a time and grow only with what arrived.

#include <QDataStream>
#include <QStringList>

namespace nm {

// A QStringList as operator<< wrote it; on a short or corrupt stream the stream's status says
// so and list holds what was read.
QDataStream &readStringList(QDataStream &in, QStringList &list);

} // namespace nm
