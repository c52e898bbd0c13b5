// Callbacks that act while the library releases or halts: every call a
// callback may make, from every hook, on its own digitizer and on another,
// while the application thread is in nothing, a halt, a free or the release
// of the application set. Each row says what the call answers; afterwards no
// thread of a freed digitizer runs, no put or copy reached a freed buffer,
// and neither stand-in counts anything live.
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "reliability/process_gauges.h"
#include "reliability/reliability_support.h"
#include "support/frames.h"
#include "support/stand_ins.h"

namespace vortane::testing {
namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

enum class Call { Halt, GrabContinuous, Grab, Free, FreeDefault, RestartingControl };
enum class Hook { GrabStart, FrameStart, FrameEnd, GrabEnd };
enum class AppIn { InNothing, InHalt, InFree, InFreeDefault };
enum class Target { Own, Other };

// What a row expects of the callback's call.
inline constexpr int32_t kNoStatus = 1;   // IMdigFree and IMappFreeDefault answer nothing
inline constexpr int32_t kSuccess = 2;    // any status of 0 or above
inline constexpr int32_t kNotCalled = 3;  // the callback did not run

struct Row {
  AppIn app;
  Call call;
  Target target;
  int32_t whileGrabbing;  // from the grab-start, frame-start and frame-end hooks
  int32_t atGrabEnd;      // from the grab-end hook
};

constexpr int32_t kBusy = VT_STATUS_BUSY;
constexpr int32_t kGone = VT_STATUS_WRONG_STATE;
constexpr int32_t kNoContext = VT_STATUS_NOT_INITIALISED;
using enum AppIn;
using enum Call;
using enum Target;

// Digitizer 0 (the application defaults, grabbing into the image buffer) has
// the callback; digitizer 1 grabs into a buffer of its own. From a callback
// a halt answers 0 (of its own digitizer it only asks the grab to stop, of
// the other it returns once that grab's passes have ended) and a free hands
// the release over (nothing to answer); once a release has begun, its
// digitizer answers -10000, and once the application set is being
// released, every call -10003.
constexpr Row kRows[] = {
    {InNothing, Halt, Own, 0, 0},
    {InNothing, Halt, Other, 0, 0},
    {InNothing, GrabContinuous, Own, kBusy, 0},  // the grab end may restart its grab
    {InNothing, GrabContinuous, Other, kBusy, kBusy},
    {InNothing, Grab, Own, kBusy, 0},
    {InNothing, Grab, Other, kBusy, kBusy},
    {InNothing, Free, Own, kNoStatus, kNoStatus},
    {InNothing, Free, Other, kNoStatus, kNoStatus},
    {InNothing, FreeDefault, Own, kNoStatus, kNoStatus},
    {InNothing, RestartingControl, Own, kSuccess, kSuccess},
    {InNothing, RestartingControl, Other, kSuccess, kSuccess},

    {InHalt, Halt, Own, 0, 0},
    {InHalt, Halt, Other, 0, 0},
    {InHalt, GrabContinuous, Own, kBusy, 0},
    {InHalt, GrabContinuous, Other, kBusy, kBusy},
    {InHalt, Grab, Own, kBusy, 0},
    {InHalt, Grab, Other, kBusy, kBusy},
    {InHalt, Free, Own, kNoStatus, kNoStatus},
    {InHalt, Free, Other, kNoStatus, kNoStatus},
    {InHalt, FreeDefault, Own, kNoStatus, kNoStatus},
    {InHalt, RestartingControl, Own, kSuccess, kSuccess},
    {InHalt, RestartingControl, Other, kSuccess, kSuccess},

    {InFree, Halt, Own, kGone, kGone},
    {InFree, Halt, Other, 0, 0},
    {InFree, GrabContinuous, Own, kGone, kGone},
    {InFree, GrabContinuous, Other, kBusy, kBusy},
    {InFree, Grab, Own, kGone, kGone},
    {InFree, Grab, Other, kBusy, kBusy},
    {InFree, Free, Own, kNoStatus, kNoStatus},
    {InFree, Free, Other, kNoStatus, kNoStatus},
    {InFree, FreeDefault, Own, kNoStatus, kNoStatus},
    {InFree, RestartingControl, Own, kGone, kGone},
    {InFree, RestartingControl, Other, kSuccess, kSuccess},

    {InFreeDefault, Halt, Own, kNoContext, kNoContext},
    {InFreeDefault, Halt, Other, kNoContext, kNoContext},
    {InFreeDefault, GrabContinuous, Own, kNoContext, kNoContext},
    {InFreeDefault, GrabContinuous, Other, kNoContext, kNoContext},
    {InFreeDefault, Grab, Own, kNoContext, kNoContext},
    {InFreeDefault, Grab, Other, kNoContext, kNoContext},
    {InFreeDefault, Free, Own, kNoStatus, kNoStatus},
    {InFreeDefault, Free, Other, kNoStatus, kNoStatus},
    {InFreeDefault, FreeDefault, Own, kNoStatus, kNoStatus},
    {InFreeDefault, RestartingControl, Own, kNoContext, kNoContext},
    {InFreeDefault, RestartingControl, Other, kNoContext, kNoContext},
};

constexpr Hook kHooks[] = {Hook::GrabStart, Hook::FrameStart, Hook::FrameEnd, Hook::GrabEnd};

int32_t hookTypeOf(Hook hook) {
  switch (hook) {
    case Hook::GrabStart: return VT_HOOK_GRAB_START;
    case Hook::FrameStart: return VT_HOOK_FRAME_START;
    case Hook::FrameEnd: return VT_HOOK_FRAME_END;
    case Hook::GrabEnd: return VT_HOOK_GRAB_END;
  }
  return 0;
}

std::string describe(const Row& row, Hook hook) {
  static constexpr const char* kApp[] = {"nothing", "IMdigHalt", "IMdigFree", "IMappFreeDefault"};
  static constexpr const char* kCall[] = {"IMdigHalt", "IMdigGrabContinuous", "IMdigGrab",
                                          "IMdigFree", "IMappFreeDefault",    "a restarting control"};
  static constexpr const char* kHook[] = {"grab start", "frame start", "frame end", "grab end"};
  return std::string(kCall[static_cast<int>(row.call)]) + " on its " +
         (row.target == Own ? "own digitizer" : "other digitizer") + " from the " +
         kHook[static_cast<int>(hook)] + " hook, while the application is in " + kApp[static_cast<int>(row.app)];
}

// The application set (its digitizer is 0) and digitizer 1's buffer, as the
// callback and the test see them.
struct Scene : ApplicationSet {
  int32_t otherBuffer = 0;
};

// The callback: acts once, on its first call. Unless the application is in
// nothing, a callback that runs while the grab runs waits (bounded) until
// the application's call has begun, which the call's first visible step
// shows: the grab's stop event for a halt and a free, the context gone for
// the release of the application set.
struct Act {
  Row row{};
  Hook hook = Hook::GrabStart;
  Scene scene;
  std::atomic<bool> armed{true};
  std::atomic<int32_t> result{kNotCalled};
  platform::Event entered;
  platform::Event acted;
  Act() {
    EXPECT_TRUE(platform::Event::create(entered));
    EXPECT_TRUE(platform::Event::create(acted));
  }
};

bool applicationCallHasBegun(AppIn app) {
  if (app == AppIn::InFreeDefault) return gAppContext.load() == nullptr;
  // Digitizer 0's slot stays allocated until this callback has returned.
  return gAppContext.load()->digitizerForTesting(0).grabStopEvent.isSet();
}

int32_t perform(const Act& act) {
  const int32_t target = act.row.target == Own ? 0 : 1;
  const int32_t buffer = act.row.target == Own ? act.scene.image : act.scene.otherBuffer;
  switch (act.row.call) {
    case Halt: return IMdigHalt(target);
    case GrabContinuous: return IMdigGrabContinuous(target, buffer);
    case Grab: return IMdigGrab(target, buffer);
    case Free: IMdigFree(target); return kNoStatus;
    case FreeDefault:
      IMappFreeDefault(act.scene.application, act.scene.system, act.scene.display, 0, act.scene.image);
      return kNoStatus;
    case RestartingControl: return IMdigControl(target, VT_CTL_TRIGGER_MODE, VT_OFF);
  }
  return kNotCalled;
}

int32_t VT_CALL actingHook(int32_t, int32_t, void* user) {
  Act& act = *static_cast<Act*>(user);
  if (!act.armed.exchange(false)) return 0;
  act.entered.set();
  if (act.row.app != InNothing && act.hook != Hook::GrabEnd) {
    EXPECT_TRUE(waitUntil([&] { return applicationCallHasBegun(act.row.app); })) << describe(act.row, act.hook);
  }
  act.result = perform(act);
  act.acted.set();
  return 0;
}

// Ends the grab from a frame end, for the grab-end rows while the
// application is in nothing.
int32_t VT_CALL haltingHook(int32_t, int32_t id, void* user) {
  auto& halted = *static_cast<std::atomic<bool>*>(user);
  if (!halted.exchange(true)) {
    EXPECT_EQ(IMdigHalt(id), 0);
  }
  return 0;
}

bool matches(int32_t expected, int32_t actual) { return expected == kSuccess ? actual >= 0 : actual == expected; }

// No put (132, 927) or copy (116) names a buffer after its free (123).
void expectNothingReachedAFreedBuffer(const std::string& what) {
  std::vector<int32_t> freed;
  IsimCall call{};
  for (uint32_t i = 0; i < IsimLogCount(); ++i) {
    if (IsimLogEntry(i, &call) != 0) continue;
    const auto isFreed = [&](int32_t id) { return std::find(freed.begin(), freed.end(), id) != freed.end(); };
    if (call.ordinal == 123) freed.push_back(call.args[0]);
    if ((call.ordinal == 132 || call.ordinal == 927) && isFreed(call.args[0])) {
      ADD_FAILURE() << what << ": a put reached freed buffer " << call.args[0];
    }
    if (call.ordinal == 116 && (isFreed(call.args[0]) || isFreed(call.args[1]))) {
      ADD_FAILURE() << what << ": a copy reached a freed buffer";
    }
  }
}

class Reentrancy : public StandInTest, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    useCameras({"Mono8", "Mono8"}, kWidth, kHeight, 500.0);
    // A sanitizer runtime starts a thread of its own with the first thread
    // of the process: that one is not the library's.
    std::thread([] {}).join();
  }

  void runCase(const Row& row, Hook hook) {
    const std::string what = describe(row, hook);
    SCOPED_TRACE(what);
    const int threadsBefore = readProcessGauges().threads;
    IsimLogClear();
    Act act;
    act.row = row;
    act.hook = hook;
    Scene& scene = act.scene;
    int32_t digitizer0 = -1;
    int32_t digitizer1 = -1;
    ASSERT_EQ(IMappAllocDefault(0, &scene.application, &scene.system, &scene.display, &digitizer0, &scene.image),
              0);
    ASSERT_EQ(IMdigAlloc(system_, 1, 0, 0, &digitizer1), 0);
    scene.otherBuffer = allocateGrabBuffer(system_, VT_IMAGE_MONO8, kWidth, kHeight);
    ASSERT_NE(scene.otherBuffer, 0);
    for (int32_t d : {0, 1}) ASSERT_EQ(IMdigControl(d, VT_CTL_GRAB_TIMEOUT, 2000), 0);

    ASSERT_EQ(IMdigHookFunction(0, hookTypeOf(hook), actingHook, &act), 0);
    std::atomic<bool> halted{false};
    if (hook == Hook::GrabEnd && row.app == InNothing) {
      ASSERT_EQ(IMdigHookFunction(0, VT_HOOK_FRAME_END, haltingHook, &halted), 0);
    }
    ASSERT_EQ(IMdigGrabContinuous(1, scene.otherBuffer), 0);
    ASSERT_EQ(IMdigGrabContinuous(0, scene.image), 0);

    if (hook != Hook::GrabEnd) {
      ASSERT_TRUE(act.entered.wait(kBoundMs));
    }
    switch (row.app) {
      case InNothing: break;
      case InHalt: EXPECT_EQ(IMdigHalt(0), 0); break;
      case InFree: IMdigFree(0); break;
      case InFreeDefault:
        IMappFreeDefault(scene.application, scene.system, scene.display, 0, scene.image);
        break;
    }
    // A grab end still pending when the application's release stops the
    // hook thread is not run; otherwise the callback runs.
    const bool mayNotRun = hook == Hook::GrabEnd && (row.app == InFree || row.app == InFreeDefault);
    if (!mayNotRun) {
      EXPECT_TRUE(act.acted.wait(kBoundMs));
    }
    const int32_t expected = hook == Hook::GrabEnd ? row.atGrabEnd : row.whileGrabbing;
    const int32_t result = act.result.load();
    if (!(mayNotRun && result == kNotCalled)) {
      EXPECT_TRUE(matches(expected, result)) << "answered " << result;
    }

    // A release that a callback asked for has begun: its digitizer is gone
    // for every caller at once.
    if (result == kNoStatus && row.call == Free && row.app != InFreeDefault) {
      const int32_t halt = IMdigHalt(row.target == Own ? 0 : 1);
      EXPECT_TRUE(halt == kGone || halt == kNoContext) << halt;
    }
    if (result == kNoStatus && row.call == FreeDefault) {
      EXPECT_EQ(gAppContext.load(), nullptr);
    }

    // The application releases what is left and waits for what callbacks
    // handed over; then nothing of the library is left.
    IMappFreeDefault(scene.application, scene.system, scene.display, 0, scene.image);
    EXPECT_EQ(gAppContext.load(), nullptr);
    ImgFreeBuffer(scene.otherBuffer);
    EXPECT_EQ(TsimLiveHandles(-1), 0);
    EXPECT_EQ(IsimLiveObjects(-1), 2) << "only the fixture's application and system are left";
    EXPECT_TRUE(waitUntil([&] { return readProcessGauges().threads <= threadsBefore; }))
        << readProcessGauges().threads << " threads against " << threadsBefore << " before";
    expectNothingReachedAFreedBuffer(what);
  }
};

