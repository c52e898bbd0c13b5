// IMdigGrabContinuous, its hooks and pacing, and IMdigHalt.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel.h"
#include "support/frames.h"
#include "support/hook_recorder.h"
#include "support/stand_ins.h"

namespace vortane::testing {
namespace {

constexpr uint32_t kBoundMs = 5000;  // a deadlock fails the test instead of hanging it
constexpr int32_t kWidth = 32;
constexpr int32_t kHeight = 24;

// What a frame-end callback may do to its own digitizer while the grab runs.
int32_t haltOwn(int32_t id) { return IMdigHalt(id); }
int32_t haltOwnByControl(int32_t id) { return IMdigControl(id, VT_CTL_HALT, 0); }
int32_t freeOwn(int32_t id) {
  IMdigFree(id);
  return 0;
}
int32_t freeDefaults(int32_t id) {
  IMappFreeDefault(0, 0, 0, id, 0);
  return 0;
}

class ContinuousGrab : public StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    useCameras({"Mono8", "Mono8"}, kWidth, kHeight, 500.0);
    ASSERT_EQ(IMdigAlloc(system_, 1, 0, 0, &id_), 0);
    buffer_ = allocateGrabBuffer(system_, VT_IMAGE_MONO8, kWidth, kHeight);
  }
  void TearDown() override {
    destroyContext();
    ImgFreeBuffer(buffer_);
    StandInTest::TearDown();
  }
  void hookAll(HookRecorder& log) {
    log.attach(id_, {VT_HOOK_GRAB_START, VT_HOOK_GRAB_END, VT_HOOK_FRAME_START, VT_HOOK_FRAME_END});
  }
  void waitFrameEnds(HookRecorder& log, int count) {
    for (int i = 0; i < 5000 && log.frameEnds.load() < count; ++i) platform::sleepMs(1);
    ASSERT_GE(log.frameEnds.load(), count);
  }
  // A hook log that outlives the test body: callbacks may still be
  // returning when a test ends, and the context (whose release waits for
  // them) goes in TearDown.
  HookRecorder& newLog() {
    logs_.push_back(std::make_unique<HookRecorder>());
    return *logs_.back();
  }
  std::vector<uint64_t> triggerTimesUs() {
    std::vector<uint64_t> times;
    TsimCall call{};
    for (uint32_t i = 0; i < TsimLogCount(); ++i) {
      if (TsimLogEntry(i, &call) == 0 && std::string(call.function) == "RegSetData" && call.featureId == 0x164) {
        times.push_back(call.timeUs);
      }
    }
    return times;
  }
  int32_t id_ = -1;
  int32_t buffer_ = 0;
  std::vector<std::unique_ptr<HookRecorder>> logs_;
};

TEST_F(ContinuousGrab, SignalsGrabStartOnceFrameHooksPerFrameAndGrabEndOnce) {
  HookRecorder& log = newLog();
  hookAll(log);
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  EXPECT_EQ(IMdigGrabContinuous(id_, buffer_), VT_STATUS_BUSY);
  EXPECT_EQ(IMdigGrab(id_, buffer_), VT_STATUS_BUSY);
  waitFrameEnds(log, 5);
  ASSERT_EQ(IMdigHalt(id_), 0);
  ASSERT_TRUE(log.grabEnded.wait(kBoundMs));
  EXPECT_EQ(IMdigHalt(id_), 0);

  // The dispatch thread takes pending events lowest first, so the grab end
  // may overtake a frame end still pending when it was signalled.
  const auto types = log.seen();
  ASSERT_GE(types.size(), 3u);
  EXPECT_EQ(types.front(), VT_HOOK_GRAB_START);
  EXPECT_EQ(std::count(types.begin(), types.end(), VT_HOOK_GRAB_START), 1);
  EXPECT_EQ(std::count(types.begin(), types.end(), VT_HOOK_GRAB_END), 1);
  for (int32_t id : log.seenIds()) EXPECT_EQ(id, id_);

  // Frame ends copied camera frames into the hook buffers.
  const DigitizerSlot& slot = digitizer(id_);
  EXPECT_GE(matchingFrameNumber(readBuffer(slot.hookBuffers[slot.hookBufferIndex]), kKindCases[0], kWidth, kHeight,
                                Processing{}, static_cast<uint32_t>(framesProduced(1))),
            0);
}

