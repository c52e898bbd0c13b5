// Manual-reset events and waitForAny, as the grab, hook and acquisition
// threads use them.
#include <chrono>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "join_thread.h"
#include "platform/kernel.h"

namespace vortane::platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Time-outs may end up to a scheduler tick early on Windows.
constexpr auto kTimerSlack = milliseconds(16);

// Creation is checked with EXPECT because ASSERT cannot be used in a function that returns a
// value; a failed creation is recorded and the caller still receives the event object.
Event newEvent(bool signalled = false) {
  Event event;
  EXPECT_TRUE(Event::create(event, signalled));
  return event;
}

// Sets the event a little later, so that the waiter is already blocked.
uint32_t setLaterEntry(void* event) {
  // The sleep only makes it likely that the waiter blocks first. A set that comes earlier passes
  // too, since the event stays signalled until it is reset.
  sleepMs(10);
  static_cast<Event*>(event)->set();
  return 0;
}

TEST(EventTest, ManualResetStaysSignalledUntilReset) {
  Event event = newEvent();
  EXPECT_FALSE(event.isSet());
  event.set();
  EXPECT_TRUE(event.wait(0));
  // The second wait shows that the first did not consume the signal; if it had, this one would
  // block forever.
  EXPECT_TRUE(event.wait(kInfinite));
  EXPECT_TRUE(event.isSet());
  event.reset();
  EXPECT_FALSE(event.isSet());
  EXPECT_FALSE(event.wait(0));
}

TEST(EventTest, CreatedSignalledWhenAsked) {
  EXPECT_TRUE(newEvent(true).isSet());
  EXPECT_FALSE(newEvent(false).isSet());
}

TEST(EventTest, TimedWaitTimesOut) {
  Event event = newEvent();
  const auto start = steady_clock::now();
  EXPECT_FALSE(event.wait(30));
  // With the slack of 16 ms, the wait must last at least 14 ms.
  EXPECT_GE(steady_clock::now() - start, milliseconds(30) - kTimerSlack);
}

TEST(EventTest, WaitWakesWhenAnotherThreadSets) {
  Event event = newEvent();
  Thread setter;
  ASSERT_TRUE(Thread::start(setter, setLaterEntry, &event));
  EXPECT_TRUE(event.wait(kInfinite));
  // The event lives on this stack and the setter may still be inside set() when the wait returns,
  // so the thread has to end before the test does.
  ASSERT_TRUE(joinThread(setter));
}

TEST(EventTest, NullEventFailsHarmlessly) {
  Event event;
  EXPECT_FALSE(event.valid());
  event.set();
  event.reset();
  EXPECT_FALSE(event.isSet());
  EXPECT_FALSE(event.wait(0));
  event.close();
  EXPECT_FALSE(event.valid());
}

TEST(EventTest, MoveLeavesTheSourceNull) {
  Event source = newEvent(true);
  Event target(std::move(source));
  EXPECT_FALSE(source.valid());
  EXPECT_TRUE(target.isSet());

  Event other = newEvent();
  // `other` already owns an unsignalled event, so finding it signalled below shows that the moved
  // event took its place.
  other = std::move(target);
  EXPECT_FALSE(target.valid());
  EXPECT_TRUE(other.isSet());
}

TEST(EventTest, CreateOverAnEventReplacesIt) {
  Event event = newEvent(true);
  // The default is unsignalled, which tells the new event from the signalled one it replaces.
  ASSERT_TRUE(Event::create(event));
  EXPECT_FALSE(event.isSet());
}

// waitForAny(0) over `count` new events: those in `signalled` set, those in
// `nullPointers` passed as null pointers, those in `emptyEvents` closed.
struct AnyCase {
  const char* name;
  int count;
  std::vector<int> signalled;
  std::vector<int> nullPointers;
  std::vector<int> emptyEvents;
  // An index into the pointer array in which null and closed entries still count: with entry 0
  // null and event 2 set, the answer is 2, not 1.
  int expected;
};

TEST(WaitForAnyTest, AnswersTheLowestSignalledIndex) {
  const AnyCase cases[] = {
      {"none set", 3, {}, {}, {}, kWaitTimedOut},
      {"only the first", 3, {0}, {}, {}, 0},
      {"only the last", 5, {4}, {}, {}, 4},
      {"two set", 5, {3, 1}, {}, {}, 1},
      {"all set", 4, {0, 1, 2, 3}, {}, {}, 0},
      {"after a null pointer", 3, {2}, {0}, {}, 2},
      {"after an empty event", 3, {1}, {}, {0}, 1},
      {"only nulls", 2, {}, {0}, {1}, kWaitTimedOut},
  };
  for (const AnyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Event> events(c.count);
    std::vector<const Event*> pointers(c.count);
    for (int i = 0; i < c.count; ++i) {
      // The address may be taken before the event is created: the vector already has its full size
      // and does not grow, and create fills the object in place.
      pointers[i] = &events[i];
      ASSERT_TRUE(Event::create(events[i]));
    }
    for (int i : c.signalled) events[i].set();
    for (int i : c.emptyEvents) events[i].close();
    for (int i : c.nullPointers) pointers[i] = nullptr;
    EXPECT_EQ(waitForAny(pointers.data(), c.count, 0), c.expected);
  }
}

TEST(WaitForAnyTest, TheSameEventTwiceIsAllowed) {
  Event event = newEvent(true);
  const Event* events[] = {&event, &event};
  EXPECT_EQ(waitForAny(events, 2, 0), 0);
}