TEST_P(Reentrancy, EveryHookOnEitherDigitizerGetsTheRowsAnswerAndLeavesNothing) {
  for (Hook hook : kHooks) {
    runCase(GetParam(), hook);
    if (HasFatalFailure()) return;
  }
}

// Each digitizer's frame-end callback halts, or frees, the other one, both
// at once: neither hook thread may wait for a grab whose end waits for the
// other hook thread.
struct Crossing {
  int32_t other = -1;
  bool free = false;
  std::atomic<bool> armed{true};
  std::atomic<int32_t> result{kNotCalled};
  platform::Event entered;
  platform::Event acted;
  Crossing* peer = nullptr;
  Crossing() {
    EXPECT_TRUE(platform::Event::create(entered));
    EXPECT_TRUE(platform::Event::create(acted));
  }
};

int32_t VT_CALL crossingHook(int32_t, int32_t, void* user) {
  Crossing& self = *static_cast<Crossing*>(user);
  if (!self.armed.exchange(false)) return 0;
  self.entered.set();
  EXPECT_TRUE(self.peer->entered.wait(kBoundMs));  // both callbacks run now
  if (self.free) {
    IMdigFree(self.other);
    self.result = kNoStatus;
  } else {
    self.result = IMdigHalt(self.other);
  }
  self.acted.set();
  return 0;
}