// The calls into the system's events per continuous frame, on each thread
// that makes them: the grab thread (stop and hook-idle tests, the frame
// wait, its reset and the next request, the frame-end signal), the
// acquisition thread (the frame signal) and the hook thread (its wait, the
// resets around the callback, the idle signal). Most have a known outcome
// and stay in the events' mirrors: at most 3, 1 and 2 reach the system.
// The callback only counts, so that it adds no event calls of its own.
int32_t VT_CALL countFrameEnd(int32_t, int32_t, void* frames) {
  static_cast<std::atomic<int>*>(frames)->fetch_add(1);
  return 0;
}

TEST_F(ContinuousGrab, EachFrameMakesAtMostThreeOneAndTwoSystemEventCalls) {
  // A frame end still pending at the halt may run after it: the count
  // lives in the fixture, as the logs do.
  std::atomic<int>& frames = newLog().frameEnds;
  ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_FRAME_END, countFrameEnd, &frames), 0);
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  const auto waitFrames = [&](int count) {
    for (int i = 0; i < 5000 && frames.load() < count; ++i) platform::sleepMs(1);
    ASSERT_GE(frames.load(), count);
  };
  struct Snapshot {
    uint64_t grab, acquisition, hook;
    uint32_t puts;
    int frameEnds;
  };
  DigitizerSlot& slot = digitizer(id_);
  const auto snapshot = [&] {
    Snapshot s{};
    {
      platform::ScopedLock guard(slot.grabLock);
      s.grab = slot.grabThread.eventCallsForTesting();
    }
    s.acquisition = context().cameraManagerForTesting()->slot(slot.cameraIndex)->threadHandle.eventCallsForTesting();
    s.hook = slot.hookThread.eventCallsForTesting();
    IsimBufferInfo info{};
    IsimGetBufferInfo(buffer_, &info);
    s.puts = info.writeCount;
    s.frameEnds = frames.load();
    return s;
  };
  waitFrames(5);
  const Snapshot before = snapshot();
  // One frame put before the first snapshot may end after it: 101 frame
  // ends make 100 passes at least.
  waitFrames(before.frameEnds + 101);
  const Snapshot after = snapshot();
  ASSERT_EQ(IMdigHalt(id_), 0);

  // Every pass fetches and puts a frame; the snapshots may each catch a pass
  // half done.
  const uint64_t passes = after.puts - before.puts;
  const uint64_t callbacks = static_cast<uint64_t>(after.frameEnds - before.frameEnds);
  ASSERT_GE(passes, 100u);
  EXPECT_LE(after.grab - before.grab, 3 * passes + 3);
  EXPECT_LE(after.acquisition - before.acquisition, passes + 1);
  EXPECT_LE(after.hook - before.hook, 2 * callbacks + 2);
}

// Frame starts are announced only while no callback runs: alone, each pass
// announces one.
TEST_F(ContinuousGrab, FrameStartHooksRunOnTheirOwn) {
  HookRecorder& log = newLog();
  ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_FRAME_START, recordHook, &log), 0);
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  for (int i = 0; i < 5000 && log.seen().size() < 3; ++i) platform::sleepMs(1);
  ASSERT_EQ(IMdigHalt(id_), 0);
  const auto types = log.seen();
  EXPECT_GE(types.size(), 3u);
  EXPECT_EQ(std::count(types.begin(), types.end(), VT_HOOK_FRAME_START), static_cast<long>(types.size()));
}

TEST_F(ContinuousGrab, FrameHooksAreDroppedWhileASlowCallbackRuns) {
  HookRecorder& log = newLog();
  ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_FRAME_END, recordHook, &log), 0);
  log.frameEndDelayMs = 40;  // 20 frames at 500 per second
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  waitFrameEnds(log, 3);
  ASSERT_EQ(IMdigHalt(id_), 0);
  IsimBufferInfo info{};
  IsimGetBufferInfo(buffer_, &info);
  // Frames kept coming into the buffer while each callback ran.
  EXPECT_GT(info.writeCount, static_cast<uint32_t>(log.frameEnds.load()) + 2);
}

// Calls of one imaging-library ordinal since the log was cleared, with the
// given first argument (the put's buffer, the copy's source); `into`, when
// not 0, must be the second (the copy's destination).
int countImagingCalls(int32_t ordinal, int32_t first, int32_t into = 0) {
  int count = 0;
  IsimCall call{};
  for (uint32_t i = 0; i < IsimLogCount(); ++i) {
    if (IsimLogEntry(i, &call) != 0 || call.ordinal != ordinal || call.args[0] != first) continue;
    if (into == 0 || call.args[1] == into) ++count;
  }
  return count;
}

