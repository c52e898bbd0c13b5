// How many cameras one process keeps up with: 1920x1200 Mono8 cameras at
// 200 frames/s, added one at a time, each grabbing continuously with
// processing on (mirror both ways, sharpen 50, negative) and a frame-end
// hook, until the library's stream statistics show the first frame that
// came while no grab was waiting. Beside each step: the memory copy
// bandwidth measured in the same run, and the bytes the path copies per
// frame, so that a step reads as a fraction of what the memory system
// allows. Runs natively and, as the Windows build, under Wine.
// Usage: camera_scaling [most_cameras [seconds]]   (defaults 32 and 2)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

#include "imaging_sim/control.h"
#include "imaging_abi.h"
#include "source_bytes.h"
#include "transport_sim/control.h"
#include "vortane/vortane.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1200;
constexpr double kFps = 200.0;
constexpr size_t kFrameBytes = size_t{kWidth} * kHeight;
// Frame copies per frame: the camera stand-in rendering into the stream
// buffer, the acquisition thread's copy into the camera's frame buffer, the
// transforms' one pass into the digitizer's frame, the put into the
// application's buffer and the copy into a hook buffer.
constexpr int kCopiesPerFrame = 5;
constexpr double kWarmUpSeconds = 0.5;
constexpr size_t kArenaBytes = size_t{256} << 20;  // cold frames for the bandwidth

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Bytes per second that `threads` threads copy together with memcpy, frame
// by frame through arenas of their own larger than any cache; the best of
// three passes.
double copyBandwidth(int threads) {
  const size_t arena = kArenaBytes / static_cast<size_t>(threads) / kFrameBytes * kFrameBytes;
  std::vector<std::vector<uint8_t>> sources, destinations;
  for (int t = 0; t < threads; ++t) {
    sources.emplace_back(arena);
    destinations.emplace_back(arena, 0);
    for (size_t i = 0; i < arena; ++i) sources.back()[i] = vortane::bench::fullRangeByte(i);
  }
  double best = 0;
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<std::thread> workers;
    const auto start = Clock::now();
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        for (size_t at = 0; at < arena; at += kFrameBytes) {
          std::memcpy(destinations[t].data() + at, sources[t].data() + at, kFrameBytes);
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
    best = std::max(best, static_cast<double>(arena) * threads / secondsSince(start));
  }
  return best;
}

// The processors this process may run on (taskset or its Windows affinity).
int availableProcessors() {
#if defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
    int count = 0;
    for (; process != 0; process &= process - 1) ++count;
    if (count > 0) return count;
  }
#else
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int32_t VT_CALL countFrame(int32_t, int32_t, void* frames) {
  static_cast<std::atomic<uint64_t>*>(frames)->fetch_add(1, std::memory_order_relaxed);
  return 0;
}

// One camera's digitizer with processing on, grabbing into its own buffer.
class Grabber {
 public:
  Grabber(int32_t system, int32_t number) {
    if (IMdigAlloc(system, number, 0, 0, &id_) < 0) {
      std::fprintf(stderr, "IMdigAlloc of camera %d failed\n", number);
      std::exit(1);
    }
    ImgAllocBuffer2d(system, kWidth, kHeight, 8, 0x34, &buffer_);
    IMdigControl(id_, VT_CTL_MIRROR_X, VT_MIRROR_ON);
    IMdigControl(id_, VT_CTL_MIRROR_Y, VT_MIRROR_ON);
    IMdigControl(id_, VT_CTL_SHARPEN, 50);
    IMdigControl(id_, VT_CTL_INVERT, VT_ON);
    IMdigHookFunction(id_, VT_HOOK_FRAME_END, countFrame, &frames_);
    IMdigGrabContinuous(id_, buffer_);
  }
  ~Grabber() {
    IMdigFree(id_);
    ImgFreeBuffer(buffer_);
  }
  Grabber(const Grabber&) = delete;
  Grabber& operator=(const Grabber&) = delete;

  void resetStatistics() const { IMdigControl(id_, VT_CTL_STAT_RESET, 0); }
  VtStreamStatistics statistics() const {
    VtStreamStatistics counted{};
    IMdigInquire(id_, VT_INQ_STAT_ALL, &counted);
    return counted;
  }

