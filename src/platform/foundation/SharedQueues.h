#pragma once
// Named serial queues that live until the app stops them, never in a static object: a static
// queue would wait for its thread after main() returns.

#include "SerialQueue.h"

namespace nm {

// The queue of that label, made on first use (again after stopSharedQueues()).
SerialQueue &sharedQueue(const QString &label);
// Drains and stops every shared queue; called at quit while the application object exists.
void stopSharedQueues();

} // namespace nm
