// What the camera-layer tests share: a fresh stand-in transport layer and a
// camera manager per test, the stand-in's call log, a wall clock the tests
// step by hand, and bounded waits for what the acquisition thread does.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "camera/camera_manager.h"
#include "platform/kernel.h"
#include "transport_sim/control.h"

namespace vortane::testing {

// Polls `done` every millisecond for at most `limitMs`; whether it held.
inline bool eventually(const std::function<bool()>& done, uint32_t limitMs = 3000) {
  const uint32_t start = platform::tickCount();
  while (!done()) {
    if (platform::tickCount() - start > limitMs) return false;
    platform::sleepMs(1);
  }
  return true;
}

// The calls the stand-in logged since the last TsimLogClear, oldest first;
// only those of `function` (and `featureId`) when given.
inline std::vector<TsimCall> loggedCalls(const char* function = nullptr, uint32_t featureId = TSIM_ANY_FEATURE) {
  std::vector<TsimCall> calls;
  const uint32_t count = TsimLogCount();
  for (uint32_t index = 0; index < count; ++index) {
    TsimCall call{};
    if (TsimLogEntry(index, &call) != 0) continue;
    if (function != nullptr && std::strcmp(call.function, function) != 0) continue;
    if (featureId != TSIM_ANY_FEATURE && call.featureId != featureId) continue;
    calls.push_back(call);
  }
  return calls;
}

// The value bytes a logged RegSetData sent.
inline std::string sentBytes(const TsimCall& call) {
  return std::string(reinterpret_cast<const char*>(call.value), call.valueLength);
}

// Whether an acquisition thread has started its camera (the acquisition
// command with 1 went through).
inline bool streamStarted() {
  for (const TsimCall& call : loggedCalls("RegSetData", 0x154)) {
    if (call.status == 0 && call.value[0] == 1) return true;
  }
  return false;
}

// A wall clock that moves only when a test moves it.
class SteppedClock {
 public:
  SteppedClock() {
    milliseconds_.store(int64_t{1700000000} * 1000);
    platform::setWallClockSourceForTesting(&now);
  }
  ~SteppedClock() { platform::setWallClockSourceForTesting(nullptr); }
  SteppedClock(const SteppedClock&) = delete;
  SteppedClock& operator=(const SteppedClock&) = delete;

  void advance(int64_t milliseconds) { milliseconds_.fetch_add(milliseconds); }

 private:
  static platform::WallTime now() {
    const int64_t ms = milliseconds_.load();
    return {static_cast<int32_t>(ms / 1000), static_cast<uint16_t>(ms % 1000)};
  }
  static inline std::atomic<int64_t> milliseconds_{0};
};

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override { TsimReset(); }

  void TearDown() override {
    manager.shutdown();
    EXPECT_EQ(TsimLiveHandles(-1), 0) << "a transport handle was left open";
  }

  // Opens camera `device` in the pixel format it reports; the camera index.
  int32_t openCamera(int32_t device = 0) {
    int32_t format = 0;
    int32_t cameraIndex = -1;
    EXPECT_EQ(manager.open(), 0);
    EXPECT_GE(manager.probePixelFormat(device, format), 0);
    EXPECT_EQ(manager.openCamera(device, cameraIndex, 0, 0, 0, format), 0);
    return cameraIndex;
  }

  CameraSlot& slotOf(int32_t cameraIndex) { return *manager.slot(cameraIndex); }

  CameraManager manager;
};

// A camera that makes one 64 x 48 Mono8 frame per software trigger, opened
// into slot 0 and streaming. SetUp waits until its stream takes triggers.
class TriggeredCameraTest : public CameraTest {
 protected:
  static constexpr int32_t kWidth = 64;
  static constexpr int32_t kHeight = 48;
  static constexpr uint32_t kFrameBytes = kWidth * kHeight;

  void SetUp() override {
    CameraTest::SetUp();
    TsimClearCameras();
    ASSERT_EQ(TsimAddCamera("Mono8", kWidth, kHeight, 0.0), 0);
    int32_t cameraIndex = -1;
    ASSERT_EQ(manager.open(), 0);
    ASSERT_EQ(manager.openCamera(0, cameraIndex, 1, 0, 0, 0x01080001), 0);
    ASSERT_EQ(cameraIndex, 0);
    ASSERT_TRUE(eventually(streamStarted)) << "the acquisition thread never started the camera";
    // A trigger that comes while the stream is still starting is not
    // counted, so the first frame may take a second trigger.
    bool primed = false;
    for (int attempt = 0; attempt < 5 && !primed; ++attempt) primed = fire(500);
    ASSERT_TRUE(primed) << "the camera never answered a software trigger";
  }

  // Fires the software trigger and waits until the acquisition thread has
  // handled the frame (and queued its buffer again); whether it did.
  bool fire(uint32_t limitMs = 3000) {
    const size_t requeued = loggedCalls("DSQueueBuffer").size();
    if (manager.executeSoftwareTrigger(0) < 0) return false;
    return eventually([&] { return loggedCalls("DSQueueBuffer").size() > requeued; }, limitMs);
  }

  bool isReady() {
    int32_t ready = -1;
    EXPECT_EQ(manager.isFrameReady(0, ready), 0);
    return ready == 1;
  }

  // The frame number the slot's frame buffer holds, or -1.
  int64_t bufferedFrameNumber() {
    return slotOf(0).handoff.withFrameForTesting(
        [](const uint8_t* frame) { return TsimFrameNumber("Mono8", kWidth, kHeight, frame, kFrameBytes); });
  }
};

}  // namespace vortane::testing
