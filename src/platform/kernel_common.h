// Internal to the kernel layer's implementations.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/kernel.h"

namespace vortane::platform {

// True (and counts down) when a test asked for this creation to fail.
bool consumeInjectedFailure(ResourceKind kind) noexcept;
// The operating system's wall clock.
WallTime systemWallClock() noexcept;

// The lock of an event (kernel_events.cpp): one that holds no system object
// and needs no destruction, so that events may come and go freely.
#if defined(_WIN32)
// A slim reader/writer lock, held exclusively: its one pointer, null when
// free (SRWLOCK_INIT), locked by kernel_win32.cpp.
struct EventLock {
  void* word = nullptr;
  void lock() noexcept;
  void unlock() noexcept;
};
// A CONDITION_VARIABLE: its one pointer, null when new
// (CONDITION_VARIABLE_INIT); it needs no destruction either.
struct EventCondition {
  void* word = nullptr;
};
#else
using EventLock = std::mutex;
using EventCondition = std::condition_variable;
#endif
using EventHold = std::unique_lock<EventLock>;

// What each implementation supplies for the events: a deadline in units of
// its own, wake-ups, and one sleep on a condition variable that releases
// the held lock until a wake-up (perhaps a spurious one) or the deadline;
// the sleep answers false, without sleeping, once the deadline has passed.
inline constexpr int kMaxWaitEvents = 64;
[[nodiscard]] uint64_t deadlineAfter(uint32_t milliseconds) noexcept;
void wakeOne(EventCondition& condition) noexcept;
void wakeAll(EventCondition& condition) noexcept;
[[nodiscard]] bool sleepOnce(EventCondition& condition, EventHold& hold, bool infinite, uint64_t deadline) noexcept;

// The calling thread's count of calls into the system's events, or null for
// a thread this layer did not start.
std::atomic<uint64_t>* currentThreadEventCalls() noexcept;

}  // namespace vortane::platform
