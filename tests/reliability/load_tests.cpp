// Load: every camera slot grabbing at once, thousands of allocation cycles,
// hooks and restarting controls changed while grabs run, and callbacks that
// halt, restart and free their own digitizers. Durations are printed and
// recorded as test properties; the figures go to docs/reliability.md.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "reliability/process_gauges.h"
#include "reliability/reliability_support.h"
#include "support/frames.h"
#include "support/stand_ins.h"

namespace vortane::testing {
namespace {

constexpr int32_t kSide = 8;  // small frames: the load is in the calls, not the copies

// Allocation cycles per build. A cycle starts three threads and joins two
// of them by polling every millisecond; the counts keep the program well
// under a minute on two cores. (10,000 native cycles take about 35 s.)
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORTANE_TEST_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define VORTANE_TEST_THREAD_SANITIZER 1
#endif
#if defined(_WIN32)
constexpr int kAllocationCycles = 300;  // Wine: 11 to 20 ms a cycle
#elif defined(VORTANE_TEST_THREAD_SANITIZER)
constexpr int kAllocationCycles = 500;  // 5 to 16 ms
#else
constexpr int kAllocationCycles = 10000;  // AddressSanitizer: 3.5 to 8 ms
#endif
constexpr int kWarmUpCycles = 100;
// Cycles of a camera whose frames are processed in bands: each starts and
// ends the context's band pool.
#if defined(_WIN32)
constexpr int kBandedAllocationCycles = 40;
#else
constexpr int kBandedAllocationCycles = 150;
#endif
constexpr int kBandedWarmUpCycles = 10;
constexpr int32_t kBandedWidth = 1024;
constexpr int32_t kBandedHeight = 1024;

class Stopwatch {
 public:
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

void report(const char* what, double seconds) {
  std::printf("[ figures  ] %s: %.2f s\n", what, seconds);
  ::testing::Test::RecordProperty(what, std::to_string(seconds));
}

class Load : public StandInTest {
 protected:
  void TearDown() override {
    destroyContext();
    for (int32_t buffer : buffers_) ImgFreeBuffer(buffer);
    StandInTest::TearDown();
  }

  // `count` small cameras, each a digitizer with a destination buffer and
  // counting hooks.
  void allocateAll(int count, double fps) {
    useCameras(std::vector<std::string>(static_cast<size_t>(count), "Mono8"), kSide, kSide, fps);
    hooks_.clear();
    for (int32_t d = 0; d < count; ++d) {
      int32_t id = -1;
      ASSERT_EQ(IMdigAlloc(system_, d, 0, 0, &id), 0) << d;
      if (static_cast<int>(buffers_.size()) <= d) {
        buffers_.push_back(allocateGrabBuffer(system_, VT_IMAGE_MONO8, kSide, kSide));
      }
      hooks_.push_back(std::make_unique<HookRecorder>());
      hooks_.back()->attach(d);
    }
  }

  // Allocation and free of one camera's digitizer, over and over.
  void runAllocationCycles(int32_t width, int32_t height, int cycles, int warmUpCycles);

  std::vector<int32_t> buffers_;
  std::vector<std::unique_ptr<HookRecorder>> hooks_;
};

TEST_F(Load, SixtyFourCamerasGrabContinuouslyWithHooksAtOnce) {
  const Stopwatch watch;
  allocateAll(64, 50.0);
  for (int32_t d = 0; d < 64; ++d) ASSERT_EQ(IMdigGrabContinuous(d, buffers_[d]), 0) << d;
  for (int32_t d = 0; d < 64; ++d) EXPECT_TRUE(hooks_[d]->waitFrameEnds(5)) << d;
  for (int32_t d = 0; d < 64; ++d) {
    EXPECT_EQ(IMdigHalt(d), 0);
    EXPECT_TRUE(hooks_[d]->grabEnded.wait(kBoundMs)) << d;
    EXPECT_EQ(hooks_[d]->grabEnds.load(), 1) << d;
  }
  for (int32_t d = 0; d < 64; ++d) IMdigFree(d);
  EXPECT_EQ(TsimLiveHandles(-1), 0);
  report("64 cameras: allocate, 5 hooked frames each, halt, free", watch.seconds());
}

// Allocation and free, over and over: the stand-ins count nothing left
// after each cycle, and the process's heap, handles and threads stay where
// they were after a warm-up.
void Load::runAllocationCycles(int32_t width, int32_t height, int cycles, int warmUpCycles) {
  useCameras({"Mono8"}, width, height, 5000.0);
  const int32_t buffersBefore = IsimLiveObjects(ISIM_OBJECT_BUFFER);
  ProcessGauges before;
  const Stopwatch watch;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    if (cycle == warmUpCycles) before = readProcessGauges();
    int32_t id = -1;
    ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id), 0) << "cycle " << cycle;
    IMdigFree(0);
    TsimLogClear();  // the logs are the stand-ins' own memory
    IsimLogClear();
    if (TsimLiveHandles(-1) != 0 || IsimLiveObjects(ISIM_OBJECT_BUFFER) != buffersBefore) {
      FAIL() << "cycle " << cycle << " left " << TsimLiveHandles(-1) << " transport handles and "
             << IsimLiveObjects(ISIM_OBJECT_BUFFER) - buffersBefore << " buffers";
    }
  }
  const double seconds = watch.seconds();
  // A joined thread may still be on its way out of the system's lists.
  ProcessGauges after = readProcessGauges();
  for (int i = 0; i < 2000 && after.threads > before.threads; ++i) {
    platform::sleepMs(1);
    after = readProcessGauges();
  }
  report((std::to_string(cycles) + " allocation and free cycles of " + std::to_string(width) + "x" +
          std::to_string(height) + " frames")
             .c_str(),
         seconds);
  std::printf("[ figures  ] heap %lld -> %lld bytes, handles %d -> %d, threads %d -> %d\n",
              static_cast<long long>(before.heapBytes), static_cast<long long>(after.heapBytes), before.handles,
              after.handles, before.threads, after.threads);
  EXPECT_LE(after.heapBytes - before.heapBytes, kHeapNoise) << "heap grew";
  EXPECT_LE(after.handles, before.handles) << "operating-system handles leaked";
  EXPECT_LE(after.threads, before.threads) << "threads left running";
}

