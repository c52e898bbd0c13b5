// Times the frame transforms of each path on cold 1920x1200 frames with
// std::chrono and prints megapixels per second: built in every build, so the
// product build (under Wine) and a native build can be compared.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "imaging/frame_transforms.h"
#include "imaging/image_kind.h"
#include "support/imaging/transform_path_lookup.h"
#include "source_bytes.h"

namespace {

using namespace vortane;

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1200;
// Frames are taken in turn from 128 MB of sources and as much of
// destinations, several times the last-level cache.
constexpr size_t kArenaBytes = size_t{128} << 20;
constexpr int kRepeats = 5;  // the best of five passes over the arena

struct Kind {
  const char* name;
  int32_t code;
  int32_t bytesPerPixel;
};
constexpr Kind kKinds[] = {{"Mono8", ImageKindMono8, 1},
                           {"Mono16", ImageKindMono16, 2},
                           {"Rgb24", ImageKindRgb24, 3},
                           {"Bayer8", ImageKindBayer8, 1}};

// The best rate in megapixels per second of run(source, destination) over
// passes through the arenas.
template <class Run>
double megapixelsPerSecond(std::vector<uint8_t>& sources, std::vector<uint8_t>& destinations, size_t frameBytes,
                           Run run) {
  const size_t frames = kArenaBytes / frameBytes;
  double best = 0;
  for (int pass = 0; pass < kRepeats; ++pass) {
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < frames; ++i) run(sources.data() + i * frameBytes, destinations.data() + i * frameBytes);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    best = std::max(best, double(frames) * kWidth * kHeight / seconds.count() / 1e6);
  }
  return best;
}

}  // namespace

int main() {
  std::vector<uint8_t> sources(kArenaBytes);
  std::vector<uint8_t> destinations(kArenaBytes, 0);
  for (size_t i = 0; i < sources.size(); ++i) sources[i] = bench::tenBitSampleByte(i);

  std::printf("active path: %s\n", activeTransformPath().name);
  std::printf("%-7s %-8s %-6s %8s\n", "kind", "kernel", "path", "MP/s");
  for (const Kind& kind : kKinds) {
    const size_t frameBytes = size_t{kWidth} * kHeight * kind.bytesPerPixel;
    const double copy = megapixelsPerSecond(sources, destinations, frameBytes,
                                            [&](uint8_t* s, uint8_t* d) { std::memcpy(d, s, frameBytes); });
    std::printf("%-7s %-8s %-6s %8.0f\n", kind.name, "memcpy", "-", copy);
    for (TransformPathId id : {TransformPathId::Avx2, TransformPathId::Sse2}) {
      const TransformPath* path = transformPath(id);
      if (path == nullptr) continue;
      const auto report = [&](const char* kernel, auto run) {
        std::printf("%-7s %-8s %-6s %8.0f\n", kind.name, kernel, path->name,
                    megapixelsPerSecond(sources, destinations, frameBytes, run));
      };
      report("mirror0",
             [&](uint8_t* s, uint8_t* d) { path->mirror(s, d, kWidth, kHeight, kind.code, kMirrorVertical); });
      report("mirror1",
             [&](uint8_t* s, uint8_t* d) { path->mirror(s, d, kWidth, kHeight, kind.code, kMirrorHorizontal); });
      report("mirror3", [&](uint8_t* s, uint8_t* d) { path->mirror(s, d, kWidth, kHeight, kind.code, kMirrorBoth); });
      // In place, on the destinations: the sources keep their values.
      report("invert", [&](uint8_t*, uint8_t* d) { path->invert(d, kWidth, kHeight, kind.code); });
      if (kind.code != ImageKindBayer8) {
        report("sharpen", [&](uint8_t* s, uint8_t* d) { path->sharpen(s, d, kWidth, kHeight, kind.code, 37); });
        // Mirror, sharpen and negative in the one pass of the grab path.
        for (const auto& [kernel, mode] : {std::pair{"fused1", kMirrorHorizontal}, std::pair{"fused3", kMirrorBoth}}) {
          report(kernel, [&](uint8_t* s, uint8_t* d) {
            path->transform(s, d, kWidth, kHeight, kind.code, FrameSteps{mode, 37, true}, 0, kHeight);
          });
        }
      }
    }
  }
}
