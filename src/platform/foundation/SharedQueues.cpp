#include "SharedQueues.h"

#include <QMutex>

#include <map>
#include <memory>

namespace nm {
namespace {

QMutex &queuesMutex()
{
    static QMutex mutex;
    return mutex;
}

// Heap-held so that nothing is torn down after main() returns.
std::map<QString, std::unique_ptr<SerialQueue>> &queues()
{
    static auto *map = new std::map<QString, std::unique_ptr<SerialQueue>>;
    return *map;
}

} // namespace

SerialQueue &sharedQueue(const QString &label)
{
    QMutexLocker lock(&queuesMutex());
    auto &slot = queues()[label];
    if (!slot)
        slot = std::make_unique<SerialQueue>(label);
    return *slot;
}

void stopSharedQueues()
{
    std::map<QString, std::unique_ptr<SerialQueue>> stopping;
    {
        QMutexLocker lock(&queuesMutex());
        stopping.swap(queues());
    }
    stopping.clear(); // each queue drains its blocks, then its thread ends
}

} // namespace nm
