// Events over the system's own, with a mirror of each event's state so that
// most operations make no system call. Only this process's own code holds
// these unnamed events, so the mirror is the whole truth about them:
//   - isSet and zero-time waits read the mirror;
//   - set signals the system event only when a thread waits on it (or is
//     about to), and reset resets it only when it was signalled;
//   - a thread that finds the mirror unset counts itself in `waiters` before
//     it leaves the lock to wait on the system event, so a set after that
//     signals the system event.
// The lock is the process's own (no system call unless two threads meet
// on it, and no system object). Every look at the mirror takes it, so that a thread that sees
// the event set knows the setter is done with it, as with the system's
// events, and may close it.
#include <mutex>
#include <new>

#include "platform/kernel_common.h"

namespace vortane::platform {

struct EventState {
  EventLock lock;  // guards the fields below and the calls that change `system`
  SystemEvent* system = nullptr;
  bool signalled = false;        // the event's state
  bool systemSignalled = false;  // the system event's state
  int waiters = 0;               // threads in, or about to be in, a wait on `system`
};

namespace {

void countEventCall() noexcept {
  if (std::atomic<uint64_t>* calls = currentThreadEventCalls()) calls->fetch_add(1, std::memory_order_relaxed);
}

// The lowest index among the events whose mirror is set, or kWaitTimedOut.
int lowestSignalled(const Event* const* events, int count) noexcept {
  for (int i = 0; i < count; ++i) {
    if (events[i] != nullptr && events[i]->isSet()) return i;
  }
  return kWaitTimedOut;
}

}  // namespace

bool Event::create(Event& out, bool signalled) noexcept {
  out.close();
  if (consumeInjectedFailure(ResourceKind::Event)) return false;
  auto* state = new (std::nothrow) EventState;
  if (state == nullptr) return false;
  state->system = createSystemEvent();
  if (state->system == nullptr) {
    delete state;
    return false;
  }
  state->signalled = signalled;
  out.state_ = state;
  return true;
}

void Event::set() const noexcept {
  if (state_ == nullptr) return;
  std::lock_guard guard(state_->lock);
  state_->signalled = true;
  if (state_->systemSignalled || state_->waiters == 0) return;
  countEventCall();
  setSystemEvent(state_->system);
  state_->systemSignalled = true;
}

void Event::reset() const noexcept {
  if (state_ == nullptr) return;
  std::lock_guard guard(state_->lock);
  state_->signalled = false;
  if (!state_->systemSignalled) return;
  countEventCall();
  resetSystemEvent(state_->system);
  state_->systemSignalled = false;
}

bool Event::isSet() const noexcept {
  if (state_ == nullptr) return false;
  std::lock_guard guard(state_->lock);
  return state_->signalled;
}

namespace {

// Under the event's lock: true when it is signalled; otherwise, for a wait
// of some time, counts the caller in as a waiter.
bool signalledOrWaiting(EventState& state, uint32_t milliseconds) {
  std::lock_guard guard(state.lock);
  if (state.signalled) return true;
  if (milliseconds != 0) ++state.waiters;
  return false;
}

void stopWaiting(EventState& state) {
  std::lock_guard guard(state.lock);
  --state.waiters;
}

}  // namespace

bool Event::wait(uint32_t milliseconds) const noexcept {
  if (state_ == nullptr) return false;
  if (signalledOrWaiting(*state_, milliseconds)) return true;
  if (milliseconds == 0) return false;
  countEventCall();
  const bool signalled = waitSystemEvent(state_->system, milliseconds);
  stopWaiting(*state_);
  return signalled;
}

void Event::close() noexcept {
  if (state_ == nullptr) return;
  destroySystemEvent(state_->system);
  delete state_;
  state_ = nullptr;
}

int waitForAny(const Event* const* events, int count, uint32_t milliseconds) noexcept {
  if (count <= 0 || count > kMaxWaitEvents) return kWaitTimedOut;
  const auto stateOf = [&](int i) { return events[i] != nullptr ? events[i]->state() : nullptr; };
  // Events [0, waiting) count this thread as a waiter (none for a zero-time
  // test); an event found signalled ends the look without counting it.
  SystemEvent* systems[kMaxWaitEvents] = {};
  int answer = kWaitTimedOut;
  int waiting = 0;
  for (; waiting < count; ++waiting) {
    EventState* state = stateOf(waiting);
    if (state == nullptr) continue;
    systems[waiting] = state->system;
    if (signalledOrWaiting(*state, milliseconds)) {
      answer = waiting;
      break;
    }
  }
  if (answer == kWaitTimedOut && milliseconds != 0) {
    countEventCall();
    answer = waitAnySystemEvent(systems, count, milliseconds);
    // A lower event may have been set meanwhile; the one that woke the wait
    // was signalled even if it has been reset since.
    if (answer != kWaitTimedOut) {
      const int lower = lowestSignalled(events, answer);
      if (lower != kWaitTimedOut) answer = lower;
    }
  }
  if (milliseconds != 0) {
    for (int i = 0; i < waiting; ++i) {
      if (EventState* state = stateOf(i)) stopWaiting(*state);
    }
  }
  return answer;
}

}  // namespace vortane::platform
