// Frame transforms on cold frames against memcpy of the same frame (the
// memory's limit) and OpenCV's nearest equivalents, single-threaded. Prints
// Google Benchmark's results and then one table of megapixels per second
// with the ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "imaging/frame_transforms.h"
#include "imaging/image_kind.h"
#include "grab/row_band_pool.h"
#include "support/imaging/transform_path_lookup.h"
#include "source_bytes.h"

namespace {

using namespace vortane;

// The pool of the banded rows, started on first use: null on a machine with
// no processor to spare.
RowBandPool* bandPool() {
  static const std::unique_ptr<RowBandPool> pool =
      RowBandPool::spareProcessors() > 0 ? RowBandPool::create(RowBandPool::spareProcessors()) : nullptr;
  return pool.get();
}

struct Size {
  int32_t width, height;
};
constexpr Size kSizes[] = {{640, 480}, {1920, 1200}, {2448, 2048}};

// One frame's fused pass, a band at a time.
struct BandedTransform {
  const uint8_t* source;
  uint8_t* destination;
  Size size;
  int32_t kind;
  FrameSteps steps;

  static void run(const void* argument, int32_t firstRow, int32_t endRow) noexcept {
    const auto& f = *static_cast<const BandedTransform*>(argument);
    TransformRows(f.source, f.destination, f.size.width, f.size.height, f.kind, f.steps, firstRow, endRow);
  }
};

struct Kind {
  const char* name;
  int32_t code;
  int32_t bytesPerPixel;
  int cvType;
};
constexpr Kind kKinds[] = {{"Mono8", ImageKindMono8, 1, CV_8UC1},
                           {"Mono16", ImageKindMono16, 2, CV_16UC1},
                           {"Rgb24", ImageKindRgb24, 3, CV_8UC3},
                           {"Bayer8", ImageKindBayer8, 1, CV_8UC1}};

// Sources and destinations are taken in turn from arenas of 256 MB each,
// several times the last-level cache, so every call meets cold frames. The
// sources hold 16-bit samples below 1024 (see source_bytes.h); a second
// source arena spans the whole 16-bit range.
//
// The arenas lie one after the other in one allocation, each kArenaSkew
// after the end of the one before: a frame and its destination at a
// distance of a large power of two (as 256 MB arenas in separate
// allocations can be) meet in the memory system, which serves the two
// streams at a fraction of its speed (a pass reading rows top to bottom ran
// at 0.2 to 0.35 × memcpy there, against 0.5 at any other distance tried).
// Frames in the grab path are allocated apart and sit at no such distance.
constexpr size_t kArenaBytes = size_t{256} << 20;
constexpr size_t kArenaSkew = (size_t{1} << 20) + 72 * 1024;

class Arenas {
 public:
  Arenas() : storage_(3 * (kArenaBytes + kArenaSkew)) {
    for (size_t i = 0; i < kArenaBytes; ++i) {
      arena(kFullRangeSource)[i] = bench::fullRangeByte(i);
      arena(kSource)[i] = bench::tenBitSampleByte(i);
    }
    std::memset(arena(kDestination), 0, kArenaBytes);
  }
  // The next source and destination of `bytes` each.
  std::pair<uint8_t*, uint8_t*> next(size_t bytes, bool fullRange) {
    const size_t slots = kArenaBytes / bytes;
    slot_ = (slot_ + 1) % slots;
    return {arena(fullRange ? kFullRangeSource : kSource) + slot_ * bytes, arena(kDestination) + slot_ * bytes};
  }

 private:
  static constexpr size_t kSource = 0;
  static constexpr size_t kFullRangeSource = 1;
  static constexpr size_t kDestination = 2;
  uint8_t* arena(size_t which) { return storage_.data() + which * (kArenaBytes + kArenaSkew); }

