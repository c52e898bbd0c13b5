/*
 * Turns the camera option's text into an open digitizer. Text of one or two digits is used
 * directly as the digitizer number; other text is compared with the serial number of each
 * candidate in turn, and the search ends at the first match.
 */
#include "camera_choice.h"

#include <algorithm>
#include <optional>

#include "tool_error.h"
#include "vortane/vortane.h"

namespace vortane_grab {
namespace {

// A whole number below 64 is a place; anything else a serial number.
std::optional<int32_t> placeOf(std::string_view text) {
  // The length limit sends longer digit strings to the serial search and keeps stoi within range;
  // "07" and "7" both give 7.
  if (text.empty() || text.size() > 2) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return std::stoi(std::string(text));
}

}  // namespace

void checkCameraChoice(std::string_view text) {
  if (text.empty() || text.front() == '-') {
    throw usageError("--camera: '" + std::string(text) + "' is neither a place from 0 to " +
                     std::to_string(kDigitizerCount - 1) + " nor a serial number");
  }
}

Digitizer openChosenCamera(int32_t systemId, const CameraChoice& choice, int32_t& number) {
  if (const std::optional<int32_t> place = placeOf(choice.text)) {
    number = *place;
    return Digitizer::open(systemId, number);
  }
  std::string serials;
  for (int32_t candidate = 0; candidate < kDigitizerCount; ++candidate) {
    // Declared inside the loop so that a candidate that does not match is destroyed before the
    // next is allocated.
    std::optional<Digitizer> digitizer;
    const int32_t status = Digitizer::allocate(systemId, candidate, digitizer);
    // This status ends the search; other failures skip just that candidate.
    if (status == VT_STATUS_WRONG_STATE) break;
    if (status < 0) continue;
    std::string serial;
    if (digitizer->inquireText(VT_INQ_TEXT_0A4, serial) < 0) continue;
    if (serial == choice.text) {
      number = candidate;
      return std::move(*digitizer);
    }
    serials += (serials.empty() ? "" : ", ") + serial;
  }
  throw ToolError(kExitFailure, "no camera has the serial number " + choice.text +
                                    (serials.empty() ? " (no camera answers with one)" : " (the cameras have " + serials + ")"));
}

}  // namespace vortane_grab
