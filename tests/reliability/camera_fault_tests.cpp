// Cameras that fail while they stream: frames that stop, a camera that
// disconnects, a restarting control that the camera refuses. Each happens
// under a running continuous grab; afterwards the digitizer frees cleanly.
#include <atomic>
#include <chrono>
#include <thread>

#include "reliability/reliability_support.h"
#include "support/frames.h"
#include "support/stand_ins.h"

namespace vortane::testing {
namespace {

constexpr int32_t kWidth = 16;
constexpr int32_t kHeight = 12;
constexpr uint32_t kGrabTimeoutMs = 60;

class CameraFault : public StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    useCameras({"Mono8"}, kWidth, kHeight, 1000.0);
    ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id_), 0);
    ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, kGrabTimeoutMs), 0);
    buffer_ = allocateGrabBuffer(system_, VT_IMAGE_MONO8, kWidth, kHeight);
    hooks_.attach(id_);
  }
  void TearDown() override {
    destroyContext();
    ImgFreeBuffer(buffer_);
    StandInTest::TearDown();
  }

  // A single grab that finds no frame answers -8 once the grab time-out has
  // passed, not before and not much later.
  void expectGrabTimesOut() {
    // Timed with the steady clock: Wine's tick count moves in coarse steps.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(IMdigGrab(id_, buffer_), VT_STATUS_TIMEOUT);
    const auto elapsed = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    EXPECT_GE(elapsed + 2, kGrabTimeoutMs);  // two halves, each at least its time
    EXPECT_LT(elapsed, kBoundMs);
  }

  // Stops the camera's frames and waits until the acquisition thread has
  // taken the last one in flight: one of its waits has timed out since.
  static void stopFrames() {
    TsimStopFrames(0);
    TsimLogClear();
    TsimCall call{};
    ASSERT_TRUE(waitUntil([&] { return findLoggedCall("EventGetData", TSIM_ANY_FEATURE, VT_STATUS_TIMEOUT, call); }));
  }

  CameraSlot& cameraSlot() { return *context().cameraManagerForTesting()->slot(digitizer(id_).cameraIndex); }

  int32_t id_ = -1;
  int32_t buffer_ = 0;
  HookRecorder hooks_;
};

TEST_F(CameraFault, FramesThatStopTimeOutGrabsAndTheContinuousGrabRecovers) {
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  ASSERT_TRUE(hooks_.waitFrameEnds(3));
  stopFrames();
  platform::sleepMs(3 * kGrabTimeoutMs);  // several fetches time out
  const int endsWhileStopped = hooks_.frameEnds.load();
  platform::sleepMs(3 * kGrabTimeoutMs);
  EXPECT_EQ(hooks_.frameEnds.load(), endsWhileStopped);
  EXPECT_EQ(IMdigGrabContinuous(id_, buffer_), VT_STATUS_BUSY) << "time-outs do not end the grab";
  TsimResumeFrames(0);
  EXPECT_TRUE(hooks_.waitFrameEnds(endsWhileStopped + 3));

  ASSERT_EQ(IMdigHalt(id_), 0);
  stopFrames();
  expectGrabTimesOut();
  EXPECT_EQ(IMdigGrabWait(id_, VT_GRAB_END), VT_STATUS_TIMEOUT);
  TsimResumeFrames(0);
  // The first frame after the resume may take a while on a busy machine.
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, kBoundMs), 0);
  EXPECT_EQ(IMdigGrab(id_, buffer_), 0);
}

TEST_F(CameraFault, ADisconnectedCameraEndsItsStreamAndIsFreedCleanly) {
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  ASSERT_TRUE(hooks_.waitFrameEnds(3));
  TsimDisconnect(0);
  EXPECT_TRUE(waitUntil([&] { return cameraSlot().threadState.load() == 0; })) << "the acquisition thread ends";
  platform::sleepMs(2 * kGrabTimeoutMs);
  EXPECT_EQ(IMdigGrabContinuous(id_, buffer_), VT_STATUS_BUSY) << "time-outs do not end the grab";
  ASSERT_EQ(IMdigHalt(id_), 0);
  EXPECT_TRUE(hooks_.grabEnded.wait(kBoundMs));
  EXPECT_EQ(hooks_.grabEnds.load(), 1);
  expectGrabTimesOut();
  int32_t width = 0;
  EXPECT_EQ(IMdigInquire(id_, VT_INQ_WIDTH, &width), -1010) << "the transport layer's status, passed on";

  IMdigFree(id_);
  EXPECT_EQ(context().cameraManagerForTesting(), nullptr);
  EXPECT_EQ(TsimLiveHandles(-1), 0) << "closing a disconnected camera still releases its handles";
  TsimReconnect(0);
  ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id_), 0);
  EXPECT_EQ(IMdigGrab(id_, buffer_), 0);
}