  std::vector<uint8_t> storage_;
  size_t slot_ = 0;
};

Arenas& arenas() {
  static Arenas instance;
  return instance;
}

// One benchmark: what it runs on one frame.
using FrameOperation = std::function<void(uint8_t* source, uint8_t* destination, const Size&, const Kind&)>;

// Sharpening 16-bit samples over their whole range, not only below 1024.
const std::string kFullRangeSharpen = "sharpen full range";

struct Entry {
  std::string group;      // size and kind
  std::string operation;  // e.g. "mirror 1"
  std::string path;       // memcpy, avx2, sse2, opencv
  int64_t pixels = 0;
  double megapixelsPerSecond = 0;
};
std::map<std::string, Entry> gEntries;  // by benchmark name
std::vector<std::string> gOrder;

void add(const Size& size, const Kind& kind, const std::string& operation, const std::string& path,
         FrameOperation run) {
  const std::string group = std::to_string(size.width) + "x" + std::to_string(size.height) + " " + kind.name;
  const std::string name = group + "/" + operation + "/" + path;
  gEntries[name] = {group, operation, path, int64_t{size.width} * size.height};
  gOrder.push_back(name);
  const bool fullRange = operation == kFullRangeSharpen;
  benchmark::RegisterBenchmark(name.c_str(), [size, kind, run, fullRange](benchmark::State& state) {
    const size_t bytes = size_t(size.width) * size.height * kind.bytesPerPixel;
    for (auto _ : state) {
      const auto [source, destination] = arenas().next(bytes, fullRange);
      run(source, destination, size, kind);
      benchmark::DoNotOptimize(destination);
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size.width * size.height);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
  })->Unit(benchmark::kMicrosecond);
}

cv::Mat matOf(uint8_t* data, const Size& size, const Kind& kind) {
  return cv::Mat(size.height, size.width, kind.cvType, data);
}

void registerAll() {
  const TransformPath* paths[] = {transformPath(TransformPathId::Avx2), transformPath(TransformPathId::Sse2)};
  const cv::Mat kernel = (cv::Mat_<float>(5, 5) << 0, 0, -1, 0, 0,  //
                          0, -1, -2, -4, 0,                         //
                          -1, -2, 16, 0, -1,                        //
                          0, -1, -2, 0, 0,                          //
                          0, 0, -1, 0, 0);
  for (const Size& size : kSizes) {
    for (const Kind& kind : kKinds) {
      add(size, kind, "copy", "memcpy", [](uint8_t* s, uint8_t* d, const Size& z, const Kind& k) {
        std::memcpy(d, s, size_t(z.width) * z.height * k.bytesPerPixel);
      });
      for (int32_t mode : {kMirrorVertical, kMirrorHorizontal, kMirrorBoth}) {
        for (const TransformPath* path : paths) {
          if (path == nullptr) continue;
          add(size, kind, "mirror " + std::to_string(mode), path->name,
              [path, mode](uint8_t* s, uint8_t* d, const Size& z, const Kind& k) {
                path->mirror(s, d, z.width, z.height, k.code, mode);
              });
        }
        const int flipCode = mode == kMirrorVertical ? 0 : mode == kMirrorHorizontal ? 1 : -1;
        add(size, kind, "mirror " + std::to_string(mode), "opencv",
            [flipCode](uint8_t* s, uint8_t* d, const Size& z, const Kind& k) {
              cv::Mat out = matOf(d, z, k);
              cv::flip(matOf(s, z, k), out, flipCode);
            });
      }
      for (const TransformPath* path : paths) {
        if (path == nullptr) continue;
        // In place, on the destination arena: the sources keep their values.
        add(size, kind, "invert", path->name,
            [path](uint8_t*, uint8_t* d, const Size& z, const Kind& k) { path->invert(d, z.width, z.height, k.code); });
      }
      add(size, kind, "invert", "opencv", [](uint8_t*, uint8_t* d, const Size& z, const Kind& k) {
        cv::Mat frame = matOf(d, z, k);
        cv::bitwise_not(frame, frame);
      });
      if (kind.code == ImageKindBayer8) continue;
      for (const TransformPath* path : paths) {
        if (path == nullptr) continue;
        add(size, kind, "sharpen", path->name, [path](uint8_t* s, uint8_t* d, const Size& z, const Kind& k) {
          path->sharpen(s, d, z.width, z.height, k.code, 37);
        });
      }
      add(size, kind, "sharpen", "opencv", [kernel](uint8_t* s, uint8_t* d, const Size& z, const Kind& k) {
        cv::Mat out = matOf(d, z, k);
        cv::filter2D(matOf(s, z, k), out, -1, kernel * 0.37f);
      });
      // All three transforms, as the grab path runs them: fused, and the
      // separate passes with the copy before sharpening that the fused pass
      // replaced.
      for (int32_t mode : {kNoMirror, kMirrorVertical, kMirrorHorizontal, kMirrorBoth}) {
        const FrameSteps steps{mode, 37, true};
        // The fused pass of the active path as the grab path runs it on
        // frames of a megabyte and more: in bands on a pool of the spare
        // processors' workers, two bands per thread.
        if (bandPool() != nullptr) {
          add(size, kind, "fused " + std::to_string(mode), "bands",
              [steps](uint8_t* s, uint8_t* d, const Size& z, const Kind& k) {
                const BandedTransform frame{s, d, z, k.code, steps};
                bandPool()->run({&BandedTransform::run, &frame, z.height, 2 * (bandPool()->workerCount() + 1)});
              });
        }
        for (const TransformPath* path : paths) {
          if (path == nullptr) continue;
          add(size, kind, "fused " + std::to_string(mode), path->name,
              [path, steps](uint8_t* s, uint8_t* d, const Size& z, const Kind& k) {
                path->transform(s, d, z.width, z.height, k.code, steps, 0, z.height);
              });
          add(size, kind, "in turn " + std::to_string(mode), path->name,
              [path, mode](uint8_t* s, uint8_t* d, const Size& z, const Kind& k) {
                // The mirror into the source frame's place stands for the
                // work frame: each pass meets the frame where it is.
                path->mirror(s, d, z.width, z.height, k.code, mode);
                std::memcpy(s, d, size_t(z.width) * z.height * k.bytesPerPixel);
                path->sharpen(s, d, z.width, z.height, k.code, 37);
                path->invert(d, z.width, z.height, k.code);
              });
        }
      }
      if (kind.code != ImageKindMono16) continue;
      for (const TransformPath* path : paths) {
        if (path == nullptr) continue;
        add(size, kind, kFullRangeSharpen, path->name, [path](uint8_t* s, uint8_t* d, const Size& z, const Kind& k) {
          path->sharpen(s, d, z.width, z.height, k.code, 37);
        });
      }
    }
  }
}

// Records each benchmark's pixel rate beside the usual console output: the
// median when the benchmarks repeat, else the one run.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      auto it = gEntries.find(run.run_name.str());
      if (it == gEntries.end() || run.iterations == 0) continue;
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      it->second.megapixelsPerSecond = double(it->second.pixels) / seconds / 1e6;
    }
  }
};

