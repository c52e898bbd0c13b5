// The simulated camera's speed: rendering one 2448 x 2048 frame, and the
// whole render-and-deliver path of a camera asked for far more frames per
// second than it can make, with a consumer that requeues every buffer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/abi/transport_abi.h"
#include "transport_sim/control.h"

namespace {

constexpr int32_t kWidth = 2448;
constexpr int32_t kHeight = 2048;

struct Format {
  const char* name;
  uint32_t bytesPerPixel;
};
// The benchmark argument indexes this table, so a new entry is measured only once the DenseRange
// below is widened to reach it.
constexpr Format kFormats[] = {{"Mono8", 1}, {"Mono10", 2}, {"RGB8Packed", 3}, {"BayerBG8", 1}};

void renderFrame(benchmark::State& state) {
  const Format& format = kFormats[state.range(0)];
  state.SetLabel(format.name);
  // Starting the product with size_t keeps it out of 32-bit int arithmetic; RGB8Packed needs 2448
  // * 2048 * 3 = 15,040,512 bytes.
  std::vector<uint8_t> frame(size_t{kWidth} * kHeight * format.bytesPerPixel);
  uint32_t number = 0;
  for (auto _ : state) {
    TsimRenderFrame(format.name, kWidth, kHeight, number++, 0, frame.data(), static_cast<uint32_t>(frame.size()));
    // Nothing reads the pixels, so these two calls keep the compiler from treating the writes to
    // them as dead.
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame.size()));
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(renderFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Each iteration takes one delivered Mono8 frame off the event and queues
// its buffer again; the streaming thread renders every frame it delivers.
void streamFrames(benchmark::State& state) {
  const uint32_t bufferCount = static_cast<uint32_t>(state.range(0));
  TsimReset();
  TsimClearCameras();
  TsimAddCamera("Mono8", kWidth, kHeight, 1e6);
  uint32_t transport = 0, interfaceHandle = 0, device = 0, port = 0, features = 0, stream = 0, event = 0;
  char id[1024] = {};
  uint32_t size = sizeof id;
  TLOpen(&transport);
  TLGetInterfaceID(transport, 0, id, &size);
  TLOpenInterface(transport, id, &interfaceHandle);
  IFUpdateDeviceList(interfaceHandle, 500);
  // The ID call takes the size by address and may have changed it, so the full capacity is
  // restored before the array is reused for the device ID.
  size = sizeof id;
  IFGetDeviceID(interfaceHandle, 0, id, &size);
  IFOpenDevice(interfaceHandle, id, 1, &device);
  DevGetPort(device, &port);
  RegOpen(port, &features);
  DevOpenDataStream(device, "Stream0", &stream);
  for (uint32_t i = 0; i < bufferCount; ++i) {
    uint32_t buffer = 0;
    DSAllocAndAnnounceBuffer(stream, kWidth * kHeight, i, &buffer);
    DSQueueBuffer(stream, buffer);
  }
  // Registered before acquisition starts, so that the first frame already finds the event.
  GCRegisterEvent(stream, transport_abi::kEventNewBuffer, &event);
  DSStartAcquisition(stream, 0, 0xFFFFFFFFu);
  const int32_t start = 1, type = transport_abi::kTypeCommand;
  const uint32_t four = 4;
  RegSetData(features, 0x154, transport_abi::kKindCommand, &type, &start, &four);

  int64_t frames = 0;
  for (auto _ : state) {
    transport_abi::NewBufferEvent received{};
    uint32_t recordSize = sizeof received;
    // After SkipWithError the loop must be left by hand; the break still leads through the
    // teardown below.
    if (EventGetData(event, &received, &recordSize, 1000) != 0) {
      state.SkipWithError("no frame within a second");
      break;
    }
    // Without this the stream would run out of buffers after bufferCount frames, two in the
    // smallest run.
    DSQueueBuffer(stream, received.buffer);
    ++frames;
  }
  TsimFrameStats stats{};
  TsimGetFrameStats(0, &stats);
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["lost"] = static_cast<double>(stats.lost);
  state.SetBytesProcessed(frames * int64_t{kWidth} * kHeight);

  // Teardown mirrors the setup: the camera is stopped before the acquisition, and each handle is
  // closed before the one it was opened from.
  const int32_t stop = 0;
  RegSetData(features, 0x154, transport_abi::kKindCommand, &type, &stop, &four);
  DSStopAcquisition(stream, 0);
  DSClose(stream);
  RegClose(features);
  DevClose(device);
  IFClose(interfaceHandle);
  TLClose(transport);
}
// Rendering happens on the streaming thread while this one mostly waits, so rates must be taken
// over wall-clock time, not this thread's CPU time.
BENCHMARK(streamFrames)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