// Line pulses make the frames, one each, so that every frame after the
// first is known to end while the first frame-end callback runs: none of
// them is copied into a hook buffer or announced, the hook buffer index
// stays, and the frame starts of their passes are not announced either
// (the frame-start hook is registered only once the callback runs, after
// the one pass whose test may have come before it). Nothing is left
// pending for after the callback: no merged signal stands in for the
// dropped ones. The next frame that ends after it is announced again.
TEST_F(ContinuousGrab, FramesEndingWhileACallbackRunsAreNeitherCopiedNorAnnounced) {
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_LINE1), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_MODE, VT_ON), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, 40), 0);  // the halt waits out one fetch
  auto hooks = std::make_unique<HookRecorder>();
  hooks->blocking = true;
  // Whatever fails, the callback is released and has returned before the
  // hooks go.
  const struct Release {
    HookRecorder& hooks;
    ~Release() {
      hooks.release.set();
      destroyContext();
    }
  } release{*hooks};
  ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_FRAME_END, recordHook, hooks.get()), 0);
  DigitizerSlot& slot = digitizer(id_);
  CameraSlot& camera = *context().cameraManagerForTesting()->slot(slot.cameraIndex);
  const int32_t* hookBuffers = slot.hookBuffers;
  IsimLogClear();
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  int puts = 0;
  const auto pulseFrame = [&] {
    // One pulse once the grab's request is out: it makes exactly one frame.
    for (int i = 0; i < 5000 && !camera.handoff.stateForTesting().grabPending; ++i) platform::sleepMs(1);
    ASSERT_TRUE(camera.handoff.stateForTesting().grabPending);
    TsimFireLine(1);
    ++puts;
    for (int i = 0; i < 5000 && countImagingCalls(132, buffer_) < puts; ++i) platform::sleepMs(1);
    ASSERT_EQ(countImagingCalls(132, buffer_), puts);
  };
  pulseFrame();
  ASSERT_TRUE(hooks->called.wait(kBoundMs));
  pulseFrame();
  ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_FRAME_START, recordHook, hooks.get()), 0);
  for (int frame = 0; frame < 2; ++frame) pulseFrame();  // an odd number in all: a flip for each would show
  EXPECT_EQ(slot.hookBufferIndex, 1);
  EXPECT_EQ(countImagingCalls(116, buffer_), 1);
  EXPECT_EQ(countImagingCalls(116, buffer_, hookBuffers[1]), 1);
  EXPECT_FALSE(slot.hookEvents[3].isSet());
  EXPECT_FALSE(slot.hookEvents[4].isSet());
  // From here on passes whose fetch timed out announce their frame starts.
  ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_FRAME_START | VT_HOOK_REMOVE, recordHook, hooks.get()), 0);
  hooks->release.set();
  // The callback returns and the hook thread has nothing more to run.
  const auto pending = [&] {
    for (int e = 1; e < kHookEventCount; ++e) {
      if (slot.hookEvents[e].isSet()) return true;
    }
    return !slot.hookIdleEvent.isSet();
  };
  for (int i = 0; i < 5000 && pending(); ++i) platform::sleepMs(1);
  EXPECT_FALSE(pending());
  EXPECT_EQ(hooks->frameEnds.load(), 1);

  pulseFrame();
  EXPECT_TRUE(hooks->waitFrameEnds(2));
  ASSERT_EQ(IMdigHalt(id_), 0);
  EXPECT_EQ(countImagingCalls(116, buffer_), 2);
  EXPECT_EQ(countImagingCalls(116, buffer_, hookBuffers[0]), 1);
  EXPECT_EQ(slot.hookBufferIndex, 0);
}