TEST_F(Reentrancy, TwoCallbacksThatHaltOrFreeEachOthersDigitizerBothReturn) {
  for (bool free : {false, true}) {
    SCOPED_TRACE(free ? "IMdigFree of the other" : "IMdigHalt of the other");
    const int threadsBefore = readProcessGauges().threads;
    int32_t ids[2] = {-1, -1};
    int32_t buffers[2] = {0, 0};
    Crossing crossings[2];
    for (int d = 0; d < 2; ++d) {
      ASSERT_EQ(IMdigAlloc(system_, d, 0, 0, &ids[d]), 0);
      buffers[d] = allocateGrabBuffer(system_, VT_IMAGE_MONO8, kWidth, kHeight);
      crossings[d].other = 1 - d;
      crossings[d].free = free;
      crossings[d].peer = &crossings[1 - d];
      ASSERT_EQ(IMdigHookFunction(d, VT_HOOK_FRAME_END, crossingHook, &crossings[d]), 0);
    }
    for (int d = 0; d < 2; ++d) ASSERT_EQ(IMdigGrabContinuous(d, buffers[d]), 0);
    for (Crossing& crossing : crossings) {
      ASSERT_TRUE(crossing.acted.wait(kBoundMs)) << "a callback did not return";
      EXPECT_EQ(crossing.result.load(), free ? kNoStatus : 0);
    }
    if (free) {
      // Each release runs on its own hook thread; then no digitizer is left.
      EXPECT_TRUE(waitUntil([] { return TsimLiveHandles(-1) == 0; }));
    } else {
      for (int d = 0; d < 2; ++d) EXPECT_EQ(IMdigHalt(d), 0);
    }
    destroyContext();
    for (int32_t buffer : buffers) ImgFreeBuffer(buffer);
    EXPECT_EQ(TsimLiveHandles(-1), 0);
    EXPECT_TRUE(waitUntil([&] { return readProcessGauges().threads <= threadsBefore; }));
    expectNothingReachedAFreedBuffer("crossing");
  }
}

