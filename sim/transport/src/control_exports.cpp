// The control functions of BRASKEL.dll (transport_sim/control.h): any
// thread, plain C convention, nothing thrown out of them. Unless noted they
// answer 0, or -1 for a bad argument.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

#include "camera_config.h"
#include "simulator.h"
#include "test_pattern.h"
#include "transport_sim/control.h"

namespace transport_sim {
namespace {

constexpr int32_t kBad = -1;

// Runs `body`, turning any exception into `failed`.
template <typename Body>
auto guarded(decltype(std::declval<Body>()()) failed, Body&& body) noexcept {
  // `failed` has the body's own return type, so both returns agree with the deduced one. The catch
  // is needed because the function is noexcept: an escaping exception would end the process
  // instead of reaching the C caller as an error value.
  try {
    return body();
  } catch (...) {
    return failed;
  }
}

// Loads a configuration; -1 and the parser's message in `error` when the
// text is not a valid configuration.
int32_t loadText(const std::string& text, std::string& error) {
  // The configuration is parsed in full before load is called, so a bad text leaves the current
  // cameras as they are.
  const std::optional<SimConfig> config = parseConfig(text, error);
  if (!config) return kBad;
  Simulator::instance().load(*config);
  return static_cast<int32_t>(config->cameras.size());
}

int32_t loadText(const std::string& text) {
  std::string error;
  return loadText(text, error);
}

int32_t loadFile(const char* path, std::string& error) {
  // Binary mode hands the parser the bytes as stored, without the line-end translation that text
  // mode does on Windows.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  // Inserting an empty file marks `text` as failed, not `file`, so an empty file goes on to the
  // parser and gets its message rather than the one below.
  if (file) text << file.rdbuf();
  if (!file) {
    error = "cannot read the file";
    return kBad;
  }
  return loadText(text.str(), error);
}

// A null pointer is allowed with length 0 and must not reach the string constructor. The explicit
// length keeps zero bytes inside the text.
std::string bytesOf(const char* bytes, uint32_t length) {
  return length == 0 ? std::string() : std::string(bytes, length);
}

}  // namespace
}  // namespace transport_sim

using transport_sim::CameraModel;
using transport_sim::guarded;
using transport_sim::kBad;
using transport_sim::Simulator;

