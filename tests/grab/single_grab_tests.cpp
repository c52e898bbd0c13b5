// IMdigGrab and IMdigGrabWait against the stand-in camera's real streaming.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "imaging/frame_transforms.h"
#include "support/frames.h"
#include "support/stand_ins.h"

namespace vortane::testing {
namespace {

constexpr int32_t kWidth = 24;
constexpr int32_t kHeight = 16;

class SingleGrab : public StandInTest {
 protected:
  void allocate(const KindCase& kind, double fps = 1000.0) {
    useCameras({kind.pixelFormat}, kWidth, kHeight, fps);
    ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id_), 0);
    buffer_ = allocateGrabBuffer(system_, kind.imageKind, kWidth, kHeight);
    ASSERT_NE(buffer_, 0);
  }
  void TearDown() override {
    destroyContext();
    ImgFreeBuffer(buffer_);
    StandInTest::TearDown();
  }
  int countSoftwareTriggers() {
    int count = 0;
    TsimCall call{};
    for (uint32_t i = 0; i < TsimLogCount(); ++i) {
      if (TsimLogEntry(i, &call) == 0 && std::string(call.function) == "RegSetData" && call.featureId == 0x164) {
        ++count;
      }
    }
    return count;
  }
  // Puts into the grab buffer since the imaging log was cleared.
  int countPuts() const {
    int count = 0;
    IsimCall call{};
    for (uint32_t i = 0; i < IsimLogCount(); ++i) {
      if (IsimLogEntry(i, &call) == 0 && call.ordinal == 132 && call.args[0] == buffer_) ++count;
    }
    return count;
  }
  bool waitForPuts(int count) const {
    for (int i = 0; i < 5000; ++i) {
      if (countPuts() >= count) return true;
      platform::sleepMs(1);
    }
    return false;
  }
  int32_t id_ = -1;
  int32_t buffer_ = 0;
};

// Every kind, every combination of mirroring, sharpening and the negative:
// the buffer holds exactly one camera frame processed in that order.
TEST_F(SingleGrab, EveryKindArrivesByteExactWithEveryProcessing) {
  for (const KindCase& kind : kKindCases) {
    allocate(kind);
    for (int32_t mirror : {-1, 0, 1, 3}) {
      for (int32_t strength : {0, 60}) {
        for (bool invert : {false, true}) {
          const bool mirrorX = mirror == 1 || mirror == 3;
          const bool mirrorY = mirror == 0 || mirror == 3;
          ASSERT_EQ(IMdigControl(id_, VT_CTL_MIRROR_X, mirrorX ? VT_MIRROR_ON : VT_DEFAULT), 0);
          ASSERT_EQ(IMdigControl(id_, VT_CTL_MIRROR_Y, mirrorY ? VT_MIRROR_ON : VT_DEFAULT), 0);
          ASSERT_EQ(IMdigControl(id_, VT_CTL_SHARPEN, strength), 0);
          ASSERT_EQ(IMdigControl(id_, VT_CTL_INVERT, invert ? VT_ON : VT_OFF), 0);
          ASSERT_EQ(IMdigGrab(id_, buffer_), 0);
          Processing processing;
          // Bayer frames are never mirrored or sharpened.
          const bool bayer = kind.imageKind == VT_IMAGE_BAYER8;
          processing.mirrorCode = bayer ? -1 : mirror;
          processing.strength = bayer ? 0 : strength;
          processing.invert = invert;
          const auto actual = readBuffer(buffer_);
          EXPECT_GE(matchingFrameNumber(actual, kind, kWidth, kHeight, processing,
                                        static_cast<uint32_t>(framesProduced(0))),
                    0)
              << kind.pixelFormat << " mirror " << mirror << " strength " << strength << " invert " << invert;
        }
      }
    }
    destroyContext();
    ImgFreeBuffer(buffer_);
    buffer_ = 0;
  }
}

