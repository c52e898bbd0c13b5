// vortane-grab's PNG files: the whole writer (row filters and deflate) on
// the simulated camera's frames at the sizes of the tool's example cameras,
// with the file's size against the frame's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "png_writer.h"
#include "transport_sim/control.h"

namespace {

struct Frame {
  const char* pixelFormat;
  int32_t width, height;
  int32_t bits, bands;  // as the tool saves it
};
constexpr Frame kFrames[] = {
    {"Mono8", 640, 480, 8, 1},
    {"Mono10", 1280, 1024, 16, 1},
    {"RGB8Packed", 800, 600, 8, 3},
};

void encodeFrame(benchmark::State& state) {
  const Frame& frame = kFrames[state.range(0)];
  state.SetLabel(frame.pixelFormat);
  std::vector<uint8_t> samples(static_cast<size_t>(frame.width) * frame.height * frame.bands * (frame.bits / 8));
  TsimRenderFrame(frame.pixelFormat, frame.width, frame.height, 1, 0, samples.data(),
                  static_cast<uint32_t>(samples.size()));
  size_t fileBytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> file =
        vortane_grab::encodePng({frame.width, frame.height, frame.bits, frame.bands, samples});
    fileBytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(samples.size()));
  state.counters["file/frame"] = static_cast<double>(fileBytes) / static_cast<double>(samples.size());
}
BENCHMARK(encodeFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
