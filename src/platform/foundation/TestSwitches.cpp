/*
 * Keeps one process-wide atomic flag; value() reads an environment variable only after allow() has
 * set it.
 */
#include "TestSwitches.h"

#include <atomic>

namespace nm::TestSwitches {

namespace {
std::atomic<bool> gAllowed{false};
} // namespace

void allow(bool on) { gAllowed = on; }

bool allowed() { return gAllowed; }

QString value(const char *variable) { return allowed() ? qEnvironmentVariable(variable) : QString(); }

} // namespace nm::TestSwitches
