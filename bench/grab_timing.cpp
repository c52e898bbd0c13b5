// Times the grab paths through VORTANE's exports against the stand-in
// camera, with std::chrono alone so that the native build and the Windows
// build under Wine can both run it:
//   - frames per second of single grabs (IMdigGrab in a loop) and of a
//     continuous grab (frame-end hooks counted), on a free-running camera
//     far faster than the path, next to the memcpy limit of the copies the
//     path makes and, with post-processing on, the limit of those copies and
//     the transforms' own times together;
//   - latency from the software trigger to IMdigGrab returning and to the
//     frame-end hook (the stand-in stamps no frame completion that a caller
//     could read; the trigger time comes from its call log);
//   - the process CPU time of one allocated, idle digitizer on a 60 fps
//     camera;
//   - puts per second of eight 1920x1200 Mono8 cameras at 200 frames/s
//     grabbing continuously in one process with processing on, against the
//     frames they send.
// Usage: grab_timing [repeats [rows]]   (repeats default 3; each figure is
// the median; processing off and on run in pairs, and the "on/off" columns
// give the median of the pairs' ratios; with `rows`, only the frames whose
// "WxH kind" contains it, e.g. "1920x1200 Rgb24", and neither the idle nor
// the several cameras)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include "imaging/frame_transforms.h"
#include "imaging/image_kind.h"
#include "imaging_abi.h"
#include "imaging_sim/control.h"
#include "source_bytes.h"
#include "transport_sim/control.h"
#include "vortane/vortane.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFreeRunFps = 1e6;        // the camera never limits the path
constexpr double kIdleFps = 60.0;
constexpr double kMeasureSeconds = 0.4;    // per throughput figure
constexpr int kMinFrames = 10;
constexpr int kLatencySamples = 150;
constexpr double kLatencySeconds = 1.0;    // fewer samples when frames are slow
constexpr uint32_t kSoftwareTriggerFeature = 0x164;
constexpr int32_t kPacedTriggerRate = 200;  // per second: leaves every frame-end hook time to run
constexpr size_t kArenaBytes = size_t{128} << 20;  // cold frames for memcpy and transforms

struct Size {
  int32_t width, height;
};
constexpr Size kSizes[] = {{640, 480}, {1920, 1200}, {2448, 2048}};

struct Kind {
  const char* pixelFormat;
  const char* name;
  int32_t imageKind;
  int32_t bytesPerPixel;
};
constexpr Kind kKinds[] = {{"Mono8", "Mono8", VT_IMAGE_MONO8, 1},
                           {"Mono10", "Mono16", VT_IMAGE_MONO16, 2},
                           {"RGB8Packed", "Rgb24", VT_IMAGE_RGB24, 3},
                           {"BayerBG8", "Bayer8", VT_IMAGE_BAYER8, 1}};

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

uint64_t nowUs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count());
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

// ---- Cold-frame speeds of memcpy and of the transforms ----

struct Arenas {
  std::vector<uint8_t> sources = std::vector<uint8_t>(kArenaBytes);
  std::vector<uint8_t> destinations = std::vector<uint8_t>(kArenaBytes, 0);
  Arenas() {
    for (size_t i = 0; i < kArenaBytes; ++i) sources[i] = vortane::bench::tenBitSampleByte(i);
  }
};

// The best seconds per frame of run(source, destination) over passes through
// the arenas, every frame a cold one.
template <class Run>
double secondsPerFrame(Arenas& arenas, size_t frameBytes, Run run) {
  const size_t frames = std::max<size_t>(kArenaBytes / frameBytes, 1);
  double best = 1e9;
  for (int pass = 0; pass < 3; ++pass) {
    const auto start = Clock::now();
    for (size_t i = 0; i < frames; ++i) {
      run(arenas.sources.data() + i * frameBytes, arenas.destinations.data() + i * frameBytes);
    }
    best = std::min(best, secondsSince(start) / static_cast<double>(frames));
  }
  return best;
}

struct FrameCosts {
  double copy = 0;        // one memcpy of the frame
  double transforms = 0;  // mirror both axes, sharpen 50 and the negative in the path's one pass
};

