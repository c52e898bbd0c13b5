// The frame handoff: requests, the frame delay, fetches with and without
// re-arming, time-outs and cancellation, against a camera that makes one
// frame per software trigger, so that every frame is one the test made.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "camera_fixture.h"

namespace vortane::testing {
namespace {

using FrameHandoffTest = TriggeredCameraTest;

// The request fields as one value, read under the slot's lock.
struct RequestState {
  // Stays set from the request until the frame is consumed or the request is cancelled, so
  // delivery alone does not clear it.
  bool pending;
  // Set by a request and cleared by delivery, so one request lets in one frame.
  bool wanted;
  bool ready;
  bool signalled;
  // Lets a single comparison check all four fields, so a step that changes one field too many is
  // caught as well.
  bool operator==(const RequestState&) const = default;
};

RequestState requestStateOf(CameraSlot& camera) {
  const FrameRequestState state = camera.handoff.stateForTesting();
  return {state.grabPending, state.frameWanted, state.frameReady, state.frameEventSet};
}

TEST_F(FrameHandoffTest, RequestMovesThroughItsStates) {
  // The frame is fired right after the request; with the delay in force it could be dropped as too
  // early.
  ASSERT_EQ(manager.setIgnoreFrameDelay(0, 1), 0);
  CameraSlot& camera = slotOf(0);
  const RequestState idle{false, false, false, false};
  const RequestState requested{true, true, false, false};
  const RequestState delivered{true, false, true, true};
  const RequestState consumed{false, false, true, false};
  // Cancelling sets the event although no frame is ready, because that is what wakes a waiting
  // fetch.
  const RequestState cancelled{false, false, false, true};
  EXPECT_EQ(requestStateOf(camera), idle);

  manager.requestFrame(0);
  EXPECT_EQ(requestStateOf(camera), requested);
  ASSERT_TRUE(fire());
  EXPECT_EQ(requestStateOf(camera), delivered);
  EXPECT_GE(bufferedFrameNumber(), 0);
  ASSERT_TRUE(manager.waitFrame(0, 0));
  EXPECT_EQ(requestStateOf(camera), consumed);
  EXPECT_TRUE(isReady()) << "readiness outlives the consumed event";
  // The first wait consumed the event, so a second one with no time to wait finds nothing, even
  // though the frame is still marked ready.
  EXPECT_FALSE(manager.waitFrame(0, 0));
  EXPECT_EQ(manager.cancelFrameRequest(0), 0);
  EXPECT_EQ(requestStateOf(camera), cancelled);
  // A new request must also clear the signal left by the cancellation; otherwise the next wait
  // would end at once without a frame.
  manager.requestFrame(0);
  EXPECT_EQ(requestStateOf(camera), requested);
}

TEST_F(FrameHandoffTest, FrameWithoutRequestNeverReachesTheBuffer) {
  FrameHandoff& handoff = slotOf(0).handoff;
  handoff.withFrameForTesting([](uint8_t* frame) { std::memset(frame, 0xAB, kFrameBytes); });
  ASSERT_TRUE(fire());
  const std::vector<uint8_t> untouched(kFrameBytes, 0xAB);
  handoff.withFrameForTesting([&](const uint8_t* frame) {
    EXPECT_EQ(std::memcmp(frame, untouched.data(), kFrameBytes), 0);
  });
  EXPECT_FALSE(handoff.stateForTesting().frameReady);
}

// The delay test compares the time since the request, signed, strictly
// greater than the delay; a clock stepped back holds frames back.
TEST_F(FrameHandoffTest, FrameDelayDropsFramesUntilItHasPassed) {
  SteppedClock clock;
  ASSERT_EQ(manager.setMinFrameDelay(0, 67), 0);
  struct Case {
    int64_t stepMs;
    int32_t ignoreDelay;
    bool delivered;
  };
  // With a delay of 67 a frame after 67 ms is dropped and one after 68 ms gets through. A step of
  // -5 stays negative and is dropped; compared without sign it would look like a very long time
  // and pass. Ignoring the delay lets both 0 and -5 through.
  const Case cases[] = {
      {67, 0, false}, {68, 0, true}, {1000, 0, true}, {-5, 0, false}, {0, 1, true}, {-5, 1, true},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(manager.setIgnoreFrameDelay(0, c.ignoreDelay), 0);
    // Also clears the readiness left by the previous case, so `isReady` below speaks only for this
    // frame.
    manager.requestFrame(0);
    clock.advance(c.stepMs);
    ASSERT_TRUE(fire());
    EXPECT_EQ(isReady(), c.delivered) << "step " << c.stepMs << " ms, ignore " << c.ignoreDelay;
  }
}

TEST_F(FrameHandoffTest, MinFrameDelayIsClampedWithoutSign) {
  for (const uint32_t stored : {0u, 67u, 1000u}) {
    int32_t read = -1;
    ASSERT_EQ(manager.setMinFrameDelay(0, stored), 0);
    ASSERT_EQ(manager.getMinFrameDelay(0, read), 0);
    EXPECT_EQ(read, static_cast<int32_t>(stored));
  }
  // 0xFFFFFFFF is -1 when read as signed, which would slip under the limit of 1000; compared
  // without sign it is clamped like the others.
  for (const uint32_t clamped : {1001u, 5000u, 0xFFFFFFFFu}) {
    int32_t read = -1;
    ASSERT_EQ(manager.setMinFrameDelay(0, clamped), 0);
    ASSERT_EQ(manager.getMinFrameDelay(0, read), 0);
    EXPECT_EQ(read, 1000) << clamped;
  }
}

// A fetch finding the frame delivered for an earlier request: the re-arming
// fetch takes it when young enough (age since its request, without sign),
// anything else requests a new frame, which never comes here (-8).
TEST_F(FrameHandoffTest, FetchTakesAnEarlierDeliveredFrameOnlyWhenYoungEnough) {
  SteppedClock clock;
  ASSERT_EQ(manager.setIgnoreFrameDelay(0, 1), 0);
  ASSERT_EQ(manager.setGrabTimeout(0, 20), 0);
  struct Case {
    int64_t stepMs;
    bool rearm;
    uint32_t maxAgeMs;
    int32_t expected;
  };
  const Case cases[] = {
      {0, true, 0, 0},
      {10, true, 0, -8},
      {10, true, 9, -8},
      {10, true, 10, 0},
      {10, true, 0xFFFFFFFFu, 0},
      {-5, true, 1000, -8},
      {-5, true, 0xFFFFFFFFu, 0},
      {0, false, 0xFFFFFFFFu, -8},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(manager.rearmFrameRequest(0, 0), 0);
    ASSERT_TRUE(fire());
    ASSERT_TRUE(isReady());
    const int64_t delivered = bufferedFrameNumber();
    clock.advance(c.stepMs);
    std::vector<uint8_t> frame(kFrameBytes);
    const int32_t status = c.rearm ? manager.fetchFrameRearm(0, frame.data(), kFrameBytes, c.maxAgeMs)
                                   : manager.fetchFrame(0, frame.data(), kFrameBytes);
    EXPECT_EQ(status, c.expected) << "step " << c.stepMs << " ms, max age " << c.maxAgeMs;
    if (status == 0) {
      EXPECT_EQ(TsimFrameNumber("Mono8", kWidth, kHeight, frame.data(), kFrameBytes), delivered);
      EXPECT_TRUE(slotOf(0).handoff.isPending()) << "a re-arming fetch requests the next frame at once";
    }
  }
}

TEST_F(FrameHandoffTest, TimedOutFetchLeavesItsRequestForTheNextFetch) {
  ASSERT_EQ(manager.setIgnoreFrameDelay(0, 1), 0);
  ASSERT_EQ(manager.setGrabTimeout(0, 30), 0);
  std::vector<uint8_t> frame(kFrameBytes);
  EXPECT_EQ(manager.fetchFrame(0, frame.data(), kFrameBytes), -8);
  // The outer parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(requestStateOf(slotOf(0)), (RequestState{true, true, false, false}));

  ASSERT_TRUE(fire());
  // The largest age limit accepts the delivered frame whatever time has passed since the timed-out
  // fetch requested it.
  ASSERT_EQ(manager.fetchFrameRearm(0, frame.data(), kFrameBytes, 0xFFFFFFFFu), 0);
  EXPECT_GE(TsimFrameNumber("Mono8", kWidth, kHeight, frame.data(), kFrameBytes), 0);
}

TEST_F(FrameHandoffTest, CancelWakesAWaitingFetch) {
  ASSERT_EQ(manager.setGrabTimeout(0, 60000), 0);
  std::atomic<int32_t> status{1};
  std::vector<uint8_t> frame(kFrameBytes);
  std::thread fetcher([&] { status.store(manager.fetchFrame(0, frame.data(), kFrameBytes)); });
  ASSERT_TRUE(eventually([&] { return slotOf(0).handoff.isPending(); }));
  EXPECT_EQ(manager.cancelFrameRequest(0), 0);
  fetcher.join();
  EXPECT_EQ(status.load(), 0);
}

TEST_F(FrameHandoffTest, FetchRefusesBadSlotsAndOverlongCopies) {
  std::vector<uint8_t> frame(kFrameBytes + 1);
  EXPECT_EQ(manager.fetchFrame(0, frame.data(), kFrameBytes + 1), -7);
  EXPECT_EQ(manager.fetchFrameRearm(0, frame.data(), kFrameBytes + 1, 0), -7);
  EXPECT_EQ(manager.fetchFrame(64, frame.data(), 1), -7);
  EXPECT_EQ(manager.fetchFrame(1, frame.data(), 1), -10001);
  EXPECT_FALSE(slotOf(0).handoff.isPending()) << "a refused fetch requests nothing";
}

}  // namespace
}  // namespace vortane::testing
