// What `vortane-grab grab` is asked to do, from its command line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "camera_choice.h"
#include "frame_files.h"

namespace vortane_grab {

enum class GrabMode { Single, Continuous };

struct GrabSettings {
  std::optional<std::string> configPath;  // stand-in camera configuration
  CameraChoice camera;
  int32_t frames = 10;
  GrabMode mode = GrabMode::Single;
  // Digitizer settings; those not given stay as the library allocates them.
  std::optional<int32_t> triggerMode;    // VT_ON or VT_OFF
  std::optional<int32_t> triggerSource;  // VT_VALUE_TRIGGER_*
  std::optional<int32_t> triggerRate;    // paced software triggers per second
  std::optional<int32_t> timeoutMs;
  std::optional<int32_t> frameDelayMs;
  bool mirrorX = false;
  bool mirrorY = false;
  int32_t sharpen = 0;  // 0: off
  bool negative = false;
  // The run.
  int32_t maxTimeouts = 3;  // time-outs in a row before giving up; 0: never
  std::string outputDirectory = ".";
  int32_t saveEvery = 0;  // 0: save the last frame only
  FileFormat fileFormat = FileFormat::Png;
  bool json = false;  // the summary as one JSON object, no progress line
};

// The settings; nullopt when --help was asked for, after printing the help.
// Throws a usage error for a wrong command line.
std::optional<GrabSettings> parseGrabSettings(std::span<char* const> args);

}  // namespace vortane_grab
