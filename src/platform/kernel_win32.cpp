// Win32 implementation of the kernel layer, for the product.
#include <windows.h>

#include <atomic>
#include <new>

#include "platform/kernel_common.h"
#include "platform/system_events.h"

namespace vortane::platform {

struct ThreadState {
  HANDLE handle = nullptr;
  DWORD id = 0;
  // The thread's reference on this library's image, taken by the starter and
  // returned by the thread as its very last step.
  HMODULE module = nullptr;
  ThreadEntry entry = nullptr;
  void* argument = nullptr;
  std::atomic<uint64_t> eventCalls{0};  // counted by the thread itself, read by any
  std::atomic<int> references{2};       // the handle and the running thread
};
struct LockState {
  CRITICAL_SECTION section;
};

namespace {

// The condition variable of the system events (system_events.h), which
// sleeps on their EventLock, a slim reader/writer lock. Under Wine each call
// on a kernel object's event is a round trip to the Wine server (tens of
// microseconds); these wait and wake in the process.
struct Win32Sync {
  struct Condition {
    CONDITION_VARIABLE variable = CONDITION_VARIABLE_INIT;
  };
  using Deadline = ULONGLONG;  // GetTickCount64

  static Deadline deadlineAfter(uint32_t milliseconds) { return GetTickCount64() + milliseconds; }
  static void wakeOne(Condition& condition) { WakeConditionVariable(&condition.variable); }
  static void wakeAll(Condition& condition) { WakeAllConditionVariable(&condition.variable); }
  // Sleeps again after every wake-up, spurious ones included, for what is
  // left of the time.
  template <class Done>
  static bool sleepUntil(Condition& condition, system_events::Hold& hold, bool infinite, Deadline deadline,
                         Done done) {
    const auto held = reinterpret_cast<PSRWLOCK>(&hold.mutex()->word);
    while (!done()) {
      DWORD wait = INFINITE;
      if (!infinite) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        wait = static_cast<DWORD>(deadline - now);
      }
      SleepConditionVariableSRW(&condition.variable, held, wait, 0);
    }
    return true;
  }
};

}  // namespace

struct SystemEvent : system_events::EventCore<Win32Sync> {};

namespace {

// Set just while a thread started by this layer is inside its entry function; event calls made
// elsewhere are not counted.
thread_local ThreadState* tCurrentThread = nullptr;

// Of the two holders, the one that sees the old count 1 is the last and deletes. The
// acquire-release order lets it see the other's final writes first.
void releaseThreadState(ThreadState* state) {
  if (state->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete state;
}

// Entry of every thread the library starts. It ends by returning its
// reference on the image and exiting in one system call, which never returns
// here: the application may have unloaded the library meanwhile, and then
// the image goes with the last of its threads instead of under a running
// one. The exit code stays the entry's.
DWORD WINAPI threadTrampoline(LPVOID raw) {
  auto* state = static_cast<ThreadState*>(raw);
  const HMODULE module = state->module;
  tCurrentThread = state;
  const DWORD code = state->entry(state->argument);
  tCurrentThread = nullptr;
  releaseThreadState(state);
  FreeLibraryAndExitThread(module, code);
}

// A new reference on the image holding this code; null when none can be
// taken.
HMODULE referenceOwnImage() noexcept {
  HMODULE module = nullptr;
  const auto address = reinterpret_cast<LPCWSTR>(&threadTrampoline);
  return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, address, &module) ? module : nullptr;
}

}  // namespace

// ---- System events ----

static_assert(sizeof(EventLock::word) == sizeof(SRWLOCK));

// Treats `word` as the SRWLOCK itself, which the size check above supports. A null word is a free
// lock, so no initialisation call is needed. The lock is not recursive: a thread that holds it
// must not take it again.
void EventLock::lock() noexcept { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&word)); }

void EventLock::unlock() noexcept { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&word)); }

SystemEvent* createSystemEvent() noexcept { return new (std::nothrow) SystemEvent; }

void destroySystemEvent(SystemEvent* event) noexcept { delete event; }

void setSystemEvent(SystemEvent* event) noexcept { system_events::set<Win32Sync>(*event); }

void resetSystemEvent(SystemEvent* event) noexcept { system_events::reset<Win32Sync>(*event); }

bool waitSystemEvent(SystemEvent* event, uint32_t milliseconds) noexcept {
  return system_events::wait<Win32Sync>(*event, milliseconds);
}

int waitAnySystemEvent(SystemEvent* const* events, int count, uint32_t milliseconds) noexcept {
  return system_events::waitAny<Win32Sync>(events, count, milliseconds);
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
  // Taken here, not by the thread, so that the image cannot go between its
  // start and its first step. The caller runs in the image too, holding a
  // reference of its own (the application's or its thread's), so returning
  // this one on failure never unloads it.
  state->module = referenceOwnImage();
  if (state->module == nullptr) {
    delete state;
    return false;
  }
  // Created suspended so that the handle and id are stored before it runs.
  state->handle = CreateThread(nullptr, 0, threadTrampoline, state, CREATE_SUSPENDED, &state->id);
  if (state->handle == nullptr) {
    FreeLibrary(state->module);
    delete state;
    return false;
  }
  out.state_ = state;
  ResumeThread(state->handle);
  return true;
}

// While the thread runs the system reports STILL_ACTIVE as its code. `code` is written just on
// success.
bool Thread::exitCode(uint32_t& code) const noexcept {
  DWORD value = 0;
  if (state_ == nullptr || !GetExitCodeThread(state_->handle, &value)) return false;
  code = value;
  return true;
}

// A thread handle becomes signalled when the thread ends; the zero timeout turns the wait into a
// mere test.
bool Thread::hasEnded() const noexcept {
  return state_ != nullptr && WaitForSingleObject(state_->handle, 0) == WAIT_OBJECT_0;
}

bool Thread::join(uint32_t milliseconds) const noexcept {
  return state_ != nullptr && WaitForSingleObject(state_->handle, milliseconds) == WAIT_OBJECT_0;
}

bool Thread::isCurrent() const noexcept { return state_ != nullptr && GetCurrentThreadId() == state_->id; }

uint64_t Thread::eventCallsForTesting() const noexcept {
  return state_ != nullptr ? state_->eventCalls.load(std::memory_order_relaxed) : 0;
}

// Closing the handle does not stop the thread, which holds the second reference until its entry
// function returns.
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
  // Runs just for a lock that was really allocated, so that each initialised section is matched by
  // the DeleteCriticalSection in close.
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
  // The section must be free at this point: no thread may be inside it or waiting for it.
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

// Wraps to 0 after about 49.7 days, so differences between ticks need unsigned subtraction.
uint32_t tickCount() noexcept { return GetTickCount(); }

WallTime systemWallClock() noexcept {
  FILETIME fileTime;
  GetSystemTimeAsFileTime(&fileTime);
  ULARGE_INTEGER ticks;
  // The 64-bit time arrives as two 32-bit halves and is joined through the union, since a FILETIME
  // need not be aligned for a 64-bit read.
  ticks.LowPart = fileTime.dwLowDateTime;
  ticks.HighPart = fileTime.dwHighDateTime;
  // 100 ns units since 1601 to milliseconds since 1970.
  const unsigned long long ms = ticks.QuadPart / 10000ull - 11644473600000ull;
  WallTime time;
  // For example, 1500 ms since 1970 gives 1 second here and 500 milliseconds below.
  time.seconds = static_cast<int32_t>(ms / 1000ull);
  time.milliseconds = static_cast<uint16_t>(ms % 1000ull);
  return time;
}

}  // namespace vortane::platform
