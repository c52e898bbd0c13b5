// Win32 implementation of the kernel layer, for the product.
#include <windows.h>

#include <atomic>
#include <new>

#include "platform/kernel_common.h"

namespace vortane::platform {

struct ThreadState {
  HANDLE handle = nullptr;
  DWORD id = 0;
  ThreadEntry entry = nullptr;
  void* argument = nullptr;
  std::atomic<uint64_t> eventCalls{0};  // counted by the thread itself, read by any
  std::atomic<int> references{2};       // the handle and the running thread
};
struct LockState {
  CRITICAL_SECTION section;
};

namespace {

// Holds a slim reader/writer lock, exclusively, for its scope.
class [[nodiscard]] SrwHold {
 public:
  explicit SrwHold(SRWLOCK& lock) noexcept : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~SrwHold() { ReleaseSRWLockExclusive(&lock_); }
  SrwHold(const SrwHold&) = delete;
  SrwHold& operator=(const SrwHold&) = delete;

 private:
  SRWLOCK& lock_;
};

// Sleeps on `wake`, under the held `lock`, until done() or the deadline
// (a GetTickCount64 value; kInfinite's deadline is never reached); the
// answer is done().
template <class Done>
bool sleepUntil(CONDITION_VARIABLE& wake, SRWLOCK& lock, bool infinite, ULONGLONG deadline, Done done) {
  while (!done()) {
    DWORD wait = INFINITE;
    if (!infinite) {
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline) return false;
      wait = static_cast<DWORD>(deadline - now);
    }
    SleepConditionVariableSRW(&wake, &lock, wait, 0);
  }
  return true;
}

// One waitForAny call: events it waits on wake it through this.
struct AnyWaiter {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE wake = CONDITION_VARIABLE_INIT;
  bool woken = false;  // guarded by lock
};

// A waitForAny registration on one event, linked into the event's list.
struct WaiterLink {
  AnyWaiter* waiter = nullptr;
  WaiterLink* next = nullptr;
  WaiterLink* previous = nullptr;
};

}  // namespace

// A system event is a slim lock, a condition variable and a flag, not a
// kernel object: under Wine, each call on a kernel object's event is a
// round trip to the Wine server (tens of microseconds), while these wait
// and wake in the process itself. Waits and wakes give the same
// happens-before edges as Win32 events.
struct SystemEvent {
  SRWLOCK lock = SRWLOCK_INIT;  // guards signalled and waiters
  CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
  bool signalled = false;
  WaiterLink* waiters = nullptr;
};

namespace {

thread_local ThreadState* tCurrentThread = nullptr;

void releaseThreadState(ThreadState* state) {
  if (state->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete state;
}

DWORD WINAPI threadTrampoline(LPVOID raw) {
  auto* state = static_cast<ThreadState*>(raw);
  tCurrentThread = state;
  const DWORD code = state->entry(state->argument);
  tCurrentThread = nullptr;
  releaseThreadState(state);
  return code;
}

}  // namespace

// ---- System events ----

static_assert(sizeof(EventLock::word) == sizeof(SRWLOCK));

void EventLock::lock() noexcept { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&word)); }

void EventLock::unlock() noexcept { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&word)); }

SystemEvent* createSystemEvent() noexcept { return new (std::nothrow) SystemEvent; }

void destroySystemEvent(SystemEvent* event) noexcept { delete event; }

void setSystemEvent(SystemEvent* event) noexcept {
  SrwHold hold(event->lock);
  event->signalled = true;
  WakeAllConditionVariable(&event->changed);
  for (WaiterLink* link = event->waiters; link != nullptr; link = link->next) {
    SrwHold waiterHold(link->waiter->lock);
    link->waiter->woken = true;
    WakeConditionVariable(&link->waiter->wake);
  }
}

void resetSystemEvent(SystemEvent* event) noexcept {
  SrwHold hold(event->lock);
  event->signalled = false;
}

namespace {

bool isSignalled(SystemEvent* event) {
  SrwHold hold(event->lock);
  return event->signalled;
}

}  // namespace

bool waitSystemEvent(SystemEvent* event, uint32_t milliseconds) noexcept {
  const ULONGLONG deadline = GetTickCount64() + milliseconds;
  SrwHold hold(event->lock);
  return sleepUntil(event->changed, event->lock, milliseconds == kInfinite, deadline,
                    [event] { return event->signalled; });
}