TEST(WaitForAnyTest, LeavesTheEventsSignalled) {
  Event first = newEvent();
  Event second = newEvent(true);
  const Event* events[] = {&first, &second};
  EXPECT_EQ(waitForAny(events, 2, kInfinite), 1);
  // The same answer again, because waitForAny does not reset the event it reports. If it did, this
  // call would block forever.
  EXPECT_EQ(waitForAny(events, 2, kInfinite), 1);
  EXPECT_TRUE(second.isSet());
}

TEST(WaitForAnyTest, TimesOut) {
  Event first = newEvent();
  Event second = newEvent();
  const Event* events[] = {&first, &second};
  const auto start = steady_clock::now();
  EXPECT_EQ(waitForAny(events, 2, 30), kWaitTimedOut);
  EXPECT_GE(steady_clock::now() - start, milliseconds(30) - kTimerSlack);
}

TEST(WaitForAnyTest, WakesWhenAnotherThreadSetsOne) {
  Event events[3];
  for (Event& event : events) ASSERT_TRUE(Event::create(event));
  const Event* pointers[] = {&events[0], &events[1], &events[2]};
  Thread setter;
  ASSERT_TRUE(Thread::start(setter, setLaterEntry, &events[2]));
  EXPECT_EQ(waitForAny(pointers, 3, kInfinite), 2);
  ASSERT_TRUE(joinThread(setter));
}

TEST(WaitForAnyTest, NothingToWaitOnNeverBlocks) {
  const Event* nothing[] = {nullptr};
  // No time can run out with kInfinite, so kWaitTimedOut also means that there was nothing to wait
  // on. A caller that loops on this answer must not take it for elapsed time.
  EXPECT_EQ(waitForAny(nothing, 1, kInfinite), kWaitTimedOut);
  EXPECT_EQ(waitForAny(nothing, 0, kInfinite), kWaitTimedOut);
}

// The calls into the system's events, as the layer's own threads count
// them: only a wait that blocks, a set with a waiter and the reset of a
// system event so signalled reach the system.
struct CountedSteps {
  Event* event;
  void (*steps)(Event&);
};

uint32_t runCountedSteps(void* raw) {
  const auto* counted = static_cast<CountedSteps*>(raw);
  counted->steps(*counted->event);
  return 0;
}

// Runs the steps on a new thread, so that the count holds their calls and not those of the test's
// own thread. The join comes before the count is read, which makes it final, and before `counted`,
// which the thread reads through a pointer, goes out of scope.
uint64_t systemCallsOf(Event& event, void (*steps)(Event&)) {
  CountedSteps counted{&event, steps};
  Thread thread;
  EXPECT_TRUE(Thread::start(thread, runCountedSteps, &counted));
  EXPECT_TRUE(joinThread(thread));
  return thread.eventCallsForTesting();
}

TEST(EventTest, CallsWhoseOutcomeIsKnownMakeNoSystemCall) {
  struct Case {
    const char* what;
    void (*steps)(Event&);
    uint64_t systemCalls;
  };
  const Case cases[] = {
      {"set and reset twice, nobody waiting", [](Event& e) { e.set(), e.set(), e.reset(), e.reset(); }, 0},
      {"tests and waits of a signalled event",
       [](Event& e) {
         e.set();
         const Event* one[] = {&e};
         // Each operand has to succeed for the next to run, so a pass means that all four calls
         // were made.
         EXPECT_TRUE(e.isSet() && e.wait(0) && e.wait(kInfinite) && waitForAny(one, 1, kInfinite) == 0);
       },
       0},
      {"zero-time tests of an unsignalled event",
       [](Event& e) {
         const Event* one[] = {&e};
         // Here each operand has to be false for the next to run, so a pass again covers every
         // call.
         EXPECT_FALSE(e.isSet() || e.wait(0) || waitForAny(one, 1, 0) == 0);
       },
       0},
      {"a wait and a waitForAny that time out",
       [](Event& e) {
         const Event* one[] = {&e};
         // The first wait times out and so lets the second run; each blocks for its 2 ms and
         // counts once, which gives the 2 expected.
         EXPECT_FALSE(e.wait(2) || waitForAny(one, 1, 2) == 0);
       },
       2},
  };
  for (const Case& c : cases) {
    Event event = newEvent();
    EXPECT_EQ(systemCallsOf(event, c.steps), c.systemCalls) << c.what;
  }
}

// Turns the result of the wait into an exit code, 0 for woken, so that the test can read it after
// the thread has ended.
uint32_t waitEntry(void* event) { return static_cast<Event*>(event)->wait(kInfinite) ? 0 : 1; }

TEST(EventTest, ASetWakesABlockedWaiterThroughTheSystemEvent) {
  Event event = newEvent();
  Thread waiter;
  ASSERT_TRUE(Thread::start(waiter, waitEntry, &event));
  // The waiter counts its wait just before it blocks.
  for (int i = 0; i < 5000 && waiter.eventCallsForTesting() == 0; ++i) sleepMs(1);
  ASSERT_EQ(waiter.eventCallsForTesting(), 1u);
  // The set reaches the system event (whether the waiter blocked already or
  // is about to), so the reset after it does too; the second reset does not.
  EXPECT_EQ(systemCallsOf(event, [](Event& e) { e.set(); }), 1u);
  // Joined before the reset below, so that the waiter has certainly seen the signal by then.
  ASSERT_TRUE(joinThread(waiter));
  EXPECT_EQ(systemCallsOf(event, [](Event& e) { e.reset(), e.reset(); }), 1u);
  // Starts at the failure value, so that an exitCode call that writes nothing cannot pass for a
  // successful wait.
  uint32_t code = 1;
  EXPECT_TRUE(waiter.exitCode(code));
  EXPECT_EQ(code, 0u);
  // Still the one call counted before blocking: being woken adds none.
  EXPECT_EQ(waiter.eventCallsForTesting(), 1u);
}

}  // namespace
}  // namespace vortane::platform
