#include "StreamReading.h"

namespace nm {

QDataStream &readStringList(QDataStream &in, QStringList &list)
{
    list.clear();
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString text;
        in >> text;
        if (in.status() == QDataStream::Ok)
            list.append(text);
    }
    return in;
}

} // namespace nm