// Frames of a megabyte and more are processed in bands on the context's
// workers, as many as the processors this process may run on, but one:
// byte for byte what the whole pass leaves, also when the machine has no
// processor to spare (a test run of this program pinned to one does that).
TEST_F(SingleGrab, LargeFramesAreProcessedInBandsOnTheSpareProcessorsByteExact) {
  constexpr int32_t kLargeWidth = 1030;
  constexpr int32_t kLargeHeight = 1031;
  const int32_t spare = RowBandPool::spareProcessors();
  for (const KindCase& kind : kKindCases) {
    useCameras({kind.pixelFormat}, kLargeWidth, kLargeHeight, 50.0);
    ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id_), 0);
    buffer_ = allocateGrabBuffer(system_, kind.imageKind, kLargeWidth, kLargeHeight);
    const RowBandPool* pool = context().bandPoolForTesting();
    ASSERT_EQ(pool != nullptr, spare > 0) << "spare processors " << spare;
    if (pool != nullptr) {
      EXPECT_EQ(pool->workerCount(), spare);
    }
    for (const bool allSteps : {true, false}) {
      ASSERT_EQ(IMdigControl(id_, VT_CTL_MIRROR_X, allSteps ? VT_MIRROR_ON : VT_DEFAULT), 0);
      ASSERT_EQ(IMdigControl(id_, VT_CTL_MIRROR_Y, allSteps ? VT_MIRROR_ON : VT_DEFAULT), 0);
      ASSERT_EQ(IMdigControl(id_, VT_CTL_SHARPEN, allSteps ? 60 : 0), 0);
      ASSERT_EQ(IMdigControl(id_, VT_CTL_INVERT, VT_ON), 0);
      ASSERT_EQ(IMdigGrab(id_, buffer_), 0);
      const bool bayer = kind.imageKind == VT_IMAGE_BAYER8;
      Processing processing;
      processing.mirrorCode = allSteps && !bayer ? kMirrorBoth : -1;
      processing.strength = allSteps && !bayer ? 60 : 0;
      processing.invert = true;
      const auto actual = readBuffer(buffer_);
      EXPECT_GE(matchingFrameNumber(actual, kind, kLargeWidth, kLargeHeight, processing,
                                    static_cast<uint32_t>(framesProduced(0))),
                0)
          << kind.pixelFormat << (allSteps ? " all steps" : " negative only");
    }
    destroyContext();
    ImgFreeBuffer(buffer_);
    buffer_ = 0;
  }
}

// A band pool whose worker cannot start is not kept: the digitizer works,
// its grab thread processes the whole frame, and the next allocation
// starts the pool.
TEST_F(SingleGrab, ABandPoolThatCannotStartLeavesTheFramesToTheGrab) {
  if (RowBandPool::spareProcessors() == 0) GTEST_SKIP() << "no processor to spare";
  constexpr int32_t kLargeWidth = 1030;
  constexpr int32_t kLargeHeight = 1031;
  const KindCase& kind = kKindCases[0];
  useCameras({kind.pixelFormat}, kLargeWidth, kLargeHeight, 50.0);
  // The camera's acquisition thread and the hook thread start; the pool's
  // first worker does not.
  platform::failNextCreationsForTesting(platform::ResourceKind::Thread, 1, 2);
  ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id_), 0);
  platform::failNextCreationsForTesting(platform::ResourceKind::Thread, 0);
  EXPECT_EQ(context().bandPoolForTesting(), nullptr);
  buffer_ = allocateGrabBuffer(system_, kind.imageKind, kLargeWidth, kLargeHeight);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_MIRROR_X, VT_MIRROR_ON), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_SHARPEN, 60), 0);
  ASSERT_EQ(IMdigGrab(id_, buffer_), 0);
  Processing processing;
  processing.mirrorCode = kMirrorHorizontal;
  processing.strength = 60;
  EXPECT_GE(matchingFrameNumber(readBuffer(buffer_), kind, kLargeWidth, kLargeHeight, processing,
                                static_cast<uint32_t>(framesProduced(0))),
            0);
  IMdigFree(id_);
  ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id_), 0);
  EXPECT_NE(context().bandPoolForTesting(), nullptr);
}

