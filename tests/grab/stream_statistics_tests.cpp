// The stream statistics extension: its counters against the stand-in
// camera's own count of the buffers it filled, in single, continuous and
// triggered grabs, with a grab slower than the camera, a frame delay, a
// stopped and a disconnected camera and restarting controls; and the codes
// of its block.
#include <atomic>
#include <cstring>
#include <thread>

#include "support/frames.h"
#include "support/stand_ins.h"

namespace vortane::testing {
namespace {

constexpr int32_t kSide = 32;
constexpr uint32_t kBoundMs = 5000;

// Polls `done` every millisecond for at most kBoundMs; whether it held.
template <typename Done>
bool waitUntil(Done&& done) {
  const uint32_t start = platform::tickCount();
  while (!done()) {
    if (platform::tickCount() - start > kBoundMs) return false;
    platform::sleepMs(1);
  }
  return true;
}

uint64_t droppedOf(const VtStreamStatistics& counted) {
  return counted.droppedNoRequest + counted.droppedTooEarly + counted.droppedUnreadable;
}

uint64_t filledByCamera(int32_t camera) {
  TsimFrameStats stats{};
  TsimGetFrameStats(camera, &stats);
  return stats.delivered;
}

class StreamStatistics : public StandInTest {
 protected:
  void allocate(double fps, int32_t cameras = 1) {
    useCameras(std::vector<std::string>(static_cast<size_t>(cameras), "Mono8"), kSide, kSide, fps);
    for (int32_t d = 0; d < cameras; ++d) {
      int32_t id = -1;
      ASSERT_EQ(IMdigAlloc(system_, d, 0, 0, &id), 0);
      buffers_.push_back(allocateGrabBuffer(system_, VT_IMAGE_MONO8, kSide, kSide));
    }
  }
  void TearDown() override {
    destroyContext();
    for (int32_t buffer : buffers_) ImgFreeBuffer(buffer);
    StandInTest::TearDown();
  }

  static VtStreamStatistics statistics(int32_t id) {
    VtStreamStatistics counted{};
    EXPECT_EQ(IMdigInquire(id, VT_INQ_STAT_ALL, &counted), 0);
    return counted;
  }
  // Stops the camera's frames and waits until the library has received
  // every buffer the camera filled; the statistics then.
  static VtStreamStatistics settled(int32_t id) {
    TsimStopFrames(id);
    VtStreamStatistics counted{};
    EXPECT_TRUE(waitUntil([&] {
      const uint64_t filled = filledByCamera(id);
      counted = statistics(id);
      return counted.framesDelivered == filled;
    })) << counted.framesDelivered << " delivered, " << filledByCamera(id) << " filled";
    return counted;
  }
  static void expectEveryFrameAccountedFor(const VtStreamStatistics& counted) {
    EXPECT_EQ(counted.framesTaken + droppedOf(counted), counted.framesDelivered);
  }

