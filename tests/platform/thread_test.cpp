// Threads: exit codes, the end test and the join, isCurrent and handle
// ownership.
#include <atomic>
#include <utility>

#include <gtest/gtest.h>

#include "join_thread.h"
#include "platform/kernel.h"

namespace vortane::platform {
namespace {

// A thread that waits for `release`, then answers `exitCode`.
struct Held {
  Event release;
  uint32_t exitCode = 0;
};

uint32_t heldEntry(void* raw) {
  auto* held = static_cast<Held*>(raw);
  // 1000 marks a failed wait, distinct from the codes the tests ask for, 42 and 5.
  return held->release.wait(kInfinite) ? held->exitCode : 1000;
}

TEST(ThreadTest, ExitCodeIsStillActiveUntilTheEntryReturns) {
  Held held;
  held.exitCode = 42;
  ASSERT_TRUE(Event::create(held.release));
  Thread thread;
  ASSERT_TRUE(Thread::start(thread, heldEntry, &held));
  ASSERT_TRUE(thread.valid());

  uint32_t code = 0;
  ASSERT_TRUE(thread.exitCode(code));
  EXPECT_EQ(code, kStillActive);
  EXPECT_FALSE(thread.hasEnded());
  // A join of a thread that cannot end yet answers false when its time is up.
  EXPECT_FALSE(thread.join(0));
  EXPECT_FALSE(thread.join(20));

  held.release.set();
  ASSERT_TRUE(joinThread(thread));
  EXPECT_TRUE(thread.join(kInfinite));
  ASSERT_TRUE(thread.exitCode(code));
  EXPECT_EQ(code, 42u);
}

// What a thread learns about itself through its own handle.
struct SelfCheck {
  Thread* self = nullptr;
  // Both flags start at the opposite of the expected answer, so a thread that never made its
  // checks fails the test.
  std::atomic<bool> currentInside{false};
  std::atomic<bool> currentForOther{true};
  Thread* other = nullptr;
};

uint32_t selfCheckEntry(void* raw) {
  auto* check = static_cast<SelfCheck*>(raw);
  check->currentInside = check->self->isCurrent();
  check->currentForOther = check->other->isCurrent();
  return 0;
}

uint32_t returnZero(void*) { return 0; }

TEST(ThreadTest, IsCurrentOnlyOnTheThreadItself) {
  Thread other;
  ASSERT_TRUE(Thread::start(other, returnZero, nullptr));
  SelfCheck check;
  Thread thread;
  // Both pointers are set before the start, since the entry follows them straight away.
  check.self = &thread;
  check.other = &other;
  ASSERT_TRUE(Thread::start(thread, selfCheckEntry, &check));
  ASSERT_TRUE(joinThread(thread));
  EXPECT_TRUE(check.currentInside);
  EXPECT_FALSE(check.currentForOther);
  EXPECT_FALSE(thread.isCurrent());
  ASSERT_TRUE(joinThread(other));
}

TEST(ThreadTest, NullHandleAnswersNothing) {
  Thread thread;
  uint32_t code = 7;
  EXPECT_FALSE(thread.valid());
  EXPECT_FALSE(thread.exitCode(code));
  EXPECT_EQ(code, 7u);
  EXPECT_FALSE(thread.hasEnded());
  EXPECT_FALSE(thread.join(kInfinite));
  EXPECT_FALSE(thread.isCurrent());
}

TEST(ThreadTest, MovedHandleFollowsTheThread) {
  Held held;
  held.exitCode = 5;
  ASSERT_TRUE(Event::create(held.release));
  Thread source;
  ASSERT_TRUE(Thread::start(source, heldEntry, &held));
  Thread target(std::move(source));
  EXPECT_FALSE(source.valid());
  Thread last;
  last = std::move(target);
  EXPECT_FALSE(target.valid());

  held.release.set();
  ASSERT_TRUE(joinThread(last));
  uint32_t code = 0;
  ASSERT_TRUE(last.exitCode(code));
  EXPECT_EQ(code, 5u);
}

// A thread whose handle is closed runs on: it still signals `done`. Static,
// so that the thread may still be returning from set() when the test ends.
struct Detached {
  Event release;
  Event done;
};
Detached gDetached;

uint32_t detachedEntry(void* raw) {
  auto* detached = static_cast<Detached*>(raw);
  // `done` is set only after a successful wait, so a failed one shows up as a time-out in the
  // test.
  if (detached->release.wait(kInfinite)) detached->done.set();
  return 0;
}

TEST(ThreadTest, ClosingTheHandleLeavesTheThreadRunning) {
  ASSERT_TRUE(Event::create(gDetached.release));
  ASSERT_TRUE(Event::create(gDetached.done));
  Thread thread;
  ASSERT_TRUE(Thread::start(thread, detachedEntry, &gDetached));
  // Closed while the thread is still held by `release`, so it is certainly running when its handle
  // goes.
  thread.close();
  EXPECT_FALSE(thread.valid());
  gDetached.release.set();
  // With no handle left to join, `done` is the only sign of the thread; the limit turns a hang
  // into a failure.
  EXPECT_TRUE(gDetached.done.wait(10000));
}

}  // namespace
}  // namespace vortane::platform