// No hook registered: no event is ever signalled (the hook thread never
// wakes), and every frame is still copied into a hook buffer.
TEST_F(ContinuousGrab, WithoutHooksNoEventIsSignalledAndEveryFrameIsCopied) {
  DigitizerSlot& slot = digitizer(id_);
  // The hook thread's first call into the system's events is its wait; an
  // event would wake it, and its next wait would count again.
  for (int i = 0; i < 5000 && slot.hookThread.eventCallsForTesting() == 0; ++i) platform::sleepMs(1);
  const uint64_t hookThreadCalls = slot.hookThread.eventCallsForTesting();
  ASSERT_EQ(hookThreadCalls, 1u);
  IsimLogClear();
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  for (int i = 0; i < 5000 && countImagingCalls(132, buffer_) < 50; ++i) platform::sleepMs(1);
  ASSERT_EQ(IMdigHalt(id_), 0);
  EXPECT_EQ(slot.hookThread.eventCallsForTesting(), hookThreadCalls);
  for (int e = 1; e < kHookEventCount; ++e) EXPECT_FALSE(slot.hookEvents[e].isSet()) << e;

  // Each put is followed by its copy, into the other hook buffer each time,
  // the second first.
  std::vector<int32_t> copiedInto;
  int puts = 0;
  IsimCall call{};
  for (uint32_t i = 0; i < IsimLogCount(); ++i) {
    if (IsimLogEntry(i, &call) != 0 || call.args[0] != buffer_) continue;
    if (call.ordinal == 132) ++puts;
    if (call.ordinal == 116) copiedInto.push_back(call.args[1]);
  }
  EXPECT_GE(puts, 50);
  std::vector<int32_t> alternating;
  for (int i = 0; i < puts; ++i) alternating.push_back(slot.hookBuffers[(i + 1) % 2]);
  EXPECT_EQ(copiedInto, alternating);
}

TEST_F(ContinuousGrab, RestartsAfterAHaltAndAfterTheThreadEndedByItself) {
  HookRecorder& log = newLog();
  hookAll(log);
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  waitFrameEnds(log, 1);
  ASSERT_EQ(IMdigHalt(id_), 0);
  ASSERT_TRUE(log.grabEnded.wait(kBoundMs));  // the callbacks run after the halt returns
  log.grabEnded.reset();
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  waitFrameEnds(log, 3);
  ASSERT_EQ(IMdigHalt(id_), 0);
  ASSERT_TRUE(log.grabEnded.wait(kBoundMs));
  const auto types = log.seen();
  EXPECT_EQ(std::count(types.begin(), types.end(), VT_HOOK_GRAB_START), 2);
  EXPECT_EQ(std::count(types.begin(), types.end(), VT_HOOK_GRAB_END), 2);

  // A halt from the digitizer's own callback only asks the grab to stop:
  // the thread ends by itself, and the next start needs no halt.
  log.grabEnded.reset();
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  waitFrameEnds(log, 4);
  log.nextFrameEndAction = haltOwn;
  ASSERT_TRUE(log.grabEnded.wait(kBoundMs));
  int32_t restarted = VT_STATUS_BUSY;
  for (int i = 0; i < 1000 && restarted == VT_STATUS_BUSY; ++i) {
    restarted = IMdigGrabContinuous(id_, buffer_);
    if (restarted == VT_STATUS_BUSY) platform::sleepMs(1);  // the thread is returning
  }
  EXPECT_EQ(restarted, 0);
  ASSERT_EQ(IMdigHalt(id_), 0);
}

TEST_F(ContinuousGrab, ATimedOutFetchDoesNotEndTheGrabOrRepeatAFrame) {
  HookRecorder& log = newLog();
  hookAll(log);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, 20), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_INVERT, VT_ON), 0);
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  waitFrameEnds(log, 2);
  TsimStopFrames(1);
  platform::sleepMs(30);
  const int endsWhileStopped = log.frameEnds.load();
  IsimBufferInfo before{};
  IsimGetBufferInfo(buffer_, &before);
  platform::sleepMs(100);  // several timed-out passes
  IsimBufferInfo after{};
  IsimGetBufferInfo(buffer_, &after);
  EXPECT_EQ(after.writeCount, before.writeCount);
  EXPECT_EQ(log.frameEnds.load(), endsWhileStopped);
  TsimResumeFrames(1);
  waitFrameEnds(log, endsWhileStopped + 2);
  ASSERT_EQ(IMdigHalt(id_), 0);
}