TEST_F(Load, AllocationCyclesKeepMemoryAndHandlesSteady) {
  runAllocationCycles(kSide, kSide, kAllocationCycles, kWarmUpCycles);
}

TEST_F(Load, AllocationCyclesOfBandedFramesEndTheBandPoolEachTime) {
  runAllocationCycles(kBandedWidth, kBandedHeight, kBandedAllocationCycles, kBandedWarmUpCycles);
}

// While four digitizers grab continuously, the application thread keeps
// changing settings and restarting their streams, and a second thread
// keeps registering and removing hooks; the grabs deliver throughout.
TEST_F(Load, HooksAndRestartingControlsChangeWhileGrabsRun) {
  constexpr int kDigitizers = 4;
  constexpr int kRounds = 25;
  const Stopwatch watch;
  HookRecorder extra;  // its callbacks may run until the digitizers are freed
  allocateAll(kDigitizers, 1000.0);
  for (int32_t d = 0; d < kDigitizers; ++d) ASSERT_EQ(IMdigGrabContinuous(d, buffers_[d]), 0);

  std::atomic<bool> done{false};
  std::atomic<int> hookFailures{0};
  std::thread registrar([&] {
    while (!done.load()) {
      for (int32_t d = 0; d < kDigitizers; ++d) {
        for (int32_t type : {VT_HOOK_FRAME_START, VT_HOOK_GRAB_START}) {
          if (IMdigHookFunction(d, type, recordHook, &extra) != 0) ++hookFailures;
          if (IMdigHookFunction(d, type | VT_HOOK_REMOVE, recordHook, &extra) != 0) ++hookFailures;
        }
      }
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    for (int32_t d = 0; d < kDigitizers; ++d) {
      const double edge = round % 2 == 0 ? VT_VALUE_RISING_EDGE : VT_VALUE_FALLING_EDGE;
      EXPECT_EQ(IMdigControl(d, VT_CTL_TRIGGER_CONDITION, edge), 0);
      EXPECT_EQ(IMdigControl(d, VT_CTL_SHARPEN, round % 3 * 50), 0);
      EXPECT_EQ(IMdigControl(d, VT_CTL_INVERT, round % 2 == 0 ? VT_ON : VT_OFF), 0);
      EXPECT_EQ(IMdigGrabWait(d, VT_GRAB_END), 0);
    }
  }
  for (int32_t d = 0; d < kDigitizers; ++d) {
    const int seen = hooks_[d]->frameEnds.load();
    EXPECT_TRUE(hooks_[d]->waitFrameEnds(seen + 5)) << "frames after the last restart, digitizer " << d;
  }
  done = true;
  registrar.join();
  EXPECT_EQ(hookFailures.load(), 0);
  for (int32_t d = 0; d < kDigitizers; ++d) {
    EXPECT_EQ(IMdigHalt(d), 0);
    EXPECT_TRUE(hooks_[d]->grabEnded.wait(kBoundMs));
    EXPECT_EQ(hooks_[d]->grabEnds.load(), 1);
  }
  destroyContext();
  report("4 digitizers: 25 rounds of restarts and hook changes while grabbing", watch.seconds());
}

// Callbacks that act on their own digitizer: a frame-end callback halts its
// grab at a frame the test names (the test starts it again), and at last
// frees the digitizer, or releases the whole application set. Right after
// the callbacks have freed their digitizers, while their hook threads
// release them, the application allocates them again or releases
// everything. A frame end of a halted grab may still be pending when the
// next grab starts, so the callbacks act on frame counts, not on the next
// call.
struct SelfActing {
  std::atomic<int> frameEnds{0};
  std::atomic<int> haltAt{0};  // 0: none
  std::atomic<int> halts{0};
  std::atomic<int> freeAt{0};
  std::atomic<bool> freeEverything{false};
  std::atomic<bool> freed{false};

  bool reached(std::atomic<int>& at) {
    int due = at.load();
    return due != 0 && frameEnds.load() >= due && at.compare_exchange_strong(due, 0);
  }
};

int32_t VT_CALL selfActingHook(int32_t, int32_t digitizer, void* user) {
  auto& self = *static_cast<SelfActing*>(user);
  ++self.frameEnds;
  if (self.reached(self.freeAt)) {
    if (self.freeEverything.load()) {
      IMappFreeDefault(0, 0, 0, 0, 0);
    } else {
      IMdigFree(digitizer);
    }
    self.freed = true;
  } else if (self.reached(self.haltAt)) {
    EXPECT_EQ(IMdigHalt(digitizer), 0);
    ++self.halts;
  }
  return 0;
}

TEST_F(Load, CallbacksHaltAndFreeTheirOwnDigitizers) {
  constexpr int kDigitizers = 8;
  constexpr int kHaltsPerRound = 3;
  enum class RoundEnd { ApplicationReleasesAll, ApplicationAllocatesAgain, LastCallbackReleasesAll };
  const Stopwatch watch;
  for (RoundEnd end :
       {RoundEnd::ApplicationReleasesAll, RoundEnd::ApplicationAllocatesAgain, RoundEnd::LastCallbackReleasesAll}) {
    SCOPED_TRACE(static_cast<int>(end));
    useCameras(std::vector<std::string>(kDigitizers, "Mono8"), kSide, kSide, 1000.0);
    std::vector<SelfActing> selves(kDigitizers);
    for (int32_t d = 0; d < kDigitizers; ++d) {
      int32_t id = -1;
      ASSERT_EQ(IMdigAlloc(system_, d, 0, 0, &id), 0);
      if (static_cast<int>(buffers_.size()) <= d) {
        buffers_.push_back(allocateGrabBuffer(system_, VT_IMAGE_MONO8, kSide, kSide));
      }
      ASSERT_EQ(IMdigHookFunction(d, VT_HOOK_FRAME_END, selfActingHook, &selves[d]), 0);
    }
    // Starts digitizer d's grab once its previous one has ended, and names
    // the frame at which its callback acts.
    const auto startActingAt = [&](int32_t d, std::atomic<int>& at) {
      ASSERT_TRUE(waitUntil([&] { return IMdigGrabContinuous(d, buffers_[d]) == 0; })) << d;
      at = selves[d].frameEnds.load() + 3;
    };
    for (int halt = 1; halt <= kHaltsPerRound; ++halt) {
      for (int32_t d = 0; d < kDigitizers; ++d) startActingAt(d, selves[d].haltAt);
      for (int32_t d = 0; d < kDigitizers; ++d) {
        EXPECT_TRUE(waitUntil([&] { return selves[d].halts.load() == halt; })) << d;
      }
    }
    const int32_t last = kDigitizers - 1;
    selves[last].freeEverything = end == RoundEnd::LastCallbackReleasesAll;
    int32_t width = 0;
    for (int32_t d = 0; d < kDigitizers; ++d) {
      startActingAt(d, selves[d].freeAt);
      if (d == last && selves[last].freeEverything) break;  // its callback ends the context
      EXPECT_TRUE(waitUntil([&] { return selves[d].freed.load(); })) << d;
      EXPECT_EQ(IMdigInquire(d, VT_INQ_WIDTH, &width), VT_STATUS_WRONG_STATE) << "gone for every caller at once";
    }
    switch (end) {
      case RoundEnd::ApplicationReleasesAll: destroyContext(); break;
      case RoundEnd::ApplicationAllocatesAgain:
        for (int32_t d = 0; d < kDigitizers; ++d) {
          int32_t id = -1;
          EXPECT_EQ(IMdigAlloc(system_, d, 0, 0, &id), 0) << "once its hook thread has released it";
        }
        destroyContext();
        break;
      case RoundEnd::LastCallbackReleasesAll:
        EXPECT_TRUE(waitUntil([&] { return selves[last].freed.load(); }));
        EXPECT_EQ(gAppContext.load(), nullptr);
        break;
    }
    EXPECT_TRUE(waitUntil([] { return TsimLiveHandles(-1) == 0; })) << "every camera closed";
  }
  report("8 digitizers: callbacks halt 3 times, then free or release all", watch.seconds());
}

}  // namespace
}  // namespace vortane::testing
