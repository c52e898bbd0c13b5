// POSIX implementation of the kernel layer, for the native builds. Each
// system event is a mutex, a condition variable and a flag, so that the
// handoffs between threads have the same happens-before edges as Win32 events
// and thread ends.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/kernel_common.h"

namespace vortane::platform {
namespace {

using Clock = std::chrono::steady_clock;

// One waitForAny call: events it waits on wake it through this.
struct AnyWaiter {
  std::mutex mutex;
  std::condition_variable wake;
  bool woken = false;  // guarded by mutex
};

// A waitForAny registration on one event, linked into the event's list.
struct WaiterLink {
  AnyWaiter* waiter = nullptr;
  WaiterLink* next = nullptr;
  WaiterLink* previous = nullptr;
};

Clock::time_point deadlineAfter(uint32_t milliseconds) {
  return Clock::now() + std::chrono::milliseconds(milliseconds);
}

}  // namespace

struct SystemEvent {
  std::mutex mutex;  // guards signalled and waiters
  std::condition_variable changed;
  bool signalled = false;
  WaiterLink* waiters = nullptr;
};

struct ThreadState {
  ThreadEntry entry = nullptr;
  void* argument = nullptr;
  uint32_t exitCode = kStillActive;  // written by the thread before `ended`
  std::atomic<bool> ended{false};    // release by the thread, acquire by observers
  std::atomic<uint64_t> eventCalls{0};  // counted by the thread itself, read by any
  std::atomic<int> references{2};    // the handle and the running thread
};

struct LockState {
  std::recursive_mutex mutex;
};

namespace {

thread_local ThreadState* tCurrentThread = nullptr;

void releaseThreadState(ThreadState* state) {
  if (state->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete state;
}

void* threadTrampoline(void* raw) {
  auto* state = static_cast<ThreadState*>(raw);
  tCurrentThread = state;
  const uint32_t code = state->entry(state->argument);
  tCurrentThread = nullptr;
  state->exitCode = code;
  state->ended.store(true, std::memory_order_release);
  releaseThreadState(state);
  return nullptr;
}

}  // namespace

// ---- System events ----

SystemEvent* createSystemEvent() noexcept { return new (std::nothrow) SystemEvent; }

void destroySystemEvent(SystemEvent* event) noexcept { delete event; }

void setSystemEvent(SystemEvent* event) noexcept {
  std::lock_guard<std::mutex> guard(event->mutex);
  event->signalled = true;
  event->changed.notify_all();
  for (WaiterLink* link = event->waiters; link != nullptr; link = link->next) {
    std::lock_guard<std::mutex> waiterGuard(link->waiter->mutex);
    link->waiter->woken = true;
    link->waiter->wake.notify_one();
  }
}

void resetSystemEvent(SystemEvent* event) noexcept {
  std::lock_guard<std::mutex> guard(event->mutex);
  event->signalled = false;
}

namespace {

bool isSignalled(SystemEvent* event) {
  std::lock_guard<std::mutex> guard(event->mutex);
  return event->signalled;
}

}  // namespace

bool waitSystemEvent(SystemEvent* event, uint32_t milliseconds) noexcept {
  std::unique_lock<std::mutex> guard(event->mutex);
  if (milliseconds == kInfinite) {
    event->changed.wait(guard, [event] { return event->signalled; });
    return true;
  }
  return event->changed.wait_until(guard, deadlineAfter(milliseconds), [event] { return event->signalled; });
}

int waitAnySystemEvent(SystemEvent* const* events, int count, uint32_t milliseconds) noexcept {
  AnyWaiter waiter;
  WaiterLink links[kMaxWaitEvents];
  int live = 0;
  for (int i = 0; i < count; ++i) {
    SystemEvent* state = events[i];
    if (state == nullptr) continue;
    std::lock_guard<std::mutex> guard(state->mutex);
    links[i].waiter = &waiter;
    links[i].next = state->waiters;
    if (state->waiters != nullptr) state->waiters->previous = &links[i];
    state->waiters = &links[i];
    ++live;
  }
  // Only null events: nothing can ever be signalled, so an endless wait
  // would never return.
  if (live == 0 && milliseconds == kInfinite) return kWaitTimedOut;
  const Clock::time_point deadline = deadlineAfter(milliseconds);
  int answer = kWaitTimedOut;
  for (;;) {
    for (int i = 0; i < count && answer == kWaitTimedOut; ++i) {
      if (events[i] != nullptr && isSignalled(events[i])) answer = i;
    }
    if (answer != kWaitTimedOut) break;
    std::unique_lock<std::mutex> guard(waiter.mutex);
    if (!waiter.woken) {
      if (milliseconds == kInfinite) {
        waiter.wake.wait(guard, [&] { return waiter.woken; });
      } else if (!waiter.wake.wait_until(guard, deadline, [&] { return waiter.woken; })) {
        break;
      }
    }
    waiter.woken = false;
  }
  for (int i = 0; i < count; ++i) {
    if (links[i].waiter == nullptr) continue;
    SystemEvent* state = events[i];
    std::lock_guard<std::mutex> guard(state->mutex);
    if (links[i].previous != nullptr) {
      links[i].previous->next = links[i].next;
    } else {
      state->waiters = links[i].next;
    }
    if (links[i].next != nullptr) links[i].next->previous = links[i].previous;
  }
  return answer;
}

// ---- Thread ----

bool Thread::start(Thread& out, ThreadEntry entry, void* argument) noexcept {
  out.close();
  if (consumeInjectedFailure(ResourceKind::Thread)) return false;
  auto* state = new (std::nothrow) ThreadState;
  if (state == nullptr) return false;
  state->entry = entry;
  state->argument = argument;
  out.state_ = state;  // before the thread can run, so that isCurrent is never torn
  pthread_t handle;
  if (pthread_create(&handle, nullptr, threadTrampoline, state) != 0) {
    out.state_ = nullptr;
    delete state;
    return false;
  }
  pthread_detach(handle);
  return true;
}

bool Thread::exitCode(uint32_t& code) const noexcept {
  if (state_ == nullptr) return false;
  code = state_->ended.load(std::memory_order_acquire) ? state_->exitCode : kStillActive;
  return true;
}

bool Thread::hasEnded() const noexcept {
  return state_ != nullptr && state_->ended.load(std::memory_order_acquire);
}

bool Thread::isCurrent() const noexcept { return state_ != nullptr && tCurrentThread == state_; }

uint64_t Thread::eventCallsForTesting() const noexcept {
  return state_ != nullptr ? state_->eventCalls.load(std::memory_order_relaxed) : 0;
}

std::atomic<uint64_t>* currentThreadEventCalls() noexcept {
  return tCurrentThread != nullptr ? &tCurrentThread->eventCalls : nullptr;
}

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
  timespec request{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&request, &request) != 0) {
  }
}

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
  time.milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000L);
  return time;
}

}  // namespace vortane::platform
