// POSIX implementation of the kernel layer, for the native builds. The
// system events are those of system_events.h over a mutex and a condition
// variable, so that the handoffs between threads have the same
// happens-before edges as Win32 events and thread ends.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/kernel_common.h"
#include "platform/system_events.h"

namespace vortane::platform {
namespace {

using Clock = std::chrono::steady_clock;

// The condition variable of the system events (system_events.h), which
// sleeps on their EventLock, a mutex.
struct PosixSync {
  using Condition = std::condition_variable;
  using Deadline = Clock::time_point;

  static Deadline deadlineAfter(uint32_t milliseconds) {
    return Clock::now() + std::chrono::milliseconds(milliseconds);
  }
  static void wakeOne(Condition& condition) { condition.notify_one(); }
  static void wakeAll(Condition& condition) { condition.notify_all(); }
  template <class Done>
  static bool sleepUntil(Condition& condition, system_events::Hold& hold, bool infinite, Deadline deadline,
                         Done done) {
    if (!infinite) return condition.wait_until(hold, deadline, done);
    condition.wait(hold, done);
    return true;
  }
};

}  // namespace

struct SystemEvent : system_events::EventCore<PosixSync> {};

struct ThreadState {
  ThreadEntry entry = nullptr;
  void* argument = nullptr;
  uint32_t exitCode = kStillActive;  // written by the thread before `ended`
  std::atomic<bool> ended{false};    // release by the thread, acquire by observers
  std::mutex endLock;                // the thread sets `ended` under it, joins wait on it
  std::condition_variable endChanged;
  std::atomic<uint64_t> eventCalls{0};  // counted by the thread itself, read by any
  std::atomic<int> references{2};    // the handle and the running thread
};

// Recursive, so a thread that already holds the lock can enter again, as with a Win32 critical
// section; each enter needs its own leave.
struct LockState {
  std::recursive_mutex mutex;
};

namespace {

// Null in threads that Thread::start did not create, and again once a thread's entry function has
// returned.
thread_local ThreadState* tCurrentThread = nullptr;

// fetch_sub returns the count before the drop: the first caller sees 2 and leaves the state alone,
// the second sees 1 and deletes it. The acquire-release order makes the other side's last writes
// visible before the delete.
void releaseThreadState(ThreadState* state) {
  if (state->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete state;
}

void* threadTrampoline(void* raw) {
  auto* state = static_cast<ThreadState*>(raw);
  tCurrentThread = state;
  const uint32_t code = state->entry(state->argument);
  tCurrentThread = nullptr;
  state->exitCode = code;
  {
    const std::lock_guard hold(state->endLock);
    state->ended.store(true, std::memory_order_release);
  }
  state->endChanged.notify_all();  // the thread's own reference keeps the state until here
  releaseThreadState(state);
  return nullptr;
}

}  // namespace

// ---- System events ----

SystemEvent* createSystemEvent() noexcept { return new (std::nothrow) SystemEvent; }

void destroySystemEvent(SystemEvent* event) noexcept { delete event; }

void setSystemEvent(SystemEvent* event) noexcept { system_events::set<PosixSync>(*event); }

void resetSystemEvent(SystemEvent* event) noexcept { system_events::reset<PosixSync>(*event); }

bool waitSystemEvent(SystemEvent* event, uint32_t milliseconds) noexcept {
  return system_events::wait<PosixSync>(*event, milliseconds);
}

int waitAnySystemEvent(SystemEvent* const* events, int count, uint32_t milliseconds) noexcept {
  return system_events::waitAny<PosixSync>(events, count, milliseconds);
}

// ---- Thread ----

bool Thread::start(Thread& out, ThreadEntry entry, void* argument) noexcept {
  // Whatever `out` held before is released first, even if the start then fails.
  out.close();
  if (consumeInjectedFailure(ResourceKind::Thread)) return false;
  auto* state = new (std::nothrow) ThreadState;
  if (state == nullptr) return false;
  state->entry = entry;
  state->argument = argument;
  out.state_ = state;  // before the thread can run, so that isCurrent is never torn
  pthread_t handle;
  // On failure no thread exists to drop the second reference, so the state is deleted directly
  // instead of through releaseThreadState.
  if (pthread_create(&handle, nullptr, threadTrampoline, state) != 0) {
    out.state_ = nullptr;
    delete state;
    return false;
  }
  // No one joins the thread; its end is observed through `ended`, and the system reclaims it by
  // itself.
  pthread_detach(handle);
  return true;
}

// Reports kStillActive until the thread has ended. An empty handle gives false and leaves `code`
// as it was.
bool Thread::exitCode(uint32_t& code) const noexcept {
  if (state_ == nullptr) return false;
  code = state_->ended.load(std::memory_order_acquire) ? state_->exitCode : kStillActive;
  return true;
}

bool Thread::hasEnded() const noexcept {
  return state_ != nullptr && state_->ended.load(std::memory_order_acquire);
}

bool Thread::join(uint32_t milliseconds) const noexcept {
  if (state_ == nullptr) return false;
  std::unique_lock hold(state_->endLock);
  const auto ended = [this] { return state_->ended.load(std::memory_order_acquire); };
  if (milliseconds == kInfinite) {
    state_->endChanged.wait(hold, ended);
    return true;
  }
  return state_->endChanged.wait_for(hold, std::chrono::milliseconds(milliseconds), ended);
}

bool Thread::isCurrent() const noexcept { return state_ != nullptr && tCurrentThread == state_; }

uint64_t Thread::eventCallsForTesting() const noexcept {
  return state_ != nullptr ? state_->eventCalls.load(std::memory_order_relaxed) : 0;
}

std::atomic<uint64_t>* currentThreadEventCalls() noexcept {
  return tCurrentThread != nullptr ? &tCurrentThread->eventCalls : nullptr;
}

// Gives up the handle's reference without stopping or waiting for the thread, which keeps the
// state alive until it ends.
void Thread::close() noexcept {
  if (state_ == nullptr) return;
  releaseThreadState(state_);
  state_ = nullptr;
}

// ---- CriticalSection ----

bool CriticalSection::create(CriticalSection& out) noexcept {
  out.close();
  if (consumeInjectedFailure(ResourceKind::CriticalSection)) return false;
  out.state_ = new (std::nothrow) LockState;
  return out.state_ != nullptr;
}

void CriticalSection::enter() noexcept {
  if (state_ != nullptr) state_->mutex.lock();
}

void CriticalSection::leave() noexcept {
  if (state_ != nullptr) state_->mutex.unlock();
}

void CriticalSection::close() noexcept {
  delete state_;
  state_ = nullptr;
}

// ---- Time ----

int32_t processorsAvailable() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
}

void sleepMs(uint32_t milliseconds) noexcept {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  // Splits the time into whole seconds and nanoseconds: 2500 ms becomes 2 s and 500000000 ns.
  timespec request{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // When a signal interrupts the sleep, nanosleep stores the time left in `request`, so the next
  // round sleeps just the rest.
  while (nanosleep(&request, &request) != 0) {
  }
}

// The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days. Compare two ticks
// by unsigned subtraction, not by which is larger.
uint32_t tickCount() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

WallTime systemWallClock() noexcept {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  WallTime time;
  time.seconds = static_cast<int32_t>(now.tv_sec);
  // tv_nsec is below 1000000000, so this gives 0 to 999.
  time.milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000L);
  return time;
}

}  // namespace vortane::platform
