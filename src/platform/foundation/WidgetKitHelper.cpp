#include "WidgetKitHelper.h"

#include "UserDefaults.h"

#include <QDateTime>
#include <atomic>

namespace nm {

namespace {
std::atomic<quint64> sequence{0};
} // namespace

void WidgetKitHelper::reloadAllWidgets()
{
    // Milliseconds plus a sequence, so two requests in one millisecond still differ.
    const qint64 value = QDateTime::currentMSecsSinceEpoch() * 1000 + qint64(sequence++ % 1000);
    UserDefaults::appGroup().setValues({{QString::fromLatin1(kWidgetReloadRequestKey), value}});
}

quint64 WidgetKitHelper::requestCount() { return sequence.load(); }

} // namespace nm