  std::vector<int32_t> buffers_;
};

// A grab that takes about one frame in ten of a 200 frames/s camera, in
// both grab modes; one buffer's address is unreadable on the way.
TEST_F(StreamStatistics, ASlowGrabSeesEveryFrameTheCameraFilledTakenOrDropped) {
  constexpr int kGrabs = 8;
  for (int32_t mode : {1, 2}) {
    SCOPED_TRACE(::testing::Message() << "grab mode " << mode);
    allocate(200.0);
    ASSERT_EQ(IMdigControl(0, VT_CTL_GRAB_MODE, mode), 0);
    TsimFailCall("DSGetBufferInfo", TSIM_ANY_FEATURE, 1, -1);
    for (int grab = 0; grab < kGrabs; ++grab) {
      ASSERT_EQ(IMdigGrab(0, buffers_[0]), 0);
      platform::sleepMs(45);
    }
    // Mode 2 re-armed a request after the last grab; it is taken too.
    ASSERT_EQ(IMdigGrabWait(0, VT_GRAB_END), 0);
    const VtStreamStatistics counted = settled(0);
    expectEveryFrameAccountedFor(counted);
    EXPECT_EQ(counted.framesTaken, static_cast<uint64_t>(mode == 2 ? kGrabs + 1 : kGrabs));
    EXPECT_GT(counted.droppedNoRequest, static_cast<uint64_t>(kGrabs));
    EXPECT_EQ(counted.droppedUnreadable, 1u);
    EXPECT_EQ(counted.droppedTooEarly, 0u);  // allocation switches the delay test off
    EXPECT_EQ(counted.grabTimeouts + counted.streamFailures + counted.acquisitionRestarts, 0u);
    destroyContext();
  }
}

TEST_F(StreamStatistics, FramesWithinTheFrameDelayAreDroppedAsTooEarly) {
  allocate(200.0);
  ASSERT_EQ(IMdigControl(0, VT_CTL_GRAB_MODE, 1), 0);
  ASSERT_EQ(IMdigControl(0, VT_CTL_IGNORE_FRAME_DELAY, VT_OFF), 0);
  ASSERT_EQ(IMdigControl(0, VT_CTL_MIN_FRAME_DELAY, 200), 0);
  for (int grab = 0; grab < 3; ++grab) ASSERT_EQ(IMdigGrab(0, buffers_[0]), 0);
  const VtStreamStatistics counted = settled(0);
  expectEveryFrameAccountedFor(counted);
  EXPECT_EQ(counted.framesTaken, 3u);
  EXPECT_GT(counted.droppedTooEarly, 0u);
}

// Software-triggered grabs, single and continuous: the camera fills one
// buffer per trigger and every one of them is taken.
TEST_F(StreamStatistics, TriggeredGrabsTakeEveryTriggeredFrame) {
  allocate(200.0);
  ASSERT_EQ(IMdigControl(0, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_SOFTWARE), 0);
  ASSERT_EQ(IMdigControl(0, VT_CTL_TRIGGER_MODE, VT_ON), 0);
  EXPECT_EQ(statistics(0).acquisitionRestarts, 2u);
  // From here on the camera sends only what the triggers ask for.
  ASSERT_EQ(IMdigControl(0, VT_CTL_STAT_RESET, 0), 0);
  const uint64_t filledBefore = filledByCamera(0);
  ASSERT_EQ(IMdigControl(0, VT_CTL_GRAB_MODE, 1), 0);
  for (int grab = 0; grab < 4; ++grab) ASSERT_EQ(IMdigGrab(0, buffers_[0]), 0);
  VtStreamStatistics counted = statistics(0);
  EXPECT_EQ(counted.framesDelivered, 4u);
  EXPECT_EQ(counted.framesTaken, 4u);
  EXPECT_EQ(filledByCamera(0) - filledBefore, 4u);
  EXPECT_EQ(counted.acquisitionRestarts, 0u);

  ASSERT_EQ(IMdigControl(0, VT_CTL_TRIGGER_PACING, VT_ON), 0);
  ASSERT_EQ(IMdigControl(0, VT_CTL_TRIGGER_RATE, 100), 0);
  ASSERT_EQ(IMdigGrabContinuous(0, buffers_[0]), 0);
  ASSERT_TRUE(waitUntil([] { return statistics(0).framesTaken >= 10; }));
  ASSERT_EQ(IMdigHalt(0), 0);
  ASSERT_TRUE(waitUntil([&] { return statistics(0).framesDelivered == filledByCamera(0) - filledBefore; }));
  counted = statistics(0);
  expectEveryFrameAccountedFor(counted);
  EXPECT_EQ(counted.droppedTooEarly + counted.droppedUnreadable, 0u);
}

// A continuous grab of a free-running camera: every fetch that put a frame
// took one, and the request left at the halt may have taken one more.
TEST_F(StreamStatistics, AContinuousGrabTakesAFrameForEachPut) {
  allocate(200.0);
  ASSERT_EQ(IMdigControl(0, VT_CTL_SHARPEN, 50), 0);
  IsimLogClear();
  ASSERT_EQ(IMdigGrabContinuous(0, buffers_[0]), 0);
  ASSERT_TRUE(waitUntil([] { return statistics(0).framesTaken >= 20; }));
  ASSERT_EQ(IMdigHalt(0), 0);
  uint64_t puts = 0;
  IsimCall call{};
  for (uint32_t i = 0; i < IsimLogCount(); ++i) {
    if (IsimLogEntry(i, &call) == 0 && call.ordinal == 132 && call.args[0] == buffers_[0]) ++puts;
  }
  const VtStreamStatistics counted = settled(0);
  expectEveryFrameAccountedFor(counted);
  EXPECT_GE(counted.framesTaken, puts);
  EXPECT_LE(counted.framesTaken, puts + 1);
}

// A camera that stops sending: grabs, single and continuous, time out and
// are counted; the stream itself goes on.
TEST_F(StreamStatistics, GrabsOfAStoppedCameraCountTheirTimeOuts) {
  allocate(200.0);
  TsimStopFrames(0);
  // A frame the camera had sent before it stopped may still reach a grab:
  // grab until one times out, then count from there.
  ASSERT_EQ(IMdigControl(0, VT_CTL_GRAB_TIMEOUT, 500), 0);
  int drained = 0;
  while (drained < 10 && IMdigGrab(0, buffers_[0]) == 0) ++drained;
  ASSERT_LT(drained, 10) << "the camera did not stop";
  EXPECT_EQ(statistics(0).grabTimeouts, 1u);
  ASSERT_EQ(IMdigControl(0, VT_CTL_GRAB_TIMEOUT, 40), 0);
  EXPECT_EQ(IMdigGrab(0, buffers_[0]), VT_STATUS_TIMEOUT);
  EXPECT_EQ(IMdigGrab(0, buffers_[0]), VT_STATUS_TIMEOUT);
  EXPECT_EQ(statistics(0).grabTimeouts, 3u);
  ASSERT_EQ(IMdigGrabContinuous(0, buffers_[0]), 0);
  ASSERT_TRUE(waitUntil([] { return statistics(0).grabTimeouts >= 5; }));
  ASSERT_EQ(IMdigHalt(0), 0);
  TsimResumeFrames(0);
  ASSERT_EQ(IMdigGrab(0, buffers_[0]), 0);
  const VtStreamStatistics counted = settled(0);
  expectEveryFrameAccountedFor(counted);
  EXPECT_EQ(counted.streamFailures, 0u);
}

// A disconnected camera ends its stream: one failure; a restarting control
// after the reconnection starts it again.
TEST_F(StreamStatistics, ADisconnectionIsAStreamFailureAndARestartingControlRecoversIt) {
  allocate(200.0);
  ASSERT_EQ(IMdigControl(0, VT_CTL_GRAB_TIMEOUT, 40), 0);
  TsimDisconnect(0);
  ASSERT_TRUE(waitUntil([] { return statistics(0).streamFailures == 1; }));
  EXPECT_EQ(IMdigGrab(0, buffers_[0]), VT_STATUS_TIMEOUT);
  TsimReconnect(0);
  ASSERT_EQ(IMdigControl(0, VT_CTL_TRIGGER_CONDITION, VT_VALUE_FALLING_EDGE), 0);
  ASSERT_EQ(IMdigGrab(0, buffers_[0]), 0);
  // Buffers filled as the camera went away were never received.
  const VtStreamStatistics counted = statistics(0);
  EXPECT_LE(counted.framesDelivered, filledByCamera(0));
  EXPECT_EQ(counted.streamFailures, 1u);
  EXPECT_EQ(counted.acquisitionRestarts, 1u);
  EXPECT_EQ(counted.grabTimeouts, 1u);
  expectEveryFrameAccountedFor(counted);
}

// Readers on another thread while grabs run and restarting controls stop
// and start the streams: every reading accounts for each frame, no counter
// goes back, and each restart is counted.
TEST_F(StreamStatistics, ReadingsWhileGrabsAndRestartsRunAreConsistent) {
  constexpr int32_t kDigitizers = 2;
  constexpr int kRounds = 10;
  allocate(1000.0, kDigitizers);
  for (int32_t d = 0; d < kDigitizers; ++d) ASSERT_EQ(IMdigGrabContinuous(d, buffers_[d]), 0);
  std::atomic<bool> done{false};
  std::atomic<int> inconsistent{0};
  std::thread reader([&] {
    VtStreamStatistics last[kDigitizers] = {};
    while (!done.load()) {
      for (int32_t d = 0; d < kDigitizers; ++d) {
        VtStreamStatistics counted{};
        if (IMdigInquire(d, VT_INQ_STAT_ALL, &counted) != 0 ||
            counted.framesTaken + droppedOf(counted) != counted.framesDelivered ||
            counted.framesDelivered < last[d].framesDelivered || counted.framesTaken < last[d].framesTaken) {
          ++inconsistent;
        }
        last[d] = counted;
      }
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    for (int32_t d = 0; d < kDigitizers; ++d) {
      const double edge = round % 2 == 0 ? VT_VALUE_FALLING_EDGE : VT_VALUE_RISING_EDGE;
      EXPECT_EQ(IMdigControl(d, VT_CTL_TRIGGER_CONDITION, edge), 0);
      EXPECT_EQ(IMdigGrabWait(d, VT_GRAB_END), 0);
    }
  }
  done = true;
  reader.join();
  EXPECT_EQ(inconsistent.load(), 0);
  for (int32_t d = 0; d < kDigitizers; ++d) {
    ASSERT_EQ(IMdigHalt(d), 0);
    // A stop discards the buffers filled but not yet received, which the
    // camera counted: the library may have fewer.
    const VtStreamStatistics counted = statistics(d);
    EXPECT_LE(counted.framesDelivered, filledByCamera(d));
    EXPECT_EQ(counted.acquisitionRestarts, static_cast<uint32_t>(kRounds));
    EXPECT_GT(counted.framesTaken, static_cast<uint64_t>(kRounds));
    expectEveryFrameAccountedFor(counted);
  }
}

// The block's codes: each counter alone, in its own width, into unaligned
// memory; the reset; and every code the block does not serve.
TEST_F(StreamStatistics, TheBlockAnswersEachCounterInItsWidthAndRefusesTheRest) {
  allocate(200.0);
  ASSERT_EQ(IMdigGrab(0, buffers_[0]), 0);
  const VtStreamStatistics all = settled(0);
  ASSERT_GT(all.framesDelivered, 0u);
  const struct {
    int32_t type;
    uint64_t expected;
    size_t width;
  } counters[] = {
      {VT_INQ_STAT_FRAMES_DELIVERED, all.framesDelivered, 8},
      {VT_INQ_STAT_FRAMES_TAKEN, all.framesTaken, 8},
      {VT_INQ_STAT_DROPPED_NO_REQUEST, all.droppedNoRequest, 8},
      {VT_INQ_STAT_DROPPED_TOO_EARLY, all.droppedTooEarly, 8},
      {VT_INQ_STAT_DROPPED_UNREADABLE, all.droppedUnreadable, 8},
      {VT_INQ_STAT_GRAB_TIMEOUTS, all.grabTimeouts, 4},
      {VT_INQ_STAT_STREAM_FAILURES, all.streamFailures, 4},
      {VT_INQ_STAT_ACQUISITION_RESTARTS, all.acquisitionRestarts, 4},
  };
  for (const auto& c : counters) {
    unsigned char memory[16];
    std::memset(memory, 0xA5, sizeof memory);
    ASSERT_EQ(IMdigInquire(0, c.type, memory + 1), 0) << c.type;
    uint64_t value = 0;
    std::memcpy(&value, memory + 1, c.width);
    EXPECT_EQ(value, c.expected) << c.type;
    EXPECT_EQ(memory[1 + c.width], 0xA5) << c.type << " wrote past its width";
    EXPECT_EQ(memory[0], 0xA5) << c.type;
  }
  EXPECT_EQ(all.reserved, 0u);

  EXPECT_EQ(IMdigControl(0, VT_CTL_STAT_RESET, 123.0), 0);
  const VtStreamStatistics reset = statistics(0);
  const VtStreamStatistics zero{};
  EXPECT_EQ(std::memcmp(&reset, &zero, sizeof reset), 0);

  const int32_t notServed[] = {VT_INQ_STAT_BASE + 8, VT_INQ_STAT_BASE + 0x11, VT_CTL_STAT_RESET + 1,
                               VT_STAT_BLOCK_LAST};
  unsigned char untouched[sizeof(VtStreamStatistics)];
  std::memset(untouched, 0xA5, sizeof untouched);
  auto isUntouched = [&] {
    for (unsigned char byte : untouched) {
      if (byte != 0xA5) return false;
    }
    return true;
  };
  for (int32_t type : notServed) {
    EXPECT_EQ(IMdigInquire(0, type, untouched), VT_STATUS_INVALID_ARGUMENT) << type;
    EXPECT_EQ(IMdigControl(0, type, 0), VT_STATUS_INVALID_ARGUMENT) << type;
  }
  EXPECT_EQ(IMdigInquire(0, VT_CTL_STAT_RESET, untouched), VT_STATUS_INVALID_ARGUMENT);
  EXPECT_TRUE(isUntouched());
  for (const auto& c : counters) EXPECT_EQ(IMdigControl(0, c.type, 0), VT_STATUS_INVALID_ARGUMENT) << c.type;
  EXPECT_EQ(IMdigControl(0, VT_INQ_STAT_ALL, 0), VT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(IMdigInquire(0, VT_INQ_STAT_ALL, nullptr), VT_STATUS_INVALID_ARGUMENT);
  // Next to the block, codes stay unknown.
  for (int32_t type : {VT_INQ_STAT_BASE - 1, VT_STAT_BLOCK_LAST + 1}) {
    EXPECT_EQ(IMdigInquire(0, type, untouched), VT_STATUS_INVALID_ARGUMENT) << type;
    EXPECT_EQ(IMdigControl(0, type, 0), VT_STATUS_INVALID_ARGUMENT) << type;
  }
  EXPECT_TRUE(isUntouched());
  // The digitizer check comes first.
  EXPECT_EQ(IMdigInquire(1, VT_INQ_STAT_ALL, untouched), VT_STATUS_WRONG_STATE);
  EXPECT_EQ(IMdigControl(1, VT_CTL_STAT_RESET, 0), VT_STATUS_WRONG_STATE);
}

}  // namespace
}  // namespace vortane::testing