// Digitizer 0's frame-end callback stops digitizer 1's grab (a halt, the
// halt control or a free) and then frees the buffer that grab puts into, as
// an application shuts down: once the call has returned, no put or copy
// reaches that buffer. Digitizer 1 sharpens frames that come faster than it
// can: its grab spends its passes processing, not waiting, and a pass that
// went on after the call would put.
enum class StopBy { Halt, HaltControl, Free };

struct StopOther {
  StopBy by = StopBy::Halt;
  int32_t buffer = 0;
  std::atomic<bool> armed{true};
  platform::Event acted;
  StopOther() { EXPECT_TRUE(platform::Event::create(acted)); }
};

int32_t VT_CALL stoppingOtherHook(int32_t, int32_t, void* user) {
  StopOther& stop = *static_cast<StopOther*>(user);
  if (!stop.armed.exchange(false)) return 0;
  switch (stop.by) {
    case StopBy::Halt: EXPECT_EQ(IMdigHalt(1), 0); break;
    case StopBy::HaltControl: EXPECT_EQ(IMdigControl(1, VT_CTL_HALT, 0), 0); break;
    case StopBy::Free: IMdigFree(1); break;
  }
  ImgFreeBuffer(stop.buffer);
  stop.acted.set();
  return 0;
}

TEST_F(Reentrancy, ACallbackMayFreeTheBufferOfAnotherDigitizersGrabOnceItHasStoppedIt) {
  static constexpr const char* kBy[] = {"IMdigHalt", "control 6643", "IMdigFree"};
  constexpr int32_t kLargeWidth = 640;
  constexpr int32_t kLargeHeight = 480;
  useCameras({"Mono8", "Mono8"}, kLargeWidth, kLargeHeight, 500.0);
  for (StopBy by : {StopBy::Halt, StopBy::HaltControl, StopBy::Free}) {
    for (int round = 0; round < 20; ++round) {
      const std::string what = std::string(kBy[static_cast<int>(by)]) + ", round " + std::to_string(round);
      SCOPED_TRACE(what);
      IsimLogClear();
      int32_t ids[2] = {-1, -1};
      int32_t buffers[2] = {0, 0};
      for (int d = 0; d < 2; ++d) {
        ASSERT_EQ(IMdigAlloc(system_, d, 0, 0, &ids[d]), 0);
        buffers[d] = allocateGrabBuffer(system_, VT_IMAGE_MONO8, kLargeWidth, kLargeHeight);
        ASSERT_NE(buffers[d], 0);
      }
      ASSERT_EQ(IMdigControl(1, VT_CTL_SHARPEN, 50), 0);
      StopOther stop;
      stop.by = by;
      stop.buffer = buffers[1];
      HookRecorder frames;
      frames.attach(1);
      ASSERT_EQ(IMdigGrabContinuous(1, buffers[1]), 0);
      ASSERT_TRUE(frames.waitFrameEnds(2));  // digitizer 1 puts and copies now
      ASSERT_EQ(IMdigHookFunction(0, VT_HOOK_FRAME_END, stoppingOtherHook, &stop), 0);
      ASSERT_EQ(IMdigGrabContinuous(0, buffers[0]), 0);
      ASSERT_TRUE(stop.acted.wait(kBoundMs));
      // Digitizer 1's grab ends by itself: its grab end comes, or its hook
      // thread's release closes its camera.
      if (by == StopBy::Free) {
        EXPECT_TRUE(waitUntil([] { return TsimLiveHandles(TSIM_HANDLE_DEVICE) == 1; }));
      } else {
        EXPECT_TRUE(frames.grabEnded.wait(kBoundMs));
      }
      destroyContext();
      ImgFreeBuffer(buffers[0]);
      expectNothingReachedAFreedBuffer(what);
      if (HasFailure()) return;
    }
  }
}

