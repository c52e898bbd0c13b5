// Every feature a simulated camera has, with its kind and the value a fresh
// camera holds. Defaults make a camera free-run: trigger mode off, software
// trigger source, timed exposure, no test image.
#pragma once

#include <cstdint>
#include <string_view>

namespace transport_sim {

enum class FeatureKind : int32_t { Integer = 0, String = 1, Command = 7 };

// The kinds of RegGetData and RegSetData; kind 2 asks for the access.
inline constexpr int32_t kKindInteger = 0;
inline constexpr int32_t kKindString = 1;
inline constexpr int32_t kKindAccess = 2;
inline constexpr int32_t kKindCommand = 7;

// Access answers: 3 read-write (every feature's default), 2 write-only; any
// other answer makes the camera refuse writes and commands.
inline constexpr int32_t kAccessReadWrite = 3;
constexpr bool accessIsWritable(int32_t access) { return access == 2 || access == kAccessReadWrite; }

// Identifiers the camera model itself acts on.
namespace feature {
inline constexpr uint32_t kText004 = 0x004;
inline constexpr uint32_t kModelName = 0x024;
inline constexpr uint32_t kText084 = 0x084;
inline constexpr uint32_t kText0A4 = 0x0a4;
inline constexpr uint32_t kText0C4 = 0x0c4;
inline constexpr uint32_t kWidth = 0x108;
inline constexpr uint32_t kHeight = 0x10c;
inline constexpr uint32_t kPixelFormat = 0x120;
inline constexpr uint32_t kTestImage = 0x124;
inline constexpr uint32_t kAcquisitionCommand = 0x154;
inline constexpr uint32_t kSoftwareTrigger = 0x164;
inline constexpr uint32_t kTriggerMode = 0x204;
inline constexpr uint32_t kTriggerSource = 0x208;
inline constexpr uint32_t kBalanceSelector = 0x31c;
inline constexpr uint32_t kBalanceValue = 0x320;
}  // namespace feature

struct FeatureDefinition {
  uint32_t id;
  FeatureKind kind;
  int32_t defaultInteger;
  std::string_view defaultText;
};

// Width, height, pixel format, model name and the device texts are replaced
// by each camera's configuration. The balance value is held per selected
// colour (see camera_model.h).
inline constexpr FeatureDefinition kFeatures[] = {
    {0x000, FeatureKind::Integer, 0, {}},
    {feature::kText004, FeatureKind::String, 0, "SimVision"},
    {feature::kModelName, FeatureKind::String, 0, "SIM-K7-0001"},
    {feature::kText084, FeatureKind::String, 0, "1.0.0"},
    {feature::kText0A4, FeatureKind::String, 0, "SN000000"},
    {feature::kText0C4, FeatureKind::String, 0, "SimCam"},
    {feature::kWidth, FeatureKind::Integer, 640, {}},
    {feature::kHeight, FeatureKind::Integer, 480, {}},
    {0x110, FeatureKind::Integer, 10000, {}},
    {0x114, FeatureKind::Integer, 0, {}},
    {0x118, FeatureKind::Integer, 0, {}},
    {0x11c, FeatureKind::Integer, 0, {}},
    {feature::kPixelFormat, FeatureKind::String, 0, "Mono8"},
    {feature::kTestImage, FeatureKind::String, 0, "Off"},
    {0x128, FeatureKind::Integer, 0, {}},
    {feature::kAcquisitionCommand, FeatureKind::Command, 0, {}},
    {feature::kSoftwareTrigger, FeatureKind::Command, 0, {}},
    {feature::kTriggerMode, FeatureKind::Integer, 0, {}},
    {feature::kTriggerSource, FeatureKind::String, 0, "Software"},
    {0x20c, FeatureKind::String, 0, "RisingEdge"},
    {0x210, FeatureKind::Integer, 0, {}},
    {0x254, FeatureKind::String, 0, "Timed"},
    {0x258, FeatureKind::String, 0, "StrobeOut"},
    {0x25c, FeatureKind::String, 0, "LevelHigh"},
    {0x260, FeatureKind::Integer, 0, {}},
    {0x264, FeatureKind::Integer, 0, {}},
    {0x268, FeatureKind::Command, 0, {}},
    {0x300, FeatureKind::Integer, 0, {}},
    {0x304, FeatureKind::Integer, 0, {}},
    {0x30c, FeatureKind::Integer, 0, {}},
    {0x318, FeatureKind::String, 0, "Off"},
    {feature::kBalanceSelector, FeatureKind::String, 0, "Red"},
    {feature::kBalanceValue, FeatureKind::Integer, 100, {}},
    {0x338, FeatureKind::Integer, 0, {}},
    {0x33c, FeatureKind::String, 0, "Interpolation3x3"},
    {0x400, FeatureKind::String, 0, "UserSet1"},
    {0x404, FeatureKind::Command, 0, {}},
    {0x408, FeatureKind::Command, 0, {}},
    {0x40c, FeatureKind::String, 0, "Default"},
    {0x410, FeatureKind::Integer, 0, {}},
    {0x418, FeatureKind::String, 0, "Line2"},
    {0x41c, FeatureKind::String, 0, "Input"},
    {0x420, FeatureKind::Integer, 0, {}},
    {0x424, FeatureKind::Integer, 0, {}},
    {0x428, FeatureKind::String, 0, "UserOutput0"},
    {0x42c, FeatureKind::String, 0, "UserOutput0"},
    {0x430, FeatureKind::Integer, 0, {}},
    {0x434, FeatureKind::Integer, 0, {}},
};
inline constexpr int kFeatureCount = static_cast<int>(sizeof(kFeatures) / sizeof(kFeatures[0]));

// The position of a feature in kFeatures, or -1 for an unknown identifier.
constexpr int featureIndex(uint32_t id) {
  for (int i = 0; i < kFeatureCount; ++i) {
    if (kFeatures[i].id == id) return i;
  }
  return -1;
}

}  // namespace transport_sim
