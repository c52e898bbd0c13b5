// The hardware model of one simulated camera: its feature values as the
// camera holds them (texts as raw bytes), its trigger and streaming state
// and its frame counters. Every field is guarded by the simulator's state
// lock; nothing here locks or waits.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "camera_config.h"
#include "feature_table.h"
#include "sim_status.h"
#include "test_pattern.h"

namespace transport_sim {

struct FeatureValue {
  int32_t integer = 0;
  std::string text;  // raw bytes, any length, no terminator
  int32_t access = kAccessReadWrite;
};

// How the camera makes frames while acquisition runs.
enum class FrameTrigger { FreeRun, Software, Line, None };

class CameraModel {
 public:
  CameraModel(const CameraConfig& config, int32_t index);

  // RegGetData and RegSetData on this camera, with their status codes.
  int32_t read(uint32_t id, int32_t kind, int32_t* dataType, void* value, uint32_t* size) const;
  int32_t write(uint32_t id, int32_t kind, const void* value, uint32_t size);

  // Direct access for the control functions; false for an unknown feature
  // or one of another kind.
  bool setText(uint32_t id, std::string bytes);
  const std::string* text(uint32_t id) const;
  bool setInteger(uint32_t id, int32_t value);
  bool integer(uint32_t id, int32_t& value) const;
  bool setAccess(uint32_t id, int32_t access);

  // A feature's text up to its first zero byte, as the camera interprets it.
  std::string_view textValue(uint32_t id) const;
  FrameTrigger trigger() const;
  const PixelLayout& layout() const { return streamLayout(textValue(feature::kPixelFormat)); }
  bool rampImage() const { return textValue(feature::kTestImage) == "GreyHorizontalRamp"; }
  int32_t width() const { return values_[featureIndex(feature::kWidth)].integer; }
  int32_t height() const { return values_[featureIndex(feature::kHeight)].integer; }

  // A line pulse: counts as a trigger when the camera waits for one.
  void fireLine();

  int32_t index;  // position in the device list; -1 once removed
  std::string deviceId;
  double framesPerSecond;
  bool connected = true;
  bool framesStopped = false;
  bool acquisitionCommand = false;  // the acquisition command last ran with 1
  uint64_t triggers = 0;            // triggers accepted while acquiring, software or line
  uint64_t produced = 0;            // also the next frame's number
  uint64_t delivered = 0;
  uint64_t lost = 0;

 private:
  int32_t& integerSlot(int featureAt);
  const int32_t& integerSlot(int featureAt) const;
  int32_t execute(uint32_t id, int32_t argument);
  void acceptTrigger(FrameTrigger kind);

  std::array<FeatureValue, kFeatureCount> values_;
  // The balance value of each selected colour, by selector text.
  std::map<std::string, int32_t, std::less<>> balance_;
};

// Whether a camera can answer: removed cameras and disconnected ones fail.
inline int32_t reachable(const CameraModel& camera) {
  if (camera.index < 0) return kNotAvailable;
  if (!camera.connected) return kDisconnected;
  return kOk;
}

}  // namespace transport_sim