// A grab restarted from the grab-end callback of a halted grab delivers only
// frames the camera sends after the restart: nothing that withdraws the
// halted grab's request may wake the new grab's first fetch.
struct Restart {
  int32_t buffer = 0;
  int32_t marker = 0;
  std::atomic<bool> armed{false};
  std::atomic<int32_t> result{kNotCalled};
  platform::Event acted;
  Restart() { EXPECT_TRUE(platform::Event::create(acted)); }
};

int32_t VT_CALL restartingHook(int32_t, int32_t id, void* user) {
  Restart& restart = *static_cast<Restart*>(user);
  if (!restart.armed.exchange(false)) return 0;
  // Every put of the halted grab is logged before this mark.
  ImgFillBuffer(restart.marker, 1.0);
  restart.result = IMdigGrabContinuous(id, restart.buffer);
  restart.acted.set();
  return 0;
}

// Puts into `buffer` logged after the last fill of `marker`.
int putsAfterMark(int32_t buffer, int32_t marker) {
  int puts = 0;
  IsimCall call{};
  for (uint32_t i = 0; i < IsimLogCount(); ++i) {
    if (IsimLogEntry(i, &call) != 0) continue;
    if (call.ordinal == 114 && call.args[0] == marker) puts = 0;
    if (call.ordinal == 132 && call.args[0] == buffer) ++puts;
  }
  return puts;
}