TEST_F(CameraFault, AReconnectedCameraStreamsAgainAfterARestartingControl) {
  TsimDisconnect(0);
  ASSERT_TRUE(waitUntil([&] { return cameraSlot().threadState.load() == 0; }));
  TsimReconnect(0);
  expectGrabTimesOut();
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_CONDITION, VT_VALUE_RISING_EDGE), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, kBoundMs), 0);
  EXPECT_EQ(IMdigGrab(id_, buffer_), 0);
}

// A restarting control whose write the camera refuses answers the refusal
// and leaves the stream stopped: grabs time out, later restarting controls
// only write, and free still releases everything.
TEST_F(CameraFault, ARefusedRestartingControlLeavesTheStreamStopped) {
  struct {
    int32_t control;
    double value;
    uint32_t feature;
  } const cases[] = {
      {VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_LINE1, 0x208},
      {VT_CTL_TRIGGER_MODE, VT_OFF, 0x204},
      {VT_CTL_TRIGGER_CONDITION, VT_VALUE_FALLING_EDGE, 0x20c},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    HookRecorder hooks;
    hooks.attach(id_);
    ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
    ASSERT_TRUE(hooks.waitFrameEnds(3));
    ASSERT_EQ(TsimFailCall("RegSetData", c.feature, 1, kRefusal), 0);
    EXPECT_EQ(IMdigControl(id_, c.control, c.value), kRefusal);
    EXPECT_FALSE(cameraSlot().threadHandle.valid()) << "the acquisition thread is stopped and released";
    EXPECT_EQ(IMdigGrabContinuous(id_, buffer_), VT_STATUS_BUSY) << "the grab goes on, without frames";
    ASSERT_EQ(IMdigHalt(id_), 0);
    EXPECT_TRUE(hooks.grabEnded.wait(kBoundMs));

    // The first grab may take the frame its predecessor re-armed.
    (void)IMdigGrab(id_, buffer_);
    expectGrabTimesOut();
    TsimLogClear();
    EXPECT_EQ(IMdigControl(id_, c.control, c.value), 0);
    EXPECT_EQ(countCalls("DSStartAcquisition"), 0) << "without a thread the write is made directly";

    IMdigFree(id_);
    EXPECT_EQ(TsimLiveHandles(-1), 0);
    ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id_), 0);
    ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, kGrabTimeoutMs), 0);
  }
}

// A camera whose control channel stops answering holds up only the calls
// that need it: while a control of digitizer 0 hangs, other digitizers
// allocate, grab and free.
class HungCamera : public StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    useCameras({"Mono8", "Mono8", "Mono8"}, kWidth, kHeight, 1000.0);
  }
};

TEST_F(HungCamera, OtherDigitizersAllocateGrabAndFreeWhileOneCameraHangs) {
  int32_t hungId = -1;
  int32_t otherId = -1;
  ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &hungId), 0);
  ASSERT_EQ(IMdigAlloc(system_, 1, 0, 0, &otherId), 0);
  const int32_t buffer = allocateGrabBuffer(system_, VT_IMAGE_MONO8, kWidth, kHeight);
  ASSERT_EQ(TsimDelayCall("RegSetData", 0x300, 1, 60000), 0);
  std::atomic<int32_t> hungResult{1};
  std::thread hung([&] { hungResult = IMdigControl(hungId, VT_CTL_SETTING_300, 7); });
  ASSERT_TRUE(waitUntil([] { return TsimDelayedCalls() == 1; }));

  int32_t thirdId = -1;
  EXPECT_EQ(IMdigAlloc(system_, 2, 0, 0, &thirdId), 0);
  EXPECT_EQ(IMdigGrab(otherId, buffer), 0);
  HookRecorder hooks;
  hooks.attach(otherId);
  ASSERT_EQ(IMdigGrabContinuous(otherId, buffer), 0);
  EXPECT_TRUE(hooks.waitFrameEnds(3));
  EXPECT_EQ(IMdigHalt(otherId), 0);
  IMdigFree(thirdId);
  IMdigFree(otherId);
  // Calls on the hung digitizer that need no camera go on too.
  EXPECT_EQ(IMdigHalt(hungId), 0);
  EXPECT_EQ(TsimDelayedCalls(), 1u) << "all of that ran while the camera hung";
  EXPECT_EQ(hungResult.load(), 1);

  TsimClearFaults();  // the camera answers again
  hung.join();
  EXPECT_EQ(hungResult.load(), 0);
  ImgFreeBuffer(buffer);
}

}  // namespace
}  // namespace vortane::testing
