// Win32 implementation of the kernel layer, for the product.
#include <windows.h>

#include <new>

#include "platform/kernel_common.h"

namespace vortane::platform {

// The opaque states are the Win32 objects themselves.
struct EventState;
struct ThreadState {
  HANDLE handle = nullptr;
  DWORD id = 0;
};
struct LockState {
  CRITICAL_SECTION section;
};

namespace {

HANDLE asHandle(EventState* state) { return reinterpret_cast<HANDLE>(state); }

bool contains(const HANDLE* handles, DWORD count, HANDLE handle) {
  for (DWORD i = 0; i < count; ++i) {
    if (handles[i] == handle) return true;
  }
  return false;
}

struct ThreadStart {
  ThreadEntry entry;
  void* argument;
};

DWORD WINAPI threadTrampoline(LPVOID raw) {
  ThreadStart start = *static_cast<ThreadStart*>(raw);
  delete static_cast<ThreadStart*>(raw);
  return start.entry(start.argument);
}

}  // namespace

// ---- Event ----

bool Event::create(Event& out, bool signalled) noexcept {
  out.close();
  if (consumeInjectedFailure(ResourceKind::Event)) return false;
  HANDLE handle = CreateEventA(nullptr, TRUE, signalled ? TRUE : FALSE, nullptr);
  if (handle == nullptr) return false;
  out.state_ = reinterpret_cast<EventState*>(handle);
  return true;
}

void Event::set() const noexcept {
  if (state_ != nullptr) SetEvent(asHandle(state_));
}

void Event::reset() const noexcept {
  if (state_ != nullptr) ResetEvent(asHandle(state_));
}

bool Event::isSet() const noexcept {
  return state_ != nullptr && WaitForSingleObject(asHandle(state_), 0) == WAIT_OBJECT_0;
}

bool Event::wait(uint32_t milliseconds) const noexcept {
  return state_ != nullptr && WaitForSingleObject(asHandle(state_), milliseconds) == WAIT_OBJECT_0;
}

void Event::close() noexcept {
  if (state_ != nullptr) CloseHandle(asHandle(state_));
  state_ = nullptr;
}

int waitForAny(const Event* const* events, int count, uint32_t milliseconds) noexcept {
  if (count <= 0 || count > MAXIMUM_WAIT_OBJECTS) return kWaitTimedOut;
  HANDLE handles[MAXIMUM_WAIT_OBJECTS];
  int indexOf[MAXIMUM_WAIT_OBJECTS];
  DWORD live = 0;
  for (int i = 0; i < count; ++i) {
    if (events[i] == nullptr || events[i]->state() == nullptr) continue;
    // WaitForMultipleObjects refuses a handle given twice; the first place
    // of an event is the lowest index it can answer anyway.
    const HANDLE handle = asHandle(events[i]->state());
    if (contains(handles, live, handle)) continue;
    handles[live] = handle;
    indexOf[live] = i;
    ++live;
  }
  // Only null events: nothing can ever be signalled.
  if (live == 0) {
    Sleep(milliseconds == kInfinite ? 0 : milliseconds);
    return kWaitTimedOut;
  }
  // WaitForMultipleObjects answers the lowest index among the signalled ones.
  const DWORD result = WaitForMultipleObjects(live, handles, FALSE, milliseconds);
  if (result < WAIT_OBJECT_0 + live) return indexOf[result - WAIT_OBJECT_0];
  return kWaitTimedOut;
}

// ---- Thread ----

bool Thread::start(Thread& out, ThreadEntry entry, void* argument) noexcept {
  out.close();
  if (consumeInjectedFailure(ResourceKind::Thread)) return false;
  auto* state = new (std::nothrow) ThreadState;
  auto* start = new (std::nothrow) ThreadStart{entry, argument};
  if (state == nullptr || start == nullptr) {
    delete state;
    delete start;
    return false;
  }
  // Created suspended so that the handle and id are stored before it runs.
  state->handle = CreateThread(nullptr, 0, threadTrampoline, start, CREATE_SUSPENDED, &state->id);
  if (state->handle == nullptr) {
    delete state;
    delete start;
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

void Thread::close() noexcept {
  if (state_ == nullptr) return;
  CloseHandle(state_->handle);
  delete state_;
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