extern "C" {

void TsimReset(void) {
  guarded(0, [] {
    Simulator::instance().reset();
    // guarded takes a fallback of the body's return type, so the body needs a value to return even
    // though a void function drops it.
    return 0;
  });
}

void TsimClearCameras(void) {
  guarded(0, [] {
    Simulator::instance().clearCameras();
    return 0;
  });
}

int32_t TsimLoadConfigFile(const char* path) {
  if (path == nullptr) return kBad;
  return guarded(kBad, [&] {
    std::string error;
    return transport_sim::loadFile(path, error);
  });
}

int32_t TsimLoadConfigFileWithReason(const char* path, char* reason, uint32_t capacity) {
  if (path == nullptr) return kBad;
  return guarded(kBad, [&] {
    std::string error;
    const int32_t result = transport_sim::loadFile(path, error);
    // capacity - 1 would wrap round for a capacity of 0, so that is ruled out first. With capacity
    // 8, up to 7 characters and the terminator are written; on success `reason` is left alone.
    if (result < 0 && reason != nullptr && capacity > 0) {
      const size_t length = std::min<size_t>(error.size(), capacity - 1);
      std::memcpy(reason, error.data(), length);
      reason[length] = '\0';
    }
    return result;
  });
}

int32_t TsimLoadConfigText(const char* json) {
  if (json == nullptr) return kBad;
  return guarded(kBad, [&] { return transport_sim::loadText(json); });
}

int32_t TsimAddCamera(const char* pixelFormat, int32_t width, int32_t height, double framesPerSecond) {
  if (pixelFormat == nullptr) return kBad;
  return guarded(kBad, [&] {
    // model and deviceId stay unset, which leaves the name and the identifier to CameraModel's
    // constructor. The sizes, rate and format name are passed on as given.
    transport_sim::CameraConfig config;
    config.pixelFormat = pixelFormat;
    config.width = width;
    config.height = height;
    config.framesPerSecond = framesPerSecond;
    return Simulator::instance().addCamera(config);
  });
}

void TsimSetInterfaceCount(uint32_t count) {
  guarded(0, [&] {
    Simulator::instance().setInterfaceCount(count);
    return 0;
  });
}

int32_t TsimCameraCount(void) {
  return guarded(kBad, [] { return Simulator::instance().cameraCount(); });
}

int32_t TsimSetFrameRate(int32_t camera, double framesPerSecond) {
  return guarded(kBad, [&] {
    return Simulator::instance().withCamera(camera, [&](CameraModel& model) {
      model.framesPerSecond = framesPerSecond;
      return 0;
    });
  });
}

int32_t TsimSetDeviceId(int32_t camera, const char* bytes, uint32_t length) {
  if (bytes == nullptr && length > 0) return kBad;
  return guarded(kBad, [&] {
    std::string id = transport_sim::bytesOf(bytes, length);
    return Simulator::instance().withCamera(camera, [&](CameraModel& model) {
      model.deviceId = std::move(id);
      return 0;
    });
  });
}

int32_t TsimSetText(int32_t camera, uint32_t featureId, const char* bytes, uint32_t length) {
  if (bytes == nullptr && length > 0) return kBad;
  return guarded(kBad, [&] {
    std::string text = transport_sim::bytesOf(bytes, length);
    // setText ignores the access answer, so a test can plant text in a feature that a transport
    // write would be denied.
    return Simulator::instance().withCamera(
        camera, [&](CameraModel& model) { return model.setText(featureId, std::move(text)) ? 0 : kBad; });
  });
}

// Answers the whole text's length; the copy is cut to the capacity.
int32_t TsimGetText(int32_t camera, uint32_t featureId, char* buffer, uint32_t capacity) {
  if (buffer == nullptr || capacity == 0) return kBad;
  return guarded(kBad, [&] {
    return Simulator::instance().withCamera(camera, [&](CameraModel& model) {
      const std::string* text = model.text(featureId);
      if (!text) return kBad;
      // With "Mono8" and capacity 4, "Mon" and a terminator are written and 5 is returned, so a
      // result of at least the capacity tells the caller that the text was cut.
      const size_t copied = std::min<size_t>(text->size(), capacity - 1);
      std::memcpy(buffer, text->data(), copied);
      buffer[copied] = '\0';
      return static_cast<int32_t>(std::min<size_t>(text->size(), std::numeric_limits<int32_t>::max()));
    });
  });
}

int32_t TsimSetInteger(int32_t camera, uint32_t featureId, int32_t value) {
  return guarded(kBad, [&] {
    return Simulator::instance().withCamera(
        camera, [&](CameraModel& model) { return model.setInteger(featureId, value) ? 0 : kBad; });
  });
}

int32_t TsimGetInteger(int32_t camera, uint32_t featureId, int32_t* value) {
  if (value == nullptr) return kBad;
  return guarded(kBad, [&] {
    // `*value` is written when the feature exists and holds an integer; on -1 it keeps what the
    // caller had there.
    return Simulator::instance().withCamera(
        camera, [&](CameraModel& model) { return model.integer(featureId, *value) ? 0 : kBad; });
  });
}

int32_t TsimSetAccess(int32_t camera, uint32_t featureId, int32_t access) {
  return guarded(kBad, [&] {
    return Simulator::instance().withCamera(
        camera, [&](CameraModel& model) { return model.setAccess(featureId, access) ? 0 : kBad; });
  });
}

int32_t TsimFireLine(int32_t camera) {
  return guarded(kBad, [&] {
    return Simulator::instance().withCamera(camera, [](CameraModel& model) {
      // The callback answers 0 even when the pulse is dropped, as happens when the camera is not
      // acquiring or waits for another kind of trigger.
      model.fireLine();
      return 0;
    });
  });
}

int32_t TsimStopFrames(int32_t camera) {
  return guarded(kBad, [&] {
    return Simulator::instance().withCamera(camera, [](CameraModel& model) {
      // Triggers that arrive while this is set are refused by acceptTrigger, so resuming does not
      // make up for them. The acquisition command's state is untouched.
      model.framesStopped = true;
      return 0;
    });
  });
}

int32_t TsimResumeFrames(int32_t camera) {
  return guarded(kBad, [&] {
    return Simulator::instance().withCamera(camera, [](CameraModel& model) {
      model.framesStopped = false;
      return 0;
    });
  });
}

int32_t TsimDisconnect(int32_t camera) {
  return guarded(kBad, [&] {
    return Simulator::instance().withCamera(camera, [](CameraModel& model) {
      // Just the flag changes: features, counters and the acquisition state are kept for a
      // reconnect, and reachable answers kDisconnected meanwhile.
      model.connected = false;
      return 0;
    });
  });
}

int32_t TsimReconnect(int32_t camera) {
  return guarded(kBad, [&] {
    return Simulator::instance().withCamera(camera, [](CameraModel& model) {
      model.connected = true;
      return 0;
    });
  });
}

int32_t TsimGetFrameStats(int32_t camera, TsimFrameStats* stats) {
  if (stats == nullptr) return kBad;
  return guarded(kBad, [&] {
    return Simulator::instance().withCamera(camera, [&](CameraModel& model) {
      *stats = TsimFrameStats{model.produced, model.delivered, model.lost};
      return 0;
    });
  });
}

int32_t TsimRenderFrame(const char* pixelFormat, int32_t width, int32_t height, uint32_t frameNumber, int32_t ramp,
                        void* out, uint32_t size) {
  if (pixelFormat == nullptr || out == nullptr) return kBad;
  // No camera is looked up here: the format name alone picks the layout, and an unknown name gives
  // -1.
  const transport_sim::PixelLayout* layout = transport_sim::findPixelLayout(pixelFormat);
  if (!layout || width <= 0 || height <= 0) return kBad;
  return guarded(kBad, [&] {
    std::vector<uint8_t> scratch;
    const size_t written = transport_sim::renderFrame(*layout, width, height, frameNumber, ramp != 0,
                                                      static_cast<uint8_t*>(out), size, scratch);
    return written > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ? kBad : static_cast<int32_t>(written);
  });
}

int64_t TsimFrameNumber(const char* pixelFormat, int32_t width, int32_t height, const void* frame, uint32_t size) {
  if (pixelFormat == nullptr || frame == nullptr) return kBad;
  const transport_sim::PixelLayout* layout = transport_sim::findPixelLayout(pixelFormat);
  if (!layout) return kBad;
  // The 64-bit result keeps frame number 4294967295 apart from -1, which it would equal in 32
  // bits.
  return guarded(int64_t{kBad}, [&] {
    return transport_sim::decodeFrameNumber(*layout, width, height, static_cast<const uint8_t*>(frame), size);
  });
}

namespace {

// `value` depends on `kind`: the status to answer for Refuse and Answer, milliseconds for Delay.
// The unnamed namespace gives the helper internal linkage, so the library does not export it
// beside the C functions.
int32_t armFault(const char* function, uint32_t featureId, uint32_t nth, transport_sim::FaultKind kind,
                 int32_t value) {
  if (function == nullptr) return kBad;
  return guarded(kBad,
                 [&] { return Simulator::instance().faults().arm(function, featureId, nth, kind, value) ? 0 : kBad; });
}

}  // namespace

int32_t TsimFailCall(const char* function, uint32_t featureId, uint32_t nth, int32_t status) {
  return armFault(function, featureId, nth, transport_sim::FaultKind::Refuse, status);
}

int32_t TsimAnswerCall(const char* function, uint32_t featureId, uint32_t nth, int32_t status) {
  return armFault(function, featureId, nth, transport_sim::FaultKind::Answer, status);
}

int32_t TsimDelayCall(const char* function, uint32_t featureId, uint32_t nth, uint32_t milliseconds) {
  // Checked before the cast, so the unsigned count always fits an int32.
  if (milliseconds > 60000) return kBad;
  return armFault(function, featureId, nth, transport_sim::FaultKind::Delay, static_cast<int32_t>(milliseconds));
}

uint32_t TsimDelayedCalls(void) {
  // An unsigned result has no room for -1, so a failure reads as 0.
  return guarded(0u, [] { return Simulator::instance().faults().delayedCalls(); });
}

void TsimClearFaults(void) {
  guarded(0, [] {
    Simulator::instance().faults().clear();
    return 0;
  });
}

uint32_t TsimLogCount(void) {
  return guarded(0u, [] { return Simulator::instance().log().count(); });
}

int32_t TsimLogEntry(uint32_t index, TsimCall* call) {
  if (call == nullptr) return kBad;
  // TsimLogCount and this function lock the log separately. Once the log is full, an append
  // between the two calls shifts what an index means by one, so read entries while no transport
  // calls are being made.
  return guarded(kBad, [&] { return Simulator::instance().log().entry(index, *call) ? 0 : kBad; });
}

void TsimLogClear(void) {
  guarded(0, [] {
    Simulator::instance().log().clear();
    return 0;
  });
}

int32_t TsimLiveHandles(int32_t kind) {
  return guarded(kBad, [&] { return Simulator::instance().liveHandles(kind); });
}

}  // extern "C"