 private:
  int32_t id_ = -1;
  int32_t buffer_ = 0;
  std::atomic<uint64_t> frames_{0};  // the hook thread counts
};

struct Step {
  uint64_t delivered = 0, taken = 0, dropped = 0, notSent = 0;
};

uint64_t notSentBy(int32_t camera) {
  TsimFrameStats stats{};
  TsimGetFrameStats(camera, &stats);
  return stats.lost;
}

// Every grabber's statistics over `seconds`, after a warm-up, and the
// frames the stand-in cameras could not send meanwhile.
Step measure(const std::vector<std::unique_ptr<Grabber>>& grabbers, double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUpSeconds));
  std::vector<uint64_t> notSentBefore;
  for (size_t i = 0; i < grabbers.size(); ++i) {
    grabbers[i]->resetStatistics();
    notSentBefore.push_back(notSentBy(static_cast<int32_t>(i)));
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  Step step;
  for (size_t i = 0; i < grabbers.size(); ++i) {
    const VtStreamStatistics counted = grabbers[i]->statistics();
    step.delivered += counted.framesDelivered;
    step.taken += counted.framesTaken;
    step.dropped += counted.droppedNoRequest + counted.droppedTooEarly + counted.droppedUnreadable;
    step.notSent += notSentBy(static_cast<int32_t>(i)) - notSentBefore[i];
  }
  return step;
}

}  // namespace

int main(int argc, char** argv) {
  const int mostCameras = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 64) : 32;
  const double seconds = argc > 2 ? std::max(0.5, std::atof(argv[2])) : 2.0;
  const int processors = availableProcessors();
  const double oneThread = copyBandwidth(1);
  const double allThreads = copyBandwidth(processors);
  const double bytesPerFrame = static_cast<double>(kCopiesPerFrame * kFrameBytes);
  std::printf("memcpy bandwidth: %.1f GB/s on 1 thread, %.1f GB/s on %d threads\n", oneThread / 1e9,
              allThreads / 1e9, processors);
  std::printf("per frame: %d copies of %zu bytes, %.1f MB; one camera at %.0f fps: %.2f GB/s\n", kCopiesPerFrame,
              kFrameBytes, bytesPerFrame / 1e6, kFps, bytesPerFrame * kFps / 1e9);
  std::printf("%7s %9s %9s %8s %8s %10s %10s\n", "cameras", "delivered", "taken", "dropped", "not-sent", "GB/s",
              "of-memcpy");

  int32_t application = 0, system = 0;
  ImgAllocApplication(0, &application);
  ImgAllocSystem("M_DEFAULT", VT_DEFAULT, 0, &system);
  TsimClearCameras();
  for (int i = 0; i < mostCameras; ++i) TsimAddCamera("Mono8", kWidth, kHeight, kFps);
  std::vector<std::unique_ptr<Grabber>> grabbers;
  int keptUp = 0;
  bool dropped = false;
  for (int cameras = 1; cameras <= mostCameras && !dropped; ++cameras) {
    grabbers.push_back(std::make_unique<Grabber>(system, cameras - 1));
    const Step step = measure(grabbers, seconds);
    const double copied = static_cast<double>(step.delivered) * bytesPerFrame / seconds;
    std::printf("%7d %9llu %9llu %8llu %8llu %10.2f %10.2f\n", cameras, static_cast<unsigned long long>(step.delivered),
                static_cast<unsigned long long>(step.taken), static_cast<unsigned long long>(step.dropped),
                static_cast<unsigned long long>(step.notSent), copied / 1e9, copied / allThreads);
    std::fflush(stdout);
    dropped = step.dropped > 0 || step.notSent > 0;
    if (!dropped) keptUp = cameras;
  }
  if (dropped) {
    std::printf("kept up with %d camera%s; the first dropped frame with %d\n", keptUp, keptUp == 1 ? "" : "s",
                keptUp + 1);
  } else {
    std::printf("kept up with all %d cameras\n", keptUp);
  }
  grabbers.clear();
  IMappFreeDefault(0, 0, 0, 0, 0);
  ImgFreeSystem(system);
  ImgFreeApplication(application);
  return 0;
}