TEST_F(Reentrancy, AGrabRestartedAtTheGrabEndOfAHaltDeliversNoOldFrame) {
  int32_t id = -1;
  ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id), 0);
  ASSERT_EQ(IMdigControl(id, VT_CTL_GRAB_TIMEOUT, 100), 0);  // a pass without frames ends soon
  HookRecorder frames;
  Restart restart;
  restart.buffer = allocateGrabBuffer(system_, VT_IMAGE_MONO8, kWidth, kHeight);
  restart.marker = allocateGrabBuffer(system_, VT_IMAGE_MONO8, kWidth, kHeight);
  ASSERT_EQ(IMdigHookFunction(id, VT_HOOK_FRAME_END, recordHook, &frames), 0);
  ASSERT_EQ(IMdigHookFunction(id, VT_HOOK_GRAB_END, restartingHook, &restart), 0);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TsimResumeFrames(0);
    ASSERT_EQ(IMdigGrabContinuous(id, restart.buffer), 0);
    ASSERT_TRUE(frames.waitFrameEnds(frames.frameEnds.load() + 2));
    // No frame comes from now on.
    TsimStopFrames(0);
    TsimLogClear();
    TsimCall call{};
    ASSERT_TRUE(waitUntil([&] { return findLoggedCall("EventGetData", TSIM_ANY_FEATURE, VT_STATUS_TIMEOUT, call); }));
    restart.armed = true;
    restart.acted.reset();
    ASSERT_EQ(IMdigHalt(id), 0);
    ASSERT_TRUE(restart.acted.wait(kBoundMs));
    ASSERT_EQ(restart.result.load(), 0);
    ASSERT_EQ(IMdigHalt(id), 0);  // its passes only time out
    ASSERT_EQ(putsAfterMark(restart.buffer, restart.marker), 0) << "the restarted grab put an old frame";
  }
  IMdigFree(id);
  ImgFreeBuffer(restart.buffer);
  ImgFreeBuffer(restart.marker);
}

std::string rowName(const ::testing::TestParamInfo<Row>& info) {
  static constexpr const char* kApp[] = {"InNothing", "InHalt", "InFree", "InFreeDefault"};
  static constexpr const char* kCall[] = {"Halt", "GrabContinuous", "Grab", "Free", "FreeDefault", "Control"};
  return std::string(kApp[static_cast<int>(info.param.app)]) + "_" + kCall[static_cast<int>(info.param.call)] +
         (info.param.target == Own ? "_Own" : "_Other");
}

INSTANTIATE_TEST_SUITE_P(Table, Reentrancy, ::testing::ValuesIn(kRows), rowName);

}  // namespace
}  // namespace vortane::testing
