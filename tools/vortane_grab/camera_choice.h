// Which camera a command runs: -c takes the camera's place in the device
// list (a whole number below 64) or its serial number (the device text the digitizer
// inquires as VT_INQ_TEXT_0A4).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "digitizer.h"

namespace vortane_grab {

// Digitizer numbers run from 0 to 63.
inline constexpr int32_t kDigitizerCount = 64;

// The -c option as given; a place when it is a whole number.
struct CameraChoice {
  std::string text = "0";
};

// The digitizer of the chosen camera, and its number in `number`. A serial
// number is looked for by opening the cameras one after the other. Throws a
// ToolError when no camera matches or the camera cannot be opened.
Digitizer openChosenCamera(int32_t systemId, const CameraChoice& choice, int32_t& number);

// Throws a usage error unless `text` is a place from 0 to 63 or a serial
// number (not empty, no leading '-').
void checkCameraChoice(std::string_view text);

}  // namespace vortane_grab
