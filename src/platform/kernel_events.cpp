// The events, written once over each system's lock and condition variable
// (kernel_common.h): a flag under the lock, a condition variable that single
// waits sleep on, and the list of the wait-for-any calls that wait on the
// event, each woken through a waiter of its own. No kernel object is
// involved, so that under Wine none of these calls is a round trip to the
// Wine server; the handoffs have the same happens-before edges as Win32
// events.
//
// Only a wait that sleeps and a set that wakes a sleeper reach the system:
//   - isSet, zero-time waits and waits on a signalled event read the flag;
//   - a set wakes only when a thread sleeps on the event (or is about to),
//     and a reset only clears the flag;
//   - a thread that finds the event unset counts itself as a sleeper before
//     it sleeps, under the lock, so a set after that wakes it.
// Every look at the flag takes the lock, and a set wakes under it, so that
// a thread that sees the event set knows the setter is done with it, as
// with the system's events, and may close it.
#include <new>

#include "platform/kernel_common.h"

namespace vortane::platform {
namespace {

// One waitForAny call: the events it waits on wake it through this.
struct AnyWaiter {
  EventLock lock;
  EventCondition wake;
  bool woken = false;  // guarded by lock
};

// A waitForAny registration on one event, linked into the event's list.
struct WaiterLink {
  AnyWaiter* waiter = nullptr;
  WaiterLink* next = nullptr;
  WaiterLink* previous = nullptr;
};

}  // namespace

struct EventState {
  EventLock lock;  // guards the fields below
  EventCondition changed;
  bool signalled = false;
  int sleepers = 0;                  // single waits asleep on `changed`, or about to be
  WaiterLink* anyWaiters = nullptr;  // the waitForAny calls waiting on the event
};

namespace {

void countEventCall() noexcept {
  if (std::atomic<uint64_t>* calls = currentThreadEventCalls()) calls->fetch_add(1, std::memory_order_relaxed);
}

// Sleeps on `condition` until done() or, unless `infinite`, the deadline;
// answers done().
template <class Done>
bool sleepUntil(EventCondition& condition, EventHold& hold, bool infinite, uint64_t deadline, Done done) {
  while (!done()) {
    if (!sleepOnce(condition, hold, infinite, deadline)) return done();
  }
  return true;
}

// The lowest index among the signalled events of `count` (null ones never
// are), or kWaitTimedOut.
int lowestSignalled(const Event* const* events, int count) noexcept {
  for (int i = 0; i < count; ++i) {
    if (events[i] != nullptr && events[i]->isSet()) return i;
  }
  return kWaitTimedOut;
}

void linkWaiter(EventState& state, WaiterLink& link) noexcept {
  EventHold hold(state.lock);
  link.next = state.anyWaiters;
  if (state.anyWaiters != nullptr) state.anyWaiters->previous = &link;
  state.anyWaiters = &link;
}

void unlinkWaiter(EventState& state, WaiterLink& link) noexcept {
  EventHold hold(state.lock);
  if (link.previous != nullptr) {
    link.previous->next = link.next;
  } else {
    state.anyWaiters = link.next;
  }
  if (link.next != nullptr) link.next->previous = link.previous;
}

}  // namespace

bool Event::create(Event& out, bool signalled) noexcept {
  out.close();
  if (consumeInjectedFailure(ResourceKind::Event)) return false;
  auto* state = new (std::nothrow) EventState;
  if (state == nullptr) return false;
  state->signalled = signalled;
  out.state_ = state;
  return true;
}

void Event::set() const noexcept {
  if (state_ == nullptr) return;
  EventHold hold(state_->lock);
  state_->signalled = true;
  if (state_->sleepers == 0 && state_->anyWaiters == nullptr) return;
  countEventCall();
  wakeAll(state_->changed);
  for (WaiterLink* link = state_->anyWaiters; link != nullptr; link = link->next) {
    EventHold waiterHold(link->waiter->lock);
    link->waiter->woken = true;
    wakeOne(link->waiter->wake);
  }
}

void Event::reset() const noexcept {
  if (state_ == nullptr) return;
  EventHold hold(state_->lock);
  state_->signalled = false;
}

bool Event::isSet() const noexcept {
  if (state_ == nullptr) return false;
  EventHold hold(state_->lock);
  return state_->signalled;
}

bool Event::wait(uint32_t milliseconds) const noexcept {
  if (state_ == nullptr) return false;
  const uint64_t deadline = deadlineAfter(milliseconds);
  EventHold hold(state_->lock);
  if (state_->signalled) return true;
  if (milliseconds == 0) return false;
  countEventCall();
  ++state_->sleepers;
  const bool signalled = sleepUntil(state_->changed, hold, milliseconds == kInfinite, deadline,
                                    [this] { return state_->signalled; });
  --state_->sleepers;
  return signalled;
}

void Event::close() noexcept {
  delete state_;
  state_ = nullptr;
}

// With only null events nothing can ever be signalled: an endless wait
// answers at once, a timed one sleeps its time.
int waitForAny(const Event* const* events, int count, uint32_t milliseconds) noexcept {
  if (count <= 0 || count > kMaxWaitEvents) return kWaitTimedOut;
  int answer = lowestSignalled(events, count);
  if (answer != kWaitTimedOut || milliseconds == 0) return answer;
  const bool infinite = milliseconds == kInfinite;
  const uint64_t deadline = deadlineAfter(milliseconds);
  countEventCall();
  AnyWaiter waiter;
  WaiterLink links[kMaxWaitEvents];
  int live = 0;
  for (int i = 0; i < count; ++i) {
    if (events[i] == nullptr || events[i]->state() == nullptr) continue;
    links[i].waiter = &waiter;
    linkWaiter(*events[i]->state(), links[i]);
    ++live;
  }
  if (live == 0 && infinite) return kWaitTimedOut;
  for (;;) {
    answer = lowestSignalled(events, count);
    if (answer != kWaitTimedOut) break;
    EventHold hold(waiter.lock);
    if (!sleepUntil(waiter.wake, hold, infinite, deadline, [&waiter] { return waiter.woken; })) break;
    waiter.woken = false;
  }
  for (int i = 0; i < count; ++i) {
    if (links[i].waiter != nullptr) unlinkWaiter(*events[i]->state(), links[i]);
  }
  return answer;
}

}  // namespace vortane::platform
