// The OS-independent part of the kernel layer: the test seams.
#include "platform/kernel_common.h"

#include <atomic>
#include <utility>

namespace vortane::platform {
namespace {

std::atomic<WallClockSource> gWallClockSource{nullptr};
// Per resource kind: creations still to let through, then creations to fail.
// Test threads arm them; any thread consumes them.
struct InjectedFailures {
  std::atomic<int> skip{0};
  std::atomic<int> fail{0};
};
InjectedFailures gInjectedFailures[3];

}  // namespace

void setWallClockSourceForTesting(WallClockSource source) noexcept { gWallClockSource.store(source); }

void failNextCreationsForTesting(ResourceKind kind, int count, int skip) noexcept {
  InjectedFailures& failures = gInjectedFailures[static_cast<int>(kind)];
  failures.fail.store(0);
  failures.skip.store(skip);
  failures.fail.store(count);
}

namespace {

// Counts `counter` down by one if it is above 0; whether it was.
bool takeOne(std::atomic<int>& counter) noexcept {
  int left = counter.load();
  while (left > 0) {
    if (counter.compare_exchange_weak(left, left - 1)) return true;
  }
  return false;
}

}  // namespace

bool consumeInjectedFailure(ResourceKind kind) noexcept {
  InjectedFailures& failures = gInjectedFailures[static_cast<int>(kind)];
  if (failures.fail.load() == 0) return false;
  if (takeOne(failures.skip)) return false;
  return takeOne(failures.fail);
}

// The owners' moves and destruction are the same on every system: the state
// pointer changes hands, and close() releases it.
#define VORTANE_MOVE_ONLY_OWNER(Owner)                                             \
  Owner::~Owner() { close(); }                                                     \
  Owner::Owner(Owner&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {} \
  Owner& Owner::operator=(Owner&& other) noexcept {                                \
    if (this != &other) {                                                          \
      close();                                                                     \
      state_ = std::exchange(other.state_, nullptr);                               \
    }                                                                              \
    return *this;                                                                  \
  }

VORTANE_MOVE_ONLY_OWNER(Event)
VORTANE_MOVE_ONLY_OWNER(Thread)
VORTANE_MOVE_ONLY_OWNER(CriticalSection)
#undef VORTANE_MOVE_ONLY_OWNER

WallTime wallClock() noexcept {
  if (WallClockSource source = gWallClockSource.load()) return source();
  return systemWallClock();
}

}  // namespace vortane::platform