TEST_F(SingleGrab, SharpenStrengthIsClampedAndOnlyMinus9997Inverts) {
  const KindCase& kind = kKindCases[0];
  allocate(kind);
  struct {
    int32_t stored, applied;
    double invertValue;
    bool inverted;
  } const cases[] = {{250, 100, 1, false}, {-5, 0, -9999, false}, {100, 100, VT_ON, true}};
  for (const auto& c : cases) {
    ASSERT_EQ(IMdigControl(id_, VT_CTL_SHARPEN, c.stored), 0);
    ASSERT_EQ(IMdigControl(id_, VT_CTL_INVERT, c.invertValue), 0);
    ASSERT_EQ(IMdigGrab(id_, buffer_), 0);
    Processing processing;
    processing.strength = c.applied;
    processing.invert = c.inverted;
    EXPECT_GE(matchingFrameNumber(readBuffer(buffer_), kind, kWidth, kHeight, processing,
                                  static_cast<uint32_t>(framesProduced(0))),
              0)
        << c.stored;
  }
}

// A camera that answers a software trigger at once: the frame request
// exists before the trigger fires, so no triggered frame is lost, in a
// single grab or a continuous one, with either grab mode.
TEST_F(SingleGrab, NoTriggeredFrameOfAnInstantCameraIsLost) {
  allocate(kKindCases[0]);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_SOFTWARE), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_MODE, VT_ON), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, 2000), 0);
  for (int32_t grabMode : {1, 2}) {
    SCOPED_TRACE("grab mode " + std::to_string(grabMode));
    ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_MODE, grabMode), 0);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(IMdigGrab(id_, buffer_), 0) << "grab " << i;
  }

  // Continuously: every pass triggers once and puts the frame it triggered.
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_MODE, 1), 0);
  TsimLogClear();
  IsimLogClear();
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  ASSERT_TRUE(waitForPuts(500));
  ASSERT_EQ(IMdigHalt(id_), 0);
  EXPECT_EQ(countPuts(), countSoftwareTriggers());
}

TEST_F(SingleGrab, FiresTheSoftwareTriggerOnlyWhenTriggerModeIsOnWithSourceSoftware) {
  allocate(kKindCases[0]);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, 2000), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_SOFTWARE), 0);
  TsimLogClear();
  ASSERT_EQ(IMdigGrab(id_, buffer_), 0);
  EXPECT_EQ(countSoftwareTriggers(), 0);  // trigger mode off: the camera free-runs

  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_MODE, VT_ON), 0);
  TsimLogClear();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(IMdigGrab(id_, buffer_), 0);
  EXPECT_EQ(countSoftwareTriggers(), 3);

  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_LINE1), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, 60), 0);
  TsimLogClear();
  EXPECT_EQ(IMdigGrab(id_, buffer_), VT_STATUS_TIMEOUT);  // waits for a line pulse that never comes
  EXPECT_EQ(countSoftwareTriggers(), 0);
}

// The camera slot's request state, read under its lock.
struct RequestState {
  bool grabPending, frameWanted, frameReady, eventSet, requestArmed;
  int32_t seconds;
  uint16_t milliseconds;
  bool operator==(const RequestState&) const = default;
};

RequestState requestStateOf(CameraSlot& camera) {
  const FrameRequestState state = camera.handoff.stateForTesting();
  return {state.grabPending,  state.frameWanted,         state.frameReady, state.frameEventSet,
          state.requestArmed, state.requestTime.seconds, state.requestTime.milliseconds};
}

// A software trigger that the camera refuses: the grab answers the refusal
// and the request state is as before the grab, whatever it was.
TEST_F(SingleGrab, AFailedSoftwareTriggerChangesNoFrameState) {
  allocate(kKindCases[0]);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_SOFTWARE), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_MODE, VT_ON), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, 200), 0);
  CameraSlot& camera = *context().cameraManagerForTesting()->slot(digitizer(id_).cameraIndex);
  struct Case {
    int32_t grabMode;
    bool grabFirst;  // a grab that succeeds before the refused one
  };
  for (const Case c : {Case{2, false}, Case{2, true}, Case{1, true}}) {
    SCOPED_TRACE("grab mode " + std::to_string(c.grabMode) + (c.grabFirst ? " after a grab" : ""));
    ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_MODE, c.grabMode), 0);
    if (c.grabFirst) {
      ASSERT_EQ(IMdigGrab(id_, buffer_), 0);
    }
    const RequestState before = requestStateOf(camera);
    ASSERT_EQ(TsimFailCall("RegSetData", 0x164, 1, -1300), 0);
    EXPECT_EQ(IMdigGrab(id_, buffer_), -1300);
    EXPECT_TRUE(requestStateOf(camera) == before);
    // The frame that the earlier grab left is still ready.
    if (c.grabMode == 1) {
      EXPECT_EQ(IMdigGrabWait(id_, VT_GRAB_END), 0);
    }
    EXPECT_EQ(IMdigGrab(id_, buffer_), 0);
  }
}

