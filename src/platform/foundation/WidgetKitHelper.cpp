#include "WidgetKitHelper.h"

#include "UserDefaults.h"

#include <QDateTime>
#include <atomic>

namespace nm {

void WidgetKitHelper::reloadAllWidgets()
{
    // Milliseconds plus a sequence, so two requests in one millisecond still differ.
    static std::atomic<qint64> sequence{0};
    const qint64 value = QDateTime::currentMSecsSinceEpoch() * 1000 + (sequence++ % 1000);
    UserDefaults::appGroup().setValues({{QString::fromLatin1(kWidgetReloadRequestKey), value}});
}

} // namespace nm
