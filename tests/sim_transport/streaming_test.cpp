// Streaming as the system's acquisition thread uses it: events and their
// time-outs, trigger modes, buffer recycling, lost frames, queues, pauses
// and disconnection.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "camera_session.h"

namespace sim_test {
namespace {

using transport_abi::NewBufferEvent;
using Clock = std::chrono::steady_clock;

// Streams frames from one simulated camera and checks what the receiving side sees. The fixture
// leaves a single opened camera at index 0; a test sets the trigger or format, opens a stream with
// its buffers, starts it, then repeats waiting for an event, checking the frame and queueing the
// buffer again. A buffer is the caller's from its event until it is queued again, and a frame that
// finds no queued buffer is lost. The Tsim calls act from the camera's side with pulses, pauses
// and disconnection, and statsOf reads its counters. Status -8 means only that time ran out; other
// negative values are failures.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
// One byte per sample, as in Mono8: 64 * 48 = 3072. Other formats multiply this by their bytes per
// pixel.
constexpr uint32_t kFrameBytes = kWidth * kHeight;

class StreamingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TsimReset();
    // A reset simulator already has a camera, so the list is emptied first to give the added one
    // index 0, which the tests pass to the control calls.
    TsimClearCameras();
    // At 1000 frames per second a period is 1 ms, so a 20 ms wait spans about twenty frames, and a
    // time-out there means that none were being delivered.
    ASSERT_EQ(TsimAddCamera("Mono8", kWidth, kHeight, 1000), 0);
    ASSERT_NO_FATAL_FAILURE(camera.open());
  }
  void TearDown() override {
    // Zero when a test used only sessions of its own or closed this stream itself. The results are
    // ignored because a test may leave the camera disconnected, when commands and closing answer
    // with an error.
    if (stream.stream) {
      camera.execute(kFeatureAcquisition, 0);
      DSClose(stream.stream);
      stream.stream = 0;
    }
  }

  // The frame number a delivered buffer holds, checked byte for byte.
  int64_t frameNumberOf(const NewBufferEvent& event, uint32_t size = kFrameBytes) {
    // The decoder gives -1 for data that is not an intact frame, so comparing the result with a
    // number also checks the pixels. A smaller size checks just the first part of a frame.
    return TsimFrameNumber("Mono8", kWidth, kHeight, stream.address(event.buffer), size);
  }

  CameraSession camera;
  // Declared after the camera it refers to, so it is built later and destroyed earlier.
  StreamSession stream{camera};
};

TEST_F(StreamingTest, EventTimesOutWithMinusEightWhenNoFrameComes) {
  ASSERT_NO_FATAL_FAILURE(stream.open(2, kFrameBytes));
  NewBufferEvent event{};
  const auto before = Clock::now();
  EXPECT_EQ(stream.next(event, 20), -8) << "not started";
  // The time-out has to be waited for, not answered at once. The bound lies 5 ms under the
  // requested 20 so that timer rounding does not fail the test.
  EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(15));
  EXPECT_EQ(stream.next(event, 0), -8);

  // Two switches must both be on before frames arrive: the stream's acquisition here and the
  // camera's acquisition command below.
  ASSERT_EQ(DSStartAcquisition(stream.stream, 0, 0xFFFFFFFFu), 0);
  EXPECT_EQ(stream.next(event, 20), -8) << "started, but the acquisition command has not run";
  ASSERT_EQ(camera.execute(kFeatureAcquisition, 1), 0);
  EXPECT_EQ(stream.next(event), 0);
  ASSERT_EQ(camera.execute(kFeatureAcquisition, 0), 0);
  ASSERT_EQ(stream.requeue(event.buffer), 0);
  // A frame under way when the command ran may still come; then none.
  int32_t status = 0;
  for (int i = 0; i < 5 && status == 0; ++i) status = stream.next(event, 20);
  EXPECT_EQ(status, -8) << "the acquisition command stopped the frames";

  uint32_t small = 4;
  uint8_t record[8];
  EXPECT_LT(EventGetData(stream.event, record, &small, 0), 0) << "the record needs 8 bytes";
  // The refused call writes back the size it needs, so 4 becomes 8.
  EXPECT_EQ(small, 8u);
  EXPECT_EQ(DSStopAcquisition(stream.stream, 0), 0);
  EXPECT_EQ(DSStopAcquisition(stream.stream, 0), 0) << "stopping a stopped stream";
}

