// A hook callback for tests, and what it saw: the types and digitizer ids in
// order, counts of frame and grab ends, and events for a test to wait on.
// A callback can be made to block until released, to be slow, or to act on
// its digitizer once at the next frame end.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "platform/kernel.h"
#include "vortane/vortane.h"

namespace vortane::testing {

struct HookRecorder {
  // A wait that a hang turns into a failure instead of a stuck test.
  static constexpr uint32_t kWaitMs = 5000;
  using Action = int32_t (*)(int32_t digitizerId);

  std::mutex mutex;
  std::vector<int32_t> types;  // under mutex
  std::vector<int32_t> ids;    // under mutex
  std::atomic<int> frameEnds{0};
  std::atomic<int> grabEnds{0};
  std::atomic<uint32_t> frameEndDelayMs{0};  // each frame-end callback sleeps so long
  std::atomic<bool> blocking{false};         // each callback waits for `release`
  std::atomic<Action> nextFrameEndAction{nullptr};  // run by the next frame end, once
  std::atomic<int32_t> actionResult{1};
  platform::Event called;  // set by every callback
  platform::Event frameEnded;
  platform::Event grabEnded;
  platform::Event acted;  // the action has run
  platform::Event release;

  HookRecorder() {
    for (platform::Event* event : {&called, &frameEnded, &grabEnded, &acted, &release}) {
      EXPECT_TRUE(platform::Event::create(*event));
    }
  }

  // Registers recordHook with this recorder for each type on `digitizer`.
  void attach(int32_t digitizer, std::initializer_list<int32_t> hookTypes = {VT_HOOK_FRAME_END, VT_HOOK_GRAB_END});

  std::vector<int32_t> seen() {
    std::lock_guard<std::mutex> guard(mutex);
    return types;
  }
  std::vector<int32_t> seenIds() {
    std::lock_guard<std::mutex> guard(mutex);
    return ids;
  }
  // Whether `count` frame ends have been seen within `limitMs`.
  bool waitFrameEnds(int count, uint32_t limitMs = kWaitMs) {
    const uint32_t start = platform::tickCount();
    while (frameEnds.load() < count) {
      if (platform::tickCount() - start > limitMs) return false;
      platform::sleepMs(1);
    }
    return true;
  }
};

inline int32_t VT_CALL recordHook(int32_t type, int32_t id, void* user) {
  auto& recorder = *static_cast<HookRecorder*>(user);
  {
    std::lock_guard<std::mutex> guard(recorder.mutex);
    recorder.types.push_back(type);
    recorder.ids.push_back(id);
  }
  recorder.called.set();
  if (recorder.blocking.load()) {
    EXPECT_TRUE(recorder.release.wait(HookRecorder::kWaitMs));
  }
  if (type == VT_HOOK_FRAME_END) {
    recorder.frameEnds++;
    if (const uint32_t delay = recorder.frameEndDelayMs.load()) platform::sleepMs(delay);
    if (const HookRecorder::Action action = recorder.nextFrameEndAction.exchange(nullptr)) {
      recorder.actionResult = action(id);
      recorder.acted.set();
    }
    recorder.frameEnded.set();
  }
  if (type == VT_HOOK_GRAB_END) {
    recorder.grabEnds++;
    recorder.grabEnded.set();
  }
  return 0;
}

inline void HookRecorder::attach(int32_t digitizer, std::initializer_list<int32_t> hookTypes) {
  for (int32_t type : hookTypes) EXPECT_EQ(IMdigHookFunction(digitizer, type, recordHook, this), 0) << type;
}

}  // namespace vortane::testing
