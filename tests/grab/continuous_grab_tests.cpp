// IMdigGrabContinuous, its hooks and pacing, and IMdigHalt.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel.h"
#include "support/frames.h"
#include "support/stand_ins.h"

namespace vortane::testing {
namespace {

constexpr uint32_t kBoundMs = 5000;  // a deadlock fails the test instead of hanging it
constexpr int32_t kWidth = 32;
constexpr int32_t kHeight = 24;

// Counts callbacks by type; a frame-end callback can be made slow or made to
// act on its digitizer.
struct HookLog {
  std::mutex mutex;
  std::vector<int32_t> types;
  std::vector<int32_t> ids;
  std::atomic<int> frameEnds{0};
  std::atomic<uint32_t> frameEndDelayMs{0};
  std::atomic<int> action{0};  // what the next frame-end callback does to its digitizer
  std::atomic<int32_t> actionResult{1};
  platform::Event frameEnded;
  platform::Event grabEnded;
  platform::Event acted;
  HookLog() {
    EXPECT_TRUE(platform::Event::create(frameEnded));
    EXPECT_TRUE(platform::Event::create(grabEnded));
    EXPECT_TRUE(platform::Event::create(acted));
  }
  std::vector<int32_t> seen() {
    std::lock_guard<std::mutex> guard(mutex);
    return types;
  }
};

enum Action { kNone, kHalt, kControlHalt, kFree, kFreeDefaults };

int32_t VT_CALL logHook(int32_t type, int32_t id, void* user) {
  auto* log = static_cast<HookLog*>(user);
  {
    std::lock_guard<std::mutex> guard(log->mutex);
    log->types.push_back(type);
    log->ids.push_back(id);
  }
  if (type == VT_HOOK_FRAME_END) {
    log->frameEnds++;
    if (const uint32_t delay = log->frameEndDelayMs.load()) platform::sleepMs(delay);
    switch (log->action.exchange(kNone)) {
      case kHalt: log->actionResult = IMdigHalt(id); log->acted.set(); break;
      case kControlHalt: log->actionResult = IMdigControl(id, VT_CTL_HALT, 0); log->acted.set(); break;
      case kFree: IMdigFree(id); log->actionResult = 0; log->acted.set(); break;
      case kFreeDefaults: IMappFreeDefault(0, 0, 0, id, 0); log->actionResult = 0; log->acted.set(); break;
      default: break;
    }
    log->frameEnded.set();
  }
  if (type == VT_HOOK_GRAB_END) log->grabEnded.set();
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
  void hookAll(HookLog& log) {
    for (int32_t type : {VT_HOOK_GRAB_START, VT_HOOK_GRAB_END, VT_HOOK_FRAME_START, VT_HOOK_FRAME_END}) {
      ASSERT_EQ(IMdigHookFunction(id_, type, logHook, &log), 0);
    }
  }
  void waitFrameEnds(HookLog& log, int count) {
    for (int i = 0; i < 5000 && log.frameEnds.load() < count; ++i) platform::sleepMs(1);
    ASSERT_GE(log.frameEnds.load(), count);
  }
  // A hook log that outlives the test body: callbacks may still be
  // returning when a test ends, and the context (whose release waits for
  // them) goes in TearDown.
  HookLog& newLog() {
    logs_.push_back(std::make_unique<HookLog>());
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
  std::vector<std::unique_ptr<HookLog>> logs_;
};

TEST_F(ContinuousGrab, SignalsGrabStartOnceFrameHooksPerFrameAndGrabEndOnce) {
  HookLog& log = newLog();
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
  {
    std::lock_guard<std::mutex> guard(log.mutex);
    for (int32_t id : log.ids) EXPECT_EQ(id, id_);
  }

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
  HookLog& log = newLog();
  ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_FRAME_START, logHook, &log), 0);
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  for (int i = 0; i < 5000 && log.seen().size() < 3; ++i) platform::sleepMs(1);
  ASSERT_EQ(IMdigHalt(id_), 0);
  const auto types = log.seen();
  EXPECT_GE(types.size(), 3u);
  EXPECT_EQ(std::count(types.begin(), types.end(), VT_HOOK_FRAME_START), static_cast<long>(types.size()));
}

TEST_F(ContinuousGrab, FrameHooksAreDroppedWhileASlowCallbackRuns) {
  HookLog& log = newLog();
  ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_FRAME_END, logHook, &log), 0);
  log.frameEndDelayMs = 40;  // 20 frames at 500 per second
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  waitFrameEnds(log, 3);
  ASSERT_EQ(IMdigHalt(id_), 0);
  IsimBufferInfo info{};
  IsimGetBufferInfo(buffer_, &info);
  // Frames kept coming into the buffer while each callback ran.
  EXPECT_GT(info.writeCount, static_cast<uint32_t>(log.frameEnds.load()) + 2);
}

TEST_F(ContinuousGrab, RestartsAfterAHaltAndAfterTheThreadEndedByItself) {
  HookLog& log = newLog();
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
  log.action = kHalt;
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
  HookLog& log = newLog();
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
  struct {
    int32_t rate;
    int triggers;
    uint64_t minimumUs;  // from the first trigger to the last
  } const cases[] = {{3, 2, 330000}, {40, 4, 3 * 24000 - 2000}, {0, 4, 0}, {1001, 4, 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_RATE, c.rate), 0);
    TsimLogClear();
    ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
    for (int i = 0; i < 5000 && triggerTimesUs().size() < static_cast<size_t>(c.triggers); ++i) platform::sleepMs(1);
    ASSERT_EQ(IMdigHalt(id_), 0);
    const auto times = triggerTimesUs();
    ASSERT_GE(times.size(), static_cast<size_t>(c.triggers)) << c.rate;
    EXPECT_GE(times[c.triggers - 1] - times[0], c.minimumUs) << "rate " << c.rate;
  }
}

TEST_F(ContinuousGrab, PacingWithALineTriggerNeitherTriggersNorSleeps) {
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_LINE1), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_MODE, VT_ON), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_PACING, VT_ON), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_RATE, 2), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, 40), 0);  // the halt waits out one fetch
  HookLog& log = newLog();
  hookAll(log);
  TsimLogClear();
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  // Each pulse makes one frame; a pulse before the grab's first request is
  // lost, so pulse until three frames have ended.
  for (int i = 0; i < 500 && log.frameEnds.load() < 3; ++i) {
    TsimFireLine(1);
    (void)log.frameEnded.wait(10);
    log.frameEnded.reset();
  }
  EXPECT_GE(log.frameEnds.load(), 3);
  ASSERT_EQ(IMdigHalt(id_), 0);
  EXPECT_TRUE(triggerTimesUs().empty());
}

TEST_F(ContinuousGrab, FreeDuringAGrabHaltsItFirst) {
  HookLog& log = newLog();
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
  for (int action : {kHalt, kControlHalt, kFree, kFreeDefaults}) {
    if (gAppContext.load() == nullptr || !digitizer(id_).inUse) {
      destroyContext();
      ASSERT_EQ(IMdigAlloc(system_, 1, 0, 0, &id_), 0);
    }
    HookLog& log = newLog();
    hookAll(log);
    ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
    waitFrameEnds(log, 1);
    log.action = action;
    ASSERT_TRUE(log.acted.wait(kBoundMs)) << action;
    EXPECT_EQ(log.actionResult.load(), 0) << action;
    if (action == kHalt || action == kControlHalt) {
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