FrameCosts measureFrameCosts(Arenas& arenas, const Size& size, const Kind& kind) {
  const size_t bytes = size_t(size.width) * size.height * kind.bytesPerPixel;
  const int32_t w = size.width, h = size.height, k = kind.imageKind;
  FrameCosts costs;
  costs.copy = secondsPerFrame(arenas, bytes, [&](uint8_t* s, uint8_t* d) { std::memcpy(d, s, bytes); });
  costs.transforms = secondsPerFrame(arenas, bytes, [&](uint8_t* s, uint8_t* d) {
    vortane::TransformFrame(s, d, w, h, k, vortane::FrameSteps{vortane::kMirrorBoth, 50, true});
  });
  return costs;
}

// ---- The digitizer under test ----

// Frame-end hook: counts frames and, while recording, stamps them.
struct HookData {
  std::atomic<int> frames{0};
  std::atomic<bool> recording{false};
  std::vector<uint64_t> stampsUs = std::vector<uint64_t>(kLatencySamples + 16);
  std::atomic<size_t> stamped{0};
};

int32_t VT_CALL onFrameEnd(int32_t, int32_t, void* user) {
  auto& data = *static_cast<HookData*>(user);
  if (data.recording.load(std::memory_order_relaxed)) {
    const size_t index = data.stamped.load(std::memory_order_relaxed);
    if (index < data.stampsUs.size()) {
      data.stampsUs[index] = nowUs();
      data.stamped.store(index + 1);
    }
  }
  data.frames.fetch_add(1);
  return 0;
}

int32_t allocateBuffer(int32_t system, const Kind& kind, const Size& size) {
  int32_t id = 0;
  switch (kind.imageKind) {
    case VT_IMAGE_MONO8: ImgAllocBuffer2d(system, size.width, size.height, 8, 0x34, &id); break;
    case VT_IMAGE_MONO16: ImgAllocBuffer2d(system, size.width, size.height, 16, 0x34, &id); break;
    case VT_IMAGE_RGB24: ImgAllocBufferColor(system, 3, size.width, size.height, 8, 0x20034, &id); break;
    default: ImgAllocBufferColor(system, 1, size.width, size.height, 8, 0x34, &id); break;
  }
  return id;
}

class Digitizer {
 public:
  Digitizer(int32_t system, bool processing, int32_t number = 0) {
    if (IMdigAlloc(system, number, 0, 0, &id_) < 0) {
      std::fprintf(stderr, "IMdigAlloc failed\n");
      std::exit(1);
    }
    IMdigControl(id_, VT_CTL_GRAB_TIMEOUT, 5000);
    if (processing) {
      IMdigControl(id_, VT_CTL_MIRROR_X, VT_MIRROR_ON);
      IMdigControl(id_, VT_CTL_MIRROR_Y, VT_MIRROR_ON);
      IMdigControl(id_, VT_CTL_SHARPEN, 50);
      IMdigControl(id_, VT_CTL_INVERT, VT_ON);
    }
    IMdigHookFunction(id_, VT_HOOK_FRAME_END, onFrameEnd, &hook_);
  }
  ~Digitizer() { IMdigFree(id_); }
  int32_t id() const { return id_; }
  Digitizer(const Digitizer&) = delete;
  Digitizer& operator=(const Digitizer&) = delete;

  void useSoftwareTrigger() {
    IMdigControl(id_, VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_SOFTWARE);
    IMdigControl(id_, VT_CTL_TRIGGER_MODE, VT_ON);
  }

  // Frames per second of IMdigGrab in a loop.
  double singleRate(int32_t buffer) {
    for (int i = 0; i < 3; ++i) IMdigGrab(id_, buffer);
    int frames = 0;
    const auto start = Clock::now();
    while (frames < kMinFrames || secondsSince(start) < kMeasureSeconds) {
      if (IMdigGrab(id_, buffer) >= 0) ++frames;
    }
    return frames / secondsSince(start);
  }

  // Frame-end hooks per second of a continuous grab.
  double continuousRate(int32_t buffer) {
    IMdigGrabContinuous(id_, buffer);
    waitFrames(3);
    const int first = hook_.frames.load();
    const auto start = Clock::now();
    while (hook_.frames.load() - first < kMinFrames || secondsSince(start) < kMeasureSeconds) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double rate = (hook_.frames.load() - first) / secondsSince(start);
    IMdigHalt(id_);
    return rate;
  }