TEST_F(StreamingTest, FreeRunRecyclesTwoBuffersWithIncreasingExactFrames) {
  ASSERT_NO_FATAL_FAILURE(stream.open(2, kFrameBytes));
  ASSERT_NO_FATAL_FAILURE(stream.start());
  std::set<uint32_t> buffersSeen;
  int64_t previous = -1;
  for (int i = 0; i < 20; ++i) {
    NewBufferEvent event{};
    ASSERT_EQ(stream.next(event), 0);
    buffersSeen.insert(event.buffer);
    // The user value is the buffer's position in the session's list: 0 for the first, 1 for the
    // second.
    EXPECT_EQ(event.userValue, event.buffer == stream.buffers[0] ? 0u : 1u);
    const int64_t number = frameNumberOf(event);
    // Greater, not one greater: at 1 ms per frame some may be lost while neither buffer is queued,
    // which leaves gaps in the numbers.
    EXPECT_GT(number, previous) << "frame " << i;
    previous = number;
    ASSERT_EQ(stream.requeue(event.buffer), 0);
  }
  EXPECT_EQ(buffersSeen, std::set<uint32_t>(stream.buffers.begin(), stream.buffers.end()));
  ASSERT_NO_FATAL_FAILURE(stream.stop());
  const TsimFrameStats stats = statsOf(0);
  // More than 20 is allowed, since the camera can fill buffers after the last one read here. The
  // counters are read after the stop, so that both sides of the sum below have settled.
  EXPECT_GE(stats.delivered, 20u);
  EXPECT_EQ(stats.produced, stats.delivered + stats.lost);
}

TEST_F(StreamingTest, FreeRunKeepsToTheFrameRate) {
  ASSERT_EQ(TsimSetFrameRate(0, 200), 0);
  ASSERT_NO_FATAL_FAILURE(stream.open(4, kFrameBytes));
  // Read before the start, so the first period counts too: 6 * 5 ms = 30 ms, with 1 ms of slack in
  // the bound.
  const auto before = Clock::now();
  ASSERT_NO_FATAL_FAILURE(stream.start());
  for (int i = 0; i < 6; ++i) {
    NewBufferEvent event{};
    ASSERT_EQ(stream.next(event), 0);
    ASSERT_EQ(stream.requeue(event.buffer), 0);
  }
  // Six frames at 200 per second take at least six periods of 5 ms.
  EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(29));
}

// A camera too fast to sleep between frames waits for a buffer while it has
// none, counts the frames due meanwhile as lost, and fills the next one
// queued.
TEST_F(StreamingTest, AFastCameraWithoutABufferLosesTheFramesDueAndFillsTheNextQueued) {
  ASSERT_EQ(TsimSetFrameRate(0, 1e6), 0);
  ASSERT_NO_FATAL_FAILURE(stream.open(1, kFrameBytes));
  ASSERT_NO_FATAL_FAILURE(stream.start());
  NewBufferEvent event{};
  ASSERT_EQ(stream.next(event), 0);
  const int64_t first = frameNumberOf(event);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // thousands of periods, every frame lost
  ASSERT_EQ(stream.requeue(event.buffer), 0);
  ASSERT_EQ(stream.next(event), 0) << "queuing the buffer wakes the camera";
  const int64_t second = frameNumberOf(event);
  EXPECT_GT(second, first + 1000) << "the frames due while no buffer was queued are numbered";
  ASSERT_NO_FATAL_FAILURE(stream.stop());
  const TsimFrameStats stats = statsOf(0);
  EXPECT_EQ(stats.produced, stats.delivered + stats.lost);
  EXPECT_GE(stats.lost, static_cast<uint64_t>(second - first - 1));
}

