// What a simulated camera is made from: the built-in default, a camera added
// by a test, or one entry of a JSON configuration.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace transport_sim {

struct CameraConfig {
  std::string pixelFormat = "Mono8";
  int32_t width = 640;
  int32_t height = 480;
  double framesPerSecond = 60.0;
  std::optional<std::string> model;     // default "SIM-K7-0001"
  std::optional<std::string> deviceId;  // default "SIMCAM-<index>"
  // Feature values by identifier, applied after the fields above: texts for
  // string features, integers for integer features; and access answers.
  std::map<uint32_t, std::string> texts;
  std::map<uint32_t, int32_t> integers;
  std::map<uint32_t, int32_t> access;
};

struct SimConfig {
  uint32_t interfaces = 1;
  std::vector<CameraConfig> cameras;
};

// The configuration without a file: one interface, one default camera.
SimConfig defaultConfig();
// Parses a JSON configuration (format in README.md); nullopt and a message
// in `error` when the text is not valid JSON or not a valid configuration.
std::optional<SimConfig> parseConfig(const std::string& json, std::string& error);

}  // namespace transport_sim
