// The small kernel layer the rest of the system stands on: threads,
// unnamed manual-reset events, wait-for-any, critical sections, the
// millisecond tick count, the wall clock and sleep. One interface; a Win32
// implementation for the product and a POSIX one for the native builds.
// Every owner here is move-only and releases its resource when destroyed.
#pragma once

#include <cstdint>

namespace vortane::platform {

// Exit code a thread reports while it is still running.
inline constexpr uint32_t kStillActive = 259;
// Wait time that never expires.
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;
// waitForAny's answer when nothing was signalled within the time.
inline constexpr int kWaitTimedOut = -1;

struct EventState;
struct ThreadState;
struct LockState;

// An unnamed manual-reset event. An empty Event (never created, moved from,
// or closed) is "null": every operation on it fails harmlessly. Setting or
// resetting an event already in that state, zero-time tests and waits on a
// signalled event make no system call (see kernel_events.cpp).
class Event {
 public:
  Event() noexcept = default;
  ~Event();
  Event(Event&& other) noexcept;
  Event& operator=(Event&& other) noexcept;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Creates a new event, not signalled. Fails (false) when the system has no
  // resources; the event stays null then.
  [[nodiscard]] static bool create(Event& out, bool signalled = false) noexcept;
  [[nodiscard]] bool valid() const noexcept { return state_ != nullptr; }
  void set() const noexcept;
  void reset() const noexcept;
  // Zero-time test: whether the event is signalled now.
  [[nodiscard]] bool isSet() const noexcept;
  // Waits until the event is signalled or the time runs out; true if it was
  // signalled. A manual-reset event stays signalled after the wait.
  [[nodiscard]] bool wait(uint32_t milliseconds) const noexcept;
  void close() noexcept;

  EventState* state() const noexcept { return state_; }

 private:
  EventState* state_ = nullptr;
};

// Waits until one of `count` events is signalled; answers the lowest index
// among those signalled, or kWaitTimedOut. Null events are never signalled.
[[nodiscard]] int waitForAny(const Event* const* events, int count, uint32_t milliseconds) noexcept;

// A thread of the system. Entry functions return their exit code.
using ThreadEntry = uint32_t (*)(void* argument);

class Thread {
 public:
  Thread() noexcept = default;
  ~Thread();  // closes the handle; a running thread goes on detached
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts `entry(argument)` at once on a new thread with the default stack.
  // False when the thread cannot be created; the handle stays null then. On
  // Windows the thread holds a reference on the library's image from before
  // its start until its exit, so that unloading the library while it runs
  // leaves the image mapped until it has returned; a thread without that
  // reference is not started.
  [[nodiscard]] static bool start(Thread& out, ThreadEntry entry, void* argument) noexcept;
  [[nodiscard]] bool valid() const noexcept { return state_ != nullptr; }
  // The thread's exit code, kStillActive while it runs. False for a null
  // handle.
  [[nodiscard]] bool exitCode(uint32_t& code) const noexcept;
  // Zero-time test: whether the thread has ended.
  [[nodiscard]] bool hasEnded() const noexcept;
  // Waits until the thread has ended or the time runs out (kInfinite: no
  // limit); true once it has ended. False at once for a null handle. Never
  // called by the thread itself, which would wait for its own end.
  [[nodiscard]] bool join(uint32_t milliseconds) const noexcept;
  // Whether the calling thread is this thread.
  [[nodiscard]] bool isCurrent() const noexcept;
  // Releases the handle without waiting; the thread itself is not stopped.
  void close() noexcept;

  // Test seam: the calls into the system's events (set, reset, waits) this
  // thread has made so far; 0 for a null handle.
  [[nodiscard]] uint64_t eventCallsForTesting() const noexcept;

 private:
  ThreadState* state_ = nullptr;
};

// A recursive critical section. An empty one (never created, moved from or
// closed) is null: entering and leaving it do nothing.
class CriticalSection {
 public:
  CriticalSection() noexcept = default;
  ~CriticalSection();
  CriticalSection(CriticalSection&& other) noexcept;
  CriticalSection& operator=(CriticalSection&& other) noexcept;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  // Initialises a new critical section; false when the system cannot.
  [[nodiscard]] static bool create(CriticalSection& out) noexcept;
  [[nodiscard]] bool valid() const noexcept { return state_ != nullptr; }
  void enter() noexcept;
  void leave() noexcept;
  void close() noexcept;

 private:
  LockState* state_ = nullptr;
};

// Holds a critical section for its scope.
class [[nodiscard]] ScopedLock {
 public:
  explicit ScopedLock(CriticalSection& lock) noexcept : lock_(lock) { lock_.enter(); }
  ~ScopedLock() { lock_.leave(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  CriticalSection& lock_;
};

// The processors this process may run on (its affinity), at least 1.
[[nodiscard]] int32_t processorsAvailable() noexcept;

// Sleeps at least `milliseconds`; 0 yields the processor.
void sleepMs(uint32_t milliseconds) noexcept;

// Millisecond tick count since an arbitrary start; wraps modulo 2^32.
[[nodiscard]] uint32_t tickCount() noexcept;

// Wall-clock time with millisecond resolution.
struct WallTime {
  int32_t seconds = 0;
  uint16_t milliseconds = 0;
};
[[nodiscard]] WallTime wallClock() noexcept;

// Test seams, never used by the product itself.
// Replaces the wall clock so that tests can step time exactly; null restores
// the system clock.
using WallClockSource = WallTime (*)();
void setWallClockSourceForTesting(WallClockSource source) noexcept;
// After `skip` more successful creations of a kind of resource, makes the
// next `count` fail, as they do when the system runs out of handles or
// memory. A count of 0 disarms.
enum class ResourceKind { Event, Thread, CriticalSection };
void failNextCreationsForTesting(ResourceKind kind, int count, int skip = 0) noexcept;

}  // namespace vortane::platform