TEST_F(StreamingTest, SoftwareTriggerMakesOneFramePerCommand) {
  ASSERT_NO_FATAL_FAILURE(camera.setTrigger("Software"));
  ASSERT_NO_FATAL_FAILURE(stream.open(4, kFrameBytes));
  ASSERT_NO_FATAL_FAILURE(stream.start());
  NewBufferEvent event{};
  EXPECT_EQ(stream.next(event, 20), -8) << "no trigger, no frame";
  // All three commands run before any event is read. Four buffers are queued, so no frame is lost
  // and the numbers come out as 0, 1, 2.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(camera.execute(kFeatureSoftwareTrigger, 1), 0);
  for (int64_t expected = 0; expected < 3; ++expected) {
    ASSERT_EQ(stream.next(event), 0);
    EXPECT_EQ(frameNumberOf(event), expected);
  }
  // The fourth buffer is still queued, so this time-out means that no frame was made, not that
  // none could be stored. The same holds for the line pulse below.
  EXPECT_EQ(stream.next(event, 20), -8) << "three commands, three frames";
  EXPECT_EQ(TsimFireLine(0), 0);
  EXPECT_EQ(stream.next(event, 20), -8) << "a line pulse does not trigger a software-triggered camera";
}

TEST_F(StreamingTest, LinePulsesMakeOneFrameEachForLineSources) {
  for (const char* source : {"Line1", "TransferEnd"}) {
    SCOPED_TRACE(source);
    ASSERT_NO_FATAL_FAILURE(camera.setTrigger(source));
    // A session for each source, destroyed at the end of the round, because a device allows just
    // one open stream at a time.
    StreamSession lines(camera);
    ASSERT_NO_FATAL_FAILURE(lines.open(4, kFrameBytes));
    ASSERT_NO_FATAL_FAILURE(lines.start());
    ASSERT_EQ(TsimFireLine(0), 0);
    ASSERT_EQ(TsimFireLine(0), 0);
    NewBufferEvent event{};
    ASSERT_EQ(lines.next(event), 0);
    ASSERT_EQ(lines.next(event), 0);
    // Two of the four buffers are still queued, so an extra frame would have been delivered here.
    EXPECT_EQ(lines.next(event, 20), -8);
    ASSERT_EQ(camera.execute(kFeatureSoftwareTrigger, 1), 0);
    EXPECT_EQ(lines.next(event, 20), -8) << "the software trigger does not fire a line-triggered camera";
    ASSERT_NO_FATAL_FAILURE(lines.stop());
  }
  EXPECT_LT(TsimFireLine(1), 0) << "no camera 1";
}

TEST_F(StreamingTest, FramesWithoutAQueuedBufferAreLostAndCounted) {
  ASSERT_NO_FATAL_FAILURE(camera.setTrigger("Software"));
  ASSERT_NO_FATAL_FAILURE(stream.open(1, kFrameBytes));
  ASSERT_NO_FATAL_FAILURE(stream.start());
  for (int i = 0; i < 4; ++i) ASSERT_EQ(camera.execute(kFeatureSoftwareTrigger, 1), 0);
  // The counter is polled because the frames may be finished only after the commands return.
  // Reading the other two counters earlier could catch them halfway.
  EXPECT_TRUE(waitUntil([] { return statsOf(0).produced == 4; }));
  const TsimFrameStats stats = statsOf(0);
  // Of the four frames, the first takes the only buffer and the other three find none: 1 + 3 = 4.
  // Later frames do not overwrite a filled buffer.
  EXPECT_EQ(stats.delivered, 1u);
  EXPECT_EQ(stats.lost, 3u);
  NewBufferEvent event{};
  ASSERT_EQ(stream.next(event), 0);
  EXPECT_EQ(frameNumberOf(event), 0) << "the one buffer holds the first frame";
  EXPECT_EQ(stream.next(event, 0), -8);
}

