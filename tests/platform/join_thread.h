// Waiting for a test's thread to end, with a generous limit so that a hang
// fails the test.
#pragma once

#include "platform/kernel.h"

namespace vortane::platform {

inline bool joinThread(const Thread& thread, uint32_t limitMs = 10000) { return thread.join(limitMs); }

}  // namespace vortane::platform