TEST_F(ContinuousGrab, PacesSoftwareTriggersAtTheSetRate) {
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_SOFTWARE), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_MODE, VT_ON), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_PACING, VT_ON), 0);
  // A pass lasts at least the interval less the last millisecond (no sleep
  // for that), counted from a tick read just before the trigger; the
  // triggers' own times also carry the delay between that tick and the
  // call, which a busy machine lengthens for any one trigger. So the span
  // of the triggers is bounded, not each gap.
  // A rate of 0 or less switches pacing off, and one of 1001 or more gives
  // an interval of 0: the passes then take what the camera takes, far less
  // than the one pacing a second of the slowest rate would add.
  constexpr uint64_t kUnpacedUs = 1000000;
  struct {
    int32_t rate;
    int triggers;
    uint64_t minimumUs;  // from the first trigger to the last
    uint64_t maximumUs;
  } const cases[] = {{3, 2, 330000, UINT64_MAX},
                     {40, 4, 3 * 24000 - 2000, UINT64_MAX},
                     {0, 4, 0, kUnpacedUs},
                     {-5, 4, 0, kUnpacedUs},
                     {1001, 4, 0, kUnpacedUs},
                     {100000, 4, 0, kUnpacedUs}};
  for (const auto& c : cases) {
    ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_RATE, c.rate), 0);
    TsimLogClear();
    ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
    for (int i = 0; i < 5000 && triggerTimesUs().size() < static_cast<size_t>(c.triggers); ++i) platform::sleepMs(1);
    ASSERT_EQ(IMdigHalt(id_), 0);
    const auto times = triggerTimesUs();
    ASSERT_GE(times.size(), static_cast<size_t>(c.triggers)) << c.rate;
    EXPECT_GE(times[c.triggers - 1] - times[0], c.minimumUs) << "rate " << c.rate;
    EXPECT_LT(times[c.triggers - 1] - times[0], c.maximumUs) << "rate " << c.rate;
  }
}

TEST_F(ContinuousGrab, PacingWithALineTriggerNeitherTriggersNorSleeps) {
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_LINE1), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_MODE, VT_ON), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_PACING, VT_ON), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_RATE, 1), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, 40), 0);  // the halt waits out one fetch
  HookRecorder& log = newLog();
  hookAll(log);
  TsimLogClear();
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  // Each pulse makes one frame; a pulse before the grab's first request is
  // lost, so pulse until three frames have ended.
  uint32_t firstEnd = 0;
  for (int i = 0; i < 500 && log.frameEnds.load() < 3; ++i) {
    TsimFireLine(1);
    (void)log.frameEnded.wait(10);
    log.frameEnded.reset();
    if (firstEnd == 0 && log.frameEnds.load() > 0) firstEnd = platform::tickCount();
  }
  const uint32_t thirdEnd = platform::tickCount();
  EXPECT_GE(log.frameEnds.load(), 3);
  ASSERT_EQ(IMdigHalt(id_), 0);
  EXPECT_TRUE(triggerTimesUs().empty());
  // No pass slept its second: the two frames after the first came with the
  // pulses, one every 10 ms.
  EXPECT_LT(thirdEnd - firstEnd, 1000u);
}

// Pacing switched on while the grab runs paces from the next pass on.
TEST_F(ContinuousGrab, PacingSwitchedOnMidGrabStartsWithTheNextPass) {
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_SOFTWARE), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_MODE, VT_ON), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_RATE, 5), 0);
  TsimLogClear();
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  for (int i = 0; i < 5000 && triggerTimesUs().size() < 3; ++i) platform::sleepMs(1);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_PACING, VT_ON), 0);
  TsimLogClear();
  for (int i = 0; i < 5000 && triggerTimesUs().size() < 4; ++i) platform::sleepMs(1);
  ASSERT_EQ(IMdigHalt(id_), 0);
  const auto times = triggerTimesUs();
  ASSERT_GE(times.size(), 4u);
  // The pass that was under way may end unpaced; the next two last the
  // interval of 200 ms less its last millisecond each.
  EXPECT_GE(times[3] - times[1], 2 * 199000u - 2000u);
}

// The mirror settings are read when the grab starts: a change shows only
// once it has been halted and started again.
TEST_F(ContinuousGrab, AMirrorChangeTakesEffectWhenTheGrabRestarts) {
  const auto grabFrames = [&](int count) {
    IsimLogClear();
    ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
    for (int i = 0; i < 5000 && countImagingCalls(132, buffer_) < count; ++i) platform::sleepMs(1);
  };
  grabFrames(2);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_MIRROR_X, VT_MIRROR_ON), 0);
  const int puts = countImagingCalls(132, buffer_);
  for (int i = 0; i < 5000 && countImagingCalls(132, buffer_) < puts + 3; ++i) platform::sleepMs(1);
  ASSERT_EQ(IMdigHalt(id_), 0);
  ASSERT_GE(countImagingCalls(132, buffer_), puts + 3);
  EXPECT_GE(matchingFrameNumber(readBuffer(buffer_), kKindCases[0], kWidth, kHeight, Processing{},
                                static_cast<uint32_t>(framesProduced(1))),
            0);

  grabFrames(1);
  ASSERT_EQ(IMdigHalt(id_), 0);
  Processing mirrored;
  mirrored.mirrorCode = 1;  // left to right
  EXPECT_GE(matchingFrameNumber(readBuffer(buffer_), kKindCases[0], kWidth, kHeight, mirrored,
                                static_cast<uint32_t>(framesProduced(1))),
            0);
}