TEST_F(StreamingTest, QueueingRules) {
  ASSERT_NO_FATAL_FAILURE(stream.open(2, kFrameBytes));
  // Opening the session has already queued its buffers, so queueing one again is refused.
  EXPECT_LT(stream.requeue(stream.buffers[0]), 0) << "already queued";
  ASSERT_EQ(DSStartAcquisition(stream.stream, 0, 0xFFFFFFFFu), 0);
  EXPECT_LT(DSStartAcquisition(stream.stream, 0, 1), 0) << "started twice";
  ASSERT_EQ(DSStopAcquisition(stream.stream, 0), 0);

  // Flush mode 0 hands the queued buffers to the event, unfilled.
  ASSERT_EQ(DSFlushQueue(stream.stream, transport_abi::kFlushInputToOutput), 0);
  NewBufferEvent event{};
  // A zero time-out is enough because the flush has already placed the events. They come in the
  // order in which the buffers were queued, the first buffer first.
  ASSERT_EQ(stream.next(event, 0), 0);
  EXPECT_EQ(event.buffer, stream.buffers[0]);
  ASSERT_EQ(DSFlushQueue(stream.stream, transport_abi::kFlushDiscardOutput), 0);
  EXPECT_EQ(stream.next(event, 0), -8) << "mode 1 discarded the second";
  // An unknown flush mode is refused.
  EXPECT_LT(DSFlushQueue(stream.stream, 7), 0);

  // Both buffers are the caller's again and can be queued.
  ASSERT_EQ(stream.requeue(stream.buffers[0]), 0);
  ASSERT_EQ(stream.requeue(stream.buffers[1]), 0);
  // A run limited to three frames. Each buffer is queued again in the loop, so the time-out that
  // follows comes from the limit and not from a lack of buffers.
  ASSERT_NO_FATAL_FAILURE(stream.start(3));
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(stream.next(event), 0);
    ASSERT_EQ(stream.requeue(event.buffer), 0);
  }
  EXPECT_EQ(stream.next(event, 30), -8) << "a run of three frames";
  // The buffer that the flush handed over unfilled does not count as delivered.
  EXPECT_EQ(statsOf(0).delivered, 3u);
}

TEST_F(StreamingTest, BufferInfoGivesAddressSizeAndUserValue) {
  ASSERT_NO_FATAL_FAILURE(stream.open(2, 100));
  void* address = nullptr;
  uint32_t size = 4;
  // Four bytes are too few for a 64-bit pointer but enough for a 32-bit one, so the refusal can be
  // tested only where pointers are larger.
  if (sizeof(void*) > 4) {
    EXPECT_LT(DSGetBufferInfo(stream.stream, stream.buffers[1], 0, nullptr, &address, &size), 0);
    EXPECT_EQ(size, sizeof(void*));
  }
  size = sizeof address;
  ASSERT_EQ(DSGetBufferInfo(stream.stream, stream.buffers[1], 0, nullptr, &address, &size), 0);
  EXPECT_NE(address, nullptr);
  uint32_t value = 0;
  size = sizeof value;
  // Command 0 gave the address; command 1 gives the size, here the 100 passed to open, and command
  // 2 the user value, 1 for the second buffer.
  ASSERT_EQ(DSGetBufferInfo(stream.stream, stream.buffers[1], 1, nullptr, &value, &size), 0);
  EXPECT_EQ(value, 100u);
  ASSERT_EQ(DSGetBufferInfo(stream.stream, stream.buffers[1], 2, nullptr, &value, &size), 0);
  EXPECT_EQ(value, 1u);
  EXPECT_LT(DSGetBufferInfo(stream.stream, stream.buffers[1], 99, nullptr, &value, &size), 0);
}

// A buffer smaller than the frame gets the frame's first bytes; ASan checks
// that nothing is written past it.
TEST_F(StreamingTest, BuffersSmallerThanTheFrameGetItsFirstBytes) {
  ASSERT_NO_FATAL_FAILURE(camera.setTrigger("Software"));
  // Only 100 of the frame's 3072 bytes fit.
  ASSERT_NO_FATAL_FAILURE(stream.open(1, 100));
  ASSERT_NO_FATAL_FAILURE(stream.start());
  ASSERT_EQ(camera.execute(kFeatureSoftwareTrigger, 1), 0);
  NewBufferEvent event{};
  ASSERT_EQ(stream.next(event), 0);
  std::vector<uint8_t> expected(kFrameBytes);
  // The first triggered frame has number 0, and the argument after it selects the moving pattern
  // rather than the ramp.
  ASSERT_EQ(TsimRenderFrame("Mono8", kWidth, kHeight, 0, 0, expected.data(), kFrameBytes),
            static_cast<int32_t>(kFrameBytes));
  EXPECT_EQ(std::memcmp(stream.address(event.buffer), expected.data(), 100), 0);
  // The number can be read from the first 100 bytes alone.
  EXPECT_EQ(frameNumberOf(event, 100), 0);
}

