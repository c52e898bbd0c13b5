// The trigger sources a digitizer knows, by value code, camera name and the
// name the command line uses.
#pragma once

#include <cstdint>
#include <string_view>

#include "vortane/vortane.h"

namespace vortane_grab {

struct TriggerSource {
  int32_t code;                 // VT_VALUE_TRIGGER_*
  std::string_view cameraName;  // as the camera's feature holds it
  std::string_view optionName;  // as --trigger-source takes it
};

inline constexpr TriggerSource kTriggerSources[] = {
    {VT_VALUE_TRIGGER_LINE1, "Line1", "line1"},
    {VT_VALUE_TRIGGER_SOFTWARE, "Software", "software"},
    {VT_VALUE_TRIGGER_TRANSFER_END, "TransferEnd", "transfer-end"},
};

}  // namespace vortane_grab