  // Milliseconds from just before IMdigGrab (which fires the software
  // trigger) to its return.
  std::vector<double> singleLatencies(int32_t buffer) {
    for (int i = 0; i < 3; ++i) IMdigGrab(id_, buffer);
    std::vector<double> latencies;
    const auto start = Clock::now();
    while (latencies.size() < size_t{kLatencySamples} &&
           (latencies.size() < size_t{kMinFrames} || secondsSince(start) < kLatencySeconds)) {
      const auto before = Clock::now();
      if (IMdigGrab(id_, buffer) >= 0) latencies.push_back(secondsSince(before) * 1e3);
    }
    return latencies;
  }

  // Milliseconds from each software trigger of a continuous grab (its time
  // in the stand-in's call log) to the frame-end hook of its frame. The
  // triggers are paced after each frame, so that no frame ends during a
  // callback and hook i belongs to trigger i; a run where the counts still
  // disagree is left out.
  std::vector<double> continuousLatencies(int32_t buffer) {
    IMdigControl(id_, VT_CTL_TRIGGER_RATE, kPacedTriggerRate);
    IMdigControl(id_, VT_CTL_TRIGGER_PACING, VT_ON);
    hook_.stamped = 0;
    hook_.recording = true;
    TsimLogClear();
    IMdigGrabContinuous(id_, buffer);
    const auto start = Clock::now();
    while (hook_.stamped.load() < size_t{kLatencySamples} &&
           (hook_.stamped.load() < size_t{kMinFrames} || secondsSince(start) < kLatencySeconds)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    IMdigHalt(id_);
    hook_.recording = false;
    const std::vector<uint64_t> triggers = softwareTriggerTimes();
    const size_t hooks = hook_.stamped.load();
    std::vector<double> latencies;
    if (triggers.size() < hooks || triggers.size() > hooks + 1) {
      std::fprintf(stderr, "continuous latency: %zu triggers for %zu hooks, run left out\n", triggers.size(), hooks);
      return latencies;
    }
    for (size_t i = 0; i < hooks; ++i) {
      latencies.push_back(static_cast<double>(hook_.stampsUs[i] - triggers[i]) / 1e3);
    }
    return latencies;
  }

 private:
  void waitFrames(int count) {
    const int first = hook_.frames.load();
    while (hook_.frames.load() - first < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  static std::vector<uint64_t> softwareTriggerTimes() {
    std::vector<uint64_t> times;
    TsimCall call{};
    for (uint32_t i = 0; i < TsimLogCount(); ++i) {
      if (TsimLogEntry(i, &call) == 0 && std::strcmp(call.function, "RegSetData") == 0 &&
          call.featureId == kSoftwareTriggerFeature) {
        times.push_back(call.timeUs);
      }
    }
    return times;
  }

  int32_t id_ = -1;
  HookData hook_;
};

// ---- One row of the table ----

struct Row {
  double rate = 0;
  double copyLimit = 0;      // the path's copies at cold memcpy speed
  double combinedLimit = 0;  // the copies and the transforms (processing on)
  double latencyP50 = 0, latencyP99 = 0, latencyBudget = 0;
  size_t latencySamples = 0;
  double pairedRate = 0, pairedLatency = 0;  // processing on: on / off, median of the pairs
};

// Copies per frame: stream buffer to frameBuffer, frameBuffer to frame
// memory, the put; the hook-buffer copy in a continuous grab. With
// processing on, the one pass of the transforms comes on top.
int copiesOf(bool continuous) { return 3 + (continuous ? 1 : 0); }

const char* verdict(bool met) { return met ? "met" : "NOT-met"; }

// Rate: at least 0.8 of the limit (the copies with processing off, the copies
// and the transforms with it on). Latency: median within the budget, 99th
// percentile within 4 ms more. Rows with processing on end with the paired
// ratios of their rate and of their median latency against processing off.
void printRow(const Size& size, const Kind& kind, bool continuous, bool processing, const Row& row) {
  const double limit = processing ? row.combinedLimit : row.copyLimit;
  const bool latencyMet = row.latencyP50 <= row.latencyBudget && row.latencyP99 <= row.latencyBudget + 4.0;
  std::printf("%4dx%-4d %-6s %-10s %-3s %8.1f %9.1f %6.2f %9.1f %6.2f %7.2f %7.2f %7.2f %4zu %-7s %-9s", size.width,
              size.height, kind.name, continuous ? "continuous" : "single", processing ? "on" : "off", row.rate,
              row.copyLimit, row.rate / row.copyLimit, row.combinedLimit, row.rate / limit, row.latencyP50,
              row.latencyP99, row.latencyBudget, row.latencySamples, verdict(row.rate >= 0.8 * limit),
              row.latencySamples == 0 ? "unmatched" : verdict(latencyMet));
  if (processing) {
    std::printf(" %6.2f %6.2f\n", row.pairedRate, row.pairedLatency);
  } else {
    std::printf(" %6s %6s\n", "-", "-");
  }
}

// The median over the repeats of on[r] / off[r]: pairs of runs taken one
// right after the other, so that a change of the machine's state between
// repeats (where the frames land in the caches, the host's other guests)
// moves both figures of a pair alike. A pair with a figure of 0 (a latency
// run left out) is left out too.
double pairedRatio(const std::vector<double>& on, const std::vector<double>& off) {
  std::vector<double> ratios;
  for (size_t r = 0; r < on.size() && r < off.size(); ++r) {
    if (on[r] > 0 && off[r] > 0) ratios.push_back(on[r] / off[r]);
  }
  return median(ratios);
}

// Each mode runs its repeats as pairs of processing off and on, in turn
// (off first in even repeats, on first in odd ones).
void measureSizeKind(int32_t system, Arenas& arenas, const Size& size, const Kind& kind, int repeats) {
  const FrameCosts costs = measureFrameCosts(arenas, size, kind);
  TsimClearCameras();
  TsimAddCamera(kind.pixelFormat, size.width, size.height, kFreeRunFps);
  const int32_t buffer = allocateBuffer(system, kind, size);
  for (const bool continuous : {false, true}) {
    std::vector<double> rates[2];
    std::vector<double> latencies[2];
    std::vector<double> latencyMedians[2];
    for (int r = 0; r < repeats; ++r) {
      for (const bool second : {false, true}) {
        const bool processing = second != (r % 2 == 1);
        Digitizer digitizer(system, processing);
        rates[processing].push_back(continuous ? digitizer.continuousRate(buffer) : digitizer.singleRate(buffer));
        digitizer.useSoftwareTrigger();
        const std::vector<double> run =
            continuous ? digitizer.continuousLatencies(buffer) : digitizer.singleLatencies(buffer);
        latencies[processing].insert(latencies[processing].end(), run.begin(), run.end());
        latencyMedians[processing].push_back(percentile(run, 0.5));  // 0 when left out
      }
    }
    const int copies = copiesOf(continuous);
    for (const bool processing : {false, true}) {
      Row row;
      row.rate = median(rates[processing]);
      row.copyLimit = 1.0 / (copies * costs.copy);
      row.combinedLimit = 1.0 / (copies * costs.copy + costs.transforms);
      row.latencyP50 = percentile(latencies[processing], 0.5);
      row.latencyP99 = percentile(latencies[processing], 0.99);
      // 1 ms, plus the copies up to the hook (or the return), plus the
      // transforms, plus one frame's rendering by the stand-in (counted as a
      // copy), which the trigger-based measurement includes.
      const double pathSeconds = copies * costs.copy + (processing ? costs.transforms : 0) + costs.copy;
      row.latencyBudget = 1.0 + pathSeconds * 1e3;
      row.latencySamples = latencies[processing].size();
      if (processing) {
        row.pairedRate = pairedRatio(rates[true], rates[false]);
        row.pairedLatency = pairedRatio(latencyMedians[true], latencyMedians[false]);
      }
      printRow(size, kind, continuous, processing, row);
    }
    std::fflush(stdout);
  }
  ImgFreeBuffer(buffer);
}

// ---- Several cameras in one process ----

constexpr int kCameras = 8;
constexpr Size kCameraSize{1920, 1200};
constexpr double kCameraFps = 200.0;
constexpr double kCamerasSeconds = 2.0;

uint32_t putsInto(int32_t buffer) {
  IsimBufferInfo info{};
  IsimGetBufferInfo(buffer, &info);
  return info.writeCount;
}

// Puts per second into the buffers of kCameras digitizers grabbing at once,
// processing on.
double camerasPutRate(int32_t system) {
  TsimClearCameras();
  for (int i = 0; i < kCameras; ++i) TsimAddCamera("Mono8", kCameraSize.width, kCameraSize.height, kCameraFps);
  std::vector<std::unique_ptr<Digitizer>> digitizers;
  std::vector<int32_t> buffers;
  for (int i = 0; i < kCameras; ++i) {
    digitizers.push_back(std::make_unique<Digitizer>(system, true, i));
    buffers.push_back(allocateBuffer(system, kKinds[0], kCameraSize));
  }
  for (int i = 0; i < kCameras; ++i) IMdigGrabContinuous(digitizers[i]->id(), buffers[i]);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  uint64_t before = 0;
  for (int32_t buffer : buffers) before += putsInto(buffer);
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(kCamerasSeconds));
  uint64_t after = 0;
  for (int32_t buffer : buffers) after += putsInto(buffer);
  const double rate = static_cast<double>(after - before) / secondsSince(start);
  for (int i = 0; i < kCameras; ++i) IMdigHalt(digitizers[i]->id());
  digitizers.clear();
  for (int32_t buffer : buffers) ImgFreeBuffer(buffer);
  return rate;
}

// ---- Idle camera ----

double processCpuSeconds() {
#if defined(_WIN32)
  FILETIME creation, exit, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
  const auto toSeconds = [](const FILETIME& t) {
    return static_cast<double>((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime) * 1e-7;
  };
  return toSeconds(kernel) + toSeconds(user);
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
#endif
}

// Percent of one core the process uses over 2 s with one allocated digitizer
// that does not grab, on a 60 fps camera.
double idleCpuPercent(int32_t system) {
  TsimClearCameras();
  TsimAddCamera("Mono8", 640, 480, kIdleFps);
  int32_t id = -1;
  IMdigAlloc(system, 0, 0, 0, &id);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double cpuBefore = processCpuSeconds();
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double percent = (processCpuSeconds() - cpuBefore) / secondsSince(start) * 100.0;
  IMdigFree(id);
  return percent;
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string rows = argc > 2 ? argv[2] : "";
  int32_t application = 0, system = 0;
  ImgAllocApplication(0, &application);
  ImgAllocSystem("M_DEFAULT", VT_DEFAULT, 0, &system);
  if (system == 0) {
    std::fprintf(stderr, "no imaging-library system\n");
    return 1;
  }
  Arenas arenas;

  if (rows.empty()) {
    std::vector<double> idle;
    for (int r = 0; r < repeats; ++r) idle.push_back(idleCpuPercent(system));
    std::printf("idle digitizer, 60 fps camera: %.2f %% of a core (median of %d)\n", median(idle), repeats);
  }
  std::printf("%-9s %-6s %-10s %-3s %8s %9s %6s %9s %6s %7s %7s %7s %4s %-7s %-9s %6s %6s\n", "size", "kind", "mode",
              "pp", "fps", "copyfps", "ratio", "limitfps", "ratio", "p50ms", "p99ms", "budget", "n", "rate", "latency",
              "on/off", "p50o/o");
  for (const Size& size : kSizes) {
    for (const Kind& kind : kKinds) {
      const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height) + " " + kind.name;
      if (name.find(rows) != std::string::npos) measureSizeKind(system, arenas, size, kind, repeats);
    }
  }
  if (rows.empty()) {
    std::vector<double> camerasRates;
    for (int r = 0; r < repeats; ++r) camerasRates.push_back(camerasPutRate(system));
    const double sent = kCameras * kCameraFps;
    std::printf("%d cameras %dx%d Mono8 at %.0f fps, processing on: %.0f puts/s of %.0f sent (%.2f, median of %d)\n",
                kCameras, kCameraSize.width, kCameraSize.height, kCameraFps, median(camerasRates), sent,
                median(camerasRates) / sent, repeats);
  }
  IMappFreeDefault(0, 0, 0, 0, 0);
  ImgFreeSystem(system);
  ImgFreeApplication(application);
  return 0;
}