// Cameras with nonsense sizes still stream, into whatever buffer they get.
TEST_F(StreamingTest, BadFrameSizesNeverOverflowTheBuffer) {
  struct Size {
    int32_t width, height;
  };
  // Zero and negative sides, then two products that overflow: 100000 * 100000 is 10,000,000,000,
  // beyond 32 bits, and 0x7fffffff * 2 is 4294967294, beyond a signed 32-bit integer.
  for (const Size size : {Size{0, 480}, Size{-5, 10}, Size{640, -1}, Size{100000, 100000}, Size{0x7fffffff, 2}}) {
    SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
    ASSERT_EQ(TsimSetInteger(0, kFeatureWidth, size.width), 0);
    ASSERT_EQ(TsimSetInteger(0, kFeatureHeight, size.height), 0);
    int32_t reported = 0;
    ASSERT_EQ(camera.getInteger(kFeatureWidth, reported), 0);
    // The camera reports the size exactly as set, without clamping it.
    EXPECT_EQ(reported, size.width);
    StreamSession bad(camera);
    ASSERT_NO_FATAL_FAILURE(bad.open(1, 256));
    ASSERT_NO_FATAL_FAILURE(bad.start());
    NewBufferEvent event{};
    ASSERT_EQ(bad.next(event), 0);
    ASSERT_NO_FATAL_FAILURE(bad.stop());
  }
}

TEST_F(StreamingTest, StopAndResumeFramesPausesProduction) {
  ASSERT_NO_FATAL_FAILURE(stream.open(2, kFrameBytes));
  // Paused before the stream starts, so that the produced count can be exactly 0 below.
  ASSERT_EQ(TsimStopFrames(0), 0);
  ASSERT_NO_FATAL_FAILURE(stream.start());
  NewBufferEvent event{};
  EXPECT_EQ(stream.next(event, 30), -8);
  EXPECT_EQ(statsOf(0).produced, 0u) << "a paused camera makes nothing, so loses nothing";
  int32_t value = 0;
  EXPECT_EQ(camera.getInteger(kFeatureWidth, value), 0) << "it keeps answering";
  ASSERT_EQ(TsimResumeFrames(0), 0);
  // Resuming is enough: the start given during the pause takes effect without being repeated.
  EXPECT_EQ(stream.next(event), 0);
}

TEST_F(StreamingTest, DisconnectFailsWaitsAndCallsUntilReconnected) {
  // Without a trigger no frame comes, so nothing but the disconnection should end the ten-second
  // wait below.
  ASSERT_NO_FATAL_FAILURE(camera.setTrigger("Software"));
  ASSERT_NO_FATAL_FAILURE(stream.open(2, kFrameBytes));
  ASSERT_NO_FATAL_FAILURE(stream.start());
  int32_t waited = 0;
  std::thread waiter([&] {
    NewBufferEvent event{};
    waited = stream.next(event, 10000);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // most likely inside the wait by then
  ASSERT_EQ(TsimDisconnect(0), 0);
  // The join also orders the thread's write to waited before the reads that follow.
  waiter.join();
  EXPECT_LT(waited, 0);
  // The result differs from a time-out, so a receiving thread can tell a lost camera from a slow
  // one.
  EXPECT_NE(waited, -8);

  int32_t value = 0;
  EXPECT_LT(camera.getInteger(kFeatureWidth, value), 0);
  EXPECT_LT(camera.execute(kFeatureSoftwareTrigger, 1), 0);
  EXPECT_LT(stream.requeue(stream.buffers[0]), 0);
  uint32_t port = 0;
  EXPECT_LT(DevGetPort(camera.device, &port), 0);

  ASSERT_EQ(TsimReconnect(0), 0);
  EXPECT_EQ(camera.getInteger(kFeatureWidth, value), 0);
  // The same handles, trigger mode and running stream carry on after the reconnection; nothing is
  // opened or started again.
  ASSERT_EQ(camera.execute(kFeatureSoftwareTrigger, 1), 0);
  NewBufferEvent event{};
  EXPECT_EQ(stream.next(event), 0);
}

// A wait in another thread ends, failing, when its event or stream goes.
TEST_F(StreamingTest, UnregisteringOrClosingEndsAWait) {
  // Both ways of taking the event away from under a wait: closing its stream, and unregistering
  // the event alone while the stream stays open.
  for (const bool closeStream : {false, true}) {
    SCOPED_TRACE(closeStream ? "DSClose" : "GCUnregisterEvent");
    StreamSession waited(camera);
    // The stream is never started, so no frame can end the wait.
    ASSERT_NO_FATAL_FAILURE(waited.open(1, kFrameBytes));
    int32_t status = 0;
    std::thread waiter([&] {
      NewBufferEvent event{};
      status = waited.next(event, 10000);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // most likely inside the wait by then
    if (closeStream) {
      ASSERT_EQ(DSClose(waited.stream), 0);
      waited.stream = 0;
    } else {
      ASSERT_EQ(GCUnregisterEvent(waited.stream, transport_abi::kEventNewBuffer), 0);
      EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_EVENT), 0);
    }
    // The thread uses this round's session and status, so it has to finish before they are read or
    // destroyed.
    waiter.join();
    EXPECT_LT(status, 0);
    EXPECT_NE(status, -8);
  }
}

TEST_F(StreamingTest, ClosingADisconnectedCameraStillReleasesItsHandles) {
  ASSERT_NO_FATAL_FAILURE(stream.open(2, kFrameBytes));
  ASSERT_NO_FATAL_FAILURE(stream.start());
  ASSERT_EQ(TsimDisconnect(0), 0);
  // The negative status does not mean that the handle survived: the counts below show the stream
  // and its buffers gone. The same goes for the feature port.
  EXPECT_LT(DSClose(stream.stream), 0) << "closing answers the disconnection";
  stream.stream = 0;
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_STREAM), 0);
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_BUFFER), 0);
  EXPECT_LT(RegClose(camera.features), 0);
  camera.features = 0;
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_FEATURES), 0);
}

