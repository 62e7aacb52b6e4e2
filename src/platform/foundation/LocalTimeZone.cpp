#include "LocalTimeZone.h"

#include <QFileInfo>
#include <QtGlobal>

namespace nm {

void pinLocalTimeZone()
{
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QStringLiteral("/etc/localtime")))
        return;
    qputenv("TZ", ":/etc/localtime");
}

} // namespace nm
