// The system events of both kernel-layer implementations, written once over
// the lock and the condition variable of each system (`Sync`): a flag under
// the lock, a condition variable that single waits sleep on, and the list
// of the wait-for-any calls that wait on the event, each woken through a
// waiter of its own. No kernel object is involved, so that under Wine none
// of these calls is a round trip to the Wine server; the handoffs have the
// same happens-before edges as Win32 events.
//
// The lock is the layer's EventLock (kernel_common.h); `Sync` supplies:
//   Condition                default-constructible, neither copied nor moved
//   Deadline                 deadlineAfter(milliseconds)
//   wakeOne(c), wakeAll(c)
//   sleepUntil(c, hold, infinite, deadline, done): sleeps on `c`, releasing
//     the held lock, until done() or, unless `infinite`, the deadline;
//     answers done()
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/kernel.h"
#include "platform/kernel_common.h"

namespace vortane::platform::system_events {

using Hold = std::unique_lock<EventLock>;

// One waitForAny call: the events it waits on wake it through this.
template <class Sync>
struct AnyWaiter {
  EventLock lock;
  typename Sync::Condition wake;
  bool woken = false;  // guarded by lock
};

// A waitForAny registration on one event, linked into the event's list.
template <class Sync>
struct WaiterLink {
  AnyWaiter<Sync>* waiter = nullptr;
  WaiterLink* next = nullptr;
  WaiterLink* previous = nullptr;
};

template <class Sync>
struct EventCore {
  EventLock lock;  // guards signalled and waiters
  typename Sync::Condition changed;
  bool signalled = false;
  WaiterLink<Sync>* waiters = nullptr;
};

template <class Sync>
void set(EventCore<Sync>& event) noexcept {
  Hold hold(event.lock);
  event.signalled = true;
  Sync::wakeAll(event.changed);
  for (WaiterLink<Sync>* link = event.waiters; link != nullptr; link = link->next) {
    Hold waiterHold(link->waiter->lock);
    link->waiter->woken = true;
    Sync::wakeOne(link->waiter->wake);
  }
}

template <class Sync>
void reset(EventCore<Sync>& event) noexcept {
  Hold hold(event.lock);
  event.signalled = false;
}

template <class Sync>
bool isSignalled(EventCore<Sync>& event) noexcept {
  Hold hold(event.lock);
  return event.signalled;
}

template <class Sync>
bool wait(EventCore<Sync>& event, uint32_t milliseconds) noexcept {
  const auto deadline = Sync::deadlineAfter(milliseconds);
  Hold hold(event.lock);
  return Sync::sleepUntil(event.changed, hold, milliseconds == kInfinite, deadline,
                          [&event] { return event.signalled; });
}

// The lowest index among the signalled events of `count` (null ones never
// are), or kWaitTimedOut once the time has run out. With only null events
// nothing can ever be signalled: an endless wait answers at once, a timed
// one sleeps its time.
template <class Sync, class Event>
int waitAny(Event* const* events, int count, uint32_t milliseconds) noexcept {
  const bool infinite = milliseconds == kInfinite;
  const auto deadline = Sync::deadlineAfter(milliseconds);
  AnyWaiter<Sync> waiter;
  WaiterLink<Sync> links[kMaxWaitEvents];
  int live = 0;
  for (int i = 0; i < count; ++i) {
    if (events[i] == nullptr) continue;
    EventCore<Sync>& event = *events[i];
    Hold hold(event.lock);
    links[i].waiter = &waiter;
    links[i].next = event.waiters;
    if (event.waiters != nullptr) event.waiters->previous = &links[i];
    event.waiters = &links[i];
    ++live;
  }
  if (live == 0 && infinite) return kWaitTimedOut;
  int answer = kWaitTimedOut;
  for (;;) {
    for (int i = 0; i < count && answer == kWaitTimedOut; ++i) {
      if (events[i] != nullptr && isSignalled<Sync>(*events[i])) answer = i;
    }
    if (answer != kWaitTimedOut) break;
    Hold hold(waiter.lock);
    if (!Sync::sleepUntil(waiter.wake, hold, infinite, deadline, [&waiter] { return waiter.woken; })) break;
    waiter.woken = false;
  }
  for (int i = 0; i < count; ++i) {
    if (links[i].waiter == nullptr) continue;
    EventCore<Sync>& event = *events[i];
    Hold hold(event.lock);
    if (links[i].previous != nullptr) {
      links[i].previous->next = links[i].next;
    } else {
      event.waiters = links[i].next;
    }
    if (links[i].next != nullptr) links[i].next->previous = links[i].previous;
  }
  return answer;
}

}  // namespace vortane::platform::system_events