// The grab's end withdraws the request its last fetch re-armed: the free
// running camera answers nothing after the halt, so the grab wait times out
// and the next grab waits for a frame of its own.
TEST_F(ContinuousGrab, TheHaltWithdrawsTheOutstandingFrameRequest) {
  IsimLogClear();
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  for (int i = 0; i < 5000 && countImagingCalls(132, buffer_) < 3; ++i) platform::sleepMs(1);
  ASSERT_EQ(IMdigHalt(id_), 0);
  // Frames a request left outstanding would have answered.
  const uint64_t produced = framesProduced(1);
  for (int i = 0; i < 5000 && framesProduced(1) < produced + 3; ++i) platform::sleepMs(1);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, 20), 0);
  EXPECT_EQ(IMdigGrabWait(id_, VT_GRAB_END), VT_STATUS_TIMEOUT);
  // No more frames, and none left in the stream: the acquisition thread's
  // wait for the next one has timed out.
  TsimStopFrames(1);
  TsimLogClear();
  const auto drained = [] {
    TsimCall call{};
    for (uint32_t i = 0; i < TsimLogCount(); ++i) {
      if (TsimLogEntry(i, &call) == 0 && std::string(call.function) == "EventGetData" && call.status == -8) {
        return true;
      }
    }
    return false;
  };
  for (int i = 0; i < 5000 && !drained(); ++i) platform::sleepMs(1);
  ASSERT_TRUE(drained());
  EXPECT_EQ(IMdigGrab(id_, buffer_), VT_STATUS_TIMEOUT);
  TsimResumeFrames(1);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, 2000), 0);
  EXPECT_EQ(IMdigGrab(id_, buffer_), 0);
}

TEST_F(ContinuousGrab, FreeDuringAGrabHaltsItFirst) {
  HookRecorder& log = newLog();
  hookAll(log);
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  waitFrameEnds(log, 2);
  IMdigFree(id_);
  EXPECT_FALSE(digitizer(id_).inUse);
  ASSERT_EQ(IMdigAlloc(system_, 1, 0, 0, &id_), 0);
}

// A frame-end callback acts on its own digitizer while the grab runs: no
// deadlock, the grab end still runs once (when the digitizer survives), and
// nothing touches a released slot.
TEST_F(ContinuousGrab, ACallbackMayHaltOrFreeItsOwnGrabbingDigitizer) {
  const struct {
    HookRecorder::Action action;
    bool halts;  // else it frees
  } cases[] = {{haltOwn, true}, {haltOwnByControl, true}, {freeOwn, false}, {freeDefaults, false}};
  for (int action = 0; action < 4; ++action) {
    if (gAppContext.load() == nullptr || !digitizer(id_).inUse) {
      destroyContext();
      ASSERT_EQ(IMdigAlloc(system_, 1, 0, 0, &id_), 0);
    }
    HookRecorder& log = newLog();
    hookAll(log);
    ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
    waitFrameEnds(log, 1);
    log.nextFrameEndAction = cases[action].action;
    ASSERT_TRUE(log.acted.wait(kBoundMs)) << action;
    EXPECT_EQ(log.actionResult.load(), 0) << action;
    if (cases[action].halts) {
      ASSERT_TRUE(log.grabEnded.wait(kBoundMs)) << action;
      EXPECT_EQ(IMdigHalt(id_), 0);
      const auto types = log.seen();
      EXPECT_EQ(std::count(types.begin(), types.end(), VT_HOOK_GRAB_END), 1);
    } else {
      // The hook thread releases the digitizer, and with it the transport
      // layer, once the callback has returned.
      for (int i = 0; i < 5000 && TsimLiveHandles(-1) != 0; ++i) platform::sleepMs(1);
      EXPECT_EQ(TsimLiveHandles(-1), 0) << action;
    }
  }
}

}  // namespace
}  // namespace vortane::testing