TEST_F(SingleGrab, HardwareTriggeredFramesArriveWithLinePulses) {
  allocate(kKindCases[0]);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_LINE1), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_MODE, VT_ON), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, 2000), 0);
  std::atomic<bool> done{false};
  std::thread pulses([&] {
    while (!done) {
      TsimFireLine(0);
      platform::sleepMs(2);
    }
  });
  for (int i = 0; i < 3; ++i) EXPECT_EQ(IMdigGrab(id_, buffer_), 0);
  done = true;
  pulses.join();
}

TEST_F(SingleGrab, GrabWaitFollowsTheRequestTheLastGrabLeft) {
  allocate(kKindCases[0]);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, 2000), 0);
  EXPECT_EQ(IMdigGrabWait(id_, 1), VT_STATUS_INVALID_ARGUMENT);

  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_MODE, 1), 0);
  ASSERT_EQ(IMdigGrab(id_, buffer_), 0);
  EXPECT_EQ(IMdigGrabWait(id_, VT_GRAB_END), 0);  // nothing re-armed: the grabbed frame is still ready

  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_MODE, 2), 0);
  ASSERT_EQ(IMdigGrab(id_, buffer_), 0);
  EXPECT_EQ(IMdigGrabWait(id_, VT_GRAB_END), 0);  // the re-armed request is delivered

  // With a line trigger the camera sends only what the pulses ask for. The
  // restart renews the outstanding request; one pulse answers it, the grab
  // takes that frame and re-arms, and nothing answers the new request.
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_LINE1), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_MODE, VT_ON), 0);
  TsimFireLine(0);
  ASSERT_EQ(IMdigGrab(id_, buffer_), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, 50), 0);
  EXPECT_EQ(IMdigGrabWait(id_, VT_GRAB_END), VT_STATUS_TIMEOUT);
}

// With no frame ready, a stored time-out of 0 ends the wait once the tick
// has moved on, and one of 2^31 or more counts as negative and ends it at
// the first poll. A wait that went on instead is ended by a line pulse
// after the bound, and then answers 0.
TEST_F(SingleGrab, GrabWaitTimeOutsOf0And2To31OrMoreEndAtOnce) {
  allocate(kKindCases[0]);
  // A free-running grab leaves a request, which the trigger settings renew:
  // each pulse below answers the one outstanding.
  ASSERT_EQ(IMdigGrab(id_, buffer_), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_LINE1), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_MODE, VT_ON), 0);
  for (double timeout : {0.0, 2147483648.0, 3000000000.0, 4294967295.0}) {
    // A pulsed frame for the grab; its re-armed request stays unanswered.
    ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, 2000), 0);
    TsimFireLine(0);
    ASSERT_EQ(IMdigGrab(id_, buffer_), 0) << timeout;
    ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, timeout), 0);
    platform::Event returned;
    ASSERT_TRUE(platform::Event::create(returned));
    std::thread rescue([&] {
      if (!returned.wait(5000)) TsimFireLine(0);
    });
    const int32_t waited = IMdigGrabWait(id_, VT_GRAB_END);
    returned.set();
    rescue.join();
    EXPECT_EQ(waited, VT_STATUS_TIMEOUT) << "time-out " << timeout;
  }
}

