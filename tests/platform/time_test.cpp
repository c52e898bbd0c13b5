// The tick count, sleeping and the wall clock with its test seam.
#include <chrono>

#include <gtest/gtest.h>

#include "platform/kernel.h"

namespace vortane::platform {
namespace {

TEST(TimeTest, TickCountAdvancesMonotonically) {
  const uint32_t start = tickCount();
  uint32_t previous = start;
  for (int i = 0; i < 20; ++i) {
    // Alternates between sleeps of 0 and 1 ms.
    sleepMs(i % 2);
    // A count that stepped back by 1 would give a difference of 4294967295 and fail the check
    // below, while a wrap past zero still gives the small true one.
    const uint32_t now = tickCount();
    // Differences modulo 2^32, as the system compares ticks.
    EXPECT_LT(now - previous, 1000u);
    previous = now;
  }
  sleepMs(40);
  const uint32_t elapsed = tickCount() - start;
  EXPECT_GE(elapsed, 24u);  // 40 ms less one coarse Windows tick
  EXPECT_LT(elapsed, 10000u);
}

TEST(TimeTest, SleepLastsAtLeastTheTime) {
  const auto start = std::chrono::steady_clock::now();
  sleepMs(25);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(24));
}

TEST(TimeTest, WallClockIsTheSystemClock) {
  const auto reference = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  const WallTime now = wallClock();
  EXPECT_LT(now.milliseconds, 1000u);
  // Joins both parts into milliseconds: 1234567 s and 890 ms would give 1234567890.
  const long long ours = static_cast<long long>(now.seconds) * 1000 + now.milliseconds;
  EXPECT_LT(ours > reference ? ours - reference : reference - ours, 2000);
}

WallTime fixedTime() { return WallTime{1234567, 890}; }

TEST(TimeTest, WallClockSourceReplacesAndRestores) {
  setWallClockSourceForTesting(fixedTime);
  const WallTime fixed = wallClock();
  // Restored before the expectations, so that the fixed time does not stay in force for later
  // tests.
  setWallClockSourceForTesting(nullptr);
  EXPECT_EQ(fixed.seconds, 1234567);
  EXPECT_EQ(fixed.milliseconds, 890);
  // Far above the fixed 1234567, so this passes only once the real clock is back.
  EXPECT_GT(wallClock().seconds, 1600000000);
}

}  // namespace
}  // namespace vortane::platform
