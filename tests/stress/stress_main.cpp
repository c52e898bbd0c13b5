// Concurrent stress of the whole exported interface against the two
// stand-ins. K application threads drive digitizers of their own through
// random sequences of every export while hook callbacks halt, restart, grab,
// control, inquire and release, on their own digitizer and on others, and
// faults strike the kernel layer, the transport layer, the cameras and the
// imaging library. The run is cut into epochs; each epoch's plans come from
// the seed and the epoch's number, so one epoch replays by itself. After
// every call its status is checked; a watchdog ends the run when a call does
// not return within the bound; at each epoch's end everything is released
// and the stand-ins must count nothing live, the process's threads and
// handles must be back where they were, and the imaging library's call log
// must show no put or copy naming a freed buffer.
//
//   stress_exports [--seconds S] [--epochs N] [--seed S] [--threads K] [--cameras N]
//                  [--steps N] [--acts N] [--no-faults] [--first-epoch E] [--bound-ms M]
//                  [--same-epoch] [--print-plan]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "api/app_context.h"
#include "imaging_sim/control.h"
#include "platform/abi/imaging_abi.h"
#include "platform/kernel.h"
#include "reliability/process_gauges.h"
#include "stress/stress_world.h"
#include "transport_sim/control.h"

namespace vortane::stress {
namespace {

struct Options {
  double seconds = 20;
  uint32_t epochs = 0xFFFFFFFF;
  uint32_t firstEpoch = 0;
  bool printPlan = false;
  bool sameEpoch = false;  // every epoch runs the first one's plans again
};

[[noreturn]] void usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--seconds S] [--epochs N] [--seed S] [--threads K] [--cameras N] [--steps N]\n"
               "          [--acts N] [--no-faults] [--first-epoch E] [--same-epoch] [--bound-ms M] [--print-plan]\n",
               program);
  std::exit(2);
}

Options parse(int argc, char** argv, World& w) {
  Options options;
  w.program = argv[0];
  w.shape.seed = std::random_device{}() % 1000000007u;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    const auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage(argv[0]);
      return argv[++i];
    };
    if (flag == "--seconds") options.seconds = std::atof(value());
    else if (flag == "--epochs") options.epochs = static_cast<uint32_t>(std::strtoul(value(), nullptr, 10));
    else if (flag == "--first-epoch") options.firstEpoch = static_cast<uint32_t>(std::strtoul(value(), nullptr, 10));
    else if (flag == "--seed") w.shape.seed = std::strtoull(value(), nullptr, 10);
    else if (flag == "--threads") w.shape.threads = std::atoi(value());
    else if (flag == "--cameras") w.shape.cameras = std::atoi(value());
    else if (flag == "--steps") w.shape.steps = std::atoi(value());
    else if (flag == "--acts") w.shape.acts = std::atoi(value());
    else if (flag == "--bound-ms") w.boundMs = static_cast<uint32_t>(std::strtoul(value(), nullptr, 10));
    else if (flag == "--no-faults") w.shape.faults = false;
    else if (flag == "--print-plan") options.printPlan = true;
    else if (flag == "--same-epoch") options.sameEpoch = true;
    else usage(argv[0]);
  }
  if (w.shape.threads < 1 || w.shape.cameras < 1 || w.shape.cameras > 64 || w.shape.steps < 1 ||
      w.shape.cameras < w.shape.threads) {
    usage(argv[0]);
  }
  return options;
}

// Small cameras of the four image kinds, fast enough that callbacks come
// often and slow enough that an epoch's imaging calls fit the call log.
struct CameraKind {
  const char* format;
  int32_t imageKind;
  int32_t width;
  int32_t height;
};
constexpr CameraKind kCameraKinds[] = {
    {"Mono8", VT_IMAGE_MONO8, 16, 12},
    {"RGB8Packed", VT_IMAGE_RGB24, 9, 7},
    {"Mono10", VT_IMAGE_MONO16, 8, 8},
    {"BayerBG8", VT_IMAGE_BAYER8, 12, 10},
};
constexpr double kFramesPerSecond = 250;

void setUp(World& w) {
  TsimReset();
  TsimClearCameras();
  IsimReset();
  IsimSetLiveView(0);
  for (int32_t d = 0; d < w.shape.cameras; ++d) {
    const CameraKind& kind = kCameraKinds[d % 4];
    TsimAddCamera(kind.format, kind.width, kind.height, kFramesPerSecond);
    auto share = std::make_unique<DigitizerShare>();
    share->number = d;
    share->imageKind = kind.imageKind;
    share->width = kind.width;
    share->height = kind.height;
    w.digitizers.push_back(std::move(share));
  }
  ImgAllocApplication(0, &w.application);
  ImgAllocSystem("M_DEFAULT", VT_DEFAULT, 0, &w.system);
  for (int t = 0; t <= w.shape.threads; ++t) w.threads.push_back(std::make_unique<CallRecord>());
}

