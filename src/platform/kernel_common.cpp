// The OS-independent part of the kernel layer: the test seams.
#include "platform/kernel_common.h"

#include <atomic>

namespace vortane::platform {
namespace {

std::atomic<WallClockSource> gWallClockSource{nullptr};
std::atomic<int> gInjectedFailures[3] = {0, 0, 0};

}  // namespace

void setWallClockSourceForTesting(WallClockSource source) noexcept { gWallClockSource.store(source); }

void failNextCreationsForTesting(ResourceKind kind, int count) noexcept {
  gInjectedFailures[static_cast<int>(kind)].store(count);
}

bool consumeInjectedFailure(ResourceKind kind) noexcept {
  std::atomic<int>& counter = gInjectedFailures[static_cast<int>(kind)];
  int left = counter.load();
  while (left > 0) {
    if (counter.compare_exchange_weak(left, left - 1)) return true;
  }
  return false;
}

WallTime wallClock() noexcept {
  if (WallClockSource source = gWallClockSource.load()) return source();
  return systemWallClock();
}

}  // namespace vortane::platform
