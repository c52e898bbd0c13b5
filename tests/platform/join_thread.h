// Waiting for a test's thread to end, the way the system stops its own: poll
// every millisecond, with a generous limit so that a hang fails the test.
#pragma once

#include "platform/kernel.h"

namespace vortane::platform {

inline bool joinThread(const Thread& thread, uint32_t limitMs = 10000) {
  const uint32_t start = tickCount();
  while (!thread.hasEnded()) {
    if (tickCount() - start > limitMs) return false;
    sleepMs(1);
  }
  return true;
}

}  // namespace vortane::platform