TEST_F(StreamingTest, EveryPixelFormatStreamsItsRenderedFrames) {
  struct Format {
    const char* name;
    uint32_t bytesPerPixel;
  };
  ASSERT_NO_FATAL_FAILURE(camera.setTrigger("Software"));
  for (const Format format : {Format{"Mono8", 1}, Format{"Mono10", 2}, Format{"Mono12", 2}, Format{"Mono14", 2},
                              Format{"RGB8Packed", 3}, Format{"BayerBG8", 1}}) {
    SCOPED_TRACE(format.name);
    // Set while no stream is open, since the previous round's session has been destroyed by now.
    ASSERT_EQ(camera.setText(kFeaturePixelFormat, format.name), 0);
    // For example 3072 * 2 = 6144 bytes for Mono10 and 3072 * 3 = 9216 for RGB8Packed.
    const uint32_t bytes = kFrameBytes * format.bytesPerPixel;
    StreamSession formatted(camera);
    ASSERT_NO_FATAL_FAILURE(formatted.open(1, bytes));
    ASSERT_NO_FATAL_FAILURE(formatted.start());
    ASSERT_EQ(camera.execute(kFeatureSoftwareTrigger, 1), 0);
    NewBufferEvent event{};
    ASSERT_EQ(formatted.next(event), 0);
    // Numbers start at 0, so the latest frame's number is one less than the count produced. With
    // one trigger per round, the count cannot move on between the event and this read.
    const int64_t number = static_cast<int64_t>(statsOf(0).produced) - 1;
    EXPECT_EQ(TsimFrameNumber(format.name, kWidth, kHeight, formatted.address(event.buffer), bytes), number);
    ASSERT_NO_FATAL_FAILURE(formatted.stop());
  }
}

TEST_F(StreamingTest, TheTestImageSwitchesToTheRamp) {
  ASSERT_EQ(camera.setText(kFeatureTestImage, "GreyHorizontalRamp"), 0);
  ASSERT_NO_FATAL_FAILURE(stream.open(1, kFrameBytes));
  ASSERT_NO_FATAL_FAILURE(stream.start());
  NewBufferEvent event{};
  ASSERT_EQ(stream.next(event), 0);
  std::vector<uint8_t> ramp(kFrameBytes);
  // Rendered as frame 0 whatever number the camera had reached, because the ramp is the same for
  // every number. The 1 selects the ramp.
  ASSERT_EQ(TsimRenderFrame("Mono8", kWidth, kHeight, 0, 1, ramp.data(), kFrameBytes),
            static_cast<int32_t>(kFrameBytes));
  EXPECT_EQ(std::memcmp(stream.address(event.buffer), ramp.data(), kFrameBytes), 0);
}

}  // namespace
}  // namespace sim_test