// A failing software trigger: its status, and nothing fetched or put; the
// frame memory and the destination keep what they held. Also when the
// camera fired before the transport layer failed the call, so that a frame
// for the outstanding request arrives.
TEST_F(SingleGrab, AFailedTriggerFetchesNothingAndLeavesTheDestination) {
  allocate(kKindCases[0]);
  constexpr int32_t kRefusal = -1300;
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_SOFTWARE), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_MODE, VT_ON), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, 2000), 0);
  struct {
    int32_t grabMode;
    bool fires;  // the trigger takes effect before the call fails
  } const cases[] = {{2, false}, {2, true}, {1, true}};
  const DigitizerSlot& slot = digitizer(id_);
  for (const auto& c : cases) {
    SCOPED_TRACE("grab mode " + std::to_string(c.grabMode) + (c.fires ? ", fires" : ""));
    ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_MODE, c.grabMode), 0);
    ASSERT_EQ(IMdigGrab(id_, buffer_), 0);
    const std::vector<uint8_t> frame(slot.outputFrame.get(), slot.outputFrame.get() + slot.frameSize);
    const std::vector<uint8_t> destination = readBuffer(buffer_);
    IsimLogClear();
    if (c.fires) {
      ASSERT_EQ(TsimAnswerCall("RegSetData", 0x164, 1, kRefusal), 0);
    } else {
      ASSERT_EQ(TsimFailCall("RegSetData", 0x164, 1, kRefusal), 0);
    }
    EXPECT_EQ(IMdigGrab(id_, buffer_), kRefusal);
    TsimClearFaults();
    EXPECT_EQ(std::memcmp(slot.outputFrame.get(), frame.data(), frame.size()), 0);
    EXPECT_EQ(readBuffer(buffer_), destination);
    EXPECT_EQ(countPuts(), 0);
  }
}

TEST_F(SingleGrab, NoFrameWithinTheGrabTimeOutIsMinus8AndLeavesTheBuffer) {
  allocate(kKindCases[0]);
  // A line trigger without pulses: the camera sends nothing.
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_LINE1), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_MODE, VT_ON), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, 40), 0);
  IsimBufferInfo before{};
  IsimGetBufferInfo(buffer_, &before);
  EXPECT_EQ(IMdigGrab(id_, buffer_), VT_STATUS_TIMEOUT);
  IsimBufferInfo after{};
  IsimGetBufferInfo(buffer_, &after);
  EXPECT_EQ(after.writeCount, before.writeCount);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_MODE, VT_OFF), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, 2000), 0);
  EXPECT_EQ(IMdigGrab(id_, buffer_), 0);
}

// A release beside a grab that waits for a frame on another thread ends
// that wait at once: the grab answers -8, and the release does not wait out
// the grab time-out.
TEST_F(SingleGrab, AReleaseEndsAGrabWaitingOnAnotherThread) {
  for (bool wholeSet : {false, true}) {
    SCOPED_TRACE(wholeSet ? "IMappFreeDefault" : "IMdigFree");
    useCameras({"Mono8"}, kWidth, kHeight);
    int32_t id = -1;
    ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id), 0);
    const int32_t buffer = allocateGrabBuffer(system_, VT_IMAGE_MONO8, kWidth, kHeight);
    ASSERT_EQ(IMdigControl(id, VT_CTL_GRAB_TIMEOUT, 20000), 0);
    // A line trigger without pulses: no frame comes, not even one that the
    // stream had filled before.
    ASSERT_EQ(IMdigControl(id, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_LINE1), 0);
    ASSERT_EQ(IMdigControl(id, VT_CTL_TRIGGER_MODE, VT_ON), 0);
    const CameraSlot& camera = *context().cameraManagerForTesting()->slot(digitizer(id).cameraIndex);
    std::atomic<int32_t> grabbed{1};
    std::thread grabber([&] { grabbed = IMdigGrab(id, buffer); });
    for (int i = 0; i < 5000 && !camera.handoff.isPending(); ++i) platform::sleepMs(1);
    ASSERT_TRUE(camera.handoff.isPending()) << "the grab did not ask for its frame";
    const uint32_t start = platform::tickCount();
    if (wholeSet) {
      destroyContext();
    } else {
      IMdigFree(id);
    }
    const uint32_t tookMs = platform::tickCount() - start;
    grabber.join();
    EXPECT_EQ(grabbed.load(), VT_STATUS_TIMEOUT);
    EXPECT_LT(tookMs, 8000u) << "the release waited for the grab time-out";
    destroyContext();
    ImgFreeBuffer(buffer);
  }
}

}  // namespace
}  // namespace vortane::testing