void disarmFaults(const World& w) {
  TsimClearFaults();
  IsimFailAllocations(0, 0);
  for (auto kind : {platform::ResourceKind::Event, platform::ResourceKind::Thread,
                    platform::ResourceKind::CriticalSection}) {
    platform::failNextCreationsForTesting(kind, 0);
  }
  for (int32_t camera = 0; camera < w.shape.cameras; ++camera) {
    TsimReconnect(camera);
    TsimResumeFrames(camera);
  }
}

// The application set's objects that no release freed: IMappFreeDefault
// without a context frees nothing.
void freeSetLeftovers(const ApplicationSet& set) {
  IsimBufferInfo info{};
  if (set.image != 0 && IsimGetBufferInfo(set.image, &info) == 0) ImgFreeBuffer(set.image);
  if (set.display != 0 && IsimLiveObjects(ISIM_OBJECT_DISPLAY) > 0) ImgFreeDisplay(set.display);
  if (set.system != 0 && IsimLiveObjects(ISIM_OBJECT_SYSTEM) > 1) ImgFreeSystem(set.system);
  if (set.application != 0 && IsimLiveObjects(ISIM_OBJECT_APPLICATION) > 1) ImgFreeApplication(set.application);
}

template <typename Done>
bool waitUntil(Done&& done, uint32_t limitMs) {
  const uint32_t start = platform::tickCount();
  while (!done()) {
    if (platform::tickCount() - start > limitMs) return false;
    platform::sleepMs(1);
  }
  return true;
}

// Buffers freed so far, over every epoch: identifiers are never reused.
std::unordered_set<int32_t> gFreedBuffers;

// No put (ordinals 132, 927) or copy (116) names a buffer after its free
// (123) in the imaging library's call log.
void scanImagingLog(World& w) {
  const uint32_t count = IsimLogCount();
  if (count >= 65536) w.figures.logOverflows++;
  IsimCall call{};
  const auto freed = [](int32_t id) { return id != 0 && gFreedBuffers.count(id) != 0; };
  for (uint32_t i = 0; i < count; ++i) {
    if (IsimLogEntry(i, &call) != 0) continue;
    if (call.ordinal == 123) gFreedBuffers.insert(call.args[0]);
    if ((call.ordinal == 132 || call.ordinal == 927) && freed(call.args[0])) {
      fail("a put reached buffer " + std::to_string(call.args[0]) + " after its free by " + whoFreed(call.args[0]));
    }
    if (call.ordinal == 116 && (freed(call.args[0]) || freed(call.args[1]))) {
      const int32_t buffer = freed(call.args[0]) ? call.args[0] : call.args[1];
      fail("a copy from " + std::to_string(call.args[0]) + " into " + std::to_string(call.args[1]) +
           " reached buffer " + std::to_string(buffer) + " after its free by " + whoFreed(buffer));
    }
  }
  IsimLogClear();
  TsimLogClear();
}

#if defined(_WIN32)
// Wine counts no handles: the gauge is the slot of the next handle given
// out, which the stand-ins' and the runtime's locks move up by a slot or
// two as they first meet contention, whichever epoch that is in. A leak of
// one handle an epoch passes this within a few dozen epochs.
constexpr int kHandleSlack = 16;
#else
constexpr int kHandleSlack = 0;
#endif

// Releases everything the epoch left and checks that nothing is left.
void endEpoch(World& w, std::optional<testing::ProcessGauges>& baseline) {
  CallRecord& record = *w.threads.back();
  disarmFaults(w);
  {
    InCall in(record, "IMappFreeDefault at the epoch's end", 0);
    if (w.setHeld.exchange(false)) {
      IMappFreeDefault(w.set.application, w.set.system, w.set.display, 0, w.set.image);
    } else {
      IMappFreeDefault(0, 0, 0, 0, 0);
    }
  }
  // A callback's release with the set's ids frees nothing when it finds no
  // context.
  freeSetLeftovers(w.set);
  w.set = {};
  for (const auto& share : w.digitizers) {
    const int32_t buffer = share->buffer.exchange(0);
    if (buffer != 0 && !share->bufferIsSetImage.load()) freeBuffer(buffer, "the coordinator at the epoch's end");
    share->bufferIsSetImage.store(false);
  }
  if (gAppContext.load() != nullptr) fail("a context is left after IMappFreeDefault");
  if (TsimLiveHandles(-1) != 0) fail(std::to_string(TsimLiveHandles(-1)) + " transport handles left open");
  if (IsimLiveObjects(-1) != 2) {
    fail(std::to_string(IsimLiveObjects(-1) - 2) + " imaging-library objects left besides the stress's own");
  }
  // The first epoch's end is the baseline: the stand-ins, the runtime and
  // Wine make threads and handles of their own on first use.
  if (!baseline) {
    baseline = testing::readProcessGauges();
  } else {
    const testing::ProcessGauges& before = *baseline;
    InCall in(record, "waiting for the threads and handles to settle", 0);
    if (!waitUntil([&] { return testing::readProcessGauges().threads <= before.threads; }, 10000)) {
      fail(std::to_string(testing::readProcessGauges().threads) + " threads against " +
           std::to_string(before.threads) + " before");
    }
    if (!waitUntil([&] { return testing::readProcessGauges().handles <= before.handles + kHandleSlack; }, 10000)) {
      fail(std::to_string(testing::readProcessGauges().handles) + " handles against " +
           std::to_string(before.handles) + " before");
    }
    w.figures.handleRise = std::max<int64_t>(w.figures.handleRise, testing::readProcessGauges().handles - before.handles);
  }
  scanImagingLog(w);
}

