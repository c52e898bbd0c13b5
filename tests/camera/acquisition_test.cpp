// The acquisition thread: its start and stop, the calls with which it runs
// the stream, how it ends on transport failures, and the restarting setters
// that stop and start it around their write.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/elapsed_time.h"
#include "camera_fixture.h"

namespace vortane::testing {
namespace {

using AcquisitionTest = CameraTest;

// The acquisition stop command (0x154 with 0) as the camera received it.
size_t stopCommandsSent() {
  size_t count = 0;
  for (const TsimCall& call : loggedCalls("RegSetData", 0x154)) {
    if (call.status == 0 && sentBytes(call) == std::string(4, '\0')) ++count;
  }
  return count;
}

TEST_F(AcquisitionTest, StartIsRefusedWhileTheThreadRunsAndStopIsRepeatable) {
  const int32_t camera = openCamera();
  EXPECT_EQ(slotOf(camera).threadState.load(), 259);
  EXPECT_FALSE(manager.isAcquisitionStopped(camera));
  EXPECT_EQ(manager.startAcquisition(camera), -10002);
  EXPECT_EQ(manager.stopAcquisition(camera), 0);
  EXPECT_TRUE(manager.isAcquisitionStopped(camera));
  EXPECT_FALSE(slotOf(camera).threadHandle.valid());
  EXPECT_EQ(manager.stopAcquisition(camera), 0);
  EXPECT_EQ(manager.startAcquisition(camera), 0);
  EXPECT_EQ(slotOf(camera).threadState.load(), 259);
}

TEST_F(AcquisitionTest, StreamCallsCarryTheirArguments) {
  TsimClearCameras();
  ASSERT_EQ(TsimAddCamera("RGB8Packed", 32, 16, 500.0), 0);
  openCamera();
  ASSERT_TRUE(eventually([] { return loggedCalls("DSGetBufferInfo").size() >= 2; }));

  const std::vector<TsimCall> announced = loggedCalls("DSAllocAndAnnounceBuffer");
  ASSERT_EQ(announced.size(), 2u);
  for (uint32_t number = 0; number < 2; ++number) {
    EXPECT_EQ(announced[number].size, 32u * 16u * 3u) << "one frame per buffer";
    EXPECT_EQ(announced[number].kind, static_cast<int32_t>(number)) << "the buffer number is its user value";
  }
  const std::vector<TsimCall> started = loggedCalls("DSStartAcquisition");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].kind, 0);
  EXPECT_EQ(sentBytes(started[0]), std::string("\xFF\xFF\xFF\xFF\0\0\0\0", 8)) << "frame count 0xFFFFFFFF, high word 0";
  const TsimCall waited = loggedCalls("EventGetData").at(0);
  EXPECT_EQ(waited.size, 8u);
  EXPECT_EQ(sentBytes(waited), std::string("\x64\0\0\0\0\0\0\0", 8)) << "100 ms";
  const TsimCall located = loggedCalls("DSGetBufferInfo").at(0);
  EXPECT_EQ(located.kind, 0);
  EXPECT_EQ(located.size, sizeof(void*)) << "the frame address is a native pointer";
  EXPECT_EQ(stopCommandsSent(), 0u);
  const std::vector<TsimCall> commands = loggedCalls("RegSetData", 0x154);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(sentBytes(commands[0]), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(commands[0].kind, 7);
  EXPECT_EQ(commands[0].dataType, 5);
}

// The thread's own stop command follows a run that ended without a transport
// failure; closeCamera always sends one more.
TEST_F(AcquisitionTest, StopCommandFollowsOnlyARunWithoutTransportFailure) {
  struct Case {
    const char* failing;  // null: the run is stopped through its stop event
    size_t stopCommands;
  };
  const Case cases[] = {{nullptr, 2}, {"EventGetData", 1}, {"DSQueueBuffer", 1}, {"DSGetBufferInfo", 2}};
  for (const Case& c : cases) {
    TsimReset();
    ASSERT_EQ(TsimSetFrameRate(0, 500.0), 0);
    const int32_t camera = openCamera();
    ASSERT_TRUE(eventually(streamStarted));
    if (c.failing != nullptr) {
      ASSERT_EQ(TsimFailCall(c.failing, TSIM_ANY_FEATURE, 1, -1400), 0);
      if (std::string(c.failing) == "DSGetBufferInfo") {
        // Not the end of the run: the frame is only dropped.
        ASSERT_TRUE(eventually([] { return loggedCalls("DSQueueBuffer").size() >= 4; }));
        EXPECT_EQ(slotOf(camera).threadState.load(), 259);
      } else {
        ASSERT_TRUE(eventually([&] { return manager.isAcquisitionStopped(camera); })) << c.failing;
        EXPECT_EQ(slotOf(camera).threadState.load(), 0);
        EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_STREAM), 0) << "the ended thread released its stream";
      }
    }
    EXPECT_EQ(manager.closeCamera(camera), 0);
    EXPECT_EQ(stopCommandsSent(), c.stopCommands) << (c.failing ? c.failing : "stop event");
    EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_DEVICE), 0);
    manager.shutdown();
  }
}