int waitAnySystemEvent(SystemEvent* const* events, int count, uint32_t milliseconds) noexcept {
  const ULONGLONG deadline = GetTickCount64() + milliseconds;
  AnyWaiter waiter;
  WaiterLink links[kMaxWaitEvents];
  int live = 0;
  for (int i = 0; i < count; ++i) {
    SystemEvent* state = events[i];
    if (state == nullptr) continue;
    SrwHold hold(state->lock);
    links[i].waiter = &waiter;
    links[i].next = state->waiters;
    if (state->waiters != nullptr) state->waiters->previous = &links[i];
    state->waiters = &links[i];
    ++live;
  }
  // Only null events: nothing can ever be signalled.
  if (live == 0) {
    Sleep(milliseconds == kInfinite ? 0 : milliseconds);
    return kWaitTimedOut;
  }
  int answer = kWaitTimedOut;
  for (;;) {
    for (int i = 0; i < count && answer == kWaitTimedOut; ++i) {
      if (events[i] != nullptr && isSignalled(events[i])) answer = i;
    }
    if (answer != kWaitTimedOut) break;
    SrwHold hold(waiter.lock);
    if (!sleepUntil(waiter.wake, waiter.lock, milliseconds == kInfinite, deadline, [&] { return waiter.woken; })) {
      break;
    }
    waiter.woken = false;
  }
  for (int i = 0; i < count; ++i) {
    if (links[i].waiter == nullptr) continue;
    SystemEvent* state = events[i];
    SrwHold hold(state->lock);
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

std::atomic<uint64_t>* currentThreadEventCalls() noexcept {
  return tCurrentThread != nullptr ? &tCurrentThread->eventCalls : nullptr;
}

bool Thread::start(Thread& out, ThreadEntry entry, void* argument) noexcept {
  out.close();
  if (consumeInjectedFailure(ResourceKind::Thread)) return false;
  auto* state = new (std::nothrow) ThreadState;
  if (state == nullptr) return false;
  state->entry = entry;
  state->argument = argument;
  // Created suspended so that the handle and id are stored before it runs.
  state->handle = CreateThread(nullptr, 0, threadTrampoline, state, CREATE_SUSPENDED, &state->id);
  if (state->handle == nullptr) {
    delete state;
    return false;
  }
  out.state_ = state;
  ResumeThread(state->handle);
  return true;
}

bool Thread::exitCode(uint32_t& code) const noexcept {
  DWORD value = 0;
  if (state_ == nullptr || !GetExitCodeThread(state_->handle, &value)) return false;
  code = value;
  return true;
}

bool Thread::hasEnded() const noexcept {
  return state_ != nullptr && WaitForSingleObject(state_->handle, 0) == WAIT_OBJECT_0;
}

bool Thread::isCurrent() const noexcept { return state_ != nullptr && GetCurrentThreadId() == state_->id; }

uint64_t Thread::eventCallsForTesting() const noexcept {
  return state_ != nullptr ? state_->eventCalls.load(std::memory_order_relaxed) : 0;
}

void Thread::close() noexcept {
  if (state_ == nullptr) return;
  CloseHandle(state_->handle);
  releaseThreadState(state_);
  state_ = nullptr;
}

// ---- CriticalSection ----

bool CriticalSection::create(CriticalSection& out) noexcept {
  out.close();
  if (consumeInjectedFailure(ResourceKind::CriticalSection)) return false;
  out.state_ = new (std::nothrow) LockState;
  if (out.state_ == nullptr) return false;
  InitializeCriticalSection(&out.state_->section);
  return true;
}

void CriticalSection::enter() noexcept {
  if (state_ != nullptr) EnterCriticalSection(&state_->section);
}

void CriticalSection::leave() noexcept {
  if (state_ != nullptr) LeaveCriticalSection(&state_->section);
}

void CriticalSection::close() noexcept {
  if (state_ == nullptr) return;
  DeleteCriticalSection(&state_->section);
  delete state_;
  state_ = nullptr;
}

// ---- Time ----

int32_t processorsAvailable() noexcept {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
  const int32_t count = __builtin_popcount(static_cast<unsigned>(process));
  return count > 0 ? count : 1;
}

void sleepMs(uint32_t milliseconds) noexcept { Sleep(milliseconds); }

uint32_t tickCount() noexcept { return GetTickCount(); }

WallTime systemWallClock() noexcept {
  FILETIME fileTime;
  GetSystemTimeAsFileTime(&fileTime);
  ULARGE_INTEGER ticks;
  ticks.LowPart = fileTime.dwLowDateTime;
  ticks.HighPart = fileTime.dwHighDateTime;
  // 100 ns units since 1601 to milliseconds since 1970.
  const unsigned long long ms = ticks.QuadPart / 10000ull - 11644473600000ull;
  WallTime time;
  time.seconds = static_cast<int32_t>(ms / 1000ull);
  time.milliseconds = static_cast<uint16_t>(ms % 1000ull);
  return time;
}

}  // namespace vortane::platform