void printPlan(const EpochPlan& plan, uint32_t epoch) {
  std::printf("epoch %u: application defaults: %s, thread 1 %u us later\n", epoch, describe(plan.defaults),
              plan.contestDelayUs);
  for (size_t t = 0; t < plan.threads.size(); ++t) {
    for (size_t i = 0; i < plan.threads[t].size(); ++i) {
      std::printf("  thread %zu step %zu: %s\n", t, i, describe(plan.threads[t][i]).c_str());
    }
  }
  for (size_t d = 0; d < plan.actions.size(); ++d) {
    for (size_t i = 0; i < plan.actions[d].size(); ++i) {
      std::printf("  d%zu act %zu: %s\n", d, i, describe(plan.actions[d][i], static_cast<int32_t>(d)).c_str());
    }
  }
}

int run(int argc, char** argv) {
  World& w = world();
  const Options options = parse(argc, argv, w);
  setUp(w);
  std::printf("stress: seed %llu, %d threads, %d cameras, %s\n", static_cast<unsigned long long>(w.shape.seed),
              w.shape.threads, w.shape.cameras, w.shape.faults ? "faults on" : "no faults");
  std::fflush(stdout);

  Barriers barriers(w.shape.threads + 1);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < w.shape.threads; ++t) {
    threads.emplace_back([&, t] { runApplicationThread(t, barriers, stop); });
  }
  startWatchdog();
  std::optional<testing::ProcessGauges> baseline;

  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  uint32_t epochs = 0;
  for (uint32_t epoch = options.firstEpoch; epochs < options.epochs && elapsed() < options.seconds; ++epoch) {
    w.epoch = options.sameEpoch ? options.firstEpoch : epoch;
    w.plan = makeEpochPlan(w.shape, w.epoch);
    if (options.printPlan) printPlan(w.plan, w.epoch);
    for (const auto& share : w.digitizers) {
      share->acts = w.plan.actions[share->number];
      share->nextAct.store(0);
      share->hook.step.store(-1);
    }
    for (const auto& record : w.threads) record->step.store(-1);
    w.ending.store(false);
    barriers.start.arriveAndWait();
    barriers.end.arriveAndWait();
    endEpoch(w, baseline);
    ++epochs;
  }
  stop.store(true);
  barriers.start.arriveAndWait();
  for (std::thread& thread : threads) thread.join();
  stopWatchdog();
  ImgFreeSystem(w.system);
  ImgFreeApplication(w.application);

  const Figures& f = w.figures;
  std::printf(
      "stress: passed: %u epochs in %.1f s, seed %llu; %llu calls from %d application threads, %llu callbacks "
      "making %llu calls, %llu faults, %llu releases from callbacks, %llu buffers freed after a callback's halt, "
      "%llu contests for digitizer 0, %llu epochs whose call log overflowed, handle gauge %+lld\n",
      epochs, elapsed(), static_cast<unsigned long long>(w.shape.seed),
      static_cast<unsigned long long>(f.calls.load()), w.shape.threads,
      static_cast<unsigned long long>(f.callbacks.load()), static_cast<unsigned long long>(f.callbackCalls.load()),
      static_cast<unsigned long long>(f.faults.load()), static_cast<unsigned long long>(f.callbackReleases.load()),
      static_cast<unsigned long long>(f.buffersFreedAfterHalt.load()),
      static_cast<unsigned long long>(f.contests.load()), static_cast<unsigned long long>(f.logOverflows.load()),
      static_cast<long long>(f.handleRise));
  return 0;
}

}  // namespace
}  // namespace vortane::stress

int main(int argc, char** argv) { return vortane::stress::run(argc, argv); }
