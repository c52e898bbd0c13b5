// Critical sections: recursion on one thread, exclusion between threads.
#include <atomic>
#include <utility>

#include <gtest/gtest.h>

#include "join_thread.h"
#include "platform/kernel.h"

namespace vortane::platform {
namespace {

// A thread that enters `lock`, signals `entered` and leaves.
struct Contender {
  // Not owned; the section has to outlive the thread that uses this.
  CriticalSection* lock = nullptr;
  Event entered;
};

uint32_t contendEntry(void* raw) {
  auto* contender = static_cast<Contender*>(raw);
  // The event is set while the section is held, so a signal proves that the thread got in. The
  // section is left when the function returns.
  ScopedLock hold(*contender->lock);
  contender->entered.set();
  return 0;
}

TEST(CriticalSectionTest, RecursiveEntryHoldsUntilTheLastLeave) {
  CriticalSection lock;
  ASSERT_TRUE(CriticalSection::create(lock));
  Contender contender;
  contender.lock = &lock;
  ASSERT_TRUE(Event::create(contender.entered));

  lock.enter();
  lock.enter();
  Thread thread;
  ASSERT_TRUE(Thread::start(thread, contendEntry, &contender));
  lock.leave();
  // The section was entered twice and left once, so the wait has to time out. A thread that is
  // slow to start cannot make this check fail.
  EXPECT_FALSE(contender.entered.wait(30)) << "entered while still held once";
  lock.leave();
  EXPECT_TRUE(contender.entered.wait(10000));
  // The thread uses `contender` and `lock` from this stack frame, so it has to end before they go.
  ASSERT_TRUE(joinThread(thread));
}

// Threads that add to a plain counter under the lock: any overlap loses
// increments (and ThreadSanitizer reports the race).
struct Counter {
  CriticalSection lock;
  long value = 0;
};
constexpr int kThreads = 4;
constexpr long kIncrements = 20000;

uint32_t countEntry(void* raw) {
  auto* counter = static_cast<Counter*>(raw);
  for (long i = 0; i < kIncrements; ++i) {
    ScopedLock hold(counter->lock);
    // The second entry makes each round depend on recursion as well as on exclusion.
    ScopedLock again(counter->lock);
    const long seen = counter->value;
    // Yielding between the read and the write gives another thread a chance to slip in if the lock
    // does not hold it back.
    if (i % 1000 == 0) sleepMs(0);
    counter->value = seen + 1;
  }
  return 0;
}

TEST(CriticalSectionTest, ExcludesOtherThreads) {
  Counter counter;
  ASSERT_TRUE(CriticalSection::create(counter.lock));
  Thread threads[kThreads];
  for (Thread& thread : threads) ASSERT_TRUE(Thread::start(thread, countEntry, &counter));
  for (Thread& thread : threads) ASSERT_TRUE(joinThread(thread));
  ScopedLock hold(counter.lock);
  // Four threads of 20000 increments make 80000; one lost update lowers the total.
  EXPECT_EQ(counter.value, kThreads * kIncrements);
}

TEST(CriticalSectionTest, NullSectionDoesNothing) {
  CriticalSection lock;
  EXPECT_FALSE(lock.valid());
  // Without a created section, entering, leaving and the scoped form must all return without
  // effect.
  lock.enter();
  lock.leave();
  { ScopedLock hold(lock); }
}

TEST(CriticalSectionTest, MoveLeavesTheSourceNull) {
  CriticalSection source;
  ASSERT_TRUE(CriticalSection::create(source));
  CriticalSection target(std::move(source));
  EXPECT_FALSE(source.valid());
  CriticalSection last;
  last = std::move(target);
  EXPECT_FALSE(target.valid());
  EXPECT_TRUE(last.valid());
  // The section still has to work after two moves, not merely report itself valid.
  ScopedLock hold(last);
}

}  // namespace
}  // namespace vortane::platform
