// Internal to the kernel layer's implementations.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/kernel.h"

namespace vortane::platform {

// True (and counts down) when a test asked for this creation to fail.
bool consumeInjectedFailure(ResourceKind kind) noexcept;
// The operating system's wall clock.
WallTime systemWallClock() noexcept;

// The operating system's own manual-reset event behind each Event (see
// kernel_events.cpp), created not signalled. Each implementation has one.
struct SystemEvent;
[[nodiscard]] SystemEvent* createSystemEvent() noexcept;  // null when the system has no resources
void destroySystemEvent(SystemEvent* event) noexcept;
void setSystemEvent(SystemEvent* event) noexcept;
void resetSystemEvent(SystemEvent* event) noexcept;
[[nodiscard]] bool waitSystemEvent(SystemEvent* event, uint32_t milliseconds) noexcept;
// The lowest index among the signalled events of `count` (null ones never
// are), or kWaitTimedOut.
inline constexpr int kMaxWaitEvents = 64;
[[nodiscard]] int waitAnySystemEvent(SystemEvent* const* events, int count, uint32_t milliseconds) noexcept;

// The lock of an event's state: one that holds no system object and needs
// no destruction, so that events may come and go freely.
#if defined(_WIN32)
// A slim reader/writer lock, held exclusively: its one pointer, null when
// free (SRWLOCK_INIT), locked by kernel_win32.cpp.
struct EventLock {
  void* word = nullptr;
  void lock() noexcept;
  void unlock() noexcept;
};
#else
using EventLock = std::mutex;
#endif

// The calling thread's count of calls into the system's events, or null for
// a thread this layer did not start.
std::atomic<uint64_t>* currentThreadEventCalls() noexcept;

}  // namespace vortane::platform