// A stream that cannot be set up ends the thread at once; the handles it
// obtained are released in the failure exit and the camera never starts.
TEST_F(AcquisitionTest, ThreadWhoseStreamCannotBeSetUpEndsAndReleasesIt) {
  struct Case {
    const char* failing;
    uint32_t nth;
    bool stopsStream;  // the start command failed after the stream started
  };
  const Case cases[] = {
      {"DevGetNumDataStreams", 1, false},     {"DevGetDataStreamID", 1, false}, {"DevOpenDataStream", 1, false},
      {"DSAllocAndAnnounceBuffer", 2, false}, {"DSQueueBuffer", 1, false},      {"GCRegisterEvent", 1, false},
      {"DSStartAcquisition", 1, false},       {"RegSetData", 1, true},
  };
  for (const Case& c : cases) {
    TsimReset();
    int32_t format = 0;
    int32_t camera = -1;
    ASSERT_EQ(manager.open(), 0);
    ASSERT_EQ(manager.probePixelFormat(0, format), 0);
    const uint32_t feature = std::string(c.failing) == "RegSetData" ? 0x154 : TSIM_ANY_FEATURE;
    ASSERT_EQ(TsimFailCall(c.failing, feature, c.nth, -1500), 0);
    const int32_t status = manager.openCamera(0, camera, 0, 0, 0, format);
    // The starter may or may not see the short-lived thread running.
    ASSERT_TRUE(status == 0 || status == -10001) << c.failing << ": " << status;
    if (status == 0) {
      ASSERT_TRUE(eventually([&] { return manager.isAcquisitionStopped(camera); })) << c.failing;
      ASSERT_EQ(manager.setGrabTimeout(camera, 10), 0);
      std::vector<uint8_t> frame(640 * 480);
      EXPECT_EQ(manager.fetchFrame(camera, frame.data(), 640 * 480), -8) << c.failing;
    }
    EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_STREAM), 0) << c.failing;
    EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_BUFFER), 0) << c.failing;
    EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_EVENT), 0) << c.failing;
    EXPECT_EQ(loggedCalls("DSStopAcquisition").size(), c.stopsStream ? 1u : 0u) << c.failing;
    EXPECT_EQ(stopCommandsSent(), status == 0 ? 0u : 1u) << "only closeCamera's: " << c.failing;
    manager.shutdown();
  }
}

TEST_F(AcquisitionTest, ThreadThatCannotBeCreatedFailsTheStart) {
  const int32_t camera = openCamera();
  ASSERT_EQ(manager.stopAcquisition(camera), 0);
  platform::failNextCreationsForTesting(platform::ResourceKind::Thread, 1);
  EXPECT_EQ(manager.startAcquisition(camera), -10004);
  EXPECT_TRUE(manager.isAcquisitionStopped(camera));
}

// Trigger writes while the camera streams: stop, write, start, and a request
// that was outstanding is made again with a new request time.
TEST_F(AcquisitionTest, RestartingSetterRestartsTheStreamAroundItsWrite) {
  SteppedClock clock;
  const int32_t camera = openCamera();
  ASSERT_TRUE(eventually(streamStarted));
  manager.requestFrame(camera);
  clock.advance(25);
  TsimLogClear();
  ASSERT_EQ(manager.setTriggerSource(camera, 1), 0);
  ASSERT_TRUE(eventually(streamStarted)) << "the new thread starts the camera again";

  std::vector<std::string> order;
  for (const TsimCall& call : loggedCalls()) {
    const std::string function = call.function;
    if (function == "DSStopAcquisition" || function == "DSStartAcquisition" ||
        (function == "RegSetData" && call.featureId == 0x208)) {
      order.push_back(function);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"DSStopAcquisition", "RegSetData", "DSStartAcquisition"}));
  EXPECT_EQ(slotOf(camera).threadState.load(), 259);
  const FrameRequestState request = slotOf(camera).handoff.stateForTesting();
  EXPECT_TRUE(request.grabPending);
  EXPECT_TRUE(request.frameWanted);
  EXPECT_EQ(elapsedMs(request.requestTime, platform::wallClock()), 0) << "request re-stamped";
}

TEST_F(AcquisitionTest, FailedRestartingWriteLeavesTheStreamStopped) {
  const int32_t camera = openCamera();
  ASSERT_EQ(TsimFailCall("RegSetData", 0x20c, 1, -1600), 0);
  EXPECT_EQ(manager.setTriggerCondition(camera, 2), -1600);
  EXPECT_TRUE(manager.isAcquisitionStopped(camera));
  EXPECT_FALSE(slotOf(camera).threadHandle.valid());

  TsimLogClear();
  EXPECT_EQ(manager.setTriggerCondition(camera, 3), 0);
  EXPECT_EQ(manager.setTriggerMode(camera, 1), 0);
  EXPECT_EQ(loggedCalls("RegSetData", 0x20c).size(), 1u);
  EXPECT_TRUE(loggedCalls("DSStartAcquisition").empty()) << "without a thread the write is made directly";
  EXPECT_TRUE(manager.isAcquisitionStopped(camera));
}

// A fetch copies out while restarting writes renew its request and the
// thread delivers again: every copied frame is whole.
TEST_F(AcquisitionTest, FramesStayWholeWhileRestartingWritesRenewRequests) {
  TsimClearCameras();
  ASSERT_EQ(TsimAddCamera("Mono8", 64, 48, 1000.0), 0);
  const int32_t camera = openCamera();
  ASSERT_EQ(manager.setIgnoreFrameDelay(camera, 1), 0);
  ASSERT_EQ(manager.setGrabTimeout(camera, 4000), 0);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<int> failed{0};
  std::thread fetcher([&] {
    std::vector<uint8_t> frame(64 * 48);
    for (int fetch = 0; fetch < 60; ++fetch) {
      if (manager.fetchFrameRearm(camera, frame.data(), 64 * 48, 0xFFFFFFFFu) != 0) {
        failed.fetch_add(1);
      } else if (TsimFrameNumber("Mono8", 64, 48, frame.data(), 64 * 48) < 0) {
        torn.fetch_add(1);
      }
    }
    done.store(true);
  });
  for (int write = 0; write < 8 && !done.load(); ++write) {
    EXPECT_EQ(manager.setTriggerSource(camera, 2), 0);
  }
  fetcher.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(failed.load(), 0);
}

}  // namespace
}  // namespace vortane::testing