double rateOf(const std::string& group, const std::string& operation, const std::string& path) {
  const auto it = gEntries.find(group + "/" + operation + "/" + path);
  return it == gEntries.end() ? 0 : it->second.megapixelsPerSecond;
}

void printTable() {
  std::printf("\nactive path: %s\n\n", activeTransformPath().name);
  std::printf("| frame | operation | path | MP/s | x memcpy | x OpenCV |\n|---|---|---|---:|---:|---:|\n");
  for (const std::string& name : gOrder) {
    const Entry& e = gEntries[name];
    if (e.megapixelsPerSecond == 0) continue;  // not run (--benchmark_filter)
    const double memcpyRate = rateOf(e.group, "copy", "memcpy");
    // filter2D's speed does not depend on the values.
    const double openCvRate = rateOf(e.group, e.operation == kFullRangeSharpen ? "sharpen" : e.operation, "opencv");
    std::printf("| %s | %s | %s | %.0f | %.2f |", e.group.c_str(), e.operation.c_str(), e.path.c_str(),
                e.megapixelsPerSecond, e.megapixelsPerSecond / memcpyRate);
    if (e.path == "opencv" || e.path == "memcpy" || openCvRate == 0) {
      std::printf("  |\n");
    } else {
      std::printf(" %.2f |\n", e.megapixelsPerSecond / openCvRate);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  arenas();  // allocated and written before the first measurement
  registerAll();
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  printTable();
}
